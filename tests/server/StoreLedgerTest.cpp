// The store and the ledger rules on a real database: the SQLite file, or PostgreSQL in the
// cluster run.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ServerTestKit.h"
#include "server/Ledger.h"
#include "server/OpenStore.h"
#include "server/PostgresSchema.h"
#include "server/PostgresStore.h"
#include "server/SqliteSchema.h"
#include "server/SqliteStore.h"

using namespace server;
using servertest::DirectScalar;
using servertest::DirectSql;
using servertest::OnPostgres;
using servertest::TempDir;

namespace {

int StoredSchemaVersion(const std::filesystem::path& data) {
  return std::stoi(DirectScalar(data, "SELECT version FROM schema_version"));
}

// Whether the database takes `sql` when it is run past the store.
bool Runs(const std::filesystem::path& data, const std::string& sql) {
  try {
    DirectSql(data, sql);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = servertest::OpenTestStore(dir.path());
    store->Write([&](StoreTxn& txn) {
      Account a;
      a.username = "Asha";
      a.phone = "03001234567";
      a.referralCode = "ABCDEF";
      account = txn.InsertAccount(a).value();
      return Status::Ok();
    });
  }

  Result<LedgerWriter::Outcome> Post(Paisa amount, const std::string& key, BalanceKind kind = BalanceKind::Points) {
    Result<LedgerWriter::Outcome> outcome = Status::Refuse("not run");
    WriteMoney(*store, [&](StoreTxn&, LedgerWriter& ledger) {
      outcome = ledger.Post({0, account, kind, amount, "test", "test:1", key, 100});
      return outcome ? Status::Ok() : outcome.status();
    });
    return outcome;
  }

  Paisa Balance(BalanceKind kind = BalanceKind::Points) {
    Paisa b = 0;
    store->Read([&](StoreTxn& txn) {
      b = txn.Balance(account, kind);
      return Status::Ok();
    });
    return b;
  }

  TempDir dir;
  std::unique_ptr<Store> store;
  AccountId account = 0;
};

TEST_F(StoreTest, OpensInWalModeWithFullSyncAndCurrentSchema) {
  static_assert(SqliteStore::kSchemaVersion == PostgresStore::kSchemaVersion, "the stores' schemas go in step");
  EXPECT_EQ(StoredSchemaVersion(dir.path()), SqliteStore::kSchemaVersion);
  if (!OnPostgres()) {
    EXPECT_EQ(DirectScalar(dir.path(), "PRAGMA journal_mode"), "wal");
  }
  EXPECT_EQ(account, 100001);
}

TEST_F(StoreTest, BalanceIsTheSumAndNeverGoesBelowZero) {
  EXPECT_TRUE(Post(500 * kPaisaPerRupee, "k1"));
  EXPECT_TRUE(Post(-200 * kPaisaPerRupee, "k2"));
  auto overdraft = Post(-301 * kPaisaPerRupee, "k3");
  EXPECT_FALSE(overdraft);
  EXPECT_EQ(overdraft.reason(), "Insufficient balance");
  EXPECT_EQ(Balance(), 300 * kPaisaPerRupee);
  // Kinds are separate balances: points do not cover a winnings debit.
  EXPECT_FALSE(Post(-1, "k4", BalanceKind::Winnings));
  EXPECT_TRUE(Post(-300 * kPaisaPerRupee, "k5"));
  EXPECT_EQ(Balance(), 0);
}

// Writers on stores of their own (as several server processes are) race to spend one balance:
// exactly what it holds is spent, and the balance is still the sum of its rows.
TEST_F(StoreTest, WritersOnConnectionsOfTheirOwnNeverSpendMoreThanTheBalance) {
  ASSERT_TRUE(Post(100 * kPaisaPerRupee, "seed"));
  constexpr int kWriters = 8, kTries = 25;
  std::atomic<int> spent{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      std::unique_ptr<Store> own = servertest::OpenTestStore(dir.path());
      for (int i = 0; i < kTries; ++i) {
        Status status = WriteMoney(*own, [&](StoreTxn&, LedgerWriter& ledger) {
          auto posted = ledger.Post({0, account, BalanceKind::Points, -kPaisaPerRupee, "test", "race",
                                     "race:" + std::to_string(w) + ":" + std::to_string(i), 100});
          return posted ? Status::Ok() : posted.status();
        });
        if (status) ++spent;
      }
    });
  }
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(spent.load(), 100);
  EXPECT_EQ(Balance(), 0);
  EXPECT_EQ(DirectScalar(dir.path(), "SELECT COUNT(*) FROM ledger WHERE reference = 'race'"), "100");
}

TEST_F(StoreTest, TheSameNaturalKeyPaysOnce) {
  EXPECT_EQ(Post(100, "deposit:7").value(), LedgerWriter::Outcome::Posted);
  EXPECT_EQ(Post(100, "deposit:7").value(), LedgerWriter::Outcome::AlreadyPosted);
  EXPECT_EQ(Post(999, "deposit:7").value(), LedgerWriter::Outcome::AlreadyPosted);
  EXPECT_EQ(Balance(), 100);
}

TEST_F(StoreTest, ZeroAndAbsurdAmountsAreRefused) {
  EXPECT_FALSE(Post(0, "z"));
  EXPECT_FALSE(Post(kMaxAmount + 1, "big"));
  EXPECT_EQ(Balance(), 0);
}

TEST_F(StoreTest, LedgerAndAuditRowsCannotBeChangedOrRemoved) {
  ASSERT_TRUE(Post(100, "k"));
  store->Write([](StoreTxn& txn) {
    txn.AppendAudit({0, "admin", "ban", "account:1", "", 1});
    return Status::Ok();
  });
  std::vector<std::string> changes = {"UPDATE ledger SET amount = 1000000", "DELETE FROM ledger",
                                      "UPDATE audit SET actor = 'x'", "DELETE FROM audit"};
  if (OnPostgres()) changes.insert(changes.end(), {"TRUNCATE ledger CASCADE", "TRUNCATE audit"});
  for (const std::string& sql : changes) EXPECT_FALSE(Runs(dir.path(), sql)) << sql;
  EXPECT_TRUE(Runs(dir.path(), "SELECT COUNT(*) FROM ledger"));
  EXPECT_EQ(Balance(), 100);
}

TEST_F(StoreTest, ARefusedTransactionLeavesNothingBehind) {
  Status status = WriteMoney(*store, [&](StoreTxn& txn, LedgerWriter& ledger) {
    EXPECT_TRUE(ledger.Post({0, account, BalanceKind::Points, 500, "test", "r", "first", 1}));
    txn.AppendAudit({0, "admin", "x", "account:1", "", 1});
    return Status::Refuse("changed my mind");
  });
  EXPECT_FALSE(status);
  EXPECT_EQ(Balance(), 0);
  store->Read([&](StoreTxn& txn) {
    EXPECT_FALSE(txn.LedgerKeyExists("first"));
    EXPECT_TRUE(txn.AuditOf("account:1").empty());
    return Status::Ok();
  });
}

TEST_F(StoreTest, UniqueRulesRefuseWithoutThrowing) {
  store->Write([&](StoreTxn& txn) {
    Account twin;
    twin.username = "Twin";
    twin.phone = "03001234567";
    twin.referralCode = "ZZZZZZ";
    EXPECT_FALSE(txn.InsertAccount(twin).has_value());
    twin.phone = "03009999999";
    twin.referralCode = "ABCDEF";
    EXPECT_FALSE(txn.InsertAccount(twin).has_value());
    Deposit d;
    d.account = account;
    d.orderId = "DEP-1-001";
    d.txnId = "T1";
    d.amount = 100;
    d.method = "JazzCash";
    EXPECT_TRUE(txn.InsertDeposit(d).has_value());
    EXPECT_FALSE(txn.InsertDeposit(d).has_value());
    return Status::Ok();
  });
}

TEST(StoreOpen, ReopeningKeepsRowsAndANewerSchemaIsRefused) {
  TempDir dir;
  {
    auto s = servertest::OpenTestStore(dir.path());
    s->Write([](StoreTxn& txn) {
      Account a;
      a.username = "Kept";
      a.phone = "03000000000";
      a.referralCode = "KEPT22";
      txn.InsertAccount(a);
      return Status::Ok();
    });
  }
  {
    auto s = servertest::OpenTestStore(dir.path());
    EXPECT_EQ(StoredSchemaVersion(dir.path()), SqliteStore::kSchemaVersion);
    s->Read([](StoreTxn& txn) {
      EXPECT_TRUE(txn.AccountByPhone("03000000000").has_value());
      return Status::Ok();
    });
  }
  DirectSql(dir.path(), "UPDATE schema_version SET version = 99");
  auto refused = OpenStore(servertest::DatabaseFor(dir.path()), DatabasePath(dir.path()));
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.reason().find("newer"), std::string::npos) << refused.reason();
}

// A database of the first schema, whose play counts were what clients had reported: they move to
// the device columns, and played and won are counted again from the refereed game records.
TEST(StoreOpen, MigrationKeepsReportedPlayCountsApartAndRecountsRefereedOnes) {
  servertest::TempDir dir;
  const std::string v1(OnPostgres() ? PostgresMigrations()[0] : SqliteMigrations()[0]);
  const std::string rows = R"sql(
    CREATE TABLE schema_version (version INTEGER NOT NULL);
    INSERT INTO schema_version VALUES (1);
    INSERT INTO accounts (id, username, phone, referral_code, online_played, online_won, tokens_opponents,
                          streak_best, created_at)
      VALUES (100001, 'Claimer', '03000000001', 'CLAIM2', 1000, 1000, 5000, 1000, 0);
    INSERT INTO games (account_id, username, creator, seat_limit, type, game_mode, stake, win_money, game_status,
                       match_ref, played_at) VALUES
      (100001, 'Claimer', 'Claimer', 2, 'online', 'classic', 1000, 1800, 'Win', 'match:1', 0),
      (100001, 'Claimer', 'Claimer', 2, 'privateRoom', 'classic', 1000, 0, 'Lose', 'match:2', 0),
      (100001, 'Claimer', 'Claimer', 2, 'vsComputer', 'classic', 0, 0, 'Win', '', 0);
  )sql";
  DirectSql(dir.path(), v1 + rows);
  auto store = servertest::OpenTestStore(dir.path());
  EXPECT_EQ(StoredSchemaVersion(dir.path()), SqliteStore::kSchemaVersion);
  store->Read([](StoreTxn& txn) {
    auto a = txn.AccountById(100001);
    EXPECT_TRUE(a.has_value());
    if (!a) return Status::Ok();
    EXPECT_EQ(a->stats.onlinePlayed, 1);
    EXPECT_EQ(a->stats.onlineWon, 1);
    EXPECT_EQ(a->stats.friendPlayed, 1);
    EXPECT_EQ(a->stats.friendWon, 0);
    EXPECT_EQ(a->stats.tokensOpponents, 0);
    EXPECT_EQ(a->stats.streakBest, 0);
    EXPECT_EQ(a->deviceStats.onlineWon, 1000);
    EXPECT_EQ(a->deviceStats.tokensOpponents, 5000);
    EXPECT_EQ(a->deviceStats.streakBest, 1000);
    return Status::Ok();
  });
}

TEST(MoneyText, ParsesAndPrintsTheProtocolForms) {
  EXPECT_EQ(ParseWholeRupees("20"), 2000);
  EXPECT_EQ(ParseWholeRupees("0500"), 50000);
  for (const char* bad : {"", "-5", "5.5", "1,000", "1e3", " 5", "0", "9999999999999"})
    EXPECT_FALSE(ParseWholeRupees(bad).has_value()) << bad;
  EXPECT_EQ(ParseRupees("12.5"), 1250);
  EXPECT_EQ(ParseRupees("0.75"), 75);
  EXPECT_FALSE(ParseRupees("1.234").has_value());
  EXPECT_FALSE(ParseRupees("1.").has_value());
  EXPECT_EQ(RupeeText(10000), "100");
  EXPECT_EQ(RupeeText(1250), "12.5");
  EXPECT_EQ(RupeeText(75), "0.75");
  EXPECT_EQ(RupeeText(-305), "-3.05");
}

}  // namespace
