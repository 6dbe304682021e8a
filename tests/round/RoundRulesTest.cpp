// The round's seating, turn passing, player-list turn, results and reports, prize pool and clock.
#include <gtest/gtest.h>

#include <map>

#include "engine/Clock.h"
#include "round/MatchHarness.h"
#include "round/RoundText.h"
#include "round/TimerManager.h"

namespace {

// Builds a match the test steers by hand: with driveHumans off the harness does not play the local
// seats, so TurnId and MoveSteps stay as a test sets them. It is handed over by pointer so that a
// test can end one match before it builds the next.
std::unique_ptr<MatchHarness> Match(WIFI wifi, int players, bool practice = false) {
  MatchOptions o;
  o.wifi = wifi;
  o.players = players;
  o.practice = practice;
  auto h = std::make_unique<MatchHarness>(o);
  h->driveHumans = false;
  return h;
}

// One report the round sent out. The event name is kept as a string because the callback receives
// only a view of it.
struct Sent {
  std::string event;
  net::Json payload;
};

}  // namespace

// The inner block ends the two-seat match before the five-seat one is built, since only one scene
// can be up at a time.
TEST(Seating, TwoPlayersSitOppositeAndFivePlayersKeepTheSixthSeatObject) {
  {
    auto h = Match(WIFI::vsComputer, 2);
    h->Tick(2);
    LudoRoundController* r = MatchHarness::round();
    ASSERT_EQ(r->PlayerControllers.size(), 2u);
    EXPECT_EQ(r->PlayerControllers[0]->TurnId, 0);
    // The index in PlayerControllers is not the board position: with two players index 1 sits at
    // position 2, opposite the local seat. Code that compares with TurnId or Ranking has to use
    // the controller's TurnId.
    EXPECT_EQ(r->PlayerControllers[1]->TurnId, 2);
    EXPECT_FALSE(r->players4p[1]->gameObject()->activeSelf());
    EXPECT_FALSE(r->players4p[3]->gameObject()->activeSelf());
    // The label's parent is what gets hidden, so the check goes one level up from the text.
    EXPECT_FALSE(r->moverNameList[1]->gameObject()->parent()->activeSelf());
    EXPECT_TRUE(r->moverNameList[2]->gameObject()->parent()->activeSelf());
    EXPECT_EQ(r->moverNameList[2]->text, "Second Mover");
  }
  auto h = Match(WIFI::offline, 5);
  h->Tick(2);
  LudoRoundController* r = MatchHarness::round();
  // Five players still have six controllers, the last of them inactive. The size of this list is
  // therefore not the player count.
  ASSERT_EQ(r->PlayerControllers.size(), 6u);
  EXPECT_FALSE(r->PlayerControllers[5]->gameObject()->activeSelf());
  EXPECT_TRUE(r->Board6p->activeSelf());
  EXPECT_FALSE(r->Board4p->activeSelf());
  // From position 4 a roll of 3 passes the turn to (4 + 1) % 5 = 0. Counting the controllers
  // instead would give 5, the hidden seat, and the match would wait on it.
  r->TurnId = 4;
  r->MoveSteps = 3;
  r->OnNext_Turn();
  EXPECT_EQ(r->TurnId, 0);  // the rotation is modulo five
}

// OnNext_Turn decides from MoveSteps, so both fields are set before the call. A 6 leaves the turn
// at 2; a 3 moves it to (2 + 1) % 3 = 0.
TEST(TurnCycle, ASixKeepsTheTurnAndLowerValuesPassIt) {
  auto h = Match(WIFI::offline, 3);
  h->Tick(2);
  LudoRoundController* r = MatchHarness::round();
  r->TurnId = 2;
  r->MoveSteps = 6;
  r->OnNext_Turn();
  EXPECT_EQ(r->TurnId, 2);
  r->MoveSteps = 3;
  r->OnNext_Turn();
  EXPECT_EQ(r->TurnId, 0);
}

TEST(Seating, ServerListIsTurnedSoTheLocalUserSitsFirst) {
  MatchOptions o;
  o.wifi = WIFI::online;
  o.players = 4;
  MatchHarness h(o);
  GameManager& gm = MatchHarness::gm();
  gm.Users = {{"b", "B", 0, 0}, {"u0", "A", 0, 0}, {"c", "C", 0, 0}, {"d", "D", 0, 0}};
  LudoRoundController* r = MatchHarness::round();
  // Remembered before ReArray, which changes the order of the list: afterwards the front entry is
  // the local user and no longer the one who starts.
  r->firstUser = gm.Users.front();
  // The list is rotated, not sorted or swapped. B, A, C, D becomes A, C, D, B, so the neighbours
  // around the table stay the same.
  r->ReArray();
  std::vector<std::string> order;
  for (const UserInfo& u : gm.Users) order.push_back(u.name);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "C", "D", "B"}));
  const char* labels[] = {"Fourth Mover", "First Mover", "Seoncd Mover", "Third Mover"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r->moverNameList[i]->text, labels[i]);
  // The starting user is found by userid, since the rotation moved that entry from index 0 to
  // index 3.
  int first = -1;
  for (size_t i = 0; i < gm.Users.size(); ++i)
    if (gm.Users[i].userid == r->firstUser.userid) first = static_cast<int>(i);
  EXPECT_EQ(first, 3);
}

TEST(Seating, PracticeNamesTheComputerSeatsLudoKelo) {
  auto h = Match(WIFI::vsComputer, 4, true);
  LudoRoundController* r = MatchHarness::round();
  EXPECT_EQ(r->PlayerControllers[0]->nickName(), "Me");
  for (int i = 1; i < 4; ++i) EXPECT_EQ(r->PlayerControllers[i]->nickName(), "Ludo Kelo");
  // The label shows the name in capitals, while nickName() keeps its spelling. Compare names
  // through nickName().
  EXPECT_EQ(r->PlayerControllers[1]->NickNameLabel->text, "LUDO KELO");
}

namespace {

// Tests the result panel without playing a match: Play writes the ranking and the prizes straight
// into the round, asks for the result and collects the reports it emits in `sent`.
class Results : public ::testing::Test {
 protected:
  // `ranking` lists board positions in finishing order, and the local seat is position 0, so {1,
  // 2, 0, 3} puts the local user third. Reports pile up over several calls; a test that counts
  // them after a second Play clears `sent` first.
  void Play(int players, std::vector<int> ranking) {
    // Assigning alone would not do: the new match would be built before the old one is destroyed,
    // and two scenes would overlap.
    h.reset();  // one scene at a time
    h = Match(WIFI::vsComputer, players);
    GameManager& gm = MatchHarness::gm();
    // Two-seat matches pay RoomWinMoney to the winner; larger ones pay the three WinAmt values by
    // place. They are set before ShowRankResult, which turns them into texts and reports.
    gm.RoomWinMoney = 100;
    gm.WinAmt_4_1 = 50;
    gm.WinAmt_4_2 = 30;
    gm.WinAmt_4_3 = 15.5f;
    r = MatchHarness::round();
    r->onEmit = [this](std::string_view e, const net::Json& p) { sent.push_back({std::string(e), p}); };
    r->Ranking = std::move(ranking);
    r->ShowRankResult("");
  }
  std::vector<Sent> Of(const std::string& event) const {
    std::vector<Sent> out;
    for (const Sent& s : sent)
      if (s.event == event) out.push_back(s);
    return out;
  }
  // `k` counts rows from 0, so row 2 is third place. at() checks the index, so a missing row ends
  // the test with an exception.
  std::string Row(int k, const char* label) const {
    return r->RankGrid->children().at(k)->child(label)->GetComponent<engine::Label>()->text;
  }
  std::unique_ptr<MatchHarness> h;
  LudoRoundController* r = nullptr;
  std::vector<Sent> sent;
};

// Third of four is still a paid place, so the match counts as a win. The amounts travel as
// strings, and winText shows the bare place, not the prize.
TEST_F(Results, FourPlayersThirdPlaceRecordsOneWinWithItsPrize) {
  Play(4, {1, 2, 0, 3});
  EXPECT_EQ(r->winText->text, "3");
  auto history = Of("REQ_GAME_HIST");
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].payload["game_status"], "Win");
  EXPECT_EQ(history[0].payload["win_money"], "15.5");
  auto update = Of("REQ_UPDATE_USERINFO");
  ASSERT_EQ(update.size(), 1u);
  EXPECT_EQ(update[0].payload["winning_amount"], "15.5");
  EXPECT_EQ(Row(2, "Username"), "Me");
  EXPECT_EQ(Row(2, "RankNo"), "3rd");
  EXPECT_EQ(Row(2, "+balance"), "PKR 15.5");
}

// The last place still sends a balance update, with a winning amount of 0. The loser of a two-seat
// match sends none.
TEST_F(Results, FourPlayersFourthPlaceRecordsOneLose) {
  Play(4, {1, 2, 3, 0});
  EXPECT_EQ(r->winText->text, "4");
  auto history = Of("REQ_GAME_HIST");
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].payload["game_status"], "Lose");
  EXPECT_EQ(history[0].payload["win_money"], "0");
  ASSERT_EQ(Of("REQ_UPDATE_USERINFO").size(), 1u);
  EXPECT_EQ(Of("REQ_UPDATE_USERINFO")[0].payload["winning_amount"], "0");
}

TEST_F(Results, TwoPlayersWinnerAndLoser) {
  // The opponent is position 2, not 1, because two players sit opposite each other.
  Play(2, {0, 2});
  EXPECT_EQ(r->winText->text, "PKR 100");
  EXPECT_TRUE(r->Firework->activeSelf());
  ASSERT_EQ(Of("REQ_GAME_HIST").size(), 1u);
  EXPECT_EQ(Of("REQ_GAME_HIST")[0].payload["game_status"], "Win");
  EXPECT_EQ(Of("REQ_UPDATE_USERINFO")[0].payload["winning_amount"], "100");
  // Without this the winner's reports from the first match would be counted with the loser's.
  sent.clear();
  Play(2, {2, 0});
  EXPECT_EQ(r->winText->text, "");
  ASSERT_EQ(Of("REQ_GAME_HIST").size(), 1u);
  EXPECT_EQ(Of("REQ_GAME_HIST")[0].payload["game_status"], "Lose");
  EXPECT_TRUE(Of("REQ_UPDATE_USERINFO").empty());
}

TEST_F(Results, SixPlayersRowsAndAResultShownTwice) {
  Play(6, {0, 1, 2, 3, 4, 5});
  ASSERT_EQ(r->RankGrid->children().size(), 6u);
  EXPECT_EQ(Row(4, "+balance"), "PKR 0");
  EXPECT_EQ(Row(4, "RankNo"), "5th");
  EXPECT_EQ(Row(5, "RankNo"), "6th");
  // Showing the result again must rebuild the rows without reporting the match twice. Other events
  // may be sent again, so only the history report is held to exactly one.
  const size_t reports = sent.size();
  r->ShowRankResult("");
  h->Tick(1);  // the extra rows go at the end of the frame
  EXPECT_EQ(r->RankGrid->children().size(), 6u);
  EXPECT_EQ(Of("REQ_GAME_HIST").size(), 1u);
  EXPECT_GE(sent.size(), reports);
  h->TickSeconds(2.5f);
  EXPECT_TRUE(r->GameEndPopup->activeSelf());
}

struct ResultLineCase {
  int players;
  std::vector<int> ranking;  // board positions; the local seat has position 0
  const char* line;
};

// Being paid depends on the seat count as well as the place. Third of four wins 15.5, but third of
// three is last and loses, although a third prize is set; fifth of six gets nothing because only
// three places are paid.
TEST_F(Results, TheResultLineTellsEveryPlaceItsOwnResult) {
  const ResultLineCase cases[] = {
      {2, {0, 2}, "You won PKR 100"},
      {2, {2, 0}, "You lost this match."},
      {3, {1, 0, 2}, "You finished 2nd and won PKR 30"},
      {3, {1, 2, 0}, "You finished 3rd. You lost this match."},
      {4, {1, 2, 0, 3}, "You finished 3rd and won PKR 15.5"},
      {4, {1, 2, 3, 0}, "You finished 4th. You lost this match."},
      {6, {0, 1, 2, 3, 4, 5}, "You finished 1st and won PKR 50"},
      {6, {1, 2, 3, 4, 0, 5}, "You finished 5th. You lost this match."},
  };
  for (const ResultLineCase& c : cases) {
    Play(c.players, c.ranking);
    ASSERT_TRUE(r->resultLine);
    EXPECT_EQ(r->resultLine->text, c.line) << c.players << " players";
  }
}

TEST_F(Results, TheUserNamedAsTheLeaverSeesBothPrizesInOneFormatAndTheLoss) {
  // Built here and not through Play, because the user id and the prize must be in place first and
  // no ranking is given.
  h = Match(WIFI::vsComputer, 2);
  GameManager& gm = MatchHarness::gm();
  gm.RoomWinMoney = 18;
  gm.UserID = "501";
  r = MatchHarness::round();
  // The id matches UserID, so the local user is the one who left. The round puts that user last
  // and gives the other seat the first row and the whole 18.
  r->ShowRankResult("501");
  ASSERT_EQ(r->RankGrid->children().size(), 2u);
  EXPECT_EQ(Row(0, "Username"), r->PlayerControllers[1]->nickName());
  EXPECT_EQ(Row(0, "+balance"), "PKR 18");
  EXPECT_EQ(Row(1, "+balance"), "PKR 0");
  EXPECT_EQ(Row(1, "RankNo"), "2nd");
  EXPECT_EQ(r->resultLine->text, "You lost this match.");
}

// RankWord takes a place counted from 0. The teens are the special case: 10 gives "11th", while 20
// gives "21st". A prize of 0 is left out of the result line but is still written as an amount by
// PrizeText.
TEST(RoundText, PlacesAndPrizes) {
  EXPECT_EQ(RankWord(0), "1st");
  EXPECT_EQ(RankWord(1), "2nd");
  EXPECT_EQ(RankWord(2), "3rd");
  EXPECT_EQ(RankWord(3), "4th");
  EXPECT_EQ(RankWord(5), "6th");
  EXPECT_EQ(RankWord(10), "11th");
  EXPECT_EQ(RankWord(20), "21st");
  EXPECT_EQ(PrizeText(18), "PKR 18");
  EXPECT_EQ(PrizeText(12.5f), "PKR 12.5");
  EXPECT_EQ(PrizeText(0), "PKR 0");
  EXPECT_EQ(ResultLine(0, 2, true, 0), "You won!");
  EXPECT_EQ(ResultLine(1, 4, true, 0), "You finished 2nd");
}

TEST_F(Results, PrizePoolListsEveryRank) {
  Play(4, {0, 1, 2, 3});
  // Set after Play and before the click, which is when the panel is filled.
  MatchHarness::gm().RoomStakeMoney = 20;
  r->Click_PrizePool();
  ASSERT_TRUE(r->prizeDistribution->activeSelf());
  auto rows = r->prizeTrans->children();
  ASSERT_EQ(rows.size(), 4u);
  auto text = [&](int i, const char* l) { return rows[i]->child(l)->GetComponent<engine::Label>()->text; };
  EXPECT_EQ(text(0, "Rankno"), "Rank 1");
  EXPECT_EQ(text(0, "prize"), "PKR 50");
  EXPECT_EQ(text(2, "prize"), "PKR 15.5");
  EXPECT_EQ(text(3, "prize"), "PKR 0");
  EXPECT_EQ(r->prizeTrans->parent()->child("EntryFee/value")->GetComponent<engine::Label>()->text, "PKR 20");
  r->Click_Gotit();
  // Closing the panel hides it, and the rows are gone one frame later. Rows left behind would be
  // listed twice at the next opening.
  h->Tick(1);
  EXPECT_TRUE(r->prizeTrans->children().empty());
  EXPECT_FALSE(r->prizeDistribution->activeSelf());
}

TEST(MatchClock, CountsDownShowsTheLastSecondAndFinishesOnce) {
  auto h = Match(WIFI::offline, 2);
  GameManager& gm = MatchHarness::gm();
  TimerManager* clock = TimerManager::Instance();
  gm.joinedRoomPlayTime = 90;
  int firstRuns = 0, secondRuns = 0;
  clock->StartTimer([&] { ++firstRuns; });
  // Set again so that the second start counts from the full 90 s too.
  gm.joinedRoomPlayTime = 90;
  clock->StartTimer([&] { ++secondRuns; });  // replaces the first
  EXPECT_EQ(clock->timerText->text, "01 : 30");
  // Half a second past the end the clock shows zero but has not finished: the zero stays up for
  // its own second. The callback comes between 90.5 and 91.5 s, and code must not take "00 : 00"
  // for the end of the match.
  h->TickSeconds(90.5f);
  EXPECT_EQ(clock->timerText->text, "00 : 00");
  EXPECT_EQ(secondRuns, 0);
  h->TickSeconds(1.0f);
  EXPECT_EQ(secondRuns, 1);
  EXPECT_EQ(firstRuns, 0);
  EXPECT_EQ(gm.joinedRoomPlayTime, 0);
  EXPECT_FALSE(clock->started());
}

// With no play time from the room, the mode and the kind of match decide. Practice and private
// rooms are asked before quick mode: the mode is still quick when they give 60 and 900 instead of
// 300.
TEST(MatchClock, FallbackPlayTimes) {
  auto h = Match(WIFI::offline, 2);
  GameManager& gm = MatchHarness::gm();
  gm.joinedRoomPlayTime = 0;
  gm._GameMode = GameMode::quick;
  EXPECT_EQ(TimerManager::PlayTime(), 300);
  gm.isPracticeMode = true;
  EXPECT_EQ(TimerManager::PlayTime(), 60);
  gm.isPracticeMode = false;
  gm._Wifi = WIFI::privateRoom;
  EXPECT_EQ(TimerManager::PlayTime(), 900);
  gm._Wifi = WIFI::vsComputer;
  gm._GameMode = GameMode::classic;
  EXPECT_EQ(TimerManager::PlayTime(), 480);
}

TEST(MatchClock, TimeSpentPausedIsTakenOff) {
  auto h = Match(WIFI::offline, 2);
  std::int64_t now = 1'700'000'000'000;
  // The pause is measured on the epoch clock, not in ticks, so the test moves `now` by hand. The
  // source holds a reference to this local and has to be replaced before the test returns.
  engine::SetEpochSource([&] { return now; });
  GameManager& gm = MatchHarness::gm();
  TimerManager* clock = TimerManager::Instance();
  gm.joinedRoomPlayTime = 100;
  int finished = 0;
  clock->StartTimer([&] { ++finished; });
  engine::Engine::Get().SetApplicationPaused(true);
  now += 30'000;
  engine::Engine::Get().SetApplicationPaused(false);
  // 100 s less the 30 s spent paused.
  EXPECT_EQ(clock->remaining(), 70);
  engine::Engine::Get().SetApplicationPaused(true);
  now += 200'000;
  engine::Engine::Get().SetApplicationPaused(false);
  // The second pause is longer than the 70 s left. The match does not end on resume: the clock
  // still shows its last second, and the callback comes between 1.5 and 2.5 s later.
  h->TickSeconds(1.5f);
  EXPECT_EQ(finished, 0);
  h->TickSeconds(1.0f);
  EXPECT_EQ(finished, 1);
  engine::SetEpochSource({});
}

}  // namespace
