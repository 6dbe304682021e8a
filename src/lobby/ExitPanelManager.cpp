// ExitPanelManager: the exit confirmation's background and buttons.
#include "lobby/ExitPanelManager.h"

#include "engine/Bind.h"
#include "engine/Engine.h"
#include "lobby/UIPopup.h"
#include "lobby/kit/WidgetSpecs.h"

BuiltExitPanel ExitPanelManager::Build(engine::GameObject* parent) {
  using engine::Bind;
  BuiltExitPanel p;
  p.modal = kit::MakeModal(parent, {.name = "ExitPanel", .title = "EXIT", .width = 780, .height = 500});
  auto* manager = p.modal.root->AddComponent<ExitPanelManager>();
  manager->Blackbg = p.modal.veil;
  p.manager = manager;
  engine::GameObject* body = p.modal.body->gameObject();
  p.question = kit::MakeLabel(body, {.name = "Question", .text = "Leave the game?", .style = kit::TextStyle::Body});
  engine::GameObject* choices = kit::MakeRow(body, {.name = "Choices", .spacing = 50})->gameObject();
  p.keepPlay = kit::MakeButton(choices, {.name = "KeepPlay", .style = kit::Style::Primary, .text = "KEEP PLAYING",
                                         .width = 290, .height = 110, .fontSize = 36,
                                         .onClick = Bind(manager, &ExitPanelManager::KeepPlay)});
  p.exit = kit::MakeButton(choices, {.name = "Exit", .style = kit::Style::Danger, .text = "EXIT", .width = 290,
                                     .height = 110, .fontSize = 44, .onClick = Bind(manager, &ExitPanelManager::Exit)});
  p.close = p.modal.close;
  p.close->AddOnClick(Bind(manager, &ExitPanelManager::ClosePanel));
  p.modal.body->Reposition();
  return p;
}

void ExitPanelManager::Awake() {
  if (!Blackbg) Blackbg = gameObject()->child("Blackbg");
}

void ExitPanelManager::OnShow() { ShowBackground(true); }

void ExitPanelManager::OnHide() { ShowBackground(false); }

bool ExitPanelManager::OnBack() {
  ClosePanel();
  return true;
}

void ExitPanelManager::ShowBackground(bool on) {
  if (Blackbg) Blackbg->SetActive(on);
}

void ExitPanelManager::ClosePanel() {
  if (auto* popup = gameObject()->GetComponent<UIPopup>()) popup->Close();
  else gameObject()->SetActive(false);
}

void ExitPanelManager::KeepPlay() { gameObject()->SetActive(false); }

void ExitPanelManager::Exit() { engine::Engine::Get().Quit(); }
