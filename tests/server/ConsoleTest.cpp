// The operators' console over real HTTP on loopback: sign-in and its limits, form tokens and
// sessions, decisions through the shared wallet (once only, audited under the operator's name),
// pictures by token only, and player text escaped on every page.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <sstream>

#include "../net/TestCerts.h"
#include "ConsoleTestKit.h"
#include "server/AdminCommands.h"
#include "server/Ledger.h"
#include "server/SqliteStore.h"
#include "server/console/ConsoleReads.h"

using namespace servertest;
using namespace consoletest;

namespace {

// One password serves both operators, and the lockout test also tries it with an unknown name.
constexpr const char* kPassword = "console-pass-123";

// Runs a real server on a temporary data directory with a hand-driven clock, and adds one player
// registered through the game port and two operators. Tests reach it three ways: pages through
// WebAgent, commands through Admin, and direct reads of the database through Read.
class Console : public ::testing::Test {
 protected:
  Console() : server(dir.path(), FastConfig(), clock.AsClock()), player(NewPlayer(server.GamePort(), "Kiran", "03101234567")) {
    EXPECT_EQ(AddOperator(dir.path(), "alice", kPassword), 0);
    EXPECT_EQ(AddOperator(dir.path(), "bob", kPassword), 0);
  }

  // The sign-in answer is a redirect, so the agent still holds the login form's token afterwards.
  // Fetching the home page replaces it with the session's own token, which the first post of a
  // test may need. The checks are EXPECTs because a function that returns a value cannot use
  // ASSERT.
  std::unique_ptr<WebAgent> SignedIn(const std::string& name = "alice") {
    auto agent = std::make_unique<WebAgent>(server.ConsoleUrl());
    WebAnswer a = agent->SignIn(name, kPassword);
    EXPECT_EQ(a.status, 303) << a.body;
    EXPECT_EQ(a.Header("location"), "/");
    agent->Get("/");
    return agent;
  }

  // Opens the database file a second time beside the running server, so it sees what has been
  // committed there and not the server's memory. The function must return void for ASSERT_TRUE to
  // compile, so callers bring results out through captures. If the open fails, fn is not run and
  // captured values keep their initial state.
  template <class Fn>
  void Read(Fn fn) {
    auto store = server::SqliteStore::Open(server::DatabasePath(dir.path()));
    ASSERT_TRUE(store) << store.reason();
    store.value()->Read([&](server::StoreTxn& txn) {
      fn(txn);
      return server::Status::Ok();
    });
  }

  // Counts the audit rows of one target with the given action; an empty actor matches whoever did
  // it. Targets are written as kind and id, such as "deposit:7" or "account:12".
  int AuditCount(const std::string& target, const std::string& action, const std::string& actor = "") {
    int n = 0;
    Read([&](server::StoreTxn& txn) {
      for (const auto& a : txn.AuditOf(target)) n += a.action == action && (actor.empty() || a.actor == actor);
    });
    return n;
  }

  // Members are built in this order and destroyed in reverse. The server needs the directory and
  // the clock, and the player needs the server's game port, so moving a declaration would use a
  // member before it exists.
  TempDir dir;
  TestClock clock;
  ConsoleServer server;
  Player player;
};

// Follows one session from the redirect to /login, through the cookie and page headers, to
// sign-out.
TEST_F(Console, SignInGivesAStrictHttpOnlyCookieAndSignOutEndsIt) {
  WebAgent agent(server.ConsoleUrl());
  WebAnswer home = agent.Get("/");
  EXPECT_EQ(home.status, 303);
  EXPECT_EQ(home.Header("location"), "/login");
  WebAnswer in = agent.SignIn("alice", kPassword);
  ASSERT_EQ(in.status, 303) << in.body;
  ASSERT_FALSE(in.cookies.empty());
  const std::string& cookie = in.cookies.front();
  // A result of 0 from rfind with start position 0 means "begins with". The equals sign matters,
  // since the login form's cookie name starts with the same letters.
  EXPECT_EQ(cookie.rfind("ludo_console=", 0), 0u) << cookie;
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
  // A client does not send a Secure cookie back over plain HTTP, so the flag has to be absent
  // here. The TLS test checks the opposite case.
  EXPECT_EQ(cookie.find("Secure"), std::string::npos) << "plain HTTP: " << cookie;
  // Each cookie is a header of its own: the sign-in form's token is cleared beside the session.
  ASSERT_EQ(in.cookies.size(), 2u);
  // Nothing stands between the equals sign and the semicolon, so the cookie is given an empty
  // value.
  EXPECT_EQ(in.cookies[1].rfind("ludo_console_login=;", 0), 0u) << in.cookies[1];

  WebAnswer page = agent.Get("/");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("alice"), std::string::npos);
  EXPECT_NE(page.Header("content-security-policy").find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(page.Header("x-frame-options"), "DENY");

  // The console's port is no game endpoint: the Socket.IO path is a plain page like any other.
  WebAnswer game = agent.Get("/socket.io/?EIO=4&transport=websocket");
  EXPECT_EQ(game.status, 404);

  WebAnswer out = agent.Post("/logout", {{"csrf", agent.Csrf()}});
  EXPECT_EQ(out.status, 303);
  // A signed-in operator gets 200 for this page, so the redirect shows that the cookie no longer
  // opens a session.
  EXPECT_EQ(agent.Get("/deposits").status, 303) << "the session ended";
}

// The four cases include a known name, an unknown name and empty fields, and all get the same
// status and message, so the answer does not tell which names exist.
TEST_F(Console, WrongPasswordsAreRefusedAndThenLockedOut) {
  WebAgent agent(server.ConsoleUrl());
  struct Case {
    const char* name;
    const char* password;
  };
  for (Case c : {Case{"alice", "wrong-password"}, Case{"nobody", kPassword}, Case{"", ""}, Case{"alice", ""}}) {
    WebAnswer a = agent.SignIn(c.name, c.password);
    EXPECT_EQ(a.status, 401) << c.name;
    EXPECT_NE(a.body.find("Wrong operator name or password."), std::string::npos);
    // A refusal may still set the form's own cookie, but the first cookie must not be a session.
    EXPECT_TRUE(a.cookies.empty() || a.cookies.front().rfind("ludo_console=", 0) != 0);
  }
  // The fifth failure of one name locks it out, even for the right password.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(agent.SignIn("alice", "wrong-again").status, 401);
  WebAnswer locked = agent.SignIn("alice", kPassword);
  EXPECT_EQ(locked.status, 429);
  EXPECT_NE(locked.body.find("Too many failed sign-ins"), std::string::npos);
  // The clock counts seconds, so this moves it just over five minutes on without any real waiting.
  clock.Advance(301);
  EXPECT_EQ(agent.SignIn("alice", kPassword).status, 303) << "the lockout ends";
}

// The sign-in form has a token of its own, needed before there is any session. The first post
// brings a made-up token without having opened the form; the second has opened it but leaves the
// field out. Both use the right password, so the token alone decides. Post is called directly
// because SignIn would add the token.
TEST_F(Console, ASignInFormWithoutItsOwnTokenIsRefused) {
  WebAgent agent(server.ConsoleUrl());
  WebAnswer a = agent.Post("/login", {{"csrf", "0123456789abcdef0123456789abcdef"}, {"name", "alice"}, {"password", kPassword}});
  EXPECT_EQ(a.status, 403);
  agent.Get("/login");
  WebAnswer b = agent.Post("/login", {{"name", "alice"}, {"password", kPassword}});
  EXPECT_EQ(b.status, 403);
}

// Posts five bad tokens or origins to six forms, thirty requests in all, and expects 403 for each.
// It then shows that the good token works, and that it stops working once the session has gone
// idle.
TEST_F(Console, EveryFormRefusesAMissingOrForgedTokenAndAnExpiredSession) {
  std::string id = FileDeposit(player, "500", "TXN-1001");
  auto alice = SignedIn("alice");
  auto bob = SignedIn("bob");
  alice->Get("/deposits");
  // Copied, because the agent replaces its token whenever a later answer contains one.
  const std::string good = alice->Csrf();
  const std::string own = "Origin: " + server.ConsoleUrl();
  struct Case {
    const char* what;
    FormFields fields;
    std::vector<std::string> headers;
  };
  const std::vector<Case> cases = {
      {"no token", {{"note", "x"}}, {}},
      {"empty token", {{"csrf", ""}}, {}},
      {"forged token", {{"csrf", std::string(64, 'a')}}, {}},
      {"another session's token", {{"csrf", bob->Csrf()}}, {}},
      {"good token from another origin", {{"csrf", good}}, {"Origin: http://evil.example"}},
  };
  // No withdrawal or identity request has been filed here, yet those paths must answer 403 like
  // the others. The token is therefore judged before the id is looked up.
  const std::vector<std::string> paths = {"/deposits/" + id + "/approve", "/withdrawals/1/reject", "/kyc/1/approve",
                                         "/accounts/" + player.userid + "/credit", "/accounts/" + player.userid + "/ban",
                                         "/logout"};
  for (const std::string& path : paths) {
    for (const Case& c : cases) {
      FormFields fields = c.fields;
      // The remaining fields are filled in with valid values, so a refused credit can be put down
      // to the token or origin and not to an incomplete form.
      fields.push_back({"kind", "points"});
      fields.push_back({"amount", "10"});
      fields.push_back({"reason", "forged"});
      WebAnswer a = alice->Post(path, fields, c.headers);
      EXPECT_EQ(a.status, 403) << path << ": " << c.what;
    }
  }
  EXPECT_EQ(PointsOf(player), "0");
  // The list of paths included /logout, so this also shows that a forged sign-out does not end the
  // session.
  EXPECT_EQ(alice->Get("/").status, 200) << "still signed in";

  // The same form with its token passes (from this console's own origin too).
  EXPECT_EQ(alice->Post("/accounts/" + player.userid + "/credit",
                        {{"csrf", good}, {"kind", "bonus"}, {"amount", "1"}, {"reason", "welcome"}, {"ref", "r1"}}, {own})
                .status,
            303);

  // Half an hour idle ends the session: the form is refused and the pages lead to sign-in.
  clock.Advance(31 * 60);
  // An expired session answers a form with 401 and an explanation, while a plain page request is
  // redirected.
  WebAnswer late = alice->Post("/deposits/" + id + "/approve", {{"csrf", good}});
  EXPECT_EQ(late.status, 401);
  EXPECT_NE(late.body.find("Your session has expired"), std::string::npos);
  EXPECT_EQ(alice->Get("/deposits").status, 303);
  // Still zero, because the one accepted credit went to the bonus balance and the deposit was
  // never approved.
  EXPECT_EQ(PointsOf(player), "0");
}

// After one approval, both verbs on the page and the admin command must be refused, and the
// balance and audit must stay as the first decision left them.
TEST_F(Console, ADecidedDepositIsRefusedAndTheDecisionIsAudited) {
  std::string id = FileDeposit(player, "500", "TXN-2002");
  auto alice = SignedIn();
  alice->Get("/deposits");
  WebAnswer ok = alice->Post("/deposits/" + id + "/approve", {{"csrf", alice->Csrf()}, {"note", "seen in JazzCash"}});
  EXPECT_EQ(ok.status, 303);
  EXPECT_EQ(ok.Header("location"), "/deposits");
  // The redirect carries no result itself; the confirmation is on the page it leads to.
  WebAnswer next = alice->Get("/deposits");
  EXPECT_NE(next.body.find("Deposit " + id + " approved"), std::string::npos);
  EXPECT_EQ(PointsOf(player), "500");

  // Rejecting is tried as well as approving, since a late rejection must not reverse a credit
  // already given.
  for (const char* verb : {"approve", "reject"}) {
    WebAnswer again = alice->Post("/deposits/" + id + "/" + verb, {{"csrf", alice->Csrf()}});
    EXPECT_EQ(again.status, 409) << verb;
    EXPECT_NE(again.body.find("already Approved"), std::string::npos) << again.body;
  }
  // The command line refuses it too: one rule, one implementation.
  EXPECT_EQ(Admin(dir.path(), {"approve-deposit", id}).first, 1);
  EXPECT_EQ(PointsOf(player), "500");
  // Exactly one row, so the three refused attempts left no approval in the audit.
  EXPECT_EQ(AuditCount("deposit:" + id, "deposit_approve", "console:alice"), 1);
  std::string ledger = Admin(dir.path(), {"ledger", player.userid}).second;
  EXPECT_NE(ledger.find("console:alice deposit_approve deposit:" + id + " seen in JazzCash"), std::string::npos) << ledger;
}

// Two operators press approve on the same deposit at the same moment, over four rounds. Whoever
// wins, there must be one credit and one audit row per deposit.
TEST_F(Console, TheSameDepositApprovedFromTwoSessionsAtOnceIsCreditedOnce) {
  constexpr int kRounds = 4;
  std::vector<std::string> ids;
  for (int i = 0; i < kRounds; ++i) ids.push_back(FileDeposit(player, "100", "TXN-30" + std::to_string(i)));
  auto alice = SignedIn("alice");
  auto bob = SignedIn("bob");
  for (const std::string& id : ids) {
    alice->Get("/deposits");
    bob->Get("/deposits");
    std::barrier start(2);
    // Both start at 0, so a thread that stores no answer makes the minimum 0 and fails the check
    // below.
    long statuses[2] = {0, 0};
    auto press = [&](WebAgent& agent, long& status) {
      // The token is read before the barrier, which leaves nothing but the post itself after it
      // and brings the two requests as close together as possible. Each thread works with its own
      // agent, because a curl handle must not be used by two threads at once.
      std::string token = agent.Csrf();
      start.arrive_and_wait();
      status = agent.Post("/deposits/" + id + "/approve", {{"csrf", token}}).status;
    };
    std::thread a([&] { press(*alice, statuses[0]); });
    std::thread b([&] { press(*bob, statuses[1]); });
    a.join();
    b.join();
    // Which session wins is not fixed, so the statuses are compared by size: a minimum of 303 with
    // a maximum of 409 means one success and one refusal. Two successes would give a maximum of
    // 303.
    EXPECT_EQ(std::min(statuses[0], statuses[1]), 303) << "deposit " << id;
    EXPECT_EQ(std::max(statuses[0], statuses[1]), 409) << "deposit " << id;
    EXPECT_EQ(AuditCount("deposit:" + id, "deposit_approve"), 1);
  }
  EXPECT_EQ(PointsOf(player), std::to_string(100 * kRounds));
  int credits = 0;
  Read([&](server::StoreTxn& txn) {
    // Counting ledger rows as well as checking the balance catches a double credit that some other
    // row might cancel out. Four rounds of 100 must give four rows and 400 points.
    for (const auto& e : txn.LedgerOf(std::stoll(player.userid))) credits += e.reason == "deposit";
  });
  EXPECT_EQ(credits, kRounds);
}

// The same race, but against the admin command, which is given just the data directory. Anything
// that stops the second credit must therefore work through the stored data and not through a lock
// held in the server's memory.
TEST_F(Console, TheConsoleAndTheCommandLineApprovingAtOnceCreditOnce) {
  constexpr int kRounds = 4;
  auto alice = SignedIn("alice");
  for (int i = 0; i < kRounds; ++i) {
    std::string id = FileDeposit(player, "100", "TXN-31" + std::to_string(i));
    alice->Get("/deposits");
    std::barrier start(2);
    long web = 0;
    int cli = 0;
    std::thread a([&] {
      std::string token = alice->Csrf();
      start.arrive_and_wait();
      web = alice->Post("/deposits/" + id + "/approve", {{"csrf", token}}).status;
    });
    std::thread b([&] {
      start.arrive_and_wait();
      cli = Admin(dir.path(), {"approve-deposit", id}).first;
    });
    a.join();
    b.join();
    // The web reports success as 303 and refusal as 409, the command as 0 and 1. Exactly one side
    // may succeed, so the valid pairs are 303 with 1 and 409 with 0.
    EXPECT_TRUE((web == 303 && cli == 1) || (web == 409 && cli == 0)) << "web " << web << ", command line " << cli;
    EXPECT_EQ(AuditCount("deposit:" + id, "deposit_approve"), 1);
  }
  EXPECT_EQ(PointsOf(player), std::to_string(100 * kRounds));
}

// The player gets 30.50 in winnings and 500 in points, then asks for 200. Winnings are used up
// first, so 30.50 comes from there and 169.50 from points, leaving 330.50 points. Rejecting must
// return both parts to the balances they came from.
TEST_F(Console, ARejectedWithdrawalReturnsExactlyWhatWasHeld) {
  auto alice = SignedIn();
  alice->Get("/accounts/" + player.userid);
  ASSERT_EQ(alice->Post("/accounts/" + player.userid + "/credit",
                        {{"csrf", alice->Csrf()}, {"kind", "winnings"}, {"amount", "30.50"}, {"reason", "prize fix"}})
                .status,
            303);
  std::string deposit = FileDeposit(player, "500", "TXN-4004");
  ASSERT_TRUE(FileKyc(player, "Kiran"));
  alice->Get("/kyc");
  ASSERT_EQ(alice->Post("/deposits/" + deposit + "/approve", {{"csrf", alice->Csrf()}}).status, 303);
  // The database is new, so the first identity request has id 1. The same holds for the withdrawal
  // below.
  ASSERT_EQ(alice->Post("/kyc/1/approve", {{"csrf", alice->Csrf()}}).status, 303);
  // Taken after the approvals and before the withdrawal, so the hold and its return are all that
  // lies between the two snapshots.
  server::Balances before;
  Read([&](server::StoreTxn& txn) { before = server::BalancesOf(txn, std::stoll(player.userid)); });

  Json held = FileWithdrawal(player, "200");
  ASSERT_EQ(Text(held, "result"), "success") << held.dump();
  EXPECT_EQ(PointsOf(player), "330.5");
  WebAnswer list = alice->Get("/withdrawals");
  EXPECT_NE(list.body.find("03101234567"), std::string::npos) << "payout details shown";
  EXPECT_NE(list.body.find("winnings 30.50 PKR, points 169.50 PKR"), std::string::npos) << list.body;
  EXPECT_NE(list.body.find("verified identity: <b>Kiran Khan</b>"), std::string::npos) << "to hold against the payee";
  EXPECT_NE(list.body.find("ref TXN-4004, Approved"), std::string::npos) << "the player's last deposits";
  ASSERT_EQ(alice->Post("/withdrawals/1/reject", {{"csrf", alice->Csrf()}, {"note", "wrong wallet"}}).status, 303);
  EXPECT_EQ(alice->Post("/withdrawals/1/reject", {{"csrf", alice->Csrf()}}).status, 409) << "returned once only";

  server::Balances after;
  Read([&](server::StoreTxn& txn) { after = server::BalancesOf(txn, std::stoll(player.userid)); });
  // All three balances are compared, not their sum: putting the whole 200 back into points would
  // keep the total right and still be wrong.
  EXPECT_EQ(after.points, before.points);
  EXPECT_EQ(after.winnings, before.winnings);
  EXPECT_EQ(after.bonus, before.bonus);
  EXPECT_EQ(PointsOf(player), "500");
  EXPECT_EQ(AuditCount("withdrawal:1", "withdraw_reject", "console:alice"), 1);
}

// Covers manual credits, refused debits and a ban, then looks for their traces in the ledger and
// the audit. One token serves all the forms, so a token is not used up by a post.
TEST_F(Console, AdjustmentsAndBansGoThroughTheLedgerAndTheAudit) {
  auto alice = SignedIn();
  const std::string base = "/accounts/" + player.userid;
  alice->Get(base);
  const std::string token = alice->Csrf();
  FormFields credit = {{"csrf", token}, {"kind", "bonus"}, {"amount", "25"}, {"reason", "goodwill"}, {"ref", "form-1"}};
  EXPECT_EQ(alice->Post(base + "/credit", credit).status, 303);
  // Both posts carry the reference "form-1", so a double click or a resent page is recognised as
  // the same credit.
  EXPECT_EQ(alice->Post(base + "/credit", credit).status, 409) << "the same form twice credits once";
  struct Case {
    const char* what;
    FormFields fields;
  };
  // The player holds 25 bonus and no points. The first case fails for lack of points, while the
  // bonus cases could be covered by the balance and so must fail on the reason or amount itself.
  for (const Case& c : {Case{"debit below zero", {{"kind", "points"}, {"amount", "1"}, {"reason", "x"}}},
                        Case{"no reason", {{"kind", "bonus"}, {"amount", "1"}}},
                        Case{"bad kind", {{"kind", "gold"}, {"amount", "1"}, {"reason", "x"}}},
                        Case{"bad amount", {{"kind", "bonus"}, {"amount", "-5"}, {"reason", "x"}}},
                        Case{"zero", {{"kind", "bonus"}, {"amount", "0"}, {"reason", "x"}}}}) {
    FormFields f = c.fields;
    f.push_back({"csrf", token});
    EXPECT_EQ(alice->Post(base + "/debit", f).status, 409) << c.what;
  }
  EXPECT_EQ(alice->Post("/accounts/999999/credit", credit).status, 409) << "unknown account";

  EXPECT_EQ(alice->Post(base + "/ban", {{"csrf", token}, {"note", "chargeback"}}).status, 303);
  // The player's connection was opened before the ban, so this shows that a ban also reaches
  // players who are already connected.
  Json refused = FileWithdrawal(player, "100");
  EXPECT_EQ(Text(refused, "message"), "Your account is blocked");
  WebAnswer page = alice->Get(base);
  EXPECT_NE(page.body.find("BANNED"), std::string::npos);
  EXPECT_NE(page.body.find("admin_credit: goodwill"), std::string::npos) << "ledger rows on the page";
  EXPECT_NE(page.body.find("console:alice"), std::string::npos) << "audit rows on the page";
  EXPECT_EQ(alice->Post(base + "/unban", {{"csrf", token}}).status, 303);
  // The form was posted twice, but the refused repeat adds no audit row.
  EXPECT_EQ(AuditCount("account:" + player.userid, "admin_credit", "console:alice"), 1);
  EXPECT_EQ(AuditCount("account:" + player.userid, "ban", "console:alice"), 1);
  EXPECT_EQ(AuditCount("account:" + player.userid, "unban", "console:alice"), 1);
}

// Takes the picture's token and its stored file name from the database, then checks that the exact
// token works for an operator and that near misses and file names do not.
TEST_F(Console, PicturesAreServedByTheirTokenOnlyAndOnlyToOperators) {
  std::string id = FileDeposit(player, "500", "TXN-5005");
  std::string token;
  std::string fileName;
  Read([&](server::StoreTxn& txn) {
    token = txn.DepositById(std::stoll(id))->screenshotToken;
    fileName = txn.UploadByToken(token)->fileName;
  });
  WebAgent stranger(server.ConsoleUrl());
  // A visitor gets 404 here and not the usual redirect to sign-in, the same answer as for a
  // picture that does not exist.
  EXPECT_EQ(stranger.Get("/pictures/" + token).status, 404) << "not signed in";

  auto alice = SignedIn();
  WebAnswer shot = alice->Get("/pictures/" + token);
  EXPECT_EQ(shot.status, 200);
  EXPECT_EQ(shot.Header("content-type"), "image/png");
  EXPECT_EQ(shot.Header("cache-control"), "private, no-store");
  // A PNG file begins with one non-text byte followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(shot.body.substr(1, 3), "PNG");
  EXPECT_NE(alice->Get("/deposits").body.find("src=\"/pictures/" + token + "\""), std::string::npos);

  std::string upper = token;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The list has altered tokens, the real name of the stored file, plain and percent-encoded ways
  // out of the picture directory, an empty name and an extra path segment.
  const std::vector<std::string> paths = {"/pictures/" + token.substr(1), "/pictures/" + upper, "/pictures/" + token + ".png", "/pictures/" + fileName,
        std::string("/pictures/..%2fludo.db"), std::string("/pictures/../ludo.db"), std::string("/pictures/%2e%2e%2fludo.db"),
        "/pictures/" + std::string(32, '0'), std::string("/pictures/"), "/pictures/" + token + "/x"};
  for (const std::string& path : paths) {
    WebAnswer a = alice->Get(path);
    EXPECT_EQ(a.status, 404) << path;
    // A SQLite database file starts with the word SQLite, so finding it would mean the file itself
    // had been served.
    EXPECT_EQ(a.body.find("SQLite"), std::string::npos) << path;
  }
}

// Puts markup into the user name, the transaction id, the first name and the operator's note. Each
// alert has its own number, so a failing page shows which field came through unescaped.
TEST_F(Console, PlayerTextIsEscapedOnEveryPage) {
  Player mallory = NewPlayer(server.GamePort(), "<script>alert(1)</script>", "03109999999");
  FileDeposit(mallory, "500", "<img src=x onerror=alert(2)>");
  ASSERT_TRUE(FileKyc(mallory, "\"><script>alert(3)</script>"));
  auto alice = SignedIn();
  alice->Get("/deposits");
  // Rejecting stores the note and moves the deposit to the rejected list, which is the first page
  // checked.
  ASSERT_EQ(alice->Post("/deposits/1/reject", {{"csrf", alice->Csrf()}, {"note", "</td><script>alert(4)</script>"}}).status,
            303);
  // The last path carries the markup in the search text, which covers a query repeated back on the
  // page.
  const std::vector<std::string> pages = {"/deposits?status=rejected", "/kyc", "/accounts", "/accounts/" + mallory.userid,
                                         "/accounts?q=%3Cscript"};
  for (const std::string& path : pages) {
    WebAnswer page = alice->Get(path);
    ASSERT_EQ(page.status, 200) << path;
    EXPECT_EQ(page.body.find("<script"), std::string::npos) << path;
    // The search is this narrow because the deposits page has picture elements of its own.
    EXPECT_EQ(page.body.find("<img src=x"), std::string::npos) << path;
    // Requiring the escaped form keeps the test from passing on a page that simply leaves the
    // player's text out.
    EXPECT_NE(page.body.find("&lt;script&gt;alert("), std::string::npos) << path;
  }
}

// Operators are added and disabled by the command line while the server runs, and the console must
// follow both changes.
TEST_F(Console, OperatorsAreMadeByTheAdminCommandAndCanBeDisabled) {
  EXPECT_EQ(AddOperator(dir.path(), "carol", "short"), 1) << "too short";
  EXPECT_EQ(AddOperator(dir.path(), "bad name", kPassword), 1);
  EXPECT_EQ(AddOperator(dir.path(), "alice", kPassword), 1) << "taken";
  Read([&](server::StoreTxn& txn) {
    auto op = txn.OperatorByName("alice");
    // Leaves just the lambda when the operator is missing, which is enough to protect the
    // dereferences below.
    ASSERT_TRUE(op);
    // The stored text must have the argon2id prefix and must not contain the password.
    EXPECT_EQ(op->passwordHash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(op->passwordHash.find(kPassword), std::string::npos);
  });
  auto alice = SignedIn();
  auto [code, out] = Admin(dir.path(), {"operator", "disable", "alice"});
  EXPECT_EQ(code, 0) << out;
  // The cookie was valid a moment ago, so the operator's state is checked again on later requests
  // and not at sign-in alone.
  EXPECT_EQ(alice->Get("/").status, 303) << "a disabled operator's session ends";
  WebAgent again(server.ConsoleUrl());
  // The password is right, yet the answer is the same 401 as for a wrong one.
  EXPECT_EQ(again.SignIn("alice", kPassword).status, 401);
  EXPECT_NE(Admin(dir.path(), {"operator", "list"}).second.find("alice since"), std::string::npos);
}

// The deposit is first counted as pending; once approved, its 500 PKR appears in the day's total.
TEST_F(Console, ThePagesShowTheDaysTotals) {
  FileDeposit(player, "500", "TXN-6006");
  auto alice = SignedIn();
  WebAnswer home = alice->Get("/");
  EXPECT_NE(home.body.find("id=\"pending-deposits\">1<"), std::string::npos);
  alice->Post("/deposits/1/approve", {{"csrf", alice->Csrf()}});
  home = alice->Get("/");
  EXPECT_NE(home.body.find("<dt>Deposits</dt><dd>500 PKR</dd>"), std::string::npos) << home.body;
  EXPECT_NE(home.body.find("<svg"), std::string::npos);
  EXPECT_EQ(alice->Get("/matches").status, 200);
}

// Starts a real two-seat match over the game port and reads it from the console. One player's name
// contains markup, which must arrive escaped here too.
TEST_F(Console, LiveMatchesShowTheirSeatsStakeAndTurn) {
  Player asha = NewPlayer(server.GamePort(), "Asha <i>", "03001110001");
  auto alice = SignedIn();
  const std::string room = StartPrivateMatch(dir.path(), player, asha, "25");
  ASSERT_FALSE(room.empty());
  WebAnswer page;
  // The match starts on the server's own thread, so the page is polled every 10 ms, for about two
  // seconds at most, until a turn is shown. If none appears, the checks below fail with the last
  // page printed.
  for (int i = 0; i < 200; ++i) {
    page = alice->Get("/matches");
    if (page.body.find("<dt>Turn</dt>") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(page.body.find("Room " + room), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("25 PKR per seat"), std::string::npos);
  EXPECT_NE(page.body.find("Kiran #" + player.userid), std::string::npos);
  EXPECT_NE(page.body.find("Asha &lt;i&gt; #" + asha.userid), std::string::npos);
  EXPECT_NE(page.body.find("<dt>State</dt><dd>playing</dd>"), std::string::npos);
  EXPECT_NE(page.body.find("<dt>Turn</dt>"), std::string::npos);
  EXPECT_NE(page.body.find("class=\"turn\""), std::string::npos);
  // Both entry fees are in today's takings while the match runs.
  WebAnswer home = alice->Get("/");
  // Two seats at 25 PKR give 50.
  EXPECT_NE(home.body.find("<dt>Fees taken</dt><dd>50 PKR</dd>"), std::string::npos) << home.body;
}

// Builds its own server, because the fixture's has no certificate. The certificate path makes the
// server's address https, and the agent is given the matching CA file to verify it.
TEST(ConsoleTls, OverTlsTheSessionCookieIsSecure) {
  nettest::TestCerts certs;
  ASSERT_TRUE(certs.ok);
  TempDir dir;
  TestClock clock;
  server::console::ConsoleSettings tls;
  tls.certFile = certs.certFile;
  tls.keyFile = certs.keyFile;
  ConsoleServer server(dir.path(), FastConfig(), clock.AsClock(), tls);
  ASSERT_EQ(AddOperator(dir.path(), "alice", kPassword), 0);
  WebAgent agent(server.ConsoleUrl(), certs.caFile);
  WebAnswer in = agent.SignIn("alice", kPassword);
  ASSERT_EQ(in.status, 303) << in.body;
  ASSERT_FALSE(in.cookies.empty());
  EXPECT_NE(in.cookies.front().find("; Secure"), std::string::npos) << in.cookies.front();
  // The Secure cookie is accepted by the agent and sent back over TLS.
  EXPECT_EQ(agent.Get("/").status, 200);
}

// Writes ledger rows at chosen times straight into a store, without a server, and checks on which
// day and in which total each one lands.
TEST(ConsoleOverview, DayTotalsComeFromTheLedgerAndThePaidWithdrawals) {
  TempDir dir;
  auto opened = server::SqliteStore::Open(dir.path() / "ludo.db");
  ASSERT_TRUE(opened) << opened.reason();
  server::Store& store = *opened.value();
  const std::int64_t today = 1'736'294'400;  // 2025-01-08 00:00 UTC
  // Noon, so rows written shortly after midnight are already in the past.
  const std::int64_t now = today + 12 * 3600, day = 86400;
  ASSERT_TRUE(store.Write([&](server::StoreTxn& txn) {
    server::Account a;
    a.username = "Kiran";
    a.phone = "03101234567";
    // The account is older than the 30-day window but must still be counted in the number of
    // accounts.
    a.createdAt = now - 40 * day;
    auto id = txn.InsertAccount(a);
    if (!id) return server::Status::Refuse("no account");
    // Gives every row a key of its own, k1 to k10. Amounts are signed from the player's side: fees
    // are negative, prizes and refunds positive.
    int key = 0;
    auto row = [&](server::Paisa amount, const char* reason, std::int64_t at) {
      txn.AppendLedger({0, *id, server::BalanceKind::Points, amount, reason, "test", "k" + std::to_string(++key), at});
    };
    row(50000, "deposit", today - 2 * day + 60);
    row(-2500, "entry_fee", today - day + 10);
    row(-2500, "entry_fee", today - day + 20);
    row(2500, "entry_refund", today - day + 30);  // one match cancelled
    row(-2500, "entry_fee", today + 10);
    row(-2500, "entry_fee", today + 20);
    row(4500, "prize", today + 600);
    row(-1000, "jackpot_entry", today + 700);
    row(150, "emoji", today + 800);  // not a stake
    row(99999, "deposit", today - 30 * day);  // before the window
    server::Withdrawal w;
    w.account = *id;
    w.amount = w.fromPoints = 20000;
    w.method = "EasyPaisa";
    w.createdAt = today - 3 * day;
    // The update further down needs the id that the insert returns.
    w.id = txn.InsertWithdrawal(w);
    w.status = server::request_status::kApproved;
    w.decidedAt = today - day + 100;  // paid the day after it was asked for
    txn.UpdateWithdrawalDecision(w);
    return server::Status::Ok();
  }));
  server::console::Overview o = server::console::ReadOverview(store, now);
  ASSERT_EQ(o.days.size(), 30u);
  // Days run from oldest to newest, so index 29 is today, 28 yesterday and 27 the day before.
  EXPECT_EQ(o.days.front().day, today - 29 * day);
  const auto& t = o.days[29];
  const auto& y = o.days[28];
  const auto& before = o.days[27];
  EXPECT_EQ(t.day, today);
  // Two entry fees and a jackpot entry bring in 6000 and the prize takes 4500 out, leaving 1500.
  // The emoji row would change the result if it were counted.
  EXPECT_EQ(t.fees, 2500 + 2500 + 1000 - 4500);
  EXPECT_EQ(t.prizes, 4500);
  // Two fees of 2500 less one refund of 2500.
  EXPECT_EQ(y.fees, 2500);
  // Counted on the day it was decided, not two days earlier when it was requested.
  EXPECT_EQ(y.withdrawals, 20000);
  EXPECT_EQ(before.deposits, 50000);
  server::Paisa deposits = 0;
  for (const auto& d : o.days) deposits += d.deposits;
  // The window begins at today minus 29 days, so the row of 99999 falls one day before it.
  EXPECT_EQ(deposits, 50000) << "rows older than 30 days are left out";
  EXPECT_EQ(o.accounts, 1);
}

// The session table is given the time with each call, so both limits can be tested without a clock
// or a server.
TEST(ConsoleSessionsTest, ASessionEndsWhenIdleAtItsAgeLimitOrWhenClosed) {
  using server::console::ConsoleSessions;
  ConsoleSessions sessions;
  const std::int64_t start = 1'736'337'600;
  const std::string token = sessions.Open("alice", start).token;
  const std::string other = sessions.Open("bob", start).token;
  EXPECT_NE(token, other);
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(sessions.Find(std::string(64, '0'), start), nullptr);
  // Used every 29 minutes it lives on, up to twelve hours after sign-in.
  std::int64_t now = start;
  // With a limit of twelve hours, 43200 seconds, the loop makes 24 steps of 1740 seconds and stops
  // at 41760.
  while (now + 29 * 60 < start + ConsoleSessions::kMaxSeconds) {
    now += 29 * 60;
    ASSERT_NE(sessions.Find(token, now), nullptr) << (now - start);
  }
  // The last use was 1440 seconds earlier, well within the idle limit, so the age limit alone ends
  // this session.
  EXPECT_EQ(sessions.Find(token, start + ConsoleSessions::kMaxSeconds), nullptr);
  EXPECT_EQ(sessions.Find(other, start + 31 * 60), nullptr) << "idle for half an hour";
  // Opened and looked up at the same moment, so neither time limit can be what ends it.
  const std::string third = sessions.Open("carol", now).token;
  sessions.Close(third);
  EXPECT_EQ(sessions.Find(third, now), nullptr);
}

// Accepts host and port, a port with or without its colon, and an IPv6 address in brackets.
// Without a host the loopback address is used, so the console is not opened to the network by
// leaving it out.
TEST(ConsoleAddress, ParsesHostAndPort) {
  using server::console::ParseConsoleAddress;
  auto a = ParseConsoleAddress("127.0.0.1:8471");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->host, "127.0.0.1");
  EXPECT_EQ(a->port, 8471);
  auto b = ParseConsoleAddress(":0");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->host, "127.0.0.1") << "loopback by default";
  auto c = ParseConsoleAddress("[::1]:9000");
  ASSERT_TRUE(c);
  // The brackets separate the address from the port and are not part of the host.
  EXPECT_EQ(c->host, "::1");
  auto d = ParseConsoleAddress("8471");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->host, "127.0.0.1");
  EXPECT_EQ(d->port, 8471);
  // Refused are a missing port, one above 65535, trailing letters, and extra colons outside
  // brackets, where it is unclear which colon starts the port.
  for (const char* bad : {"", "host:", "host:70000", "host:12a", "::1:80", "a:b:1"}) EXPECT_FALSE(ParseConsoleAddress(bad)) << bad;
}

}  // namespace
