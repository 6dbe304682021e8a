// What only a shared PostgreSQL database asks of the server: one process serves a database's
// matches at a time, match numbers come from the database, not from the data folder, and a
// sign-in on one process takes the account over from a connection on another.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ServerTestKit.h"

using namespace servertest;

namespace {

TEST(ServerOnPostgres, ASecondServerIsRefusedWhileTheFirstServesTheDatabasesMatches) {
  if (!OnPostgres()) GTEST_SKIP() << "runs on PostgreSQL (label cluster): a SQLite file belongs to one data folder";
  TempDir dir;
  server::ServerConfig config = FastConfig();
  config.database = DatabaseFor(dir.path() / "first");
  {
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

TEST(ServerOnPostgres, MatchNumbersAreTheDatabasesAndNeverRepeatForANewDataFolder) {
  if (!OnPostgres()) GTEST_SKIP() << "runs on PostgreSQL (label cluster): a SQLite file belongs to one data folder";
  TempDir dir;
  const std::string database = DatabaseFor(dir.path() / "first");
  std::int64_t firstId = 0;
  {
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
  EXPECT_GT(journal->Open(record), firstId);
  ASSERT_TRUE(journal->Find(firstId));
  EXPECT_EQ(journal->Find(firstId)->source, "table:1");
}

TEST(ServerOnPostgres, ASignInOnAnotherProcessTakesTheAccountOver) {
  if (RedisUri().empty()) GTEST_SKIP() << RedisUnavailable();
  TempDir dir;
  const auto config = dir.path() / "config.json";
  std::ofstream(config) << R"({"password_hash": {"opslimit": 1, "memlimit": 8192}})";
  const std::vector<std::string> shared = {"--database", DatabaseFor(dir.path()), "--redis", RedisUri()};
  ServerProcess first(dir.path() / "first", config, shared), second(dir.path() / "second", config, shared);
  Player p = NewPlayer(first.Port(), "Asha", "03001230001");
  Json coins = p.client->Ask("REQ_GET_COINS", Fields({{"userid", p.userid}}), "REQ_COIN_RESULT");
  ASSERT_EQ(Text(coins, "result"), "success") << coins.dump();

  TestClient other(second.Port());
  ASSERT_TRUE(other.Connect());
  Json login = other.Ask("REQ_LOGIN", PhoneLogin(p.phone, p.password), "GET_LOGIN_RESULT");
  ASSERT_EQ(Text(login, "result"), "success") << login.dump();
  // The message reaches the first process shortly after the answer.
  Json old;
  for (int i = 0; i < 100; ++i) {
    old = p.client->Ask("REQ_GET_COINS", Fields({{"userid", p.userid}}), "REQ_COIN_RESULT");
    if (Text(old, "result") != "success") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(Text(old, "result"), "failed");
  EXPECT_EQ(Text(old, "message"), "Please sign in first");
  EXPECT_EQ(Text(other.Ask("REQ_GET_COINS", Fields({{"userid", p.userid}}), "REQ_COIN_RESULT"), "result"), "success");
}

}  // namespace
