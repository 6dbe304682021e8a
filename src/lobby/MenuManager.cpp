// MenuManager: panel switching, the back key and the message line of the menu scene.
#include "lobby/MenuManager.h"

#include <algorithm>
#include <utility>

#include "engine/Engine.h"
#include "lobby/ExitPanelManager.h"
#include "lobby/LoginManager.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

// Where an object comes in the draw order (see engine::WidgetsInDrawOrder): from its root down,
// each level's draw depth and place among its siblings. A greater key is drawn later, on top.
std::vector<std::pair<int, int>> DrawKey(const engine::GameObject* o) {
  std::vector<std::pair<int, int>> key;
  for (; o; o = o->parent()) {
    const int place = o->parent() ? o->siblingIndex()
                                  : static_cast<int>(std::find(engine::GameObject::Roots().begin(),
                                                               engine::GameObject::Roots().end(), o) -
                                                     engine::GameObject::Roots().begin());
    key.emplace_back(o->transform().depth, place);
  }
  std::reverse(key.begin(), key.end());
  return key;
}

}  // namespace

BuiltMenuManager MenuManager::Build(engine::GameObject* root, engine::GameObject* camera, const BuiltExitPanel& exit) {
  BuiltMenuManager b;
  auto* manager = kit::MakeNode("MenuManager", root)->AddComponent<MenuManager>();
  b.manager = manager;
  engine::GameObject* panel = kit::MakeNode("messagePanel", camera, 0, kit::theme().Bottom(120));
  panel->transform().depth = 90;  // over the screens, under the exit popup
  kit::MakeSprite(panel, {.name = "Bg", .sprite = "rounded", .width = 900, .height = 120,
                          .colour = {0.05f, 0.05f, 0.15f, 0.88f}});
  b.message = kit::MakeLabel(panel, {.name = "message", .style = kit::TextStyle::Body, .fontSize = 38, .width = 840});
  b.messagePanel = panel;
  panel->SetActive(false);
  manager->messagePanel = panel;
  manager->exitPopUp = exit.modal.root;
  manager->AddScreen(exit.manager.get());
  return b;
}

void MenuManager::Awake() { claimed_ = ClaimSingleton(false); }

void MenuManager::Update() {
  if (claimed_ && engine::Engine::Get().backKeyPressed()) Back();
}

void MenuManager::LateUpdate() {
  std::vector<std::pair<std::vector<std::pair<int, int>>, engine::Handle<kit::Screen>>> shown;
  for (const engine::Handle<kit::Screen>& screen : screens_)
    if (screen && screen->shown()) shown.emplace_back(DrawKey(screen->gameObject()), screen);
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  seen_.clear();
  for (const auto& entry : shown) seen_.push_back(entry.second);
}

void MenuManager::AddScreen(kit::Screen* screen) { screens_.push_back(screen); }

void MenuManager::Back() {
  for (const engine::Handle<kit::Screen>& screen : seen_)
    if (screen && screen->shown() && screen->OnBack()) return;
  On_Panel(exitPopUp.get());
}

void MenuManager::On_MessagePanel(const std::string& message) {
  if (!messagePanel) return;
  if (engine::GameObject* label = messagePanel->child("message"))
    if (auto* text = label->GetComponent<engine::Label>()) text->text = message;
  messagePanel->SetActive(true);
  StartRoutine(HideMessage(engine::Handle<MenuManager>(this)));
}

engine::Routine MenuManager::HideMessage(engine::Handle<MenuManager> self) {
  co_await engine::WaitSeconds(kMessageSeconds);
  if (!self || !self->messagePanel) co_return;
  if (engine::GameObject* label = self->messagePanel->child("message"))
    if (auto* text = label->GetComponent<engine::Label>()) text->text.clear();
  self->messagePanel->SetActive(false);
}

void MenuManager::On_Panel(engine::GameObject* panel) {
  if (panel) panel->SetActive(true);
}

void MenuManager::Off_Panel(engine::GameObject* panel) {
  if (panel) panel->SetActive(false);
}

void MenuManager::On_StartPanel() {
  On_Panel(LoginPanel.get());
  On_Panel(StartPanel.get());
}

void MenuManager::Off_StartPanel() { Off_Panel(StartPanel.get()); }

void MenuManager::On_RegisterInput() { Off_StartPanel(); }

void MenuManager::On_LoginInput() { Off_StartPanel(); }

void MenuManager::On_PhoneInput() { On_Panel(PhoneLoginPanel.get()); }

void MenuManager::Off_PhoneInput() { Off_Panel(PhoneLoginPanel.get()); }

void MenuManager::On_NamePanel() {
  On_Panel(InputNamePanel.get());
  StartRoutine(ResetSignupForm(engine::Handle<MenuManager>(this)));
}

engine::Routine MenuManager::ResetSignupForm(engine::Handle<MenuManager> self) {
  co_await engine::NextFrame();
  if (!self) co_return;
  if (LoginManager* login = LoginManager::Find()) login->OnSignupPanelOpened();
}

void MenuManager::Off_NamePanel() { Off_Panel(InputNamePanel.get()); }

void MenuManager::On_OTPPanel() { On_Panel(OTP_Panel.get()); }

void MenuManager::Off_OTPPanel() { Off_Panel(OTP_Panel.get()); }

void MenuManager::On_ForgotPanel() {
  On_Panel(ForgotPassword.get());
  Off_Panel(PhoneLoginPanel.get());
  Off_Panel(OTP_Panel.get());
}

void MenuManager::Off_ForgotPanel() {
  Off_Panel(ForgotPassword.get());
  On_Panel(PhoneLoginPanel.get());
}

void MenuManager::On_Home() {
  for (auto* panel : {StartPanel.get(), PhoneLoginPanel.get(), OTP_Panel.get(), InputNamePanel.get(),
                      ForgotPassword.get(), LoginPanel.get(), MultiplayerModePanel.get()})
    Off_Panel(panel);
  On_Panel(HomePanel.get());
}

void MenuManager::On_MultiplayerModes() {
  Off_Panel(HomePanel.get());
  On_Panel(MultiplayerModePanel.get());
}
