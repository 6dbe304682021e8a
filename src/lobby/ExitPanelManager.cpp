// ExitPanelManager: the exit confirmation's background and buttons.
#include "lobby/ExitPanelManager.h"

#include "engine/Engine.h"
#include "lobby/UIPopup.h"

void ExitPanelManager::Awake() {
  if (!Blackbg) Blackbg = gameObject()->child("Blackbg");
}

void ExitPanelManager::OnEnable() { ShowBackground(true); }

void ExitPanelManager::OnDisable() { ShowBackground(false); }

void ExitPanelManager::ShowBackground(bool on) {
  if (Blackbg) Blackbg->SetActive(on);
}

void ExitPanelManager::ClosePanel() {
  if (auto* popup = gameObject()->GetComponent<UIPopup>()) popup->Close();
  else gameObject()->SetActive(false);
}

void ExitPanelManager::KeepPlay() { gameObject()->SetActive(false); }

void ExitPanelManager::Exit() { engine::Engine::Get().Quit(); }
