// The identity check by taps through the front end's input code: the real client (the program's
// StartApp, headless) against the real ludo-server on loopback. A new player signs up, fills the
// identity card form, chooses both photos in the in-window chooser, submits; the operator approves
// with `ludo-server admin approve-kyc`; the profile's badge then says VERIFIED and the identity
// check no longer opens.
#include <regex>

#include "E2eAppFixture.h"
#include "engine/Base64.h"
#include "wallet/HistoryControllers.h"

namespace e2e {
namespace {

// Journeys that need a server of their own setup: each test calls StartServer first, prepares its
// data, and only then starts the client that is driven by taps.
class IdentityJourneyTest : public AppJourneyTest {
 protected:
  // Hides the base class's StartServer and fills in the setup from a play time alone. The call
  // inside has to be qualified, because the unqualified name would find this overload, which takes
  // no ServerSetup.
  void StartServer(const std::string& name, double classicPlaySeconds = 90) {
    ServerSetup setup;
    setup.config = QuickHashing();
    setup.classicPlaySeconds = classicPlaySeconds;
    AppJourneyTest::StartServer(name, std::move(setup));
  }
};

TEST_F(IdentityJourneyTest, KycByTapsWithTwoPhotosApprovedByTheOperatorShowsVerified) {
  StartServer("identity_journey");
  const std::filesystem::path pictures = dir / "Pictures";
  // An ofstream does not create missing directories, so the folder must exist before the pictures
  // are written.
  std::filesystem::create_directories(pictures);
  // The two pictures differ only in their red channel, 220 against 40, so front and back are
  // different files in content as well as in name.
  for (auto [name, red] : {std::pair<const char*, uint8_t>{"card-front.png", 220}, {"card-back.png", 40}}) {
    const std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(64, 40, red, 120, 60));
    std::ofstream(pictures / name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  }
  std::ofstream(pictures / "readme.txt") << "not a picture";
  // The start folder is set through a reference that belongs to no chooser object, so it can be
  // given before the client runs and before a chooser is opened.
  FileChooser::StartFolder() = pictures;
  StartClient();
  ReachStartPanel();
  SignUp("03004440001", "Nadia");
  // Kept for the operator's side below, where the pending check is found by this account id.
  const std::string userid = GameManager::Instance()->UserID;

  // The profile tab, then only taps.
  MenuManager::Instance()->SwitchScreen(1);
  Step(0.5f);
  Shot("profile_not_verified");
  EXPECT_EQ(LabelText(kMenu + "ProfileScreen/Kyc/KycStatus/Base/Status"), "NOT VERIFIED");
  ASSERT_TRUE(Tap(kMenu + "ProfileScreen/Kyc/KycStatus/Action"));
  Step(0.2f);
  ASSERT_TRUE(Shown(kMenu + "KycScreen"));
  Shot("kyc_screen");
  ASSERT_TRUE(Tap(kMenu + "KycScreen/Documents/CninCardButton"));
  ASSERT_TRUE(Shown(kMenu + "IdCardScreen"));
  const std::string form = kMenu + "IdCardScreen/Form/";
  ASSERT_TRUE(Type(form + "FirstName", "Nadia"));
  ASSERT_TRUE(Type(form + "LastName", "Qureshi"));
  ASSERT_TRUE(Type(form + "AadharCardNumber", "3520298765431"));
  ASSERT_TRUE(Type(form + "DOB", "1996-11-30"));
  // The front is chosen before the back, and the message check after the loop relies on that
  // order: the line shows only the latest choice. Only the first round passes a name, "chooser",
  // as the last argument.
  for (auto [tile, file] : {std::pair<std::string, std::string>{"FrontImage", "card-front.png"}, {"BackImage", "card-back.png"}}) {
    ASSERT_TRUE(Tap(form + tile));
    Step(0.4f);
    ChooseFile(file, tile == "FrontImage" ? "chooser" : "");
  }
  EXPECT_EQ(MessageLine(), "Back CNIC image selected.");
  Step(0.2f);
  Shot("id_card_filled");
  ASSERT_TRUE(Tap(form + "SubmitButton"));
  // KYCStatus changes once the server's answer has arrived, so it is waited for. "0" stands here
  // for submitted but not yet approved; after the approval the test expects "1".
  ASSERT_TRUE(WaitFor([] { return GameManager::Instance()->KYCStatus == "0"; })) << MessageLine();
  EXPECT_EQ(MessageLine(), "You proceed your KYC successfully");
  EXPECT_TRUE(Shown(kMenu + "ProfileScreen"));

  // The operator's side: both photos, then the approval.
  const std::string pending = server->Admin({"kyc", "pending"});
  // The match results hold iterators into this string, so it has to be a named variable that
  // outlives them.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(pending, m, std::regex("kyc (\\d+) account=" + userid))) << pending;
  // The first group is the number of the check: from "kyc 7 account=42" the command receives "7".
  server->Admin({"approve-kyc", m[1].str()});
  const std::string ledger = server->Admin({"ledger", userid});
  EXPECT_NE(ledger.find("kyc"), std::string::npos) << ledger;

  // Back to the profile by its tab: the badge asks the server again.
  ASSERT_TRUE(Tap(kMenu + "footer/Tabs/Home"));
  Step(0.3f);
  ASSERT_TRUE(Tap(kMenu + "footer/Tabs/Profile"));
  // The new status comes from the server, so the label is polled instead of read once after the
  // tap.
  ASSERT_TRUE(WaitFor([&] { return LabelText(kMenu + "ProfileScreen/Kyc/KycStatus/Base/Status") == "VERIFIED"; }));
  Step(0.5f);
  Shot("profile_verified");
  EXPECT_EQ(GameManager::Instance()->KYCStatus, "1");
  // The control that opened the identity check at the start of the test must now be disabled.
  EXPECT_FALSE(GameObject::Find(kMenu + "ProfileScreen/Kyc/KycStatus/Action")->GetComponent<engine::Button>()->isEnabled);
  // This is the number typed into the form above; it must not show up anywhere in the log text.
  EXPECT_EQ(server->Log().find("3520298765431"), std::string::npos) << "no document number in the server's log";
}

TEST_F(IdentityJourneyTest, DepositHistoryAfterTheOperatorsApprovalAndTheLeaderboardAfterAWonMatch) {
  StartServer("records_journey", 80);
  // Two players play a staked classic match to its end on the server.
  auto players = Players(2);
  e2e::SignUp(*server, players, "100");
  {
    // The inner block ends both clients before the app signs in as the first of these players, so
    // the account is not in use by two clients at once.
    Client a(dir, {players[0], {}}, server->Url(), 1, "");
    Client b(dir, {players[1], {}}, server->Url(), 1, "");
    ASSERT_EQ(a.Wait(100), 0) << a.LogText().substr(0, 4000);
    ASSERT_EQ(b.Wait(20), 0);
  }
  const std::string ledgerA = server->Admin({"ledger", players[0].userid});
  // Which player wins is not fixed, so it is read from the balances. Both were signed up with the
  // same "100" and pay the same stake of 10; the prize of 18 goes to one of them, which puts that
  // balance ahead.
  const std::string winner = server->Money(players[0].userid) > server->Money(players[1].userid) ? players[0].name
                                                                                                 : players[1].name;

  // The first player signs in by taps, sees the match in the game history and files a deposit that
  // the operator approves.
  StartClient();
  ReachStartPanel();
  SignIn(players[0].phone, players[0].password);
  ReachHome();
  const std::string userid = GameManager::Instance()->UserID;
  ASSERT_EQ(userid, players[0].userid);
  // The history expectations below branch on this: a win shows "Win", 18 and green, a loss shows
  // "Lose", 0 and red. The entry fee reads the same either way.
  const bool won = winner == players[0].name;
  MenuManager::Instance()->SwitchScreen(18);
  const std::string games = kMenu + "GameHistoryScreen/List/Content/Rows/GameHistoryItem/";
  ASSERT_TRUE(WaitFor([&] { return Shown(kMenu + "GameHistoryScreen/List/Content/Rows/GameHistoryItem"); }));
  Step(0.3f);
  Shot("game_history");
  EXPECT_EQ(LabelText(games + "playerNumberText"), "2Player");
  EXPECT_EQ(LabelText(games + "entryText"), "-PKR 10");
  EXPECT_EQ(LabelText(games + "statusText"), won ? "Win" : "Lose");
  EXPECT_EQ(LabelText(games + "winAmountText"), won ? "18" : "0");
  EXPECT_EQ(GameObject::Find(games + "statusText")->GetComponent<engine::Label>()->color,
            won ? wallet::Colours().green : wallet::Colours().red);
  const std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(30, 50, 10, 200, 10));
  // No answer becomes a null value, in which contains() finds nothing, so the assertion below
  // fails and prints it. The upload has to come before the deposit, which refers to the screenshot
  // by the returned photo_url.
  const net::Json up = AskServer("UPLOAD_LIC_PHOTO",
                                 net::Request({{"userid", userid}, {"photo_data", engine::Base64Encode(png)}}),
                                 "UPLOAD_LIC_PHOTO_RESULT")
                           .value_or(net::Json());
  ASSERT_TRUE(up.contains("photo_url")) << up.dump();
  const net::Json deposit = AskServer(
      "REQ_ADD_DEPOSITE",
      net::Request({{"userid", userid}, {"order_id", "ORD-77"}, {"txn_id", "EP-5551"}, {"amount", "250"},
                    {"deposit_method", "EasyPaisa"}, {"sender_account_title", players[0].name},
                    {"sender_account_number", players[0].phone}, {"payment_screenshot", up["photo_url"].get<std::string>()}}),
      "REQ_ADD_DEPOSITE_RESULT").value_or(net::Json());
  ASSERT_EQ(deposit.value("result", ""), "success") << deposit.dump();
  // The id comes from the server's answer, which is why success is asserted first. The approval is
  // made before the history screen is opened, so the row is expected to read "Approved" at its
  // first showing.
  server->Admin({"approve-deposit", deposit.value("deposit_id", "")});

  MenuManager::Instance()->SwitchScreen(17);
  const std::string rows = kMenu + "DepositHistoryScreen/List/Content/Rows/";
  ASSERT_TRUE(WaitFor([&] { return Shown(rows + "DepositHistoryItem"); }));
  Step(0.3f);
  Shot("deposit_history");
  EXPECT_EQ(LabelText(rows + "DepositHistoryItem/transactionIdText"), "EP-5551");
  EXPECT_EQ(LabelText(rows + "DepositHistoryItem/amountText"), "PKR250");
  EXPECT_EQ(LabelText(rows + "DepositHistoryItem/statusText"), "Approved");
  EXPECT_EQ(GameObject::Find(rows + "DepositHistoryItem/statusText")->GetComponent<engine::Label>()->color,
            wallet::Colours().green);
  EXPECT_NE(server->Admin({"ledger", userid}).find("deposit"), std::string::npos);

  // The leaderboard tab: the match's winner first, with the prize the server paid.
  ASSERT_TRUE(Tap(kMenu + "footer/Tabs/Leaderboard"));
  const std::string top = kMenu + "LeaderboardScreen/Top/Top1/";
  // The first player's ledger, taken right after the match, is printed if the entry does not
  // appear in time.
  ASSERT_TRUE(WaitFor([&] { return Shown(kMenu + "LeaderboardScreen/Top/Top1"); })) << ledgerA;
  Step(0.5f);
  Shot("leaderboard");
  EXPECT_EQ(LabelText(top + "rankText"), "1");
  EXPECT_EQ(LabelText(top + "userNameText"), winner);
  // The same 18 that the winner's game history shows, here with the currency in front.
  EXPECT_EQ(LabelText(top + "amountText"), "PKR18");
  EXPECT_FALSE(Shown(kMenu + "LeaderboardScreen/Top/Top2")) << "the loser won no prize";
  (void)ledgerA;

  // Refer and earn: the player's own code, and the download address as a QR code.
  ASSERT_TRUE(Tap(kMenu + "footer/Tabs/Refer"));
  Step(0.3f);
  EXPECT_EQ(LabelText(kMenu + "ReferScreen/CodeBox/ReferCode"), GameManager::Instance()->Referral_code);
  Shot("refer");
  ASSERT_TRUE(Tap(kMenu + "ReferScreen/ShareButton"));
  // Sharing ends in the platform's clipboard, so the test reads it back and looks for the code of
  // the signed-in player.
  EXPECT_NE(platform->Clipboard().find("Referral Code: " + GameManager::Instance()->Referral_code), std::string::npos);
  EXPECT_EQ(MessageLine(), "Copied to the clipboard: paste it wherever you want to share it.");
}

}  // namespace
}  // namespace e2e
