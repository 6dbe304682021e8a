// The menu's first start through the front end's pointer input, at the places the buttons are drawn.
#include <gtest/gtest.h>

#include <string>

#include "FrontendFixture.h"
#include "appstate/AppPrefs.h"
#include "engine/SceneManager.h"
#include "frontend/AppStart.h"
#include "lobby/MenuManager.h"
#include "scenes/MenuScene.h"

namespace {

// Takes the menu through its first start by pointer input, and past it by the launch option for a
// panel. TapOn and Shown find objects by their path under kMenuPath, and TapOn presses at the
// object's world position. A true from TapOn says only that the tap was sent, so the tests check
// with Shown what it led to.
class MenuFirstStartTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    scenes::RegisterMenuScene();
    engine::SceneManager::Load("MenuScene");
    Frames(2);
    ASSERT_TRUE(MenuManager::Instance());
  }
  // A tap at the object's place; false when the object is not shown.
  bool TapOn(const std::string& path) {
    engine::GameObject* o = engine::GameObject::Find(std::string(scenes::kMenuPath) + "/" + path);
    // An active object under an inactive parent is not on screen, hence activeInHierarchy rather
    // than activeSelf.
    if (!o || !o->activeInHierarchy()) return false;
    engine::Vec3 p = o->transform().worldPosition();
    Fe().input().PointerDown(p.x, p.y);
    Frames(1);
    Fe().input().PointerUp(p.x, p.y);
    Frames(1);
    return true;
  }
  bool Shown(const std::string& path) {
    engine::GameObject* o = engine::GameObject::Find(std::string(scenes::kMenuPath) + "/" + path);
    return o && o->activeInHierarchy();
  }
};

TEST_F(MenuFirstStartTest, NoticeTutorialAndSplashByTapsThenTheStartPanel) {
  EXPECT_TRUE(Shown("ResponsibilityPanel"));
  ASSERT_TRUE(TapOn("ResponsibilityPanel/Agree"));
  EXPECT_FALSE(Shown("ResponsibilityPanel"));
  ASSERT_TRUE(Shown("tutorialScreen"));
  EXPECT_FALSE(Shown("tutorialScreen/NextButton"));
  // Two Forward taps reach the last page, where Forward gives way to NextButton.
  ASSERT_TRUE(TapOn("tutorialScreen/Forward"));
  ASSERT_TRUE(TapOn("tutorialScreen/Forward"));
  EXPECT_FALSE(Shown("tutorialScreen/Forward"));
  ASSERT_TRUE(TapOn("tutorialScreen/NextButton"));
  EXPECT_TRUE(Shown("splashPanel"));
  Frames(int(MenuManager::kSplashSeconds * 60) + 5);
  EXPECT_FALSE(Shown("splashPanel"));
  EXPECT_TRUE(Shown("LoginPanel/StartPanel"));
  EXPECT_EQ(AppPrefs::Get(AppPrefs::FirstUser), "true");
}

TEST_F(MenuFirstStartTest, ThePanelOptionOpensItsPanelPastTheFirstStart) {
  frontend::LaunchOptions o;
  o.panel = "WalletScreen";
  frontend::AfterFrame(o);
  Frames(1);
  frontend::AfterFrame(o);
  EXPECT_TRUE(Shown("WalletScreen"));
  EXPECT_TRUE(Shown("header"));
  EXPECT_FALSE(Shown("ResponsibilityPanel"));
  // Runs as long as a splash would last, so that one still waiting to appear would have covered
  // the wallet or led on to LoginPanel by now.
  Frames(int(MenuManager::kSplashSeconds * 60) + 5);
  EXPECT_TRUE(Shown("WalletScreen")) << "no splash comes over it";
  EXPECT_FALSE(Shown("LoginPanel"));
}

}  // namespace
