// The player's own controls over real loopback sockets, judged by a test clock: the age box at
// registration, deposit limits (waiting deposits count, raises wait 24 hours), cool-offs and
// self-exclusions that refuse staked joins and deposits but not withdrawals, the reminder's
// figures, the monthly statement against the ledger, and all of it through a restart.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>

#include "ServerTestKit.h"
#include "server/Ledger.h"

using namespace servertest;

namespace {

constexpr std::int64_t kHour = 3600;

// The test clock starts on Wednesday 08 January 2025 12:00 UTC.
class ServerPlay : public ::testing::Test {
 protected:
  ServerPlay() { Start(); }

  void Start() {
    // The server has to be up before NewPlayer, which needs its port.
    server.emplace(dir.path(), FastConfig(), clock.AsClock());
    player = NewPlayer(server->Port(), "Kiran", "03101234567");
  }
  // Stops the server and starts a new one on the same data folder; the player signs in again.
  void Restart() {
    // The client goes first and the old server is fully stopped before the new one opens the same
    // folder. Whatever the new server knows afterwards must have been stored there; clock and
    // player details stay with the fixture.
    player.client.reset();
    server.reset();
    server.emplace(dir.path(), FastConfig(), clock.AsClock());
    player.client = std::make_unique<TestClient>(server->Port());
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(player.client->Connect());
    Json login = player.client->Ask("REQ_LOGIN", PhoneLogin(player.phone, player.password), "GET_LOGIN_RESULT");
    ASSERT_EQ(Text(login, "result"), "success") << login.dump();
  }

  // Fits events whose answer is the event's name plus _RESULT. Others, such as REQ_GET_COINS with
  // REQ_COIN_RESULT, are sent through player.client directly. The payload is taken by value
  // because the userid is added to it.
  Json Ask(const std::string& event, Json payload) {
    payload["userid"] = player.userid;
    return player.client->Ask(event, payload, event + "_RESULT");
  }
  // An empty amount asks for the limit to be removed.
  Json SetLimit(const std::string& period, const std::string& amount) {
    return Ask("REQ_SET_DEPOSIT_LIMIT", Fields({{"period", period}, {"amount", amount}}));
  }
  Json Overview() { return Ask("REQ_RESPONSIBLE_PLAY", Json::object()); }
  Json Limit(const std::string& period) {
    // Kept in a named variable because the loop runs over a part of it; a temporary could be gone
    // before the first step. Each call asks the server again, so the result is current, and a
    // period that is not listed gives a null Json.
    const Json overview = Overview();
    for (const Json& l : overview["limits"])
      if (Text(l, "period") == period) return l;
    return Json();
  }
  std::string Shot() {
    Json up = player.client->Ask("UPLOAD_LIC_PHOTO", Fields({{"userid", player.userid}, {"photo_data", Base64(MakePng(8, 8))}}),
                                 "UPLOAD_LIC_PHOTO_RESULT");
    return Text(up, "photo_url");
  }
  Json Deposit(const std::string& amount) {
    // Each call uses a new order and transaction number, so a refusal is never about a repeated
    // one. Refused deposits use up a number too, which is why these numbers are not the ids the
    // admin commands take.
    const std::string n = std::to_string(++deposits);
    return player.client->Ask(
        "REQ_ADD_DEPOSITE",
        Fields({{"userid", player.userid}, {"order_id", "DEP-" + n}, {"txn_id", "TXN-" + n}, {"amount", amount},
                {"status", "Pending"}, {"deposit_method", "JazzCash"}, {"sender_account_title", "Kiran K"},
                {"sender_account_number", "03101234567"}, {"payment_screenshot", Shot()}}),
        "REQ_ADD_DEPOSITE_RESULT");
  }
  // Runs an operator command on this test's folder and checks its exit code: 0 unless told
  // otherwise. A wrong code is reported with the command's output, and the test goes on.
  std::string Admin1(std::vector<std::string> args, int expected = 0) {
    auto [code, out] = Admin(dir.path(), std::move(args));
    EXPECT_EQ(code, expected) << out;
    return out;
  }
  Json TakeBreak(const std::string& length) { return Ask("REQ_TAKE_BREAK", Fields({{"length", length}})); }

  // Members are destroyed in reverse order, so the player's client goes before the server, and the
  // server before the clock and folder it uses. Moving dir or clock below server would break that.
  TempDir dir;
  TestClock clock;
  std::optional<InProcessServer> server;
  Player player;
  int deposits = 0;
};

// Uses its own server and not the fixture, whose registered player would spoil the account count
// at the end.
TEST(ServerPlayRegistration, NobodyRegistersWithoutConfirmingTheirAge) {
  TempDir dir;
  InProcessServer server(dir.path(), FastConfig(), server::SystemClock());
  struct Case {
    const char* name;
    // No value means that the field is left out of the form altogether, which is a different case
    // from sending it empty.
    std::optional<std::string> confirmed;
    bool registers;
  };
  const Case cases[] = {{"absent", std::nullopt, false}, {"unticked", "0", false}, {"empty", "", false},
                        {"other text", "yes", false}, {"ticked", "1", true}};
  int phone = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestClient client(server.Port());
    ASSERT_TRUE(client.Connect());
    // The phone number changes with each case, so that none can be refused as already registered.
    Json form = RegisterPayload("Ayesha", "0330100000" + std::to_string(phone++), "secret123");
    if (c.confirmed) form["age_confirmed"] = *c.confirmed;
    else form.erase("age_confirmed");
    Json reg = client.Ask("REQ_REGISTER", form, "GET_REGISTER_RESULT");
    EXPECT_EQ(Text(reg, "result"), c.registers ? "success" : "failed") << reg.dump();
    if (!c.registers) EXPECT_EQ(Text(reg, "message"), "Please confirm that you are 18 or older.");
  }
  // Of the five attempts only the ticked one may leave an account behind.
  EXPECT_NE(Admin(dir.path(), {"accounts"}).second.find("1 account(s)"), std::string::npos);
}

TEST_F(ServerPlay, ALimitThatIsNegativeNotANumberOrPastTheDepositMaximumIsRefused) {
  struct Case {
    const char* period;
    const char* amount;
  };
  // Only plain whole numbers count, so 12.5 and 1e3 are refused though they are numbers. 10001 is
  // one past the maximum, 99999999999 would not fit 32 bits, and "year" is no known period.
  const Case refused[] = {{"day", "-5"},  {"day", "abc"},  {"day", "12.5"}, {"day", "0"},
                          {"week", "10001"}, {"month", "99999999999"}, {"year", "500"}, {"day", "1e3"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.period) + " " + c.amount);
    Json set = SetLimit(c.period, c.amount);
    EXPECT_EQ(Text(set, "result"), "failed") << set.dump();
  }
  EXPECT_EQ(Text(SetLimit("day", "-5"), "message"), "A deposit limit must be a whole amount from 1 to 10000 PKR");
  // A refused request must not leave a limit behind either.
  for (const char* period : {"day", "week", "month"}) EXPECT_EQ(Text(Limit(period), "limit"), "") << period;
  // The deposit maximum itself is a limit.
  EXPECT_EQ(Text(SetLimit("month", "10000"), "result"), "success");
  EXPECT_EQ(Text(Limit("month"), "limit"), "10000");
}

TEST_F(ServerPlay, ADailyLimitCountsWaitingDepositsAndNamesWhenItResets) {
  // 400 waiting plus 200 would make 600, over the limit of 500; 400 plus 100 reaches it exactly
  // and is allowed.
  Json set = SetLimit("day", "500");
  ASSERT_EQ(Text(set, "result"), "success") << set.dump();
  EXPECT_EQ(Text(set, "message"), "Your daily deposit limit is now 500 PKR.");
  Json first = Deposit("400");
  ASSERT_EQ(Text(first, "result"), "success") << first.dump();
  // The first is still waiting for review, and counts.
  Json second = Deposit("200");
  EXPECT_EQ(Text(second, "result"), "failed");
  EXPECT_EQ(Text(second, "message"),
            "This deposit would pass your daily deposit limit of 500 PKR (400 PKR deposited or waiting for review). "
            "The limit resets on Thursday 09 January 2025 00:00 (UTC).");
  EXPECT_EQ(Text(Deposit("100"), "result"), "success");
  EXPECT_EQ(Text(Limit("day"), "used"), "500");
  // An approved deposit counts as well; a rejected one no longer does.
  Admin1({"approve-deposit", "1"});
  // The deposit of 100 has id 2, because the refused one of 200 never became a deposit. Rejecting
  // it brings the day back to 400, so another 100 fits and then not even 1 more.
  Admin1({"reject-deposit", "2"});
  EXPECT_EQ(Text(Deposit("100"), "result"), "success");
  EXPECT_EQ(Text(Deposit("1"), "result"), "failed");
  // A weekly limit holds across the days of the week.
  ASSERT_EQ(Text(SetLimit("week", "800"), "result"), "success");
  clock.Advance(12 * kHour);  // Thursday 00:00: a new day
  // On the new day the daily limit of 500 would allow 400, so it is the week that refuses: 400 and
  // 100 from Wednesday plus 400 make 900, over 800. A deposit of 300 brings the week to exactly
  // 800.
  Json weekly = Deposit("400");
  EXPECT_EQ(Text(weekly, "result"), "failed");
  EXPECT_NE(Text(weekly, "message").find("weekly deposit limit of 800 PKR (500 PKR"), std::string::npos) << weekly.dump();
  EXPECT_NE(Text(weekly, "message").find("Monday 13 January 2025 00:00 (UTC)"), std::string::npos);
  EXPECT_EQ(Text(Deposit("300"), "result"), "success");
}

TEST_F(ServerPlay, ARaisedOrRemovedLimitHoldsOnlyAfterTwentyFourHours) {
  ASSERT_EQ(Text(SetLimit("day", "500"), "result"), "success");
  // Asked on Wednesday at 12:00, so it takes effect on Thursday at 12:00. The answer must name
  // both the coming limit and the one that still holds.
  Json raised = SetLimit("day", "2000");
  ASSERT_EQ(Text(raised, "result"), "success");
  EXPECT_EQ(Text(raised, "message"),
            "Your daily deposit limit becomes 2000 PKR on Thursday 09 January 2025 12:00 (UTC); until then it stays 500 PKR.");
  Json day = Limit("day");
  EXPECT_EQ(Text(day, "limit"), "500");
  EXPECT_EQ(Text(day, "change_waiting"), "true");
  EXPECT_EQ(Text(day, "next_limit"), "2000");
  EXPECT_EQ(Text(day, "next_at"), "Thursday 09 January 2025 12:00");
  EXPECT_EQ(Text(Deposit("600"), "result"), "failed");
  // Asking again does not restart the wait.
  clock.Advance(12 * kHour);
  // Sent halfway through the wait. If it began a new one, the limit would rise only at 00:00 on
  // Friday and the deposit of 600 at Thursday noon would be refused.
  SetLimit("day", "2000");
  // One second before the 24 hours are over the old limit still holds; the next second the new one
  // does.
  clock.Advance(12 * kHour - 1);
  EXPECT_EQ(Text(Deposit("600"), "result"), "failed");
  clock.Advance(1);
  EXPECT_EQ(Text(Deposit("600"), "result"), "success");
  EXPECT_EQ(Text(Limit("day"), "limit"), "2000");
  EXPECT_EQ(Text(Limit("day"), "change_waiting"), "false");

  // Lower at once, and a lower limit drops a raise that waits.
  SetLimit("day", "3000");
  // 700 is below the 2000 in force, so it holds at once, and the waiting 3000 must go with it;
  // otherwise the limit would jump up a day later.
  Json lowered = SetLimit("day", "700");
  EXPECT_EQ(Text(lowered, "message"), "Your daily deposit limit is now 700 PKR.");
  EXPECT_EQ(Text(Limit("day"), "change_waiting"), "false");
  EXPECT_EQ(Text(Deposit("200"), "result"), "failed");  // 600 today already

  // Removing waits too.
  Json removed = SetLimit("day", "");
  EXPECT_NE(Text(removed, "message").find("Your daily deposit limit is removed on Friday 10 January 2025 12:00 (UTC)"),
            std::string::npos)
      << removed.dump();
  clock.Advance(24 * kHour);
  EXPECT_EQ(Text(Limit("day"), "limit"), "");
  EXPECT_EQ(Text(Deposit("5000"), "result"), "success");
}

TEST_F(ServerPlay, ACoolOffRefusesStakedJoinsAndDepositsButNotWithdrawals) {
  Admin1({"credit", player.userid, "points", "100", "--reason", "test"});
  Admin1({"credit", player.userid, "winnings", "300", "--reason", "test"});
  const Json table = Fields({{"refresh_time", "0"}, {"refresh_interval", "600"}, {"seat_limit", "2"},
                             {"game_mode", "classic"}, {"wifi_mode", "online"}, {"stake_money", "10"},
                             {"win_money", "18"}, {"tournament_id", "1"}, {"jackpot_id", "-1"}});
  // Open to the player before the pause (unless the table's next start is too close to join).
  auto joinable = [&] {
    Json room = table;
    room["userid"] = player.userid;
    room["username"] = "Kiran";
    Json answer = player.client->Ask("REQ_CREATE_ROOM", room, "REQ_CREATE_ROOM_RESULT");
    return Text(answer, "result") == "success" || Text(answer, "message") == "the table is about to start";
  };
  // Shows that the player could join before the break, so that the refusals below are due to it.
  ASSERT_TRUE(joinable());

  Json pause = TakeBreak("7d");
  ASSERT_EQ(Text(pause, "result"), "success") << pause.dump();
  EXPECT_EQ(Text(pause, "message"), "Your break runs until Wednesday 15 January 2025 12:00 (UTC).");
  EXPECT_EQ(Text(pause, "break_kind"), "cool_off");
  const std::string refusal =
      "You are taking a break until Wednesday 15 January 2025 12:00 (UTC). Staked games and deposits are paused "
      "until then; you can still withdraw.";

  Json room = table;
  room["userid"] = player.userid;
  room["username"] = "Kiran";
  Json privateRoom = room;
  privateRoom["wifi_mode"] = "privateRoom";
  // Every way into a staked game is tried, and each must give the same refusal. The
  // REQ_CHECK_ROOMS payload names no userid, so there the break has to be found through the
  // connection's signed-in account.
  const std::pair<std::string, Json> joins[] = {
      {"REQ_CHECK_ROOMS", table},
      {"REQ_CREATE_ROOM", room},
      {"REQ_CREATE_ROOM", privateRoom},
      {"REQ_JOIN_ROOM", Fields({{"userid", player.userid}, {"roomID", "1"}, {"client_seed", std::string(64, 'a')}})},
      {"REQ_JOIN_JACKPOT", Fields({{"userid", player.userid}, {"jackpot_id", "1"}})},
  };
  for (const auto& [event, payload] : joins) {
    SCOPED_TRACE(event + " " + payload.dump());
    Json answer = player.client->Ask(event, payload, event + "_RESULT");
    EXPECT_EQ(Text(answer, "result"), "failed") << answer.dump();
    EXPECT_EQ(Text(answer, "message"), refusal);
  }
  Json deposit = Deposit("100");
  EXPECT_EQ(Text(deposit, "result"), "failed");
  EXPECT_EQ(Text(deposit, "message"), refusal);

  // Balances, histories and withdrawals stay open.
  Json coins = player.client->Ask("REQ_GET_COINS", Fields({{"userid", player.userid}}), "REQ_COIN_RESULT");
  EXPECT_EQ(Text(coins, "points"), "100");
  Json history = player.client->Ask("REQ_WALLET_HISTORIES", Fields({{"userid", player.userid}}), "REQ_WALLET_HIS_RESULT");
  EXPECT_EQ(Text(history, "result"), "success");
  std::string front = Shot();
  // Identity papers can be sent in and approved during the break as well, so that a player who had
  // not done so earlier can still get winnings out.
  Json kyc = player.client->Ask(
      "REQ_KYC_INFO",
      Fields({{"userid", player.userid}, {"document_number", "35202-1234567-1"}, {"first_name", "Kiran"},
              {"last_name", "Khan"}, {"dob", "1990-05-07"}, {"document_type", "CNIC"}, {"document_image", front},
              {"verification_status", "0"}}),
      "REQ_KYC_RESULT");
  ASSERT_EQ(Text(kyc, "result"), "success") << kyc.dump();
  Admin1({"approve-kyc", "1"});
  // 200 out of the 300 winnings credited at the start.
  Json withdrawal = player.client->Ask(
      "REQ_ADD_WITHDRAW",
      Fields({{"userid", player.userid}, {"amount", "200"}, {"payment_method", "EasyPaisa"}, {"account_title", "Kiran K"},
              {"wallet_number", "03101234567"}}),
      "REQ_ADD_WITHDRAW_RESULT");
  EXPECT_EQ(Text(withdrawal, "result"), "success") << withdrawal.dump();

  // A shorter pause is refused; a self-exclusion that ends later replaces it.
  Json shorter = TakeBreak("24h");
  EXPECT_EQ(Text(shorter, "result"), "failed");
  EXPECT_EQ(Text(shorter, "message"),
            "A pause already runs until Wednesday 15 January 2025 12:00 (UTC); it cannot be shortened, only a longer one "
            "can be added.");
  // Six months are counted by the calendar: 8 January to 8 July, which is 181 days in 2025. The
  // longer pause also changes the wording of the refusals to that of an exclusion.
  Json excluded = TakeBreak("6m");
  ASSERT_EQ(Text(excluded, "result"), "success");
  EXPECT_EQ(Text(excluded, "break_until"), "Tuesday 08 July 2025 12:00");
  Json refusedJoin = player.client->Ask("REQ_CHECK_ROOMS", table, "REQ_CHECK_ROOMS_RESULT");
  EXPECT_NE(Text(refusedJoin, "message").find("You have excluded yourself from staked play until Tuesday 08 July 2025"),
            std::string::npos)
      << refusedJoin.dump();

  // The pause ends by itself at its time, not before.
  clock.Advance(181 * 24 * kHour - 1);
  EXPECT_EQ(Text(Deposit("100"), "result"), "failed");
  clock.Advance(1);
  EXPECT_EQ(Text(Deposit("100"), "result"), "success");
  EXPECT_TRUE(joinable());
}

// A refused length or interval must change nothing: afterwards the reminder is still at its 60
// minutes and no break is running.
TEST_F(ServerPlay, BadPauseLengthsAndRemindersAreRefused) {
  for (const char* length : {"", "1h", "12m", "forever", "-7d"}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(Text(TakeBreak(length), "result"), "failed");
  }
  // 45 lies between the accepted 15 and 60 and is refused all the same, so an interval has to be
  // one of fixed choices and not just within a range.
  for (const char* minutes : {"0", "10", "45", "-15", "sixty", "61"}) {
    SCOPED_TRACE(minutes);
    EXPECT_EQ(Text(Ask("REQ_SET_REALITY_CHECK", Fields({{"minutes", minutes}})), "result"), "failed");
  }
  EXPECT_EQ(Text(Overview(), "reality_check_minutes"), "60");
  EXPECT_EQ(Text(Overview(), "break_kind"), "");
  Json set = Ask("REQ_SET_REALITY_CHECK", Fields({{"minutes", "15"}}));
  EXPECT_EQ(Text(set, "result"), "success");
  EXPECT_EQ(Text(set, "reality_check_minutes"), "15");
}

TEST_F(ServerPlay, AnOperatorAddsAnExclusionButNeverShortensOne) {
  Json pause = TakeBreak("30d");
  ASSERT_EQ(Text(pause, "result"), "success");
  // The command's clock is the system's, later than the test clock's 2025: a month's exclusion from
  // today ends after the player's pause.
  Admin1({"exclude", player.userid, "1y"});
  std::string shown = Admin1({"limits", player.userid});
  EXPECT_NE(shown.find("in force: self_exclusion until"), std::string::npos) << shown;
  EXPECT_NE(shown.find("cool_off from 2025-01-08 12:00:00 until 2025-02-07 12:00:00 set by player"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("set by admin:"), std::string::npos) << shown;
  EXPECT_NE(shown.find("daily deposit limit: none"), std::string::npos) << shown;
  EXPECT_NE(shown.find("reality check every 60 minutes"), std::string::npos) << shown;
  // Calls Admin itself because only the message is checked here; Admin1 would expect exit code 0.
  std::string shorter = Admin(dir.path(), {"exclude", player.userid, "6m"}).second;
  EXPECT_NE(shorter.find("it cannot be shortened"), std::string::npos) << shorter;
  // Five years end later than the one year in force, so this one is added.
  Admin1({"exclude", player.userid, "5y"});
  // A length the command does not know ends with exit code 2, an account that does not exist with
  // 1.
  Admin1({"exclude", player.userid, "forever"}, 2);
  Admin1({"exclude", "999999", "5y"}, 1);
  Admin1({"limits", "999999"}, 1);
  // The server was running all along and must see the rows the commands wrote, without a restart.
  EXPECT_EQ(Text(Overview(), "break_kind"), "self_exclusion");
  EXPECT_EQ(Text(Deposit("100"), "result"), "failed");
}

TEST_F(ServerPlay, EveryLimitAndPauseHoldsThroughARestart) {
  // Stores one of each kind before the restart: a limit in force, a raise that waits, a monthly
  // limit, a reminder interval, a waiting deposit and a break.
  ASSERT_EQ(Text(SetLimit("day", "500"), "result"), "success");
  ASSERT_EQ(Text(SetLimit("day", "900"), "result"), "success");  // waits 24 h
  ASSERT_EQ(Text(SetLimit("month", "3000"), "result"), "success");
  ASSERT_EQ(Text(Ask("REQ_SET_REALITY_CHECK", Fields({{"minutes", "30"}})), "result"), "success");
  ASSERT_EQ(Text(Deposit("400"), "result"), "success");
  ASSERT_EQ(Text(TakeBreak("24h"), "result"), "success");
  Restart();
  Json o = Overview();
  EXPECT_EQ(Text(o, "break_kind"), "cool_off");
  EXPECT_EQ(Text(o, "break_until"), "Thursday 09 January 2025 12:00");
  EXPECT_EQ(Text(o, "reality_check_minutes"), "30");
  EXPECT_EQ(Text(Limit("day"), "limit"), "500");
  EXPECT_EQ(Text(Limit("day"), "next_limit"), "900");
  EXPECT_EQ(Text(Limit("month"), "limit"), "3000");
  // 400 plus 50 is within the daily 500, so it is the break that refuses this deposit.
  EXPECT_EQ(Text(Deposit("50"), "result"), "failed");
  // The break and the wait for the raise both began at the same moment and end together, so after
  // the second restart both changes must show.
  clock.Advance(24 * kHour);
  Restart();
  EXPECT_EQ(Text(Overview(), "break_kind"), "");
  EXPECT_EQ(Text(Limit("day"), "limit"), "900");
  EXPECT_EQ(Text(Limit("month"), "used"), "400");
  // A new day has begun, so 900 meets the raised limit exactly, and with the earlier 400 the month
  // stands at 1300 of 3000.
  EXPECT_EQ(Text(Deposit("900"), "result"), "success");
  // The pauses are kept as rows that are never changed or removed.
  EXPECT_THROW(DirectSql(dir.path(), "DELETE FROM play_blocks"), std::runtime_error);
  EXPECT_THROW(DirectSql(dir.path(), "UPDATE play_blocks SET ends_at = 1"), std::runtime_error);
}

// The ledger's rows of one account, read back from `ludo-server admin ledger`: reason and amount.
std::vector<std::pair<std::string, double>> LedgerRows(const std::string& text, const std::string& month) {
  std::vector<std::pair<std::string, double>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string id, date, time, kind, amount, reason;
    // A ledger row has at least six words; shorter lines, the audit lines and the balances line
    // are skipped. Only the first word of the reason is kept, so an operator's credit appears as
    // "admin_credit:" with its colon, the key used in the sums below.
    if (!(words >> id >> date >> time >> kind >> amount >> reason) || id == "audit" || id == "balances:") continue;
    // The first seven characters of a date are its month, as in 2025-01.
    if (date.substr(0, 7) != month) continue;
    rows.emplace_back(reason, std::stod(amount));
  }
  return rows;
}

TEST_F(ServerPlay, TheMonthlyStatementAddsUpTheLedger) {
  // The operator's commands write their rows at the system's time: the server's clock moves there
  // too (the sign-up bonus stays in January 2025).
  clock.Advance(server::SystemClock()() - clock.Now());
  const std::string month = server::PlainDateText(clock.Now()).substr(0, 7);
  // No month is longer than 31 days, so 40 days on is a later month whatever the day.
  const std::string later = server::PlainDateText(clock.Now() + 40 * 24 * kHour).substr(0, 7);
  // Rows as the match service writes them, beside a real deposit, withdrawal and adjustments.
  auto store = OpenTestStore(dir.path());
  const server::AccountId id = std::stoll(player.userid);
  // Amounts are in paisa, a hundredth of a rupee: -5000 is a fee of 50. Every row needs a key of
  // its own, and the time is passed in so that a row can be placed in another month.
  auto post = [&](server::BalanceKind kind, server::Paisa amount, const char* reason, const std::string& key,
                  std::int64_t at) {
    server::Status s = server::WriteMoney(*store, [&](server::StoreTxn& txn, server::LedgerWriter& ledger) {
      return ledger.Post({0, id, kind, amount, reason, "match:1", key, at}).status();
    });
    ASSERT_TRUE(s.ok()) << s.reason();
  };
  ASSERT_EQ(Text(Deposit("500"), "result"), "success");
  Admin1({"approve-deposit", "1"});
  Admin1({"credit", player.userid, "winnings", "250", "--reason", "goodwill"});
  // Taken once, so that all the rows below carry the same time.
  const std::int64_t t = clock.Now();
  post(server::BalanceKind::Points, -5000, "entry_fee", "match:1:a:entry", t);
  post(server::BalanceKind::Winnings, 9000, "prize", "match:1:a:prize", t);
  post(server::BalanceKind::Points, -2000, "entry_fee", "match:2:a:entry", t);
  // Gives back the fee of match 2 in full, so together the two rows add nothing to the statement.
  post(server::BalanceKind::Points, 2000, "entry_refund", "match:2:a:refund", t);
  post(server::BalanceKind::Points, -2000, "jackpot_entry", "jackpot:1:a:entry", t);
  post(server::BalanceKind::Points, -150, "emoji", "emoji:1", t);
  post(server::BalanceKind::Points, -1000, "entry_fee", "match:3:a:entry", t + 40 * 24 * kHour);  // a later month
  std::string front = Shot();
  ASSERT_EQ(Text(player.client->Ask("REQ_KYC_INFO",
                                    Fields({{"userid", player.userid}, {"document_number", "1"}, {"first_name", "K"},
                                            {"last_name", "K"}, {"dob", "1990-05-07"}, {"document_type", "CNIC"},
                                            {"document_image", front}}),
                                    "REQ_KYC_RESULT"),
                 "result"),
            "success");
  Admin1({"approve-kyc", "1"});
  ASSERT_EQ(Text(player.client->Ask("REQ_ADD_WITHDRAW",
                                    Fields({{"userid", player.userid}, {"amount", "120"}, {"payment_method", "EasyPaisa"},
                                            {"account_title", "K"}, {"wallet_number", "03101234567"}}),
                                    "REQ_ADD_WITHDRAW_RESULT"),
                 "result"),
            "success");

  // The statement's figures, computed again from the ledger rows the operator sees.
  std::map<std::string, double> sums;
  // Summed from what the operator's command prints, not from the statement, so the two reports
  // check each other.
  for (const auto& [reason, amount] : LedgerRows(Admin1({"ledger", player.userid}), month)) sums[reason] += amount;
  // Default stream formatting drops trailing zeros, giving 500, 1.5 and 18.5 in the same form as
  // the statement's texts.
  auto fig = [](double v) {
    std::ostringstream o;
    o << v;
    return o.str();
  };
  Json statement = Ask("REQ_ACTIVITY_STATEMENT", Fields({{"month", month}}));
  ASSERT_EQ(Text(statement, "result"), "success") << statement.dump();
  // Fees are negative in the ledger and positive in the statement: 50 + 20 - 20 for the matches
  // and 20 for the jackpot make 70.
  const double fees = -(sums["entry_fee"] + sums["entry_refund"] + sums["jackpot_entry"]);
  EXPECT_EQ(Text(statement, "deposits"), fig(sums["deposit"]));
  EXPECT_EQ(Text(statement, "withdrawals"), fig(-sums["withdraw_hold"]));
  EXPECT_EQ(Text(statement, "entry_fees"), fig(fees));
  EXPECT_EQ(Text(statement, "prizes"), fig(sums["prize"]));
  EXPECT_EQ(Text(statement, "emoji"), fig(-sums["emoji"]));
  EXPECT_EQ(Text(statement, "other"), fig(sums["signup_bonus"] + sums["deposit_offer"] + sums["admin_credit:"]));
  // Prizes less fees and emoji: 90 - 70 - 1.5 = 18.5. The emoji sum is already negative, hence the
  // plus sign. Deposits, withdrawals and bonuses are no result of play and stay out.
  EXPECT_EQ(Text(statement, "net"), fig(sums["prize"] - fees + sums["emoji"]));
  // And the figures themselves, as the player reads them.
  EXPECT_EQ(Text(statement, "deposits"), "500");
  EXPECT_EQ(Text(statement, "withdrawals"), "120");
  EXPECT_EQ(Text(statement, "entry_fees"), "70");
  EXPECT_EQ(Text(statement, "prizes"), "90");
  EXPECT_EQ(Text(statement, "emoji"), "1.5");
  EXPECT_EQ(Text(statement, "other"), "275");  // the offer's 25 and the goodwill 250
  EXPECT_EQ(Text(statement, "net"), "18.5");
  EXPECT_EQ(Text(statement, "first_month"), "2025-01");
  EXPECT_EQ(Text(statement, "current_month"), month);
  Json january = Ask("REQ_ACTIVITY_STATEMENT", Fields({{"month", "2025-01"}}));
  EXPECT_EQ(Text(january, "other"), "20");  // the sign-up bonus
  EXPECT_EQ(Text(january, "net"), "0");

  // Only the fee of 1000 paisa dated 40 days ahead belongs here, and it must not appear in the
  // current month.
  Json next = Ask("REQ_ACTIVITY_STATEMENT", Fields({{"month", later}}));
  EXPECT_EQ(Text(next, "entry_fees"), "10");
  EXPECT_EQ(Text(next, "deposits"), "0");
  // The month must be written YYYY-MM and lie between 01 and 12.
  for (const char* bad : {"2025-13", "2025-1", "Jan", "2025-00"})
    EXPECT_EQ(Text(Ask("REQ_ACTIVITY_STATEMENT", Fields({{"month", bad}})), "result"), "failed") << bad;
}

TEST_F(ServerPlay, TheRealityCheckCountsTheSessionFromTheLedger) {
  auto store = OpenTestStore(dir.path());
  const server::AccountId id = std::stoll(player.userid);
  auto post = [&](server::BalanceKind kind, server::Paisa amount, const char* reason, const std::string& key,
                  std::int64_t at) {
    server::WriteMoney(*store, [&](server::StoreTxn&, server::LedgerWriter& ledger) {
      return ledger.Post({0, id, kind, amount, reason, "match:1", key, at}).status();
    });
  };
  // Covers the 70 in fees posted below. The credit itself is neither a fee nor a prize and must
  // not show in the reminder.
  Admin1({"credit", player.userid, "points", "100", "--reason", "test"});
  // Ten seconds before the player signed in. If it were counted, the fees would read 70 and not
  // 60.
  post(server::BalanceKind::Points, -1000, "entry_fee", "match:0:a:entry", clock.Now() - 10);  // before this session
  clock.Advance(65 * 60);
  post(server::BalanceKind::Points, -1000, "entry_fee", "match:1:a:entry", clock.Now());
  post(server::BalanceKind::Winnings, 1800, "prize", "match:1:a:prize", clock.Now());
  post(server::BalanceKind::Points, -5000, "entry_fee", "match:2:a:entry", clock.Now());
  // The session has lasted 65 minutes with fees of 10 and 50 and a prize of 18, so the net is 18 -
  // 60 = -42.
  Json check = Ask("REQ_REALITY_CHECK", Json::object());
  ASSERT_EQ(Text(check, "result"), "success") << check.dump();
  EXPECT_EQ(Text(check, "session_minutes"), "65");
  EXPECT_EQ(Text(check, "entry_fees"), "60");
  EXPECT_EQ(Text(check, "prizes"), "18");
  EXPECT_EQ(Text(check, "net"), "-42");
  EXPECT_EQ(Text(check, "interval_minutes"), "60");
}

}  // namespace
