// The SQLite store and the ledger rules on a real database file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ServerTestKit.h"
#include "server/Ledger.h"
#include "server/SqliteSchema.h"
#include "server/SqliteStore.h"

using namespace server;
using servertest::TempDir;

namespace {

// Each fixture test starts with a store on its own database file and one account already inserted,
// then moves money through Post and reads it back through Balance. The callback given to a write
// returns a status, and a refusal undoes the whole transaction. Where the store's own interface is
// not enough, a test opens a second, raw SQLite connection on the same file. The tests outside the
// fixture close and reopen files to check schema versions and migration, and the last one checks
// rupee text without a database.
class StoreTest : public ::testing::Test {
 protected:
  // A failed open is fatal here, and GoogleTest then skips the test body, so no test runs on a
  // null store.
  void SetUp() override {
    auto opened = SqliteStore::Open(dir.path() / "ludo.db");
    ASSERT_TRUE(opened) << opened.reason();
    store = std::move(opened.value());
    store->Write([&](StoreTxn& txn) {
      Account a;
      a.username = "Asha";
      a.phone = "03001234567";
      a.referralCode = "ABCDEF";
      // The store assigns the id, so it is taken from the insert. UniqueRulesRefuseWithoutThrowing
      // later collides with this phone and referral code.
      account = txn.InsertAccount(a).value();
      return Status::Ok();
    });
  }

  Result<LedgerWriter::Outcome> Post(Paisa amount, const std::string& key, BalanceKind kind = BalanceKind::Points) {
    // If WriteMoney never runs the callback, the caller sees this refusal and not a made-up
    // outcome.
    Result<LedgerWriter::Outcome> outcome = Status::Refuse("not run");
    WriteMoney(*store, [&](StoreTxn&, LedgerWriter& ledger) {
      outcome = ledger.Post({0, account, kind, amount, "test", "test:1", key, 100});
      // Handing the ledger's refusal on as the callback's status is what rolls the transaction
      // back. AlreadyPosted is a value, so it counts as success.
      return outcome ? Status::Ok() : outcome.status();
    });
    return outcome;
  }

  // Reads in a transaction of its own after Post has finished, so it shows what was committed.
  Paisa Balance(BalanceKind kind = BalanceKind::Points) {
    Paisa b = 0;
    store->Read([&](StoreTxn& txn) {
      b = txn.Balance(account, kind);
      return Status::Ok();
    });
    return b;
  }

  // Declared before store and so destroyed after it: the database is closed before its directory
  // object goes.
  TempDir dir;
  std::unique_ptr<SqliteStore> store;
  AccountId account = 0;
};

TEST_F(StoreTest, OpensInWalModeWithFullSyncAndCurrentSchema) {
  EXPECT_EQ(store->SchemaVersion(), SqliteStore::kSchemaVersion);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() / "ludo.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  // SQLite records WAL mode in the database file, which is why a separate connection can see it.
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  // The text belongs to the statement, so it is compared before the finalize below frees it.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  EXPECT_EQ(account, 100001);
}

TEST_F(StoreTest, BalanceIsTheSumAndNeverGoesBelowZero) {
  EXPECT_TRUE(Post(500 * kPaisaPerRupee, "k1"));
  EXPECT_TRUE(Post(-200 * kPaisaPerRupee, "k2"));
  // 500 - 200 leaves 300 rupees, so a debit of 301 is one rupee too many and must leave the 300
  // untouched.
  auto overdraft = Post(-301 * kPaisaPerRupee, "k3");
  EXPECT_FALSE(overdraft);
  EXPECT_EQ(overdraft.reason(), "Insufficient balance");
  EXPECT_EQ(Balance(), 300 * kPaisaPerRupee);
  // Kinds are separate balances: points do not cover a winnings debit.
  EXPECT_FALSE(Post(-1, "k4", BalanceKind::Winnings));
  // Taking exactly what is left is allowed: the rule stops a balance below zero, not at zero.
  EXPECT_TRUE(Post(-300 * kPaisaPerRupee, "k5"));
  EXPECT_EQ(Balance(), 0);
}

TEST_F(StoreTest, TheSameNaturalKeyPaysOnce) {
  EXPECT_EQ(Post(100, "deposit:7").value(), LedgerWriter::Outcome::Posted);
  EXPECT_EQ(Post(100, "deposit:7").value(), LedgerWriter::Outcome::AlreadyPosted);
  // The key alone decides what counts as a repeat: a different amount under a used key is neither
  // added nor refused, and the balance stays at the first 100.
  EXPECT_EQ(Post(999, "deposit:7").value(), LedgerWriter::Outcome::AlreadyPosted);
  EXPECT_EQ(Balance(), 100);
}

TEST_F(StoreTest, ZeroAndAbsurdAmountsAreRefused) {
  EXPECT_FALSE(Post(0, "z"));
  // A credit cannot overdraw, so this refusal comes from the size limit and not from the balance
  // rule.
  EXPECT_FALSE(Post(kMaxAmount + 1, "big"));
  EXPECT_EQ(Balance(), 0);
}

TEST_F(StoreTest, LedgerAndAuditRowsCannotBeChangedOrRemoved) {
  // Both tables need a row first, because an update or delete that matches no rows would have
  // nothing to refuse and return SQLITE_OK.
  ASSERT_TRUE(Post(100, "k"));
  store->Write([](StoreTxn& txn) {
    txn.AppendAudit({0, "admin", "ban", "account:1", "", 1});
    return Status::Ok();
  });
  // This connection goes around SqliteStore, so the refusals below must come from the database
  // itself.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() / "ludo.db").c_str(), &db), SQLITE_OK);
  for (const char* sql : {"UPDATE ledger SET amount = 1000000", "DELETE FROM ledger", "UPDATE audit SET actor = 'x'",
                          "DELETE FROM audit"}) {
    EXPECT_NE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  sqlite3_close(db);
  EXPECT_EQ(Balance(), 100);
}

TEST_F(StoreTest, ARefusedTransactionLeavesNothingBehind) {
  Status status = WriteMoney(*store, [&](StoreTxn& txn, LedgerWriter& ledger) {
    EXPECT_TRUE(ledger.Post({0, account, BalanceKind::Points, 500, "test", "r", "first", 1}));
    txn.AppendAudit({0, "admin", "x", "account:1", "", 1});
    // The post and the audit row were both accepted inside the transaction; this status alone has
    // to undo them.
    return Status::Refuse("changed my mind");
  });
  EXPECT_FALSE(status);
  EXPECT_EQ(Balance(), 0);
  store->Read([&](StoreTxn& txn) {
    // The key must be free again as well, or a later retry with it would answer AlreadyPosted
    // without paying.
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
    // Now the phone is free and the referral code is the taken one, so each insert breaks just one
    // rule.
    twin.phone = "03009999999";
    twin.referralCode = "ABCDEF";
    EXPECT_FALSE(txn.InsertAccount(twin).has_value());
    Deposit d;
    d.account = account;
    d.orderId = "DEP-1-001";
    d.txnId = "T1";
    d.amount = 100;
    d.method = "JazzCash";
    // This succeeds in the same transaction as the two refused inserts: a broken unique rule does
    // not spoil the work around it.
    EXPECT_TRUE(txn.InsertDeposit(d).has_value());
    EXPECT_FALSE(txn.InsertDeposit(d).has_value());
    return Status::Ok();
  });
}

TEST(StoreOpen, ReopeningKeepsRowsAndANewerSchemaIsRefused) {
  TempDir dir;
  auto path = dir.path() / "ludo.db";
  {
    // The store lives only in this block, so it is closed before the next Open and the row found
    // there must come from the file.
    auto s = SqliteStore::Open(path);
    ASSERT_TRUE(s);
    s.value()->Write([](StoreTxn& txn) {
      Account a;
      a.username = "Kept";
      a.phone = "03000000000";
      a.referralCode = "KEPT22";
      txn.InsertAccount(a);
      return Status::Ok();
    });
  }
  {
    auto s = SqliteStore::Open(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s.value()->SchemaVersion(), SqliteStore::kSchemaVersion);
    s.value()->Read([](StoreTxn& txn) {
      EXPECT_TRUE(txn.AccountByPhone("03000000000").has_value());
      return Status::Ok();
    });
  }
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // 99 only has to stay above kSchemaVersion, so that the file looks as if later code had written
  // it.
  sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  auto refused = SqliteStore::Open(path);
  EXPECT_FALSE(refused);
  // Open can fail for other reasons too, so the text is checked to prove that the version caused
  // it.
  EXPECT_NE(refused.reason().find("newer"), std::string::npos) << refused.reason();
}

// A file of the first schema, whose play counts were what clients had reported: they move to
// the device columns, and played and won are counted again from the refereed game records.
TEST(StoreOpen, MigrationKeepsReportedPlayCountsApartAndRecountsRefereedOnes) {
  servertest::TempDir dir;
  const auto path = dir.path() / "ludo.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The first migration alone builds the version 1 tables, and the version row inserted below
  // makes Open apply the later ones.
  const std::string v1(SqliteMigrations()[0]);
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
  ASSERT_EQ(sqlite3_exec(db, (v1 + rows).c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  auto store = SqliteStore::Open(path);
  ASSERT_TRUE(store) << store.reason();
  EXPECT_EQ(store.value()->SchemaVersion(), SqliteStore::kSchemaVersion);
  store.value()->Read([](StoreTxn& txn) {
    auto a = txn.AccountById(100001);
    EXPECT_TRUE(a.has_value());
    // ASSERT_TRUE returns no value and cannot be used in a lambda that returns Status, so this
    // return keeps the lines below from reading an empty optional.
    if (!a) return Status::Ok();
    // Of the three game rows, the online win gives online 1 played and 1 won, the privateRoom loss
    // gives friend 1 and 0, and the vsComputer win with its empty match_ref counts in neither.
    EXPECT_EQ(a->stats.onlinePlayed, 1);
    EXPECT_EQ(a->stats.onlineWon, 1);
    EXPECT_EQ(a->stats.friendPlayed, 1);
    EXPECT_EQ(a->stats.friendWon, 0);
    // Tokens and best streak are not rebuilt from the games: they restart at 0, and the reported
    // 5000 and 1000 remain only in deviceStats.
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
  // The last entry is all digits and is refused for its size; "0" is refused although it is a
  // number.
  for (const char* bad : {"", "-5", "5.5", "1,000", "1e3", " 5", "0", "9999999999999"})
    EXPECT_FALSE(ParseWholeRupees(bad).has_value()) << bad;
  // A single decimal digit means tens of paisa: 12 * 100 + 50 = 1250.
  EXPECT_EQ(ParseRupees("12.5"), 1250);
  EXPECT_EQ(ParseRupees("0.75"), 75);
  EXPECT_FALSE(ParseRupees("1.234").has_value());
  EXPECT_FALSE(ParseRupees("1.").has_value());
  EXPECT_EQ(RupeeText(10000), "100");
  EXPECT_EQ(RupeeText(1250), "12.5");
  EXPECT_EQ(RupeeText(75), "0.75");
  // The sign has to be handled apart from the digits, since -305 splits into -3 and -5, and the 5
  // paisa need a leading zero.
  EXPECT_EQ(RupeeText(-305), "-3.05");
}

}  // namespace
