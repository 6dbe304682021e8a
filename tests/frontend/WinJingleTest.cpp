// The win jingle: it sounds when the result shows the local player's win, on the sound setting,
// in matches against the computer and in pass and play alike, and once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontendFixture.h"
#include "appstate/GameManager.h"
#include "engine/Audio.h"
#include "engine/SceneManager.h"
#include "frontend/AppStart.h"
#include "round/LudoRoundController.h"
#include "scenes/GameScene.h"

namespace {

struct JingleCase {
  const char* name;
  const char* play;
  // Seat ids in finishing order. The local player is seat 0, so {0, 2} is a win and {2, 0} a loss.
  std::vector<int> ranking;
  bool soundOn;
  bool jingle;
};

class WinJingleTest : public FrontendTest, public ::testing::WithParamInterface<JingleCase> {};

// Compares the source's serial with the last one seen and adds one if the newest clip is the win.
// Several plays between two calls count once at most, so the caller polls every frame. A null
// source counts nothing and leaves the serial alone.
int WinRequests(const engine::AudioSource* s, int& lastSerial) {
  int wins = 0;
  if (s && s->playSerial() != lastSerial && s->lastClip() == "win") ++wins;
  if (s) lastSerial = s->playSerial();
  return wins;
}

TEST_P(WinJingleTest, SoundsForTheLocalWinOnTheSoundSettingOnce) {
  const JingleCase& c = GetParam();
  frontend::LaunchOptions o;
  o.scene = "game";
  o.seats = 2;
  o.play = c.play;
  o.seed = 3;
  Fe();
  scenes::RegisterGameScene();
  frontend::ApplyScriptedMatch(o);
  // Set before the scene loads, so that whatever reads the setting on waking finds the case's
  // value.
  GameManager::Instance()->settingData.sound = c.soundOn;
  engine::SceneManager::Load("GameScene");
  Frames(150);
  LudoRoundController* round = LudoRoundController::Instance();
  ASSERT_TRUE(round);
  round->Ranking = c.ranking;
  round->ShowRankResult("");
  // Starting from 0 makes a jingle requested by the first showing count as new.
  int serial = 0, wins = 0;
  auto* source = round->gameObject()->GetComponent<engine::AudioSource>();
  wins += WinRequests(source, serial);
  round->ShowRankResult("");  // a second showing of the result
  for (int i = 0; i < 200; ++i) {  // the panel opens
    Frames(1);
    // Looked up again each frame, so that a source added after the first showing is heard as well.
    source = round->gameObject()->GetComponent<engine::AudioSource>();
    wins += WinRequests(source, serial);
  }
  EXPECT_TRUE(round->resultShown());
  EXPECT_EQ(wins, c.jingle ? 1 : 0);
}

// The silent case has the ranking of the first one and differs only in the setting, so its missing
// jingle can come from nothing else. The names become part of the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(Results, WinJingleTest,
                         ::testing::Values(JingleCase{"computerWin", "computer", {0, 2}, true, true},
                                           JingleCase{"computerLoss", "computer", {2, 0}, true, false},
                                           JingleCase{"computerWinSilent", "computer", {0, 2}, false, false},
                                           JingleCase{"passAndPlayWin", "offline", {0, 2}, true, true},
                                           JingleCase{"passAndPlayLoss", "offline", {2, 0}, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
