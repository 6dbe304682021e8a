// Jackpots and contests: the series prize, the progress cap, the ranking order; and the panels
// against the real game server: the list, joining (once, and not without the points), the next
// match handed to the room lobby, the ranking tabs.
#include <gtest/gtest.h>

#include "LobbyServerFixture.h"
#include "lobby/kit/Ask.h"

namespace {

TEST(JackpotRules, SeriesPrizeAndProgress) {
  // The prize is rounds times entry less the commission in percent: 5 * 20 = 100 less 10 % is 90.
  // The next line gives 3 * 15 = 45 less 7 %, where the fraction is dropped and not rounded up.
  EXPECT_EQ(SeriesPrize(5, 20, 10), 90);
  EXPECT_EQ(SeriesPrize(3, 15, 7), 41);  // 41.85 in whole rupees
  // The engine is shared by the whole process, so it is emptied before and after to keep these
  // objects apart from those of other tests.
  engine::Engine::Get().Reset();
  auto* item = engine::GameObject::Create("Jackpot0")->AddComponent<JackpotManager>();
  item->progress = engine::GameObject::Create("progress")->AddComponent<engine::Sprite>();
  item->totalRound = 5;
  // Seven rounds played out of five are capped at five, which fills the bar to exactly 1. Setting
  // progress also marks the jackpot as joined.
  item->SetProgress(7, 5);
  EXPECT_EQ(item->currentRound, 5);
  EXPECT_FLOAT_EQ(item->progress->fillAmount, 1);
  EXPECT_TRUE(item->joined);
  engine::Engine::Get().Reset();
}

// Equal points keep the order of the input: b and c both have 80 and b came first. Negative points
// are ranked like other numbers, so 0 stands above -3.
TEST(ContestRules, RanksByPointsTheFirstOnATie) {
  std::vector<RankedPlayer> players = {{"a", 50, 1}, {"b", 80, 1}, {"c", 80, 1}, {"d", 10, 1}};
  std::vector<std::string> names;
  for (const RankedPlayer& p : RankByPoints(players)) names.push_back(p.username);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "c", "a", "d"}));
  names.clear();
  for (const RankedPlayer& p : RankByPoints({{"x", 0, 1}, {"y", -3, 1}, {"z", 4, 1}})) names.push_back(p.username);
  EXPECT_EQ(names, (std::vector<std::string>{"z", "x", "y"}));
}

TEST(ContestRules, AnUnreadableRowFailsTheList) {
  // Points and level arrive as strings, and the points must come out as a number.
  net::Json ok = {{"result", "success"}, {"rank_type", "week"},
                  {"players", net::Json::array({{{"username", "a"}, {"points", "1000000"}, {"level", "2"}}})}};
  std::optional<RankList> list = kit::ReadAnswer("REQ_RANK_LIST_RESULT", ok, ReadRankList);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->rankType, "week");
  EXPECT_EQ(list->players.at(0).points, 1000000);
  net::Json bad = ok;
  // One row without its name makes the entire answer unreadable; the row is not skipped to return
  // a shorter list.
  bad["players"][0].erase("username");
  EXPECT_FALSE(kit::ReadAnswer("REQ_RANK_LIST_RESULT", bad, ReadRankList));
}

class JackpotContestTest : public LobbyServerTest {};

TEST_F(JackpotContestTest, ListJoinOnceAndPlayTheNextMatch) {
  SignInApp("Series", 100);
  // The commission has to be known before the list is filled, because the prize on each item
  // depends on it: 2 rounds * 20 = 40 less 10 % is the 36 expected below.
  gm->Commission = 10;
  menu()->ClickedOnJackpotMode();
  Step(0.6f);
  ASSERT_TRUE(On(menu()->JackpotPanel));
  EXPECT_FALSE(On(menu()->HomePanel));
  // Waiting for the loading sign to go as well as for the item means the list has finished loading
  // before its buttons are tapped.
  ASSERT_TRUE(WaitFor([&] { return jackpots.panel->Items().size() == 1 && !jackpots.loading->gameObject()->activeSelf(); }));
  JackpotManager* item = jackpots.panel->Items()[0];
  EXPECT_EQ(Text(item->title), "Jackpot- 7");
  EXPECT_EQ(Text(item->entryLabel), "PKR 20");
  EXPECT_EQ(item->winnings, 36);
  EXPECT_TRUE(On(item->Join->gameObject()));
  EXPECT_FALSE(On(item->Play->gameObject()));
  // Join, with a double tap: one entry.
  ASSERT_TRUE(Tap(item->Join));
  // The second click follows with no frame between and before the server's reply, so the item
  // itself has to ignore it. The log's count of 1 confirms that a single entry was made.
  item->Join->Click();
  ASSERT_TRUE(WaitFor([&] { return Message() == "You Joined in Jackpot- 7"; })) << Message();
  EXPECT_EQ(log.Count("joined jackpot 7"), 1);
  EXPECT_FALSE(On(item->Join->gameObject()));
  EXPECT_TRUE(On(item->Play->gameObject()));
  // Shown again: the server's status says joined, none played; the list is not doubled.
  menu()->JackpotPanel->SetActive(false);
  Frame();
  menu()->ClickedOnJackpotMode();
  Step(0.6f);
  ASSERT_TRUE(WaitFor([&] { return jackpots.panel->Items().size() == 1 && !jackpots.loading->gameObject()->activeSelf(); }));
  // The item is fetched again because the list was filled anew, and the earlier pointer may belong
  // to the old one.
  item = jackpots.panel->Items()[0];
  EXPECT_TRUE(item->joined);
  EXPECT_EQ(item->currentRound, 0);
  EXPECT_EQ(item->totalRound, 2);
  // Play: the room lobby takes the series match (no other member yet: it waits).
  ASSERT_TRUE(Tap(item->Play));
  EXPECT_EQ(gm->_Wifi, WIFI::jackpot);
  EXPECT_EQ(gm->JackpotID, 7);
  // The series match carries no stake of its own; the second member's room request below names the
  // same "0".
  EXPECT_EQ(gm->RoomStakeMoney, 0);
  EXPECT_TRUE(On(menu()->JoinRoomLobbyPanel));
  ASSERT_TRUE(WaitFor([&] { return Searching() && gm->Users.size() == 1; })) << Message();
  // The sum must be zero because a second reader of these requests would compete with the room
  // lobby for the answers.
  EXPECT_EQ(tables.rooms->Sent("REQ_CHECK_ROOMS") + tables.rooms->Sent("REQ_CREATE_ROOM") +
                tables.rooms->Sent("REQ_JOIN_ROOM"),
            0)
      << "the room lobby's requests, read by it alone";
  EXPECT_EQ(log.Count("opened jackpot room"), 1);
  // A second member's match fills the room: both start.
  LobbyPeer& other = NewPeer("Other", 100);
  // The second member speaks the protocol directly, without the app's screens, so this request
  // must agree with the jackpot shown: entry 20, 2 rounds, prize 36.
  other.Emit("REQ_JOIN_JACKPOT", net::Request({{"username", other.name}, {"userid", other.userid}, {"JackpotID", "7"},
                                               {"Entry", "20"}, {"Current", "0"}, {"Total", "2"}, {"Score", "0"},
                                               {"Winnings", "36"}}));
  // Keeping the answer is arranged before the request is sent, so that a quick reply is not
  // missed.
  other.Keep("REQ_CHECK_ROOMS_RESULT");
  // The count of 2 is the app's own join plus this one. The room is asked for after that, when the
  // server has the second member on record.
  ASSERT_TRUE(WaitFor([&] { return log.Count("joined jackpot 7") == 2; }));
  other.Emit("REQ_CHECK_ROOMS", net::Request({{"refresh_time", ""}, {"refresh_interval", ""}, {"seat_limit", "2"},
                                              {"game_mode", "classic"}, {"wifi_mode", "jackpot"}, {"stake_money", "0"},
                                              {"win_money", "0"}, {"jackpot_id", "7"}}));
  ASSERT_TRUE(WaitFor([&] { return !other.got["REQ_CHECK_ROOMS_RESULT"].empty(); }));
  // The room comes from the server's answer and not from the app's state, so the match fills only
  // if the server pairs the two members by jackpot.
  PeerJoinsRoom(other, net::GetValueFromKey(other.got["REQ_CHECK_ROOMS_RESULT"][0], "roomID"));
  ASSERT_TRUE(WaitFor([&] { return MatchFound(); })) << Message();
  EXPECT_TRUE(gm->JoinedJackpot);
  EXPECT_EQ(gm->Users.size(), 2u);
}

// The account starts with 5 points against an entry of 20, so the first join must be refused by
// the server.
TEST_F(JackpotContestTest, AJoinWithoutThePointsAndAJoinTwice) {
  SignInApp("Poor", 5);
  menu()->ClickedOnJackpotMode();
  Step(0.6f);
  ASSERT_TRUE(WaitFor([&] { return jackpots.panel->Items().size() == 1; }));
  ASSERT_TRUE(Tap(jackpots.panel->Items()[0]->Join));
  ASSERT_TRUE(WaitFor([&] { return Message() == "Not enough money !"; })) << Message();
  EXPECT_TRUE(On(jackpots.panel->Items()[0]->Join->gameObject()));
  // The credit is made on the server, and the panel is not reopened: the same item must accept a
  // second tap, now with 5 + 100 = 105 points behind it.
  Admin({"credit", gm->UserID, "points", "100", "--reason", "lobby test"});
  ASSERT_TRUE(Tap(jackpots.panel->Items()[0]->Join)) << "a refused join lets the player try again";
  ASSERT_TRUE(WaitFor([&] { return Message() == "You Joined in Jackpot- 7"; })) << Message();
  // The success message has to expire first, so that the next wait sees a fresh one.
  Step(MenuManager::kMessageSeconds + 0.1f);
  // The join is called directly because its button is hidden once the player has joined; this way
  // the server's own refusal is reached.
  jackpots.panel->Items()[0]->JoinJackpot();
  ASSERT_TRUE(WaitFor([&] { return Message() == "You already joined in this Jackpot"; })) << Message();
}

TEST_F(JackpotContestTest, RankingTabsAskForTheirOwnList) {
  SignInApp("Ranked", 0);
  menu()->On_Panel(menu()->ContestPanel.get());
  Step(0.6f);
  EXPECT_EQ(contest.screen->type(), "daily");
  // No open request means the daily list has been answered, so the empty notice reflects the
  // server's reply and not a list still loading.
  ASSERT_TRUE(WaitFor([&] { return kit::AskCall::Open() == 0; }));
  EXPECT_TRUE(contest.empty->gameObject()->activeInHierarchy()) << "nobody won a prize today";
  // Two tabs in a row: the last one's list is the one shown.
  ASSERT_TRUE(Tap(contest.tabs.tabs[1]));
  ASSERT_TRUE(Tap(contest.tabs.tabs[2]));
  EXPECT_EQ(contest.screen->type(), "month");
  // One open request after two quick taps shows that the weekly one was given up when the monthly
  // one was sent, so a late weekly answer cannot fill the wrong grid.
  EXPECT_EQ(kit::AskCall::Open(), 1);
  EXPECT_TRUE(On(contest.MonthlyGrid));
  EXPECT_FALSE(On(contest.WeeklyGrid));
  EXPECT_FALSE(On(contest.DailyGrid));
  ASSERT_TRUE(WaitFor([&] { return kit::AskCall::Open() == 0; }));
  EXPECT_TRUE(contest.screen->Rows("month").empty());
  ASSERT_TRUE(Tap(contest.modal.close));
  // Closing returns home after a delay, so the clock must pass it before home is checked.
  Step(MenuManager::kReturnSeconds + 0.3f);
  EXPECT_TRUE(On(menu()->HomePanel));
}

}  // namespace
