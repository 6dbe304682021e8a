// A server restart in the middle of matches: unfinished matches are cancelled with every entry
// fee returned exactly once; a settlement fixed before the stop is paid exactly once after it.
#include "match_Harness.h"

namespace server::match::test {
namespace {

// Restarts the service while matches or a jackpot are open and checks the money before and after.
// The ledger and journal in the harness outlive the restart, and the new service works from them:
// an unfinished match is refunded, while one already marked as settling is paid. Most cases
// restart a second time, because recovery must not book anything twice.
class RecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override { h.Start(); }
  void StepToStart(const TableConfig& t) {
    const std::int64_t origin = t.originSeconds * 1000, interval = t.intervalSeconds * 1000;
    // With origin 0, an interval of 60,000 and the clock at 125,000, the target is 180,000 and the
    // step 55,000.
    h.Step(origin + ((h.clock.NowMs() - origin) / interval + 1) * interval - h.clock.NowMs());
  }
  Harness h;
};

TEST_F(RecoveryTest, ARestartMidMatchCancelsItAndReturnsEveryEntryFeeOnce) {
  const TableConfig table = h.settings.tables[4];  // four seats, entry 100
  std::vector<std::unique_ptr<ScriptedClient>> seats;
  std::vector<ScriptedClient*> all;
  for (AccountId id = 1; id <= 4; ++id) {
    seats.push_back(std::make_unique<ScriptedClient>(h, h.MakePlayer(id, 150), 10 + id));
    all.push_back(seats.back().get());
  }
  const std::string room = JoinTable(h, table, all);
  StepToStart(table);
  OpenBoards(h, all);
  h.Pump(60);
  // Proves that play had begun, so the refund below is for a match in progress and not one still
  // waiting.
  ASSERT_GT(all[0]->moves, 0);
  EXPECT_EQ(h.Points(1), Rs(50));

  // The clients go before the service they talk to is replaced. The raw pointers in the other
  // vector dangle from here on and must not be used.
  seats.clear();
  h.Restart();
  for (AccountId id = 1; id <= 4; ++id) EXPECT_EQ(h.Points(id), Rs(150)) << id;
  // Four fees of -100 and four refunds of +100 cancel out.
  EXPECT_EQ(h.money.SumOf("entry_fee") + h.money.SumOf("entry_refund"), 0);
  std::optional<MatchRecord> record = h.journal.FindByRoom(std::stoll(room));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->status, match_status::kCancelled);
  EXPECT_TRUE(h.journal.Unfinished().empty());

  const std::size_t rows = h.money.Rows().size();
  h.Restart();
  // Counting rows is stricter than comparing balances, since a repeated fee and refund would leave
  // the balances unchanged.
  EXPECT_EQ(h.money.Rows().size(), rows) << "a second restart returns nothing twice";

  // A player coming back to the old board is sent out of it.
  ScriptedClient back(h, Player{1, "1", "player1", "", 1}, 31);
  back.roomId = room;
  // The connection is new but the room id is that of the cancelled match, so the service has no
  // room to put the player back into.
  back.Reconnect(32);
  h.Pump();
  EXPECT_TRUE(back.exited);
  EXPECT_EQ(h.service->RoomCount(), 0u);
}

TEST_F(RecoveryTest, ASettlementTheLedgerRefusedIsPaidOnceAfterTheRestart) {
  const TableConfig table = h.settings.tables[0];
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  b.idle = true;
  JoinTable(h, table, {&a, &b});
  StepToStart(table);
  OpenBoards(h, {&a, &b});
  // Stops after b's second missed turn; the third puts it out and ends the match.
  ASSERT_TRUE(h.RunUntil([&] { return h.out.Count(11, "TURN_SKIPPED") == 2; }, 1000, 600'000));
  h.money.SetBroken(true);  // the store goes away just before the match ends
  ASSERT_TRUE(h.RunUntil([&] { return a.ended; }, 1000, 600'000));
  EXPECT_EQ(h.Winnings(1), 0);
  // The clients see the match end although nothing was paid. The journal keeps the match as
  // settling, which is what lets the restart finish the payment.
  ASSERT_EQ(h.journal.Unfinished().size(), 1u);
  EXPECT_EQ(h.journal.Unfinished()[0].status, match_status::kSettling);

  // The ledger has to work again before the restart, because the payment is made during it.
  h.money.SetBroken(false);
  h.Restart();
  EXPECT_EQ(h.Winnings(1), Rs(18));
  // 100 - 10 = 90: the fee is not refunded, and the prize of 18 is counted as winnings, apart from
  // the points.
  EXPECT_EQ(h.Points(1), Rs(90)) << "a settled match keeps its fees";
  EXPECT_TRUE(h.journal.Unfinished().empty());
  h.Restart();
  EXPECT_EQ(h.Winnings(1), Rs(18));
}

TEST_F(RecoveryTest, JackpotMembershipOutlivesARestart) {
  JackpotConfig jackpot;
  jackpot.id = 3;
  jackpot.entry = Rs(20);
  jackpot.games = 2;
  jackpot.maxMembers = 3;
  h.settings.jackpots = {jackpot};
  h.Restart();
  Player a = h.MakePlayer(1, 100);
  h.Send(11, a, "REQ_JOIN_JACKPOT", Payload({{"username", a.name}, {"userid", "1"}, {"JackpotID", "3"}, {"Entry", "20"},
                                            {"Current", "0"}, {"Total", "2"}, {"Score", "0"}, {"Winnings", "54"}}));
  // From here on the membership can come only from what was stored.
  h.Restart();
  h.Send(11, a, "REQ_JACKPOT_STATUS", Payload({{"userid", "1"}}));
  EXPECT_EQ(h.out.Last(11, "REQ_JACKPOT_CHECK_RESULT")["length"].get<int>(), 1);
  h.Send(11, a, "REQ_JOIN_JACKPOT", Payload({{"username", a.name}, {"userid", "1"}, {"JackpotID", "3"}, {"Entry", "20"},
                                            {"Current", "0"}, {"Total", "2"}, {"Score", "0"}, {"Winnings", "54"}}));
  EXPECT_EQ(Str(h.out.Last(11, "REQ_JOIN_JACKPOT_RESULT"), "result"), "failed");
  // 100 - 20 = 80: the repeated join after the restart is refused without a second charge.
  EXPECT_EQ(h.Points(1), Rs(80));

  // Nobody else joins before the edition closes: the lone member's entry comes back.
  h.Step(jackpot.durationSeconds * 1000);
  // 80 + 20 = 100, the full entry.
  EXPECT_EQ(h.Points(1), Rs(100));
}

}  // namespace
}  // namespace server::match::test
