// What only a shared PostgreSQL database asks of the server: one process serves a database's
// matches at a time, match numbers come from the database, not from the data folder, and a
// sign-in on one process takes the account over from a connection on another.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "ServerTestKit.h"

using namespace servertest;

namespace {

// Both servers get the same database but different data folders, so the refusal of the second can
// only come from what they share in the database.
TEST(ServerOnPostgres, ASecondServerIsRefusedWhileTheFirstServesTheDatabasesMatches) {
  if (!OnPostgres()) GTEST_SKIP() << "runs on PostgreSQL (label cluster): a SQLite file belongs to one data folder";
  TempDir dir;
  server::ServerConfig config = FastConfig();
  config.database = DatabaseFor(dir.path() / "first");
  {
    // Lives in its own block: its destructor at the closing brace stops the server and gives the
    // database up, which the last Create depends on.
    InProcessServer first(dir.path() / "first", config, server::SystemClock());
    auto second = server::LudoServer::Create(config, dir.path() / "second", 0);
    ASSERT_FALSE(second);
    EXPECT_NE(second.reason().find("another ludo-server serves the matches of this database"), std::string::npos)
        << second.reason();
  }
  // Once the first has stopped, a server on another data folder takes the database over.
  auto again = server::LudoServer::Create(config, dir.path() / "second", 0);
  EXPECT_TRUE(again) << again.reason();
}

// Opens a match, starts and stops a server on an empty data folder over the same database, then
// opens another match. If numbering came from the folder, the fresh one could start again at a
// number already used.
TEST(ServerOnPostgres, MatchNumbersAreTheDatabasesAndNeverRepeatForANewDataFolder) {
  if (!OnPostgres()) GTEST_SKIP() << "runs on PostgreSQL (label cluster): a SQLite file belongs to one data folder";
  TempDir dir;
  const std::string database = DatabaseFor(dir.path() / "first");
  std::int64_t firstId = 0;
  {
    // Written through a journal of its own, with no server running; the block closes it before the
    // fresh server starts.
    std::unique_ptr<server::match::MatchJournal> journal = OpenTestJournal(dir.path() / "first");
    server::match::MatchRecord record;
    record.kind = "online";
    record.source = "table:1";
    firstId = journal->Open(record);
  }
  // A data folder made anew (a moved or restored server) on the same database.
  server::ServerConfig config = FastConfig();
  config.database = database;
  {
    InProcessServer fresh(dir.path() / "fresh", config, server::SystemClock());
  }
  std::unique_ptr<server::match::MatchJournal> journal = OpenTestJournal(dir.path() / "first");
  server::match::MatchRecord record;
  record.kind = "online";
  record.source = "table:1";
  // Only growth is required, not the very next number, so gaps are allowed.
  EXPECT_GT(journal->Open(record), firstId);
  // The older match must still be there unchanged: the new folder neither overwrote nor dropped
  // it.
  ASSERT_TRUE(journal->Find(firstId));
  EXPECT_EQ(journal->Find(firstId)->source, "table:1");
}

TEST(ServerOnPostgres, ASignInOnAnotherProcessTakesTheAccountOver) {
  if (RedisUri().empty()) GTEST_SKIP() << RedisUnavailable();
  TempDir dir;
  const auto config = dir.path() / "config.json";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // a server process reads it. The low password cost keeps registration and sign-in quick.
  std::ofstream(config) << R"({"password_hash": {"opslimit": 1, "memlimit": 8192}})";
  const std::vector<std::string> shared = {"--database", DatabaseFor(dir.path()), "--redis", RedisUri()};
  // Each process has its own data folder; the database and Redis are all they have in common.
  ServerProcess first(dir.path() / "first", config, shared), second(dir.path() / "second", config, shared);
  Player p = NewPlayer(first.Port(), "Asha", "03001230001");
  Json coins = p.client->Ask("REQ_GET_COINS", Fields({{"userid", p.userid}}), "REQ_COIN_RESULT");
  // Shows that the first connection works before the takeover, so the refusal at the end must be
  // the takeover's doing.
  ASSERT_EQ(Text(coins, "result"), "success") << coins.dump();

  TestClient other(second.Port());
  ASSERT_TRUE(other.Connect());
  Json login = other.Ask("REQ_LOGIN", PhoneLogin(p.phone, p.password), "GET_LOGIN_RESULT");
  ASSERT_EQ(Text(login, "result"), "success") << login.dump();
  // The message reaches the first process shortly after the answer.
  Json old;
  // Tries up to 100 times with 20 ms between, about two seconds plus the answer times, and stops
  // at the first refusal. A single read straight after the sign-in could still succeed, because
  // the first process may not have heard of it yet.
  for (int i = 0; i < 100; ++i) {
    old = p.client->Ask("REQ_GET_COINS", Fields({{"userid", p.userid}}), "REQ_COIN_RESULT");
    if (Text(old, "result") != "success") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(Text(old, "result"), "failed");
  EXPECT_EQ(Text(old, "message"), "Please sign in first");
  // The newer connection must keep the account; a takeover that signed out both sides would fail
  // here.
  EXPECT_EQ(Text(other.Ask("REQ_GET_COINS", Fields({{"userid", p.userid}}), "REQ_COIN_RESULT"), "result"), "success");
}

// Withdrawals from players spread over three processes and operators' debits of the same
// accounts at the same time, 108 money changes in all: every balance stays the sum of its rows,
// none goes below zero, and every withdrawal a process confirmed holds its amount once.
TEST(ServerOnPostgres, MoneyChangesSpreadOverThreeProcessesKeepEveryBalanceTheSumOfItsRows) {
  if (RedisUri().empty()) GTEST_SKIP() << RedisUnavailable();
  TempDir dir;
  const auto config = dir.path() / "config.json";
  // A minimum of 1 lets the small withdrawals below pass the amount check, so the balance is what
  // decides them.
  std::ofstream(config) << R"({"password_hash": {"opslimit": 1, "memlimit": 8192},
                              "game": {"min_withdraw": 1, "max_withdraw": 1000}})";
  const std::vector<std::string> shared = {"--database", DatabaseFor(dir.path()), "--redis", RedisUri()};
  std::vector<std::unique_ptr<ServerProcess>> processes;
  for (int i = 0; i < 3; ++i)
    processes.push_back(std::make_unique<ServerProcess>(dir.path() / ("p" + std::to_string(i)), config, shared));
  std::vector<Player> players;
  // i % 3 puts two players on each process: 0 and 3, 1 and 4, 2 and 5.
  for (int i = 0; i < 6; ++i)
    players.push_back(NewPlayer(processes[i % 3]->Port(), "P" + std::to_string(i), "0321000000" + std::to_string(i)));
  for (int i = 0; i < 6; ++i) {
    Player& p = players[i];
    // The balances are small on purpose, so that the requests below compete for money that cannot
    // cover them all.
    ASSERT_EQ(Admin(dir.path(), {"credit", p.userid, "points", "20", "--reason", "seed"}).first, 0);
    ASSERT_EQ(Admin(dir.path(), {"credit", p.userid, "winnings", "35", "--reason", "seed"}).first, 0);
    Json up = p.client->Ask("UPLOAD_LIC_PHOTO", Fields({{"userid", p.userid}, {"photo_data", Base64(MakePng(8, 8))}}),
                            "UPLOAD_LIC_PHOTO_RESULT");
    Json kyc = p.client->Ask("REQ_KYC_INFO",
                             Fields({{"userid", p.userid}, {"document_number", "1"}, {"first_name", "C"},
                                     {"last_name", "T"}, {"dob", "1990-01-01"}, {"document_type", "CNIC"},
                                     {"document_image", Text(up, "photo_url")}}),
                             "REQ_KYC_RESULT");
    ASSERT_EQ(Text(kyc, "result"), "success") << kyc.dump();
  }
  // Six KYC requests on a new database have the ids 1 to 6. All are approved, so it does not
  // matter which id belongs to which player.
  for (int id = 1; id <= 6; ++id) ASSERT_EQ(Admin(dir.path(), {"approve-kyc", std::to_string(id)}).first, 0);

  // Twelve withdrawals in flight per player, and three operators debiting the same accounts.
  constexpr int kWithdrawals = 12, kDebitsPerOperator = 12;
  for (int i = 0; i < 6; ++i) {
    for (int n = 0; n < kWithdrawals; ++n) {
      // Sent without waiting, so that all twelve are under way together. Player 0 asks for 1 to 9
      // and then 1 to 3, 51 in all against 35 of winnings, so refusals are expected and only
      // confirmed withdrawals are checked later.
      players[i].client->Emit("REQ_ADD_WITHDRAW",
                              Fields({{"userid", players[i].userid}, {"amount", std::to_string(1 + (n + i) % 9)},
                                      {"payment_method", "JazzCash"}, {"account_title", "Cluster Test"},
                                      {"wallet_number", "03000000000"}}));
    }
  }
  std::vector<std::thread> operators;
  std::atomic<int> debited{0};
  for (int o = 0; o < 3; ++o) {
    // o is copied because the loop variable changes while the thread runs; everything else is
    // captured by reference and outlives the threads, which are joined below.
    operators.emplace_back([&, o] {
      for (int n = 0; n < kDebitsPerOperator; ++n) {
        // o * 12 is a multiple of 6, so all three operators walk the players in the same order,
        // twice each, and meet on the same accounts. Even players lose winnings and odd ones
        // points: six debits of 4 make 24, more than the 20 points credited.
        const Player& p = players[(o * kDebitsPerOperator + n) % 6];
        // The reference differs for each operator and step, such as op1:7, so no debit can be
        // taken for a repeat of another.
        auto [code, out] = Admin(dir.path(), {"debit", p.userid, n % 2 ? "points" : "winnings", "4", "--reason", "fee",
                                              "--ref", "op" + std::to_string(o) + ":" + std::to_string(n)});
        // A debit may be refused for lack of money, so a failing exit code is counted out and not
        // treated as an error.
        if (code == 0) ++debited;
      }
    });
  }
  std::set<std::string> confirmed;
  for (Player& p : players) {
    for (int n = 0; n < kWithdrawals; ++n) {
      Json a = p.client->Wait("REQ_ADD_WITHDRAW_RESULT", std::chrono::seconds(20));
      ASSERT_FALSE(a.is_null()) << "a withdrawal went unanswered";
      // The id without its first four characters is the row number used in the queries below; the
      // set holds each number once.
      if (Text(a, "result") == "success") confirmed.insert(Text(a, "withdraw_id").substr(4));
    }
  }
  // Every answer is in and every operator has finished after this line, so the queries below see
  // balances that no longer move.
  for (std::thread& t : operators) t.join();
  std::cerr << confirmed.size() << " withdrawals and " << debited.load() << " debits confirmed of "
            << 6 * kWithdrawals + 3 * kDebitsPerOperator << " changes\n";
  // Without at least one confirmed change of each sort, the checks below would pass without having
  // tested anything.
  EXPECT_GT(confirmed.size(), 0u);
  EXPECT_GT(debited.load(), 0);

  for (const std::string& id : confirmed) {
    // A withdrawal's ledger rows are negative, hence the minus sign. An amount taken twice would
    // give double the figure in withdrawals, and a missing row would give no match either.
    EXPECT_EQ(DirectScalar(dir.path(), "SELECT -SUM(amount) FROM ledger WHERE reference = 'withdrawal:" + id + "'"),
              DirectScalar(dir.path(), "SELECT amount FROM withdrawals WHERE id = " + id))
        << "withdrawal " << id;
  }
  // No row may exist that its player was not told of, and no two confirmations may share an id,
  // since the set would then be smaller than the number of answers.
  EXPECT_EQ(DirectScalar(dir.path(), "SELECT COUNT(*) FROM withdrawals"), std::to_string(confirmed.size()));
  EXPECT_EQ(DirectScalar(dir.path(), "SELECT COUNT(*) FROM (SELECT account_id, kind FROM ledger "
                                     "GROUP BY account_id, kind HAVING SUM(amount) < 0) AS negative"),
            "0");
  // Each process reports the balances as the sum of the rows.
  for (int i = 0; i < 6; ++i) {
    Player& p = players[i];
    Json coins = p.client->Ask("REQ_GET_COINS", Fields({{"userid", p.userid}}), "REQ_COIN_RESULT");
    auto sum = [&](const char* kind) {
      // COALESCE turns the NULL of an account without rows of that kind into 0, which stoll can
      // read.
      return std::stoll(DirectScalar(dir.path(), "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE account_id = " +
                                                     p.userid + " AND kind = '" + kind + "'"));
    };
    // The ledger counts in hundredths and the answer in whole units: 2000 in the rows reads as 20.
    EXPECT_DOUBLE_EQ(std::stod(Text(coins, "points")), sum("points") / 100.0) << p.userid;
    EXPECT_DOUBLE_EQ(std::stod(Text(coins, "winning_amount")), sum("winnings") / 100.0) << p.userid;
  }
}

}  // namespace
