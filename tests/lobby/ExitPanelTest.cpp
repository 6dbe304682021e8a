// The exit confirmation and the popup animation it closes with, in virtual time.
#include <gtest/gtest.h>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "engine/Tween.h"
#include "lobby/ExitPanelManager.h"
#include "lobby/UIPopup.h"

namespace {

using engine::GameObject;

// Notes the quit callback.
class QuitProbe : public engine::Component {
 public:
  // Starts false, so a true value proves that the quit reached a component and not just the
  // engine's own flag.
  bool quit = false;
  void OnApplicationQuit() override { quit = true; }
};

// Builds the panel by hand from bare objects, so the manager and the popup are tested without the
// menu's builder. Each test starts with the panel hidden and moves time only through Run.
class ExitPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::Get().Reset();
    engine::Platform::UseTestPlatform();
    // The menu's shape: the panel, its dark background and the animated box.
    panel = GameObject::Create("ExitPanel");
    // A child of the panel, so it disappears with its parent anyway; the tests read its own flag
    // to see whether it was really switched off.
    blackbg = GameObject::Create("Blackbg", panel);
    animator = GameObject::Create("Popup", panel)->AddComponent<engine::Animator>();
    animator->AddState({"PopupOpen", 0.3f, false, ""});
    animator->AddState({"PopupClose", 0.3f, false, ""});
    animator->Play("PopupOpen");
    manager = panel->AddComponent<ExitPanelManager>();
    popup = panel->AddComponent<UIPopup>();
    // Links the popup to the box's animator. The tween test leaves this handle unset to reach the
    // other way of opening.
    popup->animator = engine::Handle<engine::Animator>(animator);
    panel->SetActive(false);
    Run(0.1f);
  }
  void TearDown() override { engine::Engine::Get().Reset(); }
  static void Run(float seconds) { engine::Engine::Get().TickFor(seconds); }

  GameObject* panel = nullptr;
  GameObject* blackbg = nullptr;
  engine::Animator* animator = nullptr;
  ExitPanelManager* manager = nullptr;
  UIPopup* popup = nullptr;
};

TEST_F(ExitPanelTest, TheDarkBackgroundFollowsThePanelHoweverItIsHidden) {
  EXPECT_FALSE(blackbg->activeSelf());
  // With its own flag off, the background can only reappear if showing the panel switches it on
  // again.
  blackbg->SetActive(false);
  struct Case {
    const char* how;
    std::function<void()> hide;
  };
  const std::vector<Case> cases = {
      {"keep playing", [this] { manager->KeepPlay(); }},
      {"hidden from outside", [this] { panel->SetActive(false); }},
      {"closed", [this] {
         manager->ClosePanel();
         // Only this way of hiding takes time, so the case waits out the close before the shared
         // checks run.
         Run(UIPopup::kCloseSeconds + 0.05f);
       }},
  };
  for (const Case& c : cases) {
    panel->SetActive(true);
    Run(0.05f);
    EXPECT_TRUE(blackbg->activeInHierarchy()) << c.how;
    c.hide();
    EXPECT_FALSE(panel->activeSelf()) << c.how;
    EXPECT_FALSE(blackbg->activeSelf()) << c.how;
  }
}

TEST_F(ExitPanelTest, ClosingAnimatesThenHidesAndTheNextShowingOpensAgain) {
  panel->SetActive(true);
  Run(0.5f);
  ASSERT_EQ(animator->currentState(), "PopupOpen");
  manager->ClosePanel();
  EXPECT_EQ(animator->currentState(), "PopupClose");
  // Stops 0.1 s before the close ends. The 0.15 s after the second tap then reach 0.05 s past the
  // end counted from the first tap, so a second tap that restarted a longer wait would leave the
  // panel showing.
  Run(UIPopup::kCloseSeconds - 0.1f);
  EXPECT_TRUE(panel->activeSelf()) << "still closing";
  manager->ClosePanel();  // a second tap on the way out
  Run(0.15f);
  EXPECT_FALSE(panel->activeSelf());
  panel->SetActive(true);
  EXPECT_EQ(animator->currentState(), "PopupOpen");
  // Read before any frame runs: the opening starts again from its beginning.
  EXPECT_EQ(animator->normalizedTime(), 0.0f);
  Run(1.0f);
  EXPECT_TRUE(panel->activeSelf()) << "no close left over from before";
}

TEST_F(ExitPanelTest, HidingDuringTheCloseCancelsIt) {
  panel->SetActive(true);
  Run(0.5f);
  manager->ClosePanel();
  Run(0.1f);
  manager->KeepPlay();
  panel->SetActive(true);  // shown again before the old close would have ended
  // The old close had 0.1 s behind it, so it would have ended 0.1 s before this run does and
  // hidden the panel again.
  Run(UIPopup::kCloseSeconds);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(blackbg->activeSelf());
}

TEST_F(ExitPanelTest, WithoutAnAnimatorThePopupOpensByItsTweensAndStillCloses) {
  GameObject* box = GameObject::Create("Box");
  auto* fade = box->AddComponent<engine::TweenAlpha>();
  auto* scale = box->AddComponent<engine::TweenScale>();
  auto* position = box->AddComponent<engine::TweenPosition>();
  for (engine::Tweener* t : std::vector<engine::Tweener*>{fade, scale, position}) {
    t->duration = 0.3f;
    // Leaves each tween finished and switched off, so a factor of 0 and an enabled tween later can
    // only come from the popup restarting it.
    t->Sample(1);
    t->SetEnabled(false);
  }
  // Hidden before the popup is added, so the tween handles are in place by the time the box is
  // first shown.
  box->SetActive(false);
  auto* p = box->AddComponent<UIPopup>();
  p->fade = engine::Handle<engine::TweenAlpha>(fade);
  p->scale = engine::Handle<engine::TweenScale>(scale);
  p->position = engine::Handle<engine::TweenPosition>(position);

  box->SetActive(true);
  for (engine::Tweener* t : std::vector<engine::Tweener*>{fade, scale, position}) {
    EXPECT_EQ(t->tweenFactor(), 0.0f);
    EXPECT_TRUE(t->enabled());
  }
  // Checks 0.1 s before and 0.1 s after kPositionSeconds, which brackets the end of the position
  // tween.
  Run(UIPopup::kPositionSeconds - 0.1f);
  EXPECT_TRUE(position->enabled());
  Run(0.2f);
  EXPECT_FALSE(position->enabled());
  EXPECT_EQ(fade->tweenFactor(), 1.0f);
  p->Close();
  Run(UIPopup::kCloseSeconds + 0.05f);
  EXPECT_FALSE(box->activeSelf());
}

TEST_F(ExitPanelTest, ExitQuitsTheAppThroughTheEngine) {
  auto* probe = GameObject::Create("Probe")->AddComponent<QuitProbe>();
  panel->SetActive(true);
  manager->Exit();
  EXPECT_TRUE(engine::Engine::Get().quitRequested());
  EXPECT_TRUE(probe->quit);
}

}  // namespace
