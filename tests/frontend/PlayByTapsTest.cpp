// A player's way through the front end: PLAY on the mode panel, then taps on the die and on the
// highlighted pawns, all through the input code at the places the pictures are drawn.
#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "appstate/GameManager.h"
#include "board/LudoDiceController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "engine/SceneManager.h"
#include "lobby/MenuManager.h"
#include "round/LudoRoundController.h"
#include "scenes/GameScene.h"
#include "scenes/MenuScene.h"

namespace {

class PlayByTapsTest : public FrontendTest {
 protected:
  void Tap(const engine::GameObject* o) {
    engine::Vec3 p = o->transform().worldPosition();
    Fe().input().PointerDown(p.x, p.y);
    Frames(1);
    Fe().input().PointerUp(p.x, p.y);
  }
  void Tap(float x, float y) {
    Fe().input().PointerDown(x, y);
    Frames(1);
    Fe().input().PointerUp(x, y);
  }
  // Starts the match from the mode panel the way a player does.
  void StartFromMenu(WIFI wifi) {
    scenes::RegisterMenuScene();
    scenes::RegisterGameScene();
    engine::SceneManager::Load("MenuScene");
    Frames(3);  // the menu's start (first start, sign-in panels) under way
    ASSERT_TRUE(MenuManager::Instance()->OpenDirectly("MultiplayerModePanel"));  // as home's entry opens it
    Frames(2);
    GameManager::Instance()->settingData.sound = false;
    scenes::ChooseWayOfPlay(wifi);
    Tap(0, -625);  // PLAY
    Frames(2);
    ASSERT_EQ(engine::SceneManager::ActiveSceneName(), "GameScene");
    ASSERT_TRUE(LudoRoundController::Instance());
    LudoRoundController::Instance()->Seed(21);
    Frames(150);  // the loading cover lifts
  }
  // Plays the seats the player taps for: their die when it may roll, a highlighted pawn when one
  // must be chosen. Returns the number of taps on a die.
  int PlayFrames(int frames, bool everySeat) {
    int rolls = 0;
    for (int f = 0; f < frames; ++f) {
      LudoRoundController* round = LudoRoundController::Instance();
      if (!round) break;
      LudoPlayerController* seat = round->TurnSeat();
      bool mine = seat && (everySeat || seat == round->PlayerControllers[0]);
      if (mine && seat->DiceController && !seat->DiceController->isRolled && !seat->DiceController->isRolling &&
          seat->DiceController->diceInit && seat->DiceController->diceInit->activeInHierarchy() && f % 20 == 0) {
        Tap(seat->DiceController->diceInit);
        rolls += seat->DiceController->isRolling;
      } else if (mine && seat->DiceController && seat->DiceController->isRolled && f % 20 == 10) {
        for (LudoPawnController* pawn : seat->AllPawns()) {
          engine::GameObject* glow = pawn->gameObject()->child("Highlight");
          if (glow && glow->activeSelf()) {
            Tap(pawn->gameObject());
            break;
          }
        }
      }
      Frames(1);
    }
    return rolls;
  }
};

TEST_F(PlayByTapsTest, PassAndPlayMatchMovesOnTapsOfEachSeatsDie) {
  StartFromMenu(WIFI::offline);
  LudoRoundController* round = LudoRoundController::Instance();
  ASSERT_EQ(round->PlayerControllers.size(), 2u);
  int rolls = PlayFrames(1500, true);
  EXPECT_GE(rolls, 8);
  for (LudoPlayerController* seat : round->PlayerControllers) EXPECT_GT(seat->Score, 0) << "a seat never moved";
}

TEST_F(PlayByTapsTest, VsComputerTheDieAndPawnsAnswerThePlayersTaps) {
  StartFromMenu(WIFI::vsComputer);
  LudoRoundController* round = LudoRoundController::Instance();
  int rolls = PlayFrames(2400, false);
  EXPECT_GE(rolls, 4);
  EXPECT_GT(round->PlayerControllers[0]->Score, 0);
  EXPECT_GT(round->PlayerControllers[1]->Score, 0);  // the computer plays its own turns
  EXPECT_EQ(round->PlayerControllers[0]->timeChance, 0);  // no turn was lost to the clock
}

}  // namespace
