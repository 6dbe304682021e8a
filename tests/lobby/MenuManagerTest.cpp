// The menu navigator: the back key and the exit popup, the front screen's own back, the message line.
#include <gtest/gtest.h>

#include <string>

#include "ScreenFixture.h"
#include "appstate/GameManager.h"
#include "engine/Engine.h"
#include "lobby/ExitPanelManager.h"
#include "lobby/MenuManager.h"
#include "lobby/UIPopup.h"

namespace {

using engine::GameObject;

// A screen in front that may use the back key itself.
class BackProbeScreen : public kit::Screen {
 public:
  // The answer OnBack gives: true means the screen used the key and the navigator must not go on
  // to the exit popup.
  bool uses = false;
  int backs = 0;
  // Counts before it answers, so a press that was offered but not used is counted too.
  bool OnBack() override {
    ++backs;
    return uses;
  }
};

// Builds just the exit popup and the navigator, without the menu's panels. There is no GameManager
// unless a test makes one.
class MenuManagerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The popup comes first because the navigator is given it when built.
    exit = ExitPanelManager::Build(camera);
    menu = MenuManager::Build(camera, exit);
    Frame();
  }
  // The press is handled in the frame that follows, so the two belong together.
  static void PressBack() {
    engine::Engine::Get().PressBackKey();
    Frame();
  }
  bool ExitShown() const { return exit.modal.root->activeSelf(); }

  BuiltExitPanel exit;
  BuiltMenuManager menu;
};

TEST_F(MenuManagerTest, TheBackKeyOpensTheExitPopupAndASecondPressClosesIt) {
  // The app state shows the exit panel on the back key too, before or after the navigator's turn.
  for (bool appStateFirst : {true, false}) {
    GameObject* app = GameObject::Create("GameManager");
    app->AddComponent<GameManager>();
    // The order among siblings decides who takes the key first: 0 puts the app state ahead of the
    // navigator, 1 behind it. The result must be the same both ways.
    app->SetSiblingIndex(appStateFirst ? 0 : 1);
    Frame();
    PressBack();
    EXPECT_TRUE(ExitShown()) << appStateFirst;
    Step(0.5f);
    PressBack();
    // Closing starts with the animation. The popup and its veil stay until kCloseSeconds have
    // passed.
    EXPECT_EQ(exit.modal.animator->currentState(), "PopupClose") << appStateFirst;
    Step(UIPopup::kCloseSeconds + 0.05f);
    EXPECT_FALSE(ExitShown()) << appStateFirst;
    EXPECT_FALSE(exit.modal.veil->activeSelf()) << appStateFirst;
    // The next round makes its own app state in the other order, so this one must be gone.
    GameObject::Destroy(app);
    Frame();
  }
}

TEST_F(MenuManagerTest, AFrontScreenThatUsesTheBackKeyKeepsTheExitPopupShut) {
  auto* front = GameObject::Create("Front", camera)->AddComponent<BackProbeScreen>();
  // The navigator offers the back key to screens it has been told about, so the probe has to be
  // added first.
  menu.manager->AddScreen(front);
  Frame();
  front->uses = true;
  PressBack();
  EXPECT_EQ(front->backs, 1);
  EXPECT_FALSE(ExitShown());
  front->uses = false;
  PressBack();
  EXPECT_EQ(front->backs, 2);
  EXPECT_TRUE(ExitShown()) << "unused, the back key opens the exit popup";
  Step(0.5f);
  PressBack();
  EXPECT_EQ(front->backs, 2) << "the exit popup is in front and uses it";
  Step(UIPopup::kCloseSeconds + 0.05f);
  EXPECT_FALSE(ExitShown());
  front->Hide();
  Frame();
  PressBack();
  EXPECT_EQ(front->backs, 2) << "a hidden screen is not asked";
  EXPECT_TRUE(ExitShown());
}

TEST_F(MenuManagerTest, AMessageShowsForTwoSecondsAndAnEarlierOneEndsALaterOne) {
  menu.manager->On_MessagePanel("Coming Soon ! ");
  EXPECT_TRUE(menu.messagePanel->activeSelf());
  EXPECT_EQ(menu.message->text, "Coming Soon ! ");
  EXPECT_EQ(menu.messagePanel->child("message"), menu.message->gameObject());
  Step(MenuManager::kMessageSeconds - 0.1f);
  EXPECT_TRUE(menu.messagePanel->activeSelf());
  // Now 0.1 s past the end of the message. Its text is cleared along with the panel.
  Step(0.2f);
  EXPECT_FALSE(menu.messagePanel->activeSelf());
  EXPECT_EQ(menu.message->text, "");

  menu.manager->On_MessagePanel("first");
  Step(1.0f);
  menu.manager->On_MessagePanel("second");
  EXPECT_EQ(menu.message->text, "second");
  // The first message's timer started at 0 s and fires at 2 s. The second message came at 1 s and
  // would last until 3 s by itself, but at 2.1 s it is already gone.
  Step(1.1f);
  EXPECT_FALSE(menu.messagePanel->activeSelf()) << "the first message's time ended the second";
}

// The first navigator keeps the shared instance, and a later one removes itself in its first
// frame. The handle in second then tests false rather than dangling.
TEST_F(MenuManagerTest, ASecondNavigatorDestroysItself) {
  MenuManager* first = MenuManager::Instance();
  ASSERT_EQ(first, menu.manager.get());
  BuiltMenuManager second = MenuManager::Build(camera, exit);
  Frame();
  EXPECT_FALSE(second.manager) << "gone at the end of its first frame";
  EXPECT_EQ(MenuManager::Instance(), first);
  PressBack();
  EXPECT_TRUE(ExitShown()) << "the first navigator still runs";
}

}  // namespace
