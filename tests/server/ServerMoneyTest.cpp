// Money over real loopback sockets: deposits approved by the admin command, withdrawals held and
// rejected, identity review, claims the server ignores, and bad payloads that store nothing.
#include <gtest/gtest.h>

#include "ServerTestKit.h"
#include "server/Ledger.h"

using namespace servertest;

namespace {

// Runs a live in-process server on a temporary directory and a test clock, and checks it from both
// sides. GoogleTest builds the fixture anew for each test, with one registered player and an empty
// store. Client requests go through Ask, which names the event to send and the answer event to
// wait for, while operator actions go through the admin command on the same directory, so the two
// meet in the stored data. Tests usually file something as the client, decide it as the operator,
// then read balances, histories and ledger text back. Literal row numbers such as "1" and "2"
// depend on that fresh store.
class ServerMoney : public ::testing::Test {
 protected:
  // The player is registered through the running server, so the port must already be open when
  // NewPlayer is called; the initializer order here matches the order in which the fields are
  // declared.
  ServerMoney() : server(dir.path(), FastConfig(), clock.AsClock()), player(NewPlayer(server.Port(), "Kiran", "03101234567")) {}

  Json Ask(const std::string& event, const Json& payload, const std::string& answer) {
    return player.client->Ask(event, payload, answer);
  }
  Json Coins() { return Ask("REQ_GET_COINS", Fields({{"userid", player.userid}}), "REQ_COIN_RESULT"); }
  // Uploads a document picture and returns its address.
  std::string UploadDocument(const std::vector<unsigned char>& bytes) {
    // EXPECT is used because ASSERT cannot be used in a function that returns a value. After a
    // failed upload the caller therefore carries on with whatever photo_url holds.
    Json up = Ask("UPLOAD_LIC_PHOTO", Fields({{"userid", player.userid}, {"photo_data", Base64(bytes)}}),
                  "UPLOAD_LIC_PHOTO_RESULT");
    EXPECT_EQ(Text(up, "result"), "success") << up.dump();
    return Text(up, "photo_url");
  }
  // Returns the raw answer instead of checking it, so the same helper serves accepted and refused
  // deposits. The amount is passed as text because the server refuses a bare JSON number. The
  // order and transaction references are parameters because the duplicate checks turn on them.
  Json Deposit(const std::string& order, const std::string& txn, const std::string& amount, const std::string& shot) {
    return Ask("REQ_ADD_DEPOSITE",
               Fields({{"userid", player.userid}, {"order_id", order}, {"txn_id", txn}, {"amount", amount},
                       {"status", "Pending"}, {"deposit_method", "JazzCash"}, {"sender_account_title", "Kiran K"},
                       {"sender_account_number", "03101234567"}, {"payment_screenshot", shot}}),
               "REQ_ADD_DEPOSITE_RESULT");
  }
  // Unlike a deposit, this request carries no order or transaction reference. Callers that need
  // the withdrawal's number count on the order of filing.
  Json Withdraw(const std::string& amount) {
    return Ask("REQ_ADD_WITHDRAW",
               Fields({{"userid", player.userid}, {"amount", amount}, {"payment_method", "EasyPaisa"},
                       {"account_title", "Kiran K"}, {"wallet_number", "03101234567"}}),
               "REQ_ADD_WITHDRAW_RESULT");
  }
  // Takes the player from no submission to approved, which withdrawals require. It approves
  // submission "1", so it must be the first KYC filing in the test. A failed ASSERT leaves this
  // helper but not the calling test, which would then go on with an unverified player.
  void VerifyKyc() {
    std::string front = UploadDocument(MakeJpeg(32, 20));
    std::string back = UploadDocument(MakeJpeg(32, 20));
    Json kyc = Ask("REQ_KYC_INFO",
                   Fields({{"userid", player.userid}, {"document_number", "35202-1234567-1"}, {"first_name", "Kiran"},
                           {"last_name", "Khan"}, {"dob", "1990-05-07"}, {"document_type", "CNIC"},
                           {"document_image", front}, {"back_image", back}, {"verification_status", "0"}}),
                   "REQ_KYC_RESULT");
    ASSERT_EQ(Text(kyc, "result"), "success") << kyc.dump();
    ASSERT_EQ(Admin(dir.path(), {"approve-kyc", "1"}).first, 0);
  }
  // Runs one admin command and checks its exit code: 0 for done, 1 where a test expects a refusal.
  // The output is returned in both cases, and it is also the failure message.
  std::string Admin1(std::vector<std::string> args, int expected = 0) {
    auto [code, out] = Admin(dir.path(), std::move(args));
    EXPECT_EQ(code, expected) << out;
    return out;
  }

  // The declaration order matters. Members are built from top to bottom, so the directory and
  // clock exist before the server that uses them, and the server before the player. Destruction
  // runs the other way, so the client goes first and the directory last.
  TempDir dir;
  TestClock clock;
  InProcessServer server;
  Player player;
};

TEST_F(ServerMoney, ADepositIsCreditedOnlyWhenTheOperatorApprovesIt) {
  // Created before the upload so that the checks at the end, that neither picture data nor its
  // address was logged, cover the upload as well.
  LogLines log;
  std::string shot = UploadDocument(MakePng(40, 30));
  ASSERT_NE(shot.find("/files/"), std::string::npos);
  Json filed = Deposit("DEP-1736337600-042", "TXN-778899", "500", shot);
  ASSERT_EQ(Text(filed, "result"), "success") << filed.dump();
  // The same order sent again is the same deposit, not a second one.
  Json again = Deposit("DEP-1736337600-042", "TXN-778899", "500", shot);
  EXPECT_EQ(Text(again, "deposit_id"), Text(filed, "deposit_id"));
  // Filing credits nothing, and neither does the repeat. The sign-up bonus is a separate balance
  // and does not show up in points.
  EXPECT_EQ(Text(Coins(), "points"), "0");

  std::string pending = Admin1({"deposits"});
  EXPECT_NE(pending.find("amount=500"), std::string::npos) << pending;
  EXPECT_NE(pending.find("1 deposit(s)"), std::string::npos) << pending;
  // The operator is shown a path on disk under the server's directory, whereas the client was
  // given a /files/ address for the same picture.
  EXPECT_NE(pending.find("screenshot=" + dir.path().string()), std::string::npos) << pending;
  Admin1({"approve-deposit", Text(filed, "deposit_id"), "--note", "seen in JazzCash"});
  // A second approval must fail without paying again. The balances below would show it: a double
  // credit would give 1000 points and a bonus of 20 + 25 + 25 = 70 instead of 500 and 45.
  Admin1({"approve-deposit", Text(filed, "deposit_id")}, 1);

  Json coins = Coins();
  EXPECT_EQ(Text(coins, "points"), "500");
  EXPECT_EQ(Text(coins, "bonus"), "45");  // sign-up 20 + the 500 offer's 25
  Json history = Ask("REQ_GET_DEPOSITE_HISTORY", Fields({{"userId", player.userid}}), "RES_GET_DEPOSITE_HISTORY");
  ASSERT_EQ(history["responseData"].size(), 1u);
  EXPECT_EQ(Text(history["responseData"][0], "status"), "Approved");
  EXPECT_EQ(Text(history["responseData"][0], "amount"), "500");
  EXPECT_EQ(Text(history["responseData"][0], "transaction_id"), "TXN-778899");
  Json wallet = Ask("REQ_WALLET_HISTORIES", Fields({{"userid", player.userid}}), "REQ_WALLET_HIS_RESULT");
  ASSERT_EQ(wallet["deposits"].size(), 1u);
  EXPECT_EQ(wallet["deposits"][0]["amount"], 500);
  // The date can be compared exactly because the server takes its time from the test clock, not
  // from the machine.
  EXPECT_EQ(Text(wallet["deposits"][0], "trans_date"), "Wednesday 08 January 2025 12:00");
  EXPECT_EQ(wallet["withdraw_length"], 0);
  // The login answer is needed for its "added" figure, so a second client signs in with the first
  // player's phone and password. The temporary Player lives until the end of the full expression,
  // long enough for Ask to return. The figure is 500, so the 25 bonus is not part of it.
  Json login = NewPlayer(server.Port(), "Other", "03109999999").client->Ask(
      "REQ_LOGIN", PhoneLogin(player.phone, player.password), "GET_LOGIN_RESULT");
  EXPECT_EQ(login["added"], 500);
  EXPECT_TRUE(log.Contains("[MONEY] account=" + player.userid + " kind=points amount=+500 reason=deposit"));
  // Forty Base64 characters stand for the first thirty bytes of the picture, so even a cut-off
  // copy in the log would be found. This relies on MakePng giving the same bytes for the same
  // size.
  EXPECT_FALSE(log.Contains(Base64(MakePng(40, 30)).substr(0, 40)));
  // Searches from /files/ onward, so the address would be found whatever host and port were
  // written in front of it.
  EXPECT_FALSE(log.Contains(shot.substr(shot.find("/files/"))));
}

TEST_F(ServerMoney, DepositsRefuseAReusedReferenceAndSomeoneElsesScreenshot) {
  std::string shot = UploadDocument(MakePng(8, 8));
  ASSERT_EQ(Text(Deposit("DEP-1-001", "TXN-1", "100", shot), "result"), "success");
  // A new order with a transaction reference that has already been used: otherwise one payment
  // could be claimed under two orders.
  Json reused = Deposit("DEP-1-002", "TXN-1", "100", shot);
  EXPECT_EQ(Text(reused, "result"), "failed");
  // A known order counts as a repeat only if its details agree. Here the reference and the amount
  // differ, so it is refused, not answered with the earlier deposit.
  Json changed = Deposit("DEP-1-001", "TXN-2", "900", shot);
  EXPECT_EQ(Text(changed, "result"), "failed");
  Player other = NewPlayer(server.Port(), "Lala", "03107654321");
  // The order and transaction references are new and the picture does exist on the server, which
  // leaves its owner as the reason for the refusal.
  Json borrowed = other.client->Ask(
      "REQ_ADD_DEPOSITE",
      Fields({{"userid", other.userid}, {"order_id", "DEP-9-009"}, {"txn_id", "TXN-9"}, {"amount", "100"},
              {"status", "Pending"}, {"deposit_method", "JazzCash"}, {"sender_account_title", "L"},
              {"sender_account_number", "03107654321"}, {"payment_screenshot", shot}}),
      "REQ_ADD_DEPOSITE_RESULT");
  EXPECT_EQ(Text(borrowed, "result"), "failed");
  EXPECT_EQ(Text(borrowed, "message"), "The picture was not uploaded by this account");
  // The two refusals and the borrowed picture left no row behind; just the first deposit is
  // listed. The limit check below starts its count from that one.
  EXPECT_NE(Admin1({"deposits"}).find("1 deposit(s)"), std::string::npos);
  // At most ten wait for review at once.
  for (int i = 2; i <= 10; ++i)
    ASSERT_EQ(Text(Deposit("DEP-1-10" + std::to_string(i), "TXN-1" + std::to_string(i), "100", shot), "result"), "success");
  // The first deposit plus nine from the loop (i = 2 to 10) make ten pending. This order and
  // reference differ from those built in the loop, which end in 102 to 1010 and 12 to 110, so the
  // refusal comes from the limit and not from a duplicate.
  Json eleventh = Deposit("DEP-1-111", "TXN-111", "100", shot);
  EXPECT_NE(Text(eleventh, "message").find("Too many deposits"), std::string::npos) << eleventh.dump();
}

TEST_F(ServerMoney, AWithdrawalHoldsTheAmountAtOnceAndARejectionReturnsIt) {
  Admin1({"credit", player.userid, "winnings", "300", "--reason", "prize correction", "--ref", "T-1"});
  Admin1({"credit", player.userid, "points", "200", "--reason", "goodwill", "--ref", "T-2"});
  // The same --ref is refused the second time, so points stay at 200 and the sums below hold.
  Admin1({"credit", player.userid, "points", "200", "--reason", "goodwill", "--ref", "T-2"}, 1);
  // 450 lies above the minimum and within the 500 available, so the missing KYC approval is what
  // stops it.
  Json unverified = Withdraw("450");
  EXPECT_EQ(Text(unverified, "result"), "failed");
  EXPECT_EQ(Text(unverified, "message"), "Please verify KYC first.");
  VerifyKyc();
  // Both amounts sit one step outside the limits: 99 is just under the minimum of 100, and 501 is
  // one more than 300 winnings + 200 points. The sign-up bonus of 20 would have covered the 501,
  // so the refusal also shows that bonus cannot be withdrawn.
  EXPECT_EQ(Text(Withdraw("99"), "message"), "* Min Withdraw Amount is 100");
  EXPECT_EQ(Text(Withdraw("501"), "message"), "* Insufficient balance (points + winnings).");

  // Winnings are used up first: 450 takes all 300 of them and the remaining 150 from points, which
  // leaves 200 - 150 = 50. The money is gone from the balances while the request still waits for
  // review.
  Json held = Withdraw("450");
  ASSERT_EQ(Text(held, "result"), "success") << held.dump();
  Json coins = Coins();
  EXPECT_EQ(Text(coins, "winning_amount"), "0");
  EXPECT_EQ(Text(coins, "points"), "50");
  // The client then reports "-450" winnings: a claim, which changes nothing.
  Json claim = Ask("REQ_UPDATE_USERINFO",
                   Fields({{"username", "Kiran"}, {"userid", player.userid}, {"points", "50"}, {"winning_amount", "-450"},
                           {"level", "1"}, {"online_played", "0"}, {"online_won", "0"}, {"friend_played", "0"},
                           {"friend_won", "0"}, {"tokenscaptured_mine", "0"}, {"tokenscaptured_opponents", "0"},
                           {"wonstreaks_current", "0"}, {"wonstreaks_best", "0"}, {"updatetype", "AfterPlay"}}),
                   "REQ_UPDATE_USERINFO_RESULT");
  // The report is answered with success even though its amounts are ignored, so the answer alone
  // proves nothing and the balance is read again.
  EXPECT_EQ(Text(claim, "result"), "success");
  EXPECT_EQ(Text(Coins(), "points"), "50");

  std::string listed = Admin1({"withdrawals"});
  EXPECT_NE(listed.find("amount=450"), std::string::npos) << listed;
  // The rejection must put each part back where it came from, 300 to winnings and 150 to points,
  // not the whole 450 into one balance.
  Admin1({"reject-withdrawal", "1", "--note", "wallet number does not match"});
  coins = Coins();
  EXPECT_EQ(Text(coins, "winning_amount"), "300");
  EXPECT_EQ(Text(coins, "points"), "200");
  // A withdrawal that has been decided cannot be rejected again; a second return would create
  // money.
  Admin1({"reject-withdrawal", "1"}, 1);
  Json history = Ask("REQ_GET_WITHDRAW_HISTORY", Fields({{"userId", player.userid}}), "RES_GET_WITHDRAW_HISTORY");
  ASSERT_EQ(history["responseData"].size(), 1u);
  EXPECT_EQ(Text(history["responseData"][0], "status"), "Rejected");
  EXPECT_EQ(Text(history["responseData"][0], "payment_method"), "EasyPaisa");
  std::string ledger = Admin1({"ledger", player.userid});
  EXPECT_NE(ledger.find("withdraw_hold"), std::string::npos) << ledger;
  EXPECT_NE(ledger.find("withdraw_return"), std::string::npos) << ledger;
  EXPECT_NE(ledger.find("withdraw_reject"), std::string::npos) << ledger;

  // An approved one stays paid out.
  ASSERT_EQ(Text(Withdraw("100"), "result"), "success");
  // This is the second accepted withdrawal, hence number 2; the refused attempts took no number.
  // Its 100 comes wholly from winnings, 300 - 100 = 200, and approval leaves that figure as it is.
  Admin1({"approve-withdrawal", "2"});
  EXPECT_EQ(Text(Coins(), "winning_amount"), "200");
}

TEST_F(ServerMoney, KycWaitsForReviewAndIsReportedByTheStatusCheck) {
  // Asks the server afresh at every call. The test walks through the values in turn: "-1" before a
  // submission, "0" while it waits, "2" after a rejection and "1" after approval.
  auto status = [&] { return Text(Ask("REQ_CHECK_KYC", Fields({{"userid", player.userid}}), "REQ_CHECK_KYC_RESULT"), "status"); };
  EXPECT_EQ(status(), "-1");
  // One picture is enough for this document type; the CNIC filed by VerifyKyc sends a front and a
  // back.
  std::string front = UploadDocument(MakePng(20, 12));
  Json kyc = Ask("REQ_KYC_INFO",
                 Fields({{"userid", player.userid}, {"document_number", "AB123"}, {"first_name", "Kiran"},
                         {"last_name", "Khan"}, {"dob", "1990-05-07"}, {"document_type", "PanCard"},
                         {"document_image", front}}),
                 "REQ_KYC_RESULT");
  ASSERT_EQ(Text(kyc, "result"), "success");
  EXPECT_EQ(status(), "0");
  // The same form again while the first is still waiting. It has to be refused, or the operator
  // would have two submissions to decide for one person.
  Json twice = Ask("REQ_KYC_INFO",
                   Fields({{"userid", player.userid}, {"document_number", "AB123"}, {"first_name", "Kiran"},
                           {"last_name", "Khan"}, {"dob", "1990-05-07"}, {"document_type", "PanCard"},
                           {"document_image", front}}),
                   "REQ_KYC_RESULT");
  EXPECT_EQ(Text(twice, "result"), "failed");
  std::string pending = Admin1({"kyc"});
  EXPECT_NE(pending.find("PanCard=AB123"), std::string::npos) << pending;
  Admin1({"reject-kyc", "1", "--note", "blurred"});
  EXPECT_EQ(status(), "2");
  // After a rejection the same document number and picture may be filed again. It becomes
  // submission 2, because the refused duplicate above was never stored.
  ASSERT_EQ(Text(Ask("REQ_KYC_INFO",
                     Fields({{"userid", player.userid}, {"document_number", "AB123"}, {"first_name", "Kiran"},
                             {"last_name", "Khan"}, {"dob", "1990-05-07"}, {"document_type", "PanCard"},
                             {"document_image", front}}),
                     "REQ_KYC_RESULT"),
                 "result"),
            "success");
  Admin1({"approve-kyc", "2"});
  EXPECT_EQ(status(), "1");
  Json login = NewPlayer(server.Port(), "Zed", "03108888888").client->Ask(
      "REQ_LOGIN", PhoneLogin(player.phone, player.password), "GET_LOGIN_RESULT");
  EXPECT_EQ(login["kyc_status"], 1);
}

TEST_F(ServerMoney, ClaimedBalancesAndReportedWinningsChangeNoBalance) {
  Json before = Coins();
  // This request does nothing but claim balances, so it fails outright. The profile report that
  // follows succeeds, since it also carries fields the server accepts, but its amounts are
  // dropped.
  Json repair = Ask("REQ_UPDATE_USERCOINS", Fields({{"userId", player.userid}, {"points", "99999"}, {"winningAmount", "5000"}}),
                    "REQ_UPDATE_USERCOINS_RESULT");
  EXPECT_EQ(Text(repair, "result"), "failed");
  Json stats = Ask("REQ_UPDATE_USERINFO",
                   Fields({{"username", "Kiran K"}, {"userid", player.userid}, {"points", "99999"}, {"winning_amount", "5000"},
                           {"level", "7"}, {"updatetype", "AfterPlay"}, {"online_played", "12"}, {"online_won", "5"},
                           {"friend_played", "3"}, {"friend_won", "1"}, {"tokenscaptured_mine", "9"},
                           {"tokenscaptured_opponents", "4"}, {"wonstreaks_current", "2"}, {"wonstreaks_best", "3"}}),
                   "REQ_UPDATE_USERINFO_RESULT");
  EXPECT_EQ(Text(stats, "result"), "success");
  // The lobby's pre-match report names its stake as points and carries no winnings.
  Json beforePlay = Ask("REQ_UPDATE_USERINFO",
                        Fields({{"username", "Kiran K"}, {"userid", player.userid}, {"points", "100"},
                                {"updatetype", "BeforePlay"}, {"level", "7"}, {"online_played", "12"},
                                {"online_won", "5"}, {"friend_played", "3"}, {"friend_won", "1"},
                                {"tokenscaptured_mine", "9"}, {"tokenscaptured_opponents", "4"},
                                {"wonstreaks_current", "2"}, {"wonstreaks_best", "3"}}),
                        "REQ_UPDATE_USERINFO_RESULT");
  EXPECT_EQ(Text(beforePlay, "result"), "success");
  // A claimed online win is answered with success yet is missing from the history read below,
  // which holds one game, the one against the computer.
  Json online = Ask("REQ_GAME_HIST",
                    Fields({{"userid", player.userid}, {"username", "Kiran"}, {"seat_limit", "2"}, {"gamemode", "online"},
                            {"stake_money", "100"}, {"game_status", "Win"}, {"win_money", "190"}}),
                    "REQ_GAME_HIST_RESULT");
  EXPECT_EQ(Text(online, "result"), "success");
  Json practice = Ask("REQ_GAME_HIST",
                      Fields({{"userid", player.userid}, {"username", "Kiran"}, {"seat_limit", "4"},
                              {"gamemode", "vsComputer"}, {"stake_money", "100"}, {"game_status", "Win"},
                              {"win_money", "360"}}),
                      "REQ_GAME_HIST_RESULT");
  EXPECT_EQ(Text(practice, "result"), "success");

  Json after = Coins();
  // Compares the complete coin answers, so a change in any field they carry would show, not just
  // in points.
  EXPECT_EQ(after, before);
  Json games = Ask("REQ_GET_GAME_HISTORY", Fields({{"userId", player.userid}}), "RES_GET_GAME_HISTORY");
  ASSERT_EQ(games["responseData"].size(), 1u);
  EXPECT_EQ(Text(games["responseData"][0], "type"), "vsComputer");
  // The game is kept but the claimed prize of 360 is stored as 0, so the history does not show
  // money that was never paid.
  EXPECT_EQ(Text(games["responseData"][0], "win_money"), "0");
  EXPECT_EQ(Text(games["responseData"][0], "seat_limit"), "4");
  Json info = Ask("REQ_USER_INFO", Fields({{"userid", player.userid}}), "GET_USERINFO_RESULT");
  // The name and the level do come from the client's report, unlike the balances and the play
  // counts.
  EXPECT_EQ(Text(info, "username"), "Kiran K");
  EXPECT_EQ(info["level"], 7);
  // The reported counts are the device's play: kept apart, not shown as refereed play.
  EXPECT_EQ(info["online_multiplayer"]["played"], 0);
  EXPECT_EQ(info["won_streaks"]["best"], 0);
  std::string ledger = Admin1({"ledger", player.userid});
  EXPECT_NE(ledger.find("balances: points=0 winnings=0 bonus=20"), std::string::npos) << ledger;
}

TEST_F(ServerMoney, AConversionMovesTheServersOwnWinningsOncePerRequest) {
  ASSERT_EQ(Admin(dir.path(), {"credit", player.userid, "winnings", "60", "--reason", "prize"}).first, 0);
  // The client expresses a conversion as a negative winnings change: "-40" means move 40 into
  // points. The points claim of 99999 is sent every time to show that the result is worked out
  // from the server's own balance.
  auto convert = [&](const std::string& winnings, const std::string& id) {
    return Ask("REQ_UPDATE_USERINFO",
               Fields({{"userid", player.userid}, {"username", "Kiran"}, {"points", "99999"}, {"winning_amount", winnings},
                       {"level", "1"}, {"online_played", "0"}, {"online_won", "0"}, {"friend_played", "0"},
                       {"friend_won", "0"}, {"tokenscaptured_mine", "0"}, {"tokenscaptured_opponents", "0"},
                       {"wonstreaks_current", "0"}, {"wonstreaks_best", "0"}, {"updatetype", "ConvertToPoints"},
                       {"convert_id", id}}),
               "REQ_UPDATE_USERINFO_RESULT");
  };
  struct Refusal {
    const char* winnings;
    const char* message;
  };
  // With 60 in winnings, -61 is one too many. The others are malformed: zero, a positive sign, a
  // fraction, and a minus with no digits.
  for (const Refusal& r : {Refusal{"-61", "Insufficient winning amount"}, Refusal{"-0", "Please enter a valid amount."},
                           Refusal{"40", "Please enter a valid amount."}, Refusal{"-12.5", "Please enter a valid amount."},
                           Refusal{"-", "Please enter a valid amount."}}) {
    Json refused = convert(r.winnings, "c0");
    EXPECT_EQ(Text(refused, "result"), "failed") << r.winnings;
    EXPECT_EQ(Text(refused, "message"), r.message) << r.winnings;
  }
  Json done = convert("-40", "c1");
  EXPECT_EQ(Text(done, "result"), "success") << done.dump();
  // The answer reports the new balances: 0 + 40 = 40 points and 60 - 40 = 20 winnings.
  EXPECT_EQ(Text(done, "points"), "40");
  EXPECT_EQ(Text(done, "winning_amount"), "20");
  // With 20 winnings left, a fresh request for 40 would be refused as insufficient. Success here
  // therefore shows that convert_id was recognised.
  Json again = convert("-40", "c1");  // the same request once more: done already, nothing moves
  EXPECT_EQ(Text(again, "result"), "success") << again.dump();
  EXPECT_EQ(Text(again, "points"), "40");
  std::string ledger = Admin1({"ledger", player.userid});
  EXPECT_NE(ledger.find("balances: points=40 winnings=20 bonus=20"), std::string::npos) << ledger << again.dump();
}

TEST_F(ServerMoney, BadPayloadsAreRefusedWithAReasonAndStoreNothing) {
  LogLines log;
  std::string shot = UploadDocument(MakePng(8, 8));
  // Starts from a deposit that would be accepted and overwrites the named fields, so a case breaks
  // one thing and the expected message can be tied to it. Changes are text only; the number and
  // the missing field are therefore made by hand below.
  auto deposit = [&](std::initializer_list<std::pair<const char*, std::string>> changes) {
    Json p = Fields({{"userid", player.userid}, {"order_id", "DEP-5-005"}, {"txn_id", "T-5"}, {"amount", "100"},
                     {"status", "Pending"}, {"deposit_method", "SadaPay"}, {"sender_account_title", "K"},
                     {"sender_account_number", "031"}, {"payment_screenshot", shot}});
    for (const auto& [k, v] : changes) p[k] = v;
    return p;
  };
  Json bareAmount = deposit({});
  bareAmount["amount"] = 100;
  Json missingTxn = deposit({});
  missingTxn.erase("txn_id");
  std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  // One byte over 5 MB: 5 x 1024 x 1024 + 1 = 5242881. That is the size of the picture itself; the
  // Base64 text actually sent is about a third longer.
  std::vector<unsigned char> tooBig(5 * 1024 * 1024 + 1, 0xFF);
  tooBig[0] = 0x89;
  // One refused request: what to send, which event answers it, and a fragment the reason must
  // contain. Matching a fragment leaves the rest of the wording free to change.
  struct Case {
    const char* event;
    const char* answer;
    Json payload;
    const char* message;
  } cases[] = {
      {"REQ_ADD_DEPOSITE", "REQ_ADD_DEPOSITE_RESULT", deposit({{"amount", "-5"}}), "amount must be a whole amount above 0"},
      {"REQ_ADD_DEPOSITE", "REQ_ADD_DEPOSITE_RESULT", deposit({{"amount", "12.5"}}), "amount must be a whole amount"},
      {"REQ_ADD_DEPOSITE", "REQ_ADD_DEPOSITE_RESULT", deposit({{"amount", "99999999999999"}}), "amount must be a whole"},
      {"REQ_ADD_DEPOSITE", "REQ_ADD_DEPOSITE_RESULT", deposit({{"amount", "19"}}), "Amount must be between 20 and 10000"},
      {"REQ_ADD_DEPOSITE", "REQ_ADD_DEPOSITE_RESULT", bareAmount, "amount must be text"},
      {"REQ_ADD_DEPOSITE", "REQ_ADD_DEPOSITE_RESULT", missingTxn, "Missing txn_id"},
      {"REQ_ADD_DEPOSITE", "REQ_ADD_DEPOSITE_RESULT", deposit({{"txn_id", std::string(300, 'x')}}), "txn_id is too long"},
      {"REQ_ADD_DEPOSITE", "REQ_ADD_DEPOSITE_RESULT", deposit({{"sender_account_title", "a\nb"}}), "not allowed"},
      {"REQ_ADD_DEPOSITE", "REQ_ADD_DEPOSITE_RESULT", deposit({{"deposit_method", "Bitcoin"}}), "Unknown payment method"},
      {"REQ_ADD_DEPOSITE", "REQ_ADD_DEPOSITE_RESULT", deposit({{"payment_screenshot", ""}}), "Please upload payment screenshot."},
      {"REQ_ADD_DEPOSITE", "REQ_ADD_DEPOSITE_RESULT", Json::array({1, 2}), "must be a JSON object"},
      {"UPLOAD_LIC_PHOTO", "UPLOAD_LIC_PHOTO_RESULT", Fields({{"userid", player.userid}, {"photo_data", "@@@"}}), "Base64"},
      {"UPLOAD_LIC_PHOTO", "UPLOAD_LIC_PHOTO_RESULT", Fields({{"userid", player.userid}, {"photo_data", Base64(gif)}}),
       "Only PNG or JPEG"},
      {"UPLOAD_LIC_PHOTO", "UPLOAD_LIC_PHOTO_RESULT", Fields({{"userid", player.userid}, {"photo_data", Base64(tooBig)}}),
       "5MB or less"},
      {"UPLOAD_USER_PHOTO", "UPLOAD_USER_PHOTO_RESULT", Fields({{"userid", player.userid}}), "Missing photo_data"},
      {"REQ_ADD_WITHDRAW", "REQ_ADD_WITHDRAW_RESULT",
       Fields({{"userid", player.userid}, {"amount", "100"}, {"payment_method", "Gold"}}), "Unknown payment method"},
      {"REQ_ADD_WITHDRAW", "REQ_ADD_WITHDRAW_RESULT",
       Fields({{"userid", player.userid}, {"amount", "100"}, {"payment_method", "Bank Transfer"}, {"bank_name", "B"}}),
       "Missing account_number"},
      {"REQ_WITHDRAW", "REQ_WITHDRAW_RESULT",
       Fields({{"userid", player.userid}, {"amount", "100"}, {"upi_id", ""}, {"bank_id", ""}}), "UPI ID or Bank ID"},
      {"REQ_KYC_INFO", "REQ_KYC_RESULT",
       Fields({{"userid", player.userid}, {"document_number", "1"}, {"first_name", "K"}, {"last_name", "K"},
               {"dob", "1990-5-7"}, {"document_type", "CNIC"}, {"document_image", shot}}),
       "DOB must be in YYYY-MM-DD format."},
      {"REQ_UPDATE_USERINFO", "REQ_UPDATE_USERINFO_RESULT",
       Fields({{"username", "K"}, {"userid", player.userid}, {"points", "0"}, {"winning_amount", "0"}, {"level", "-1"}}),
       "level must be a whole number"},
      {"REQ_UPI_ID", "REQ_UPI_RESULT", Fields({{"userid", player.userid}, {"upi_id", "nobank"}, {"upi_name", "K"}}),
       "valid UPI id"},
      {"REQ_BANK_INFO", "REQ_UPDATE_BANKINFO_RESULT",
       Fields({{"userid", player.userid}, {"acc_holder", ""}, {"bank_name", "B"}, {"acc_num", "1"}, {"ifsc", "I"}}),
       "acc_holder must not be empty"},
      {"REQ_RANK_LIST", "REQ_RANK_LIST_RESULT", Fields({{"rank_type", "yearly"}}), "rank_type must be"},
      {"REQ_REGISTER", "GET_REGISTER_RESULT", Fields({{"username", "X"}, {"loginMode", "phone"}}), "Missing"},
      {"REQ_LOGIN", "GET_LOGIN_RESULT", Fields({{"logintype", "Phone"}, {"device_token", ""}}), "Missing userphone"},
  };
  for (const Case& c : cases) {
    Json answer = Ask(c.event, c.payload, c.answer);
    EXPECT_EQ(Text(answer, "result"), "failed") << c.event << " " << c.message;
    EXPECT_NE(Text(answer, "message").find(c.message), std::string::npos)
        << c.event << ": wanted \"" << c.message << "\", got " << answer.dump().substr(0, 300);
  }
  // The bound follows the table: 25 cases ask for at least 23 such log lines, leaving room for two
  // that write none. New rows raise it by themselves. The cast keeps the subtraction and the
  // comparison signed.
  EXPECT_GE(log.Count("refused:"), static_cast<int>(std::size(cases)) - 2);
  EXPECT_NE(Admin1({"deposits"}).find("0 deposit(s)"), std::string::npos);
  EXPECT_NE(Admin1({"withdrawals"}).find("0 withdrawal(s)"), std::string::npos);
  EXPECT_NE(Admin1({"kyc"}).find("0 submission(s)"), std::string::npos);
  int files = 0;
  // Adds 1 for each regular file. The refused GIF and the oversized picture must not leave
  // anything on disk, not even a partial file.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "uploads")) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);  // the one good picture
  Json login = NewPlayer(server.Port(), "Check", "03107777777").client->Ask(
      "REQ_LOGIN", PhoneLogin(player.phone, player.password), "GET_LOGIN_RESULT");
  // A fresh login returns the stored payout details, so empty values show that the refused UPI and
  // bank requests saved nothing.
  EXPECT_EQ(Text(login, "upi_id"), "");
  EXPECT_EQ(Text(login, "acc_holder"), "");
}

TEST_F(ServerMoney, PicturesAreServedByTheirTokenAddressAndThePayoutStandInPaysNothing) {
  std::vector<unsigned char> png = MakePng(12, 12);
  std::string shot = UploadDocument(png);
  auto [status, body] = HttpGet(shot);
  EXPECT_EQ(status, 200);
  // Builds the string from the whole byte range, so zero bytes inside the picture are compared
  // too.
  EXPECT_EQ(body, std::string(png.begin(), png.end()));
  std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  // Has the form of a picture name but was never handed out, so it must look like any other
  // missing file.
  EXPECT_EQ(HttpGet(base + "/files/0123456789abcdef0123456789abcdef.png").first, 404);
  // Swaps the four characters ".png" for ".jpg". The token is right, yet the address has to match
  // with its extension.
  std::string otherExtension = shot.substr(0, shot.size() - 4) + ".jpg";
  EXPECT_EQ(HttpGet(otherExtension).first, 404);
  EXPECT_EQ(HttpGet(base + "/files/../ludo.db").first, 404);

  Json avatar = Ask("UPLOAD_USER_PHOTO", Fields({{"userid", player.userid}, {"photo_data", Base64(MakeJpeg(16, 16))}}),
                    "UPLOAD_USER_PHOTO_RESULT");
  ASSERT_EQ(Text(avatar, "result"), "success");
  EXPECT_EQ(HttpGet(Text(avatar, "photo")).first, 200);
  Json info = Ask("REQ_USER_INFO", Fields({{"userid", player.userid}}), "GET_USERINFO_RESULT");
  EXPECT_EQ(Text(info, "photo"), Text(avatar, "photo"));

  Admin1({"credit", player.userid, "winnings", "100", "--reason", "test"});
  auto [transferStatus, transfer] =
      HttpGet(base + "/cashfree/transfer_balance?playerid=" + player.userid + "&amount=100&transfermode=upi");
  // The refusal is in the JSON body while the HTTP status stays 200, so checking the status alone
  // would miss it. The winnings read at the end confirm that the 100 is still there.
  EXPECT_EQ(transferStatus, 200);
  EXPECT_NE(transfer.find("\"status\":\"failed\""), std::string::npos) << transfer;
  auto [beneficiaryStatus, beneficiary] =
      HttpGet(base + "/cashfree/add_upi_beneficiary?playerid=" + player.userid + "&name=K&upi=k%40bank");
  EXPECT_EQ(beneficiaryStatus, 200);
  EXPECT_NE(beneficiary.find("message"), std::string::npos);
  EXPECT_EQ(Text(Coins(), "winning_amount"), "100");
}

TEST_F(ServerMoney, ABannedAccountCanLookButNotMoveMoney) {
  Admin1({"credit", player.userid, "points", "100", "--reason", "test"});
  Admin1({"ban", player.userid, "--note", "chargeback"});
  std::string shot;
  // Calls Ask directly because UploadDocument expects success, and here the upload has to be
  // refused.
  Json upload = Ask("UPLOAD_LIC_PHOTO", Fields({{"userid", player.userid}, {"photo_data", Base64(MakePng(8, 8))}}),
                    "UPLOAD_LIC_PHOTO_RESULT");
  EXPECT_EQ(Text(upload, "message"), "Your account is blocked");
  EXPECT_EQ(Text(Coins(), "points"), "100");
  Json login = NewPlayer(server.Port(), "Mona", "03106666666").client->Ask(
      "REQ_LOGIN", PhoneLogin(player.phone, player.password), "GET_LOGIN_RESULT");
  // A banned player can still log in; the answer carries a flag that tells the client about the
  // ban.
  EXPECT_EQ(login["banned"], 1);
  Admin1({"unban", player.userid});
  std::string ledger = Admin1({"ledger", player.userid});
  // The leading space matters: without it the search for "ban" could be satisfied by the end of
  // "unban".
  EXPECT_NE(ledger.find(" ban account:"), std::string::npos) << ledger;
  EXPECT_NE(ledger.find(" unban"), std::string::npos) << ledger;
}

TEST_F(ServerMoney, LeaderboardAndContestsRankThePrizesTheServerPaid) {
  Player other = NewPlayer(server.Port(), "Noor", "03105555555");
  {
    // Opens the server's store directly so that prizes can be posted with chosen times. The handle
    // closes at the end of this block, before the admin command and the client requests that
    // follow.
    std::unique_ptr<server::Store> store = OpenTestStore(dir.path());
    auto prize = [&](const std::string& userid, int rupees, std::int64_t when, const char* key) {
      return server::WriteMoney(*store, [&](server::StoreTxn&, server::LedgerWriter& ledger) {
        // Amounts are posted in paisa, hence the factor, while the rankings below report rupees.
        // The two prizes use different keys so that they stand as separate postings.
        auto posted = ledger.Post({0, std::stoll(userid), server::BalanceKind::Winnings, rupees * server::kPaisaPerRupee,
                                   "prize", "match:1", key, when});
        return posted ? server::Status::Ok() : posted.status();
      });
    };
    ASSERT_TRUE(prize(player.userid, 90, clock.Now() - 5 * 86400, "p1"));  // Friday the 3rd: this month
    ASSERT_TRUE(prize(other.userid, 40, clock.Now() - 3600, "p2"));        // today
  }
  // If this credit counted, Noor would have 540 and lead the board; she must stay at 40, behind
  // Kiran's 90.
  Admin1({"credit", other.userid, "winnings", "500", "--reason", "not a prize"});
  Json board = Ask("REQ_GET_LEADERBOARD_DATA", Json(), "RES_GET_LEADERBOARD_DATA");
  ASSERT_EQ(board["leaderboardData"].size(), 2u) << board.dump();
  EXPECT_EQ(Text(board["leaderboardData"][0], "username"), "Kiran");
  EXPECT_EQ(Text(board["leaderboardData"][0], "points"), "90");
  EXPECT_EQ(Text(board["leaderboardData"][1], "points"), "40");
  auto ranks = [&](const char* type) {
    return Ask("REQ_RANK_LIST", Fields({{"rank_type", type}}), "REQ_RANK_LIST_RESULT");
  };
  Json daily = ranks("daily");
  ASSERT_EQ(daily["length"], 1);
  EXPECT_EQ(Text(daily["players"][0], "username"), "Noor");
  // The test clock stands on Wednesday, and the prize from five days earlier is not counted. The
  // week is therefore not the last seven days, which would have included that Friday.
  EXPECT_EQ(ranks("week")["length"], 1);
  Json month = ranks("month");
  // Friday the 3rd and Wednesday the 8th fall in the same month, so both players are ranked, the
  // larger prize first.
  ASSERT_EQ(month["length"], 2);
  EXPECT_EQ(Text(month["players"][0], "points"), "90");
  EXPECT_EQ(Text(month["players"][0], "level"), "1");
}

}  // namespace
