// The end of an online match: places from the server's GAME_END, the prizes of the app state, the
// reports with their keys in order, one history entry per player, and the return to the menu.
#include "online_Fixture.h"

#include "engine/SceneManager.h"

namespace {

using Strings = std::vector<std::string>;

class OnlineResultsTest : public OnlineRoundTest {
 protected:
  net::Json GameEnd(const std::vector<int>& order) {
    net::Json ranking = net::Json::array();
    for (int i : order) ranking.push_back(Object({{"userid", kIds[i]}, {"username", kNames[i]}}));
    return Object({{"outerid", ""}, {"roomid", "7"}, {"reason", "time up"}, {"ranking", ranking}});
  }
  void EndWith(const net::Json& end) {
    PushAndSettle("GAME_END", end);
    ASSERT_TRUE(WaitForRequest("Game_Fore_End", 0));
    TickSeconds(0.2f);
    // The reports follow at once: every one of them has reached the peer after this.
    Flush();
  }
  Strings History() {
    Strings out;
    for (const auto& e : peer.Events("REQ_GAME_HIST"))
      out.push_back(e.payload["game_status"].get<std::string>() + " " + e.payload["win_money"].get<std::string>());
    return out;
  }
  std::string WinText() { return round()->winText->text; }
};

TEST_F(OnlineResultsTest, TwoPlayerWinnerReportsOnceWithTheKeysInOrder) {
  StartMatch();
  EndWith(GameEnd({0, 1}));
  EXPECT_EQ(peer.Last("Game_Fore_End")->payload, Object({{"roomid", "7"}}));
  EXPECT_EQ(round()->Ranking, (std::vector<int>{0, 2}));
  ASSERT_EQ(History(), Strings{"Win 180"});
  net::Json hist = peer.Last("REQ_GAME_HIST")->payload;
  EXPECT_EQ(Keys(hist), (Strings{"userid", "username", "seat_limit", "gamemode", "stake_money", "game_status", "win_money"}));
  EXPECT_EQ(hist["seat_limit"], "2");
  EXPECT_EQ(hist["gamemode"], "online");
  EXPECT_EQ(hist["stake_money"], "100");
  auto updates = peer.Events("REQ_UPDATE_USERINFO");
  ASSERT_EQ(updates.size(), 1u);
  // After the match "updatetype" follows "level" (unlike the profile update's order).
  EXPECT_EQ(Keys(updates[0].payload),
            (Strings{"username", "userid", "points", "winning_amount", "level", "updatetype", "online_played",
                     "online_won", "friend_played", "friend_won", "tokenscaptured_mine", "tokenscaptured_opponents",
                     "wonstreaks_current", "wonstreaks_best"}));
  EXPECT_EQ(updates[0].payload["winning_amount"], "180");
  EXPECT_EQ(updates[0].payload["updatetype"], "AfterPlay");
  EXPECT_EQ(WinText(), "PKR 180");
  EXPECT_TRUE(round()->Firework->activeSelf());
  EXPECT_EQ(peer.Events("REQ_UPDATE_JACKPOTLIST").size(), 1u);
}

TEST_F(OnlineResultsTest, TwoPlayerLoserIsSecondOnItsOwnBoard) {
  StartMatch();
  EndWith(GameEnd({1, 0}));
  EXPECT_EQ(round()->Ranking, (std::vector<int>{2, 0}));
  EXPECT_EQ(History(), Strings{"Lose 0"});
  EXPECT_TRUE(peer.Events("REQ_UPDATE_USERINFO").empty());
  EXPECT_EQ(WinText(), "");
  EXPECT_FALSE(round()->Firework->activeSelf());
}

// The server ends the match while the local user holds a turn: the result shown stands, and no
// turn, clock or fall-back of this board runs on to end the match a second time.
TEST_F(OnlineResultsTest, TheServersEndStandsWhileTheBoardsTimersRunOut) {
  StartMatch();
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 3));
  EndWith(GameEnd({1, 0}));
  ASSERT_EQ(round()->Ranking, (std::vector<int>{2, 0}));
  TickSeconds(60.0f);
  EXPECT_EQ(round()->Ranking, (std::vector<int>{2, 0}));
  EXPECT_EQ(WinText(), "");
  EXPECT_FALSE(round()->Firework->activeSelf());
  EXPECT_FALSE(log.Contains("Turn timeout! Skipping to next player..."));
  EXPECT_FALSE(log.Contains("---- Leave Game ----"));
  Flush();
  EXPECT_EQ(History(), Strings{"Lose 0"});
}

TEST_F(OnlineResultsTest, FourPlayerPlacesRecordOneEntryEachWithThePrizeOfThePlace) {
  struct Case {
    std::vector<int> order;
    std::string winText, history, amount;
  };
  const std::vector<Case> cases = {
      {{0, 1, 2, 3}, "1", "Win 200", "200"},
      {{1, 0, 2, 3}, "2", "Win 100", "100"},
      {{1, 2, 0, 3}, "3", "Win 50", "50"},
      {{1, 2, 3, 0}, "4", "Lose 0", "0"},
  };
  for (const Case& c : cases) {
    OnlineOptions o;
    o.players = 4;
    peer.Clear();
    StartMatch(o);
    EndWith(GameEnd(c.order));
    EXPECT_EQ(WinText(), c.winText);
    EXPECT_EQ(History(), Strings{c.history}) << c.winText;
    auto updates = peer.Events("REQ_UPDATE_USERINFO");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].payload["winning_amount"], c.amount);
    TearDown();
    SetUp();
  }
}

TEST_F(OnlineResultsTest, WithoutTheServersOrderTheSeatOrderStands) {
  StartMatch();
  EndWith(Object({{"outerid", ""}}));
  EXPECT_EQ(round()->Ranking, (std::vector<int>{0, 2}));
  EXPECT_EQ(History(), Strings{"Win 180"});
}

TEST_F(OnlineResultsTest, AGameEndWithABareOuterIdStopsBeforeTheRanking) {
  StartMatch();
  PushAndSettle("GAME_END", Object({{"outerid", 5}}));
  ASSERT_TRUE(WaitForRequest("Game_Fore_End", 0));
  TickSeconds(3.0f);
  Flush();
  EXPECT_FALSE(round()->matchOver());
  EXPECT_TRUE(peer.Events("REQ_GAME_HIST").empty());
  EXPECT_TRUE(log.Contains("[NET] Handler for GAME_END failed"));
}

TEST_F(OnlineResultsTest, TheResultPanelLeadsBackToTheMenuWithEndGameSet) {
  StartMatch();
  EndWith(GameEnd({0, 1}));
  TickSeconds(2.5f);
  ASSERT_TRUE(round()->GameEndPopup->activeSelf());
  // The panel's close control.
  round()->CloseRankingPanel();
  TickSeconds(0.6f);
  ASSERT_TRUE(WaitForRequest("REQ_LEAVE_ROOM", 0));
  EXPECT_EQ(Keys(peer.Last("REQ_LEAVE_ROOM")->payload), (Strings{"roomid", "username", "userid"}));
  Tick(2);
  EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "MenuScene");
  EXPECT_TRUE(gm().EndGame);
  EXPECT_EQ(gm().RoomWinMoney, 0);  // the running match's prize no longer counts
}

}  // namespace
