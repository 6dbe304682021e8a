// Kills the real ludo-server process with SIGKILL in the middle of a burst of money events,
// starts it again on the same data folder and checks the books: every answered event is there,
// no change is half applied, every balance is the sum of its ledger rows and none is negative.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "ServerTestKit.h"

using namespace servertest;

namespace {

// The ludo-server program as a child process.
class ServerProcess {
 public:
  ServerProcess(const std::filesystem::path& data, const std::filesystem::path& config) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      int err = open((data.string() + ".stderr").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (err >= 0) dup2(err, STDERR_FILENO);
      close(out[0]);
      std::string program = std::string(LUDO_BINARY_DIR) + "/ludo-server";
      execl(program.c_str(), program.c_str(), "--port", "0", "--data", data.c_str(), "--config", config.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    stdout_ = out[0];
    port_ = ReadPort();
  }
  ~ServerProcess() {
    if (pid_ > 0) Kill(SIGTERM);
    close(stdout_);
  }
  std::uint16_t Port() const { return port_; }
  void Kill(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  // The first line is "listening on 127.0.0.1:PORT".
  std::uint16_t ReadPort() {
    std::string line;
    while (line.find('\n') == std::string::npos) {
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) throw std::runtime_error("ludo-server did not start");
      char buffer[256];
      ssize_t n = read(stdout_, buffer, sizeof buffer);
      if (n <= 0) throw std::runtime_error("ludo-server exited");
      line.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string prefix = "listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) throw std::runtime_error("unexpected first line: " + line);
    return static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
  std::uint16_t port_ = 0;
};

// Answers of one SQL query as text rows.
std::vector<std::vector<std::string>> Sql(const std::filesystem::path& db, const std::string& sql) {
  sqlite3* handle = nullptr;
  sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  std::vector<std::vector<std::string>> rows;
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const unsigned char* t = sqlite3_column_text(stmt, c);
        row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
      }
      rows.push_back(row);
    }
  } else {
    ADD_FAILURE() << sqlite3_errmsg(handle) << " in " << sql;
  }
  sqlite3_finalize(stmt);
  sqlite3_close(handle);
  return rows;
}

std::string Scalar(const std::filesystem::path& db, const std::string& sql) {
  auto rows = Sql(db, sql);
  return rows.empty() || rows[0].empty() ? "" : rows[0][0];
}

Json Withdrawal(const std::string& userid, int amount) {
  return Fields({{"userid", userid}, {"amount", std::to_string(amount)}, {"payment_method", "JazzCash"},
                 {"account_title", "Crash Test"}, {"wallet_number", "03000000000"}});
}

TEST(ServerCrash, AKillDuringABurstLosesNoAnsweredEventAndLeavesNoHalfChange) {
  TempDir dir;
  auto data = dir.path() / "data";
  auto config = dir.path() / "config.json";
  std::ofstream(config) << R"({"password_hash": {"opslimit": 1, "memlimit": 8192},
                              "limits": {"registrations_per_connection": 100000, "registrations_per_address": 100000},
                              "game": {"min_withdraw": 1, "max_withdraw": 1000}})";
  auto db = data / "ludo.db";
  std::vector<Player> players;
  std::set<std::string> answered;  // withdrawal ids the server confirmed before it died
  int registered = 0;
  {
    ServerProcess server(data, config);
    for (int i = 0; i < 4; ++i) players.push_back(NewPlayer(server.Port(), "P" + std::to_string(i), "0320000000" + std::to_string(i)));
    std::string referral = Scalar(db, "SELECT referral_code FROM accounts WHERE id = " + players[0].userid);
    for (Player& p : players) {
      ASSERT_EQ(Admin(data, {"credit", p.userid, "points", "2000", "--reason", "seed"}).first, 0);
      ASSERT_EQ(Admin(data, {"credit", p.userid, "winnings", "35", "--reason", "seed"}).first, 0);
    }
    // Withdrawals need a verified identity: mark the accounts verified through the review path.
    for (Player& p : players) {
      Json up = p.client->Ask("UPLOAD_LIC_PHOTO", Fields({{"userid", p.userid}, {"photo_data", Base64(MakePng(8, 8))}}),
                              "UPLOAD_LIC_PHOTO_RESULT");
      Json kyc = p.client->Ask("REQ_KYC_INFO",
                               Fields({{"userid", p.userid}, {"document_number", "1"}, {"first_name", "C"},
                                       {"last_name", "T"}, {"dob", "1990-01-01"}, {"document_type", "CNIC"},
                                       {"document_image", Text(up, "photo_url")}}),
                               "REQ_KYC_RESULT");
      ASSERT_EQ(Text(kyc, "result"), "success") << kyc.dump();
    }
    for (int id = 1; id <= 4; ++id) ASSERT_EQ(Admin(data, {"approve-kyc", std::to_string(id)}).first, 0);

    // The burst: every player keeps many withdrawals in flight, and a fifth connection keeps
    // registering referred accounts (account, sign-up bonus and referral bonus in one change).
    TestClient registrar(server.Port());
    ASSERT_TRUE(registrar.Connect());
    std::vector<int> inFlight(players.size(), 0);
    int registrations = 0, sent = 0;
    while (answered.size() < 150) {
      for (std::size_t i = 0; i < players.size(); ++i) {
        while (inFlight[i] < 16) {
          players[i].client->Emit("REQ_ADD_WITHDRAW", Withdrawal(players[i].userid, 1 + (sent++ % 7)));
          ++inFlight[i];
        }
        for (Json a = players[i].client->Wait("REQ_ADD_WITHDRAW_RESULT", std::chrono::milliseconds(1)); !a.is_null();
             a = players[i].client->Wait("REQ_ADD_WITHDRAW_RESULT", std::chrono::milliseconds(0))) {
          --inFlight[i];
          if (Text(a, "result") == "success") answered.insert(Text(a, "withdraw_id").substr(4));
        }
      }
      if (registrations - registered < 4) {
        registrar.Emit("REQ_REGISTER", RegisterPayload("R" + std::to_string(registrations),
                                                       "0330" + std::to_string(1000000 + registrations), "secret123", referral));
        ++registrations;
      }
      for (Json a = registrar.Wait("GET_REGISTER_RESULT", std::chrono::milliseconds(0)); !a.is_null();
           a = registrar.Wait("GET_REGISTER_RESULT", std::chrono::milliseconds(0)))
        registered += Text(a, "result") == "success";
    }
    server.Kill(SIGKILL);
  }
  ASSERT_GE(answered.size(), 150u);
  std::string stored = Scalar(db, "SELECT COUNT(*) FROM withdrawals");
  std::string split = Scalar(db, "SELECT COUNT(*) FROM withdrawals WHERE from_winnings > 0 AND from_points > 0");
  std::cerr << "answered " << answered.size() << " withdrawals, stored " << stored << " (" << split
            << " from both balances), " << registered << " referred registrations answered\n";

  // The restarted server opens the same file (its schema check and migration run again).
  ServerProcess again(data, config);
  EXPECT_EQ(Scalar(db, "PRAGMA integrity_check"), "ok");

  // Every withdrawal the server confirmed is stored, and each stored one is held in full.
  for (const std::string& id : answered)
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM withdrawals WHERE id = " + id), "1") << "withdrawal " << id << " lost";
  auto unbalanced = Sql(db,
      "SELECT w.id, w.amount, COALESCE((SELECT -SUM(amount) FROM ledger WHERE reference = 'withdrawal:' || w.id), 0) "
      "FROM withdrawals w WHERE w.amount <> COALESCE((SELECT -SUM(amount) FROM ledger "
      "WHERE reference = 'withdrawal:' || w.id), 0) OR w.from_winnings + w.from_points <> w.amount");
  EXPECT_TRUE(unbalanced.empty()) << "withdrawal " << unbalanced[0][0] << " holds " << unbalanced[0][2];
  EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM ledger WHERE reference LIKE 'withdrawal:%' AND "
                       "CAST(SUBSTR(reference, 12) AS INTEGER) NOT IN (SELECT id FROM withdrawals)"), "0");
  // Every account has its sign-up bonus, every referred account its referrer's bonus.
  EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM accounts WHERE NOT EXISTS (SELECT 1 FROM ledger "
                       "WHERE natural_key = 'signup_bonus:' || accounts.id)"), "0");
  EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM accounts WHERE referred_by <> 0 AND NOT EXISTS (SELECT 1 FROM ledger "
                       "WHERE natural_key = 'referral_bonus:' || accounts.id)"), "0");
  EXPECT_GE(std::stoi(Scalar(db, "SELECT COUNT(*) FROM accounts WHERE referred_by <> 0")), registered);
  // No balance below zero, and the money adds up: what came in minus what is held for payout.
  EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM (SELECT account_id, kind, SUM(amount) s FROM ledger "
                       "GROUP BY account_id, kind HAVING s < 0)"), "0");
  EXPECT_EQ(Scalar(db, "SELECT SUM(amount) FROM ledger"),
            Scalar(db, "SELECT (SELECT SUM(amount) FROM ledger WHERE amount > 0) - "
                       "(SELECT COALESCE(SUM(amount), 0) FROM withdrawals)"));

  // The restarted server reports each balance as the sum of its rows.
  for (Player& p : players) {
    TestClient c(again.Port());
    ASSERT_TRUE(c.Connect());
    ASSERT_EQ(Text(c.Ask("REQ_LOGIN", PhoneLogin(p.phone, p.password), "GET_LOGIN_RESULT"), "result"), "success");
    Json coins = c.Ask("REQ_GET_COINS", Fields({{"userid", p.userid}}), "REQ_COIN_RESULT");
    auto sum = [&](const char* kind) {
      return std::stoll(Scalar(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE account_id = " + p.userid +
                                       " AND kind = '" + kind + "'"));
    };
    EXPECT_DOUBLE_EQ(std::stod(Text(coins, "points")), sum("points") / 100.0);
    EXPECT_DOUBLE_EQ(std::stod(Text(coins, "winning_amount")), sum("winnings") / 100.0);
    EXPECT_EQ(std::stoll(Text(coins, "bonus")), sum("bonus") / 100);
  }
}

}  // namespace
