// The back key in the built menu scene, through the front end's real key input.
#include <gtest/gtest.h>

#include <SDL.h>

#include "FrontendFixture.h"
#include "engine/SceneManager.h"
#include "lobby/MenuManager.h"
#include "lobby/UIPopup.h"
#include "scenes/MenuScene.h"

namespace {

// Sends Escape through the front end's key input and watches the menu's exit panel open and close,
// twice over so that a closed panel is shown to open again. SetUp loads the scene before looking
// the panel up, because every check reads that one pointer.
class MenuBackKeyTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    scenes::RegisterMenuScene();
    engine::SceneManager::Load("MenuScene");
    Frames(2);
    exit = engine::GameObject::Find(scenes::kMenuExitPanelPath);
    ASSERT_TRUE(exit);
  }
  void PressEscape() {
    Fe().input().Key(SDLK_ESCAPE, 0);
    Frames(2);
  }
  engine::GameObject* exit = nullptr;
};

TEST_F(MenuBackKeyTest, EscapeOpensTheExitPanelAndASecondEscapeClosesIt) {
  ASSERT_TRUE(MenuManager::Instance()) << "the menu scene has its navigator";
  for (int round = 0; round < 2; ++round) {
    PressEscape();
    EXPECT_TRUE(exit->activeSelf()) << round;
    Frames(30);
    PressEscape();
    // Waits out the closing time at 60 frames a second; the cast drops a fraction of a frame,
    // which the 3 extra frames cover.
    Frames(static_cast<int>(UIPopup::kCloseSeconds * 60) + 3);
    EXPECT_FALSE(exit->activeSelf()) << round;
    EXPECT_FALSE(exit->child("Blackbg")->activeSelf()) << round;
  }
}

}  // namespace
