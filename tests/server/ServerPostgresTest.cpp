// What only a shared PostgreSQL database asks of the server: one process serves a database's
// matches at a time, and match numbers come from the database, not from the data folder.
#include <gtest/gtest.h>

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

}  // namespace
