// --autoplay: seats play by themselves in matches played on this device, never in online ones.
#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "appstate/GameManager.h"
#include "board/LudoPlayerController.h"
#include "engine/SceneManager.h"
#include "frontend/AppStart.h"
#include "round/LudoRoundController.h"
#include "scenes/GameScene.h"

namespace {

class AutoplayOptionTest : public FrontendTest {};

TEST_F(AutoplayOptionTest, OnlyMatchesPlayedOnThisDevicePlayThemselves) {
  struct Case {
    WIFI wifi;
    bool computerOpponents;  // an online-looking match against computer players
    bool autoSeat;
  };
  const std::vector<Case> cases = {
      {WIFI::vsComputer, false, true},
      {WIFI::offline, false, true},
      {WIFI::online, true, true},
      {WIFI::online, false, false},
      {WIFI::privateRoom, false, false},
      {WIFI::jackpot, false, false},
  };
  for (const Case& c : cases) {
    engine::Engine::Get().Reset();
    frontend::LaunchOptions o;
    o.scene = "game";
    o.seats = 2;
    o.autoplay = true;
    o.mute = true;
    scenes::RegisterGameScene();
    frontend::ApplyScriptedMatch(o);
    engine::SceneManager::Load("GameScene");
    engine::Engine::Get().Tick(1.0f / 60);
    LudoRoundController* round = LudoRoundController::Instance();
    ASSERT_TRUE(round);
    // The way of play as the entry to the match would have set it.
    GameManager& gm = *GameManager::Instance();
    gm._Wifi = c.wifi;
    gm.Online_Bot_Mode = c.computerOpponents;
    frontend::AfterFrame(o);
    // Seat 0 is the player's: only the option makes it play by itself (computer seats always do).
    ASSERT_FALSE(round->PlayerControllers.empty());
    ASSERT_TRUE(round->PlayerControllers[0]);
    EXPECT_EQ(round->PlayerControllers[0]->isAUTO, c.autoSeat) << static_cast<int>(c.wifi) << " " << c.computerOpponents;
  }
}

}  // namespace
