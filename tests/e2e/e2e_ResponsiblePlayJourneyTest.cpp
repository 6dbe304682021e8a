// The player's own controls by taps through the front end's input code (the program's StartApp,
// headless) against the real ludo-server on loopback: sign-up with both boxes ticked, the
// settings popup on to the responsible-play screen, a daily deposit limit of 500 that lets a
// deposit of 400 through and refuses one of 200 with its text, a cool-off behind its confirmation
// that refuses a table and a deposit, and the month's statement against the operator's ledger.
#include "E2eAppFixture.h"
#include "engine/Base64.h"
#include "profile/RealityCheck.h"

namespace e2e {
namespace {

const std::string kPlay = kMenu + "ResponsiblePlayScreen";
const std::string kStatement = kMenu + "ActivityStatementScreen";

class ResponsiblePlayJourneyTest : public AppJourneyTest {
 protected:
  void SetUp() override {
    AppJourneyTest::SetUp();
    StartServer("responsible_play", QuickHashing());
  }

  // One request over the app's connection, as the wallet screens send it; its answer.
  net::Json Request(const std::string& event, net::Json payload) {
    payload["userid"] = GameManager::Instance()->UserID;
    const std::string answer = event == "REQ_ADD_DEPOSITE"   ? "REQ_ADD_DEPOSITE_RESULT"
                               : event == "UPLOAD_LIC_PHOTO" ? "UPLOAD_LIC_PHOTO_RESULT"
                                                             : event + "_RESULT";
    std::optional<net::Json> got = AskServer(event, payload, answer);
    EXPECT_TRUE(got) << event;
    return got.value_or(net::Json());
  }
  net::Json Deposit(const std::string& amount) {
    const engine::Image picture = engine::MakeImage(8, 8, 200, 40, 40);
    const std::vector<uint8_t> png = engine::EncodePNG(picture);
    net::Json up = Request("UPLOAD_LIC_PHOTO", {{"photo_data", engine::Base64Encode(std::span<const uint8_t>(png))}});
    const std::string n = std::to_string(++deposits);
    return Request("REQ_ADD_DEPOSITE", {{"order_id", "DEP-" + n}, {"txn_id", "TXN-E2E-" + n}, {"amount", amount},
                                        {"status", "Pending"}, {"deposit_method", "JazzCash"},
                                        {"sender_account_title", "Dua"}, {"sender_account_number", "03009876543"},
                                        {"payment_screenshot", up.value("photo_url", "")}});
  }

  int deposits = 0;
};

TEST_F(ResponsiblePlayJourneyTest, ALimitACoolOffAndTheStatementSetByTaps) {
  StartClient();
  ReachStartPanel();
  SignUp("03009876543", "Dua");

  // Settings → responsible play. Home has no settings button of its own yet: the header's is
  // tapped where it shows, else the navigator's operation behind it opens the popup.
  if (Shown("UI Root/Camera/MenuManager/header/Settings")) ASSERT_TRUE(Tap("UI Root/Camera/MenuManager/header/Settings"));
  else MenuManager::Instance()->On_Settings();
  Step(0.5f);
  GameObject* open = FindNamed("ResponsiblePlay");
  ASSERT_TRUE(open);
  Shot("settings");
  ASSERT_TRUE(Tap(open->path()));
  ASSERT_TRUE(Shown(kPlay));
  const std::string day = kPlay + "/Body/";
  ASSERT_TRUE(WaitFor([&] { return LabelText(day + "Line_day").rfind("No limit", 0) == 0; }))
      << LabelText(day + "Line_day");

  // A daily limit of 500.
  ASSERT_TRUE(Type(day + "Limit_day/Amount", "500"));
  ASSERT_TRUE(Tap(day + "Limit_day/Set"));
  ASSERT_TRUE(WaitFor([&] { return LabelText(day + "Line_day").rfind("Limit 500 PKR", 0) == 0; }))
      << LabelText(day + "Line_day");
  EXPECT_EQ(MessageLine(), "Your daily deposit limit is now 500 PKR.");
  Shot("limit");
  net::Json first = Deposit("400");
  EXPECT_EQ(first.value("result", ""), "success") << first.dump();
  net::Json second = Deposit("200");
  EXPECT_EQ(second.value("result", ""), "failed");
  EXPECT_NE(second.value("message", "").find("This deposit would pass your daily deposit limit of 500 PKR (400 PKR"),
            std::string::npos)
      << second.dump();

  // A cool-off of 24 hours, after its confirmation.
  ASSERT_TRUE(Tap(day + "CoolOff/Break_24h"));
  ASSERT_TRUE(Shown(kPlay + "/ConfirmBreak"));
  EXPECT_NE(LabelText(kPlay + "/ConfirmBreak/Popup/Body/Text").find("This cannot be undone early"),
            std::string::npos);
  Step(0.5f);
  Shot("confirm");
  ASSERT_TRUE(Tap(kPlay + "/ConfirmBreak/Popup/Body/Answers/Confirm"));
  ASSERT_TRUE(WaitFor([&] { return LabelText(day + "BreakLine").rfind("Your break runs until", 0) == 0; }))
      << LabelText(day + "BreakLine");
  Shot("break");
  net::Json table = Request("REQ_CREATE_ROOM", {{"username", "Dua"}, {"refresh_time", "0"}, {"refresh_interval", "600"},
                                                {"room_title", ""}, {"seat_limit", "2"}, {"status", "ready"},
                                                {"game_mode", "classic"}, {"wifi_mode", "online"}, {"stake_money", "10"},
                                                {"win_money", "18"}, {"tournament_id", "1"}, {"jackpot_id", "-1"}});
  EXPECT_EQ(table.value("result", ""), "failed");
  EXPECT_NE(table.value("message", "").find("You are taking a break until"), std::string::npos) << table.dump();
  EXPECT_NE(Deposit("50").value("message", "").find("You are taking a break until"), std::string::npos);

  // The statement of this month once the operator approved the deposit.
  const std::string userid = GameManager::Instance()->UserID;
  server->Admin({"approve-deposit", "1"});
  ASSERT_TRUE(Tap(kPlay + "/Foot/Statement"));
  ASSERT_TRUE(Shown(kStatement));
  const std::string rows = kStatement + "/Rows/";
  ASSERT_TRUE(WaitFor([&] { return LabelText(rows + "Deposits/Value") == "400 PKR"; })) << LabelText(rows + "Deposits/Value");
  const std::string ledger = server->Admin({"ledger", userid});
  EXPECT_NE(ledger.find("+400 deposit deposit:1"), std::string::npos) << ledger;
  EXPECT_EQ(LabelText(rows + "Net/Value"), "0 PKR");
  Shot("statement");
  ASSERT_TRUE(Tap(kStatement + "/Back"));
  EXPECT_TRUE(Shown(kPlay));
  // Back in the menu after an hour of staked play: the reminder with the session's figures. (The
  // clock is set as matches would leave it; RealityCheckServerTest counts the matches' game time.)
  ASSERT_TRUE(StakedPlayClock::Instance());
  StakedPlayClock::Instance()->playedSeconds = 61 * 60;
  GameObject* reminder = FindNamed("RealityCheck");
  ASSERT_TRUE(reminder);
  reminder->GetComponent<RealityCheck>()->CheckNow();
  ASSERT_TRUE(WaitFor([&] { return reminder->GetComponent<RealityCheck>()->shown.has_value(); }));
  Step(0.5f);
  EXPECT_NE(LabelText(reminder->path() + "/Popup/Body/Text").find("Net result: 0 PKR"), std::string::npos)
      << LabelText(reminder->path() + "/Popup/Body/Text");
  Shot("reality_check");
  ASSERT_TRUE(Tap(reminder->path() + "/Popup/Body/Answers/KeepPlaying"));
  EXPECT_FALSE(Shown(reminder->path() + "/Popup"));
  EXPECT_EQ(StakedPlayClock::Instance()->playedSeconds, 0);

  const std::string limits = server->Admin({"limits", userid});
  EXPECT_NE(limits.find("daily deposit limit: 500"), std::string::npos) << limits;
  EXPECT_NE(limits.find("in force: cool_off"), std::string::npos) << limits;
}

}  // namespace
}  // namespace e2e
