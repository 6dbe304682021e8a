// MenuScenePanels: the menu's navigator and every panel it names, built under "UI Root/Camera".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/ExitPanelManager.h"
#include "lobby/MenuButtons.h"
#include "lobby/MenuManager.h"

namespace scenes {

// The first-start panels as built.
struct BuiltFirstStart {
  engine::Handle<engine::Button> agree;             // ResponsibilityPanel/Agree
  engine::Handle<engine::ScrollView> pages;         // tutorialScreen/Pages
  engine::Handle<engine::Button> forward, next;     // tutorialScreen/Forward, tutorialScreen/NextButton
  engine::Handle<Indicator> indicator;
  float pageWidth = 0;
};

// The menu as built: the navigator (whose fields name every panel), the exit popup, the first
// start, the header's and footer's buttons, and the help desk's list.
struct BuiltMenu {
  BuiltExitPanel exit;
  BuiltMenuManager navigator;
  BuiltFirstStart firstStart;
  // The footer's tabs: Home, Profile, Wallet, Leaderboard, Refer (screens 0, 1, 2, 6, 10).
  std::vector<engine::Handle<engine::Button>> tabs;
  engine::Handle<engine::Button> walletBalance, settings;  // header
  engine::Handle<TicketManager> helpDesk;
  MenuManager* menu() const { return navigator.manager.get(); }
};

// A button of a stand-in panel that leads on to another panel.
struct JumpSpec {
  std::string name, text;
  std::function<void(MenuManager&)> go;
};

// What a panel that a later screen fills says until then: its title, one plain line saying what
// it will hold, the buttons that lead on, and the screen its back button returns to (-1: none).
struct PlaceholderSpec {
  std::string name;
  std::string title;
  std::string line;
  int back = -1;
  std::vector<JumpSpec> jumps{};
};

// The screens of allScreens that stand in for later ones, by index (empty names: an empty place).
const std::vector<PlaceholderSpec>& PlaceholderScreens();
// The panels over home that stand in for later ones.
const std::vector<PlaceholderSpec>& PlaceholderPanels();

// Builds the navigator and every panel under camera, each hidden, the sign-in and home panels
// empty but for their title ("Title"). The scene then fills the ones it builds.
BuiltMenu BuildMenu(engine::GameObject* camera);

// The panel named name under the navigator (a direct child, or one under LoginPanel), for the
// builders that fill them; null when there is none.
engine::GameObject* MenuPanel(const std::string& name);

}  // namespace scenes
