// The responsible-play screens' texts from the server's figures: the limits with what waits, the
// confirmation of a pause, and the reminder's figures.
#include <gtest/gtest.h>

#include "lobby/ScreenFixture.h"
#include "appstate/GameManager.h"
#include "engine/SceneManager.h"
#include "profile/RealityCheck.h"
#include "profile/ResponsiblePlayScreen.h"

namespace {

// Checks the wording built from figures that are filled in by hand, then the clock that decides
// when a reminder is due. The text tests call plain functions and need no engine. The clock test
// runs on the screen fixture and changes mode and scene under one StakedPlayClock, which has to
// live through both loads.
TEST(ResponsiblePlayText, LimitLinesSayWhatHoldsAndWhatWaits) {
  struct Case {
    DepositLimitState limit;
    std::string line;
  };
  // The last flag says that a change is waiting. With it set, an empty new amount means the limit
  // will be removed, as in the month row, while "2000" in the week row is the limit to come.
  const Case cases[] = {
      {{"day", "", "", "", "0", "Thursday 09 January 2025 00:00", false}, "No limit. 0 PKR deposited so far."},
      {{"day", "500", "", "", "400", "Thursday 09 January 2025 00:00", false},
       "Limit 500 PKR, 400 PKR used. Resets Thursday 09 January 2025 00:00 (UTC)."},
      {{"week", "500", "2000", "Thursday 09 January 2025 12:00", "0", "Monday 13 January 2025 00:00", true},
       "Limit 500 PKR, 0 PKR used. Resets Monday 13 January 2025 00:00 (UTC). Becomes 2000 PKR on Thursday 09 January "
       "2025 12:00 (UTC)."},
      {{"month", "500", "", "Thursday 09 January 2025 12:00", "0", "Saturday 01 February 2025 00:00", true},
       "Limit 500 PKR, 0 PKR used. Resets Saturday 01 February 2025 00:00 (UTC). Removed on Thursday 09 January 2025 "
       "12:00 (UTC)."},
  };
  for (const Case& c : cases) EXPECT_EQ(LimitLine(c.limit), c.line);
  EXPECT_NE(BreakConfirmText("6 months", true).find("Exclude yourself"), std::string::npos);
  EXPECT_NE(BreakConfirmText("24 hours", false).find("This cannot be undone early"), std::string::npos);
}

// 65 minutes is split into 1 h 5 min, while 30 minutes is written without an hour part. The net of
// -42 is the prizes of 18 less the fees of 60.
TEST(ResponsiblePlayText, TheRemindersText) {
  RealityCheckFigures f;
  f.result = "success";
  f.sessionMinutes = 65;
  f.entryFees = "60";
  f.prizes = "18";
  f.net = "-42";
  EXPECT_EQ(RealityCheckText(f),
            "You have played for 1 h 5 min this session. Net result: -42 PKR (prizes 18 PKR, entry fees 60 PKR).");
  f.sessionMinutes = 30;
  EXPECT_NE(RealityCheckText(f).find("for 30 min this session"), std::string::npos);
}

class StakedPlayClockTest : public ScreenTest {};

TEST_F(StakedPlayClockTest, OnlyStakedMatchesInTheGameSceneCount) {
  engine::SceneManager::Register("GameScene", [] {});
  engine::SceneManager::Register("MenuScene", [] {});
  auto* gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
  // The clock looks at this object's mode, so it must outlast the scene loads below.
  engine::GameObject::DontDestroyOnLoad(gm->gameObject());
  StakedPlayClock& clock = StakedPlayClock::Ensure();
  gm->_Wifi = WIFI::vsComputer;
  engine::SceneManager::Load("GameScene");
  Frame();
  Step(2);
  EXPECT_FLOAT_EQ(clock.playedSeconds, 0) << "a match against the computer stakes nothing";
  // The mode changes inside the same scene, so the clock has to follow it as it runs and not just
  // at the load.
  gm->_Wifi = WIFI::online;
  Step(90);
  EXPECT_NEAR(clock.playedSeconds, 90, 0.1);
  engine::SceneManager::Load("MenuScene");
  Frame();
  // Read after the load's frame, so that any time counted while leaving the game is part of the
  // baseline and not taken for menu time.
  const float inMenu = clock.playedSeconds;
  Step(600);
  EXPECT_NEAR(clock.playedSeconds, inMenu, 0.02) << "the menu's time does not count";
}

}  // namespace
