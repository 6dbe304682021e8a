// MenuFixture: the whole menu (the navigator and every panel, with the mode panel) built headless,
// for tests of the screens that fill its panels.
//
//   TEST_F(MenuTest, TheStartPanelShowsAfterTheSplash) {
//     PastTheSplash();
//     EXPECT_EQ(Shown(), (std::set<std::string>{"LoginPanel", "StartPanel"}));
//   }
#pragma once

#include <set>
#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "appstate/GameManager.h"
#include "lobby/MenuManager.h"
#include "lobby/MultiplayerModeSettings.h"
#include "scenes/MenuScenePanels.h"

class MenuTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
  }
  // Builds the menu (with the mode panel, as the scene does); its navigator starts in the frame.
  void BuildMenu() {
    built = Build(scenes::BuildMenu);
    menu()->MultiplayerModePanel = MultiplayerModeSettings::Build(menu()->gameObject()).root;
  }
  // Past the first start: "FirstUser" stored, the menu built and its splash over (the start panel
  // shows).
  void PastTheSplash() {
    platform->settings().SetString("FirstUser", "true");
    BuildMenu();
    Step(MenuManager::kSplashSeconds + 0.1f);
  }
  MenuManager* menu() const { return built.menu(); }
  // The navigator's panels (and the sign-in ones) the player sees, by name.
  std::set<std::string> Shown() const {
    std::set<std::string> out;
    std::vector<engine::GameObject*> panels = menu()->gameObject()->children();
    for (engine::GameObject* p : menu()->LoginPanel->children()) panels.push_back(p);
    for (engine::GameObject* p : panels)
      if (p->activeInHierarchy() && p->name() != "RoomManager") out.insert(p->name());
    return out;
  }
  static bool On(const engine::Handle<engine::GameObject>& panel) { return panel && panel->activeInHierarchy(); }
  // The message line's text now.
  std::string Message() const { return menu()->messagePanel->child("message")->GetComponent<engine::Label>()->text; }

  GameManager* gm = nullptr;
  scenes::BuiltMenu built;
};
