// The exit confirmation as the menu builds it, tapped by handle like a player.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "engine/Engine.h"
#include "lobby/ExitPanelManager.h"
#include "lobby/UIPopup.h"

namespace {

// Builds the exit panel with the game's own builder, then drives it through the button handles the
// builder returns and checks which objects stay active. SetUp runs the base fixture before Build
// and leaves the panel hidden, so the tests that tap something show it first. Keep-playing hides
// the panel at once; close and back go through the closing animation and need virtual time to
// pass; exit raises the engine's quit request.
class ExitPanelBuildTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    p = Build(ExitPanelManager::Build);
  }
  BuiltExitPanel p;
};

TEST_F(ExitPanelBuildTest, IsBuiltHiddenWithItsNamesAndTexts) {
  EXPECT_EQ(p.modal.root->path(), "UI Root/Camera/ExitPanel");
  EXPECT_FALSE(p.modal.root->activeSelf());
  EXPECT_EQ(p.modal.root->child("Blackbg"), p.modal.veil.get());
  EXPECT_EQ(p.modal.title->text, "EXIT");
  EXPECT_EQ(p.question->text, "Leave the game?");
  EXPECT_EQ(p.keepPlay->gameObject()->name(), "KeepPlay");
  EXPECT_EQ(p.keepPlay->gameObject()->child("Label")->GetComponent<engine::Label>()->text, "KEEP PLAYING");
  EXPECT_EQ(p.exit->gameObject()->name(), "Exit");
  EXPECT_EQ(p.exit->gameObject()->child("Label")->GetComponent<engine::Label>()->text, "EXIT");
  EXPECT_EQ(p.close->gameObject()->name(), "Close");
  EXPECT_EQ(p.manager->Blackbg, p.modal.veil);
}

TEST_F(ExitPanelBuildTest, KeepPlayingHidesThePanelAndItsBackground) {
  Show(p.modal.root);
  EXPECT_TRUE(p.modal.veil->activeInHierarchy());
  EXPECT_TRUE(Tap(p.keepPlay));
  EXPECT_FALSE(p.modal.root->activeSelf());
  EXPECT_FALSE(p.modal.veil->activeSelf());
}

TEST_F(ExitPanelBuildTest, CloseAndTheBackKeyCloseItWithTheAnimation) {
  for (const char* how : {"close", "back"}) {
    Show(p.modal.root);
    // Gives the opening time to play, so each way of closing starts from a panel at rest.
    Step(0.5f);
    if (std::string(how) == "close") EXPECT_TRUE(Tap(p.close)) << how;
    else EXPECT_TRUE(p.manager->OnBack()) << how;
    EXPECT_EQ(p.modal.animator->currentState(), "PopupClose") << how;
    EXPECT_TRUE(p.modal.root->activeSelf()) << how << ": still closing";
    // The extra 0.05 s carries the clock past the end of the close, so the checks do not hang on
    // an exact frame.
    Step(UIPopup::kCloseSeconds + 0.05f);
    EXPECT_FALSE(p.modal.root->activeSelf()) << how;
    EXPECT_FALSE(p.modal.veil->activeSelf()) << how;
  }
}

TEST_F(ExitPanelBuildTest, ExitQuits) {
  Show(p.modal.root);
  EXPECT_TRUE(Tap(p.exit));
  EXPECT_TRUE(engine::Engine::Get().quitRequested());
}

}  // namespace
