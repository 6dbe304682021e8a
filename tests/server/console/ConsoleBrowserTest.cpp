// The operators' console in a real headless browser (Debian's chromium through chromedriver): an
// operator signs in, approves a deposit with its screenshot on the page, verifies an identity and
// rejects a withdrawal, while the player watches the balance over the game protocol. Every page
// is also saved as a screenshot under the build folder (console-shots/) to be looked at.
#include <gtest/gtest.h>

#include "ConsoleTestKit.h"
#include "WebDriver.h"

using namespace servertest;
using namespace consoletest;

namespace {

constexpr const char* kOperatorPassword = "console-pass-123";

std::filesystem::path ShotPath(const std::string& name) {
  return std::filesystem::path(LUDO_BINARY_DIR) / "console-shots" / (name + ".png");
}

class ConsoleBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = ChromeDriver::MissingProgram();
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: scripts/bootstrap installs chromium and chromium-driver";
    server = std::make_unique<ConsoleServer>(dir.path(), FastConfig(), SystemClock());
    ASSERT_EQ(AddOperator(dir.path(), "alice", kOperatorPassword), 0);
    player = NewPlayer(server->GamePort(), "Kiran <b>K</b>", "03101234567");
    driver = std::make_unique<ChromeDriver>();
    ASSERT_TRUE(driver->Ready()) << "chromedriver did not start";
  }

  static server::Clock SystemClock() { return server::SystemClock(); }

  std::unique_ptr<Browser> SignedInBrowser(int width, int height) {
    auto browser = std::make_unique<Browser>(*driver, width, height);
    EXPECT_TRUE(browser->Open()) << "no browser session";
    browser->Go(server->ConsoleUrl() + "/login");
    EXPECT_TRUE(browser->Type("input[name=name]", "alice"));
    EXPECT_TRUE(browser->Type("input[name=password]", kOperatorPassword));
    EXPECT_TRUE(browser->Click("#signin"));
    bool in = browser->WaitForText("deposits to review");
    EXPECT_TRUE(in) << browser->Run("return document.querySelector('input[name=name]') ? document.querySelector('input[name=name]').value : document.body.innerText;").dump();
    return browser;
  }

  // The pixel width a picture was decoded at on the page (0 when it did not load).
  static int LoadedWidth(Browser& b, const std::string& css) {
    nlohmann::json w = b.Run("const i = document.querySelector('" + css + "'); return i && i.complete ? i.naturalWidth : 0;");
    return w.is_number() ? w.get<int>() : 0;
  }

  TempDir dir;
  std::unique_ptr<ConsoleServer> server;
  Player player;
  std::unique_ptr<ChromeDriver> driver;
};

TEST_F(ConsoleBrowser, AnOperatorRunsTheDayFromTheConsole) {
  std::string deposit = FileDeposit(player, "500", "TXN-778899");
  std::string forged = FileDeposit(player, "700", "TXN-778900");
  ASSERT_TRUE(FileKyc(player, "Kiran"));
  {
    Browser stranger(*driver, 412, 915);
    stranger.Go(server->ConsoleUrl() + "/deposits");
    ASSERT_TRUE(stranger.WaitForText("Ludo console")) << "the sign-in page, not the deposits";
    ASSERT_TRUE(stranger.SaveScreenshot(ShotPath("login-phone")));
  }
  auto browser = SignedInBrowser(412, 915);  // a phone's width
  ASSERT_TRUE(browser->SaveScreenshot(ShotPath("overview-phone")));

  // The deposit, with its screenshot loaded on the page.
  browser->Go(server->ConsoleUrl() + "/deposits");
  ASSERT_TRUE(browser->WaitForText("Deposit " + deposit + ": 500 PKR by JazzCash"));
  EXPECT_EQ(LoadedWidth(*browser, "#deposit-" + deposit + " img"), 360);
  EXPECT_TRUE(browser->WaitForText("TXN-778899"));
  EXPECT_NE(browser->Source().find("Sender &lt;b&gt;X&lt;/b&gt;"), std::string::npos) << "player text escaped";
  ASSERT_TRUE(browser->SaveScreenshot(ShotPath("deposits-phone")));
  ASSERT_TRUE(browser->Type("#deposit-" + deposit + " input[name=note]", "seen in JazzCash"));
  ASSERT_TRUE(browser->Click("#deposit-" + deposit + " button.ok"));
  ASSERT_TRUE(browser->WaitForText("Deposit " + deposit + " approved"));
  EXPECT_EQ(PointsOf(player), "500") << "the player sees the credit over the game protocol";

  // A form whose token was tampered with changes nothing.
  browser->Run("document.querySelector('#deposit-" + forged + " input[name=csrf]').value = 'forged'; return 0;");
  ASSERT_TRUE(browser->Click("#deposit-" + forged + " button.ok"));
  EXPECT_TRUE(browser->WaitForText("did not come from this console"));
  ASSERT_TRUE(browser->SaveScreenshot(ShotPath("forged-form")));
  EXPECT_EQ(PointsOf(player), "500");

  // The identity check, both photos side by side.
  browser->Resize(1280, 900);
  browser->Go(server->ConsoleUrl() + "/kyc");
  ASSERT_TRUE(browser->WaitForText("Identity check 1: Kiran Khan"));
  EXPECT_EQ(LoadedWidth(*browser, "#kyc-1 figure:nth-of-type(1) img"), 480);
  EXPECT_EQ(LoadedWidth(*browser, "#kyc-1 figure:nth-of-type(2) img"), 480);
  ASSERT_TRUE(browser->SaveScreenshot(ShotPath("kyc")));
  ASSERT_TRUE(browser->Click("#kyc-1 button.ok"));
  ASSERT_TRUE(browser->WaitForText("Identity check 1 verified"));

  // The now verified player asks for a withdrawal; the operator rejects it and the amount is back.
  Json held = FileWithdrawal(player, "150");
  ASSERT_EQ(Text(held, "result"), "success") << held.dump();
  EXPECT_EQ(PointsOf(player), "350");
  browser->Go(server->ConsoleUrl() + "/withdrawals");
  ASSERT_TRUE(browser->WaitForText("Withdrawal 1: 150 PKR"));
  ASSERT_TRUE(browser->SaveScreenshot(ShotPath("withdrawals")));
  ASSERT_TRUE(browser->Type("#withdrawal-1 input[name=note]", "wallet name does not match"));
  ASSERT_TRUE(browser->Click("#withdrawal-1 button.no"));
  ASSERT_TRUE(browser->WaitForText("Withdrawal 1 rejected"));
  EXPECT_EQ(PointsOf(player), "500");

  // Every decision is in the account's audit rows under the operator's name.
  browser->Go(server->ConsoleUrl() + "/accounts/" + player.userid);
  ASSERT_TRUE(browser->WaitForText("Audit"));
  std::string page = browser->Source();
  for (const char* action : {"deposit_approve", "kyc_approve", "withdraw_reject"})
    EXPECT_NE(page.find(std::string("console:alice</td><td>") + action), std::string::npos) << action;
  ASSERT_TRUE(browser->SaveScreenshot(ShotPath("account")));

  browser->Go(server->ConsoleUrl() + "/");
  ASSERT_TRUE(browser->WaitForText("Today (UTC)"));
  ASSERT_TRUE(browser->SaveScreenshot(ShotPath("overview")));
  Player asha = NewPlayer(server->GamePort(), "Asha", "03001110001");
  ASSERT_FALSE(StartPrivateMatch(dir.path(), player, asha, "25").empty());
  bool turnShown = false;
  for (int i = 0; i < 100 && !turnShown; ++i) {
    browser->Go(server->ConsoleUrl() + "/matches");
    turnShown = browser->WaitForText("Turn", std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(turnShown) << browser->Source();
  ASSERT_TRUE(browser->SaveScreenshot(ShotPath("matches")));
  browser->Go(server->ConsoleUrl() + "/accounts");
  ASSERT_TRUE(browser->WaitForText("Accounts"));
  ASSERT_TRUE(browser->SaveScreenshot(ShotPath("accounts")));
}

TEST_F(ConsoleBrowser, TheSameDepositApprovedFromTwoBrowsersIsCreditedOnce) {
  std::string deposit = FileDeposit(player, "500", "TXN-1");
  auto first = SignedInBrowser(1000, 800);
  auto second = SignedInBrowser(1000, 800);
  for (Browser* b : {first.get(), second.get()}) {
    b->Go(server->ConsoleUrl() + "/deposits");
    ASSERT_TRUE(b->WaitForText("Deposit " + deposit + ": 500 PKR"));
  }
  // Both press Approve on the page they have open: the second is told it is decided.
  std::thread other([&] { second->Click("#deposit-" + deposit + " button.ok"); });
  first->Click("#deposit-" + deposit + " button.ok");
  other.join();
  const std::string won = "Deposit " + deposit + " approved", lost = "Deposit " + deposit + " is already Approved";
  Browser* loser = nullptr;
  for (int i = 0; i < 200 && !loser; ++i) {
    if (first->WaitForText(won, std::chrono::milliseconds(0)) && second->WaitForText(lost, std::chrono::milliseconds(0)))
      loser = second.get();
    else if (second->WaitForText(won, std::chrono::milliseconds(0)) && first->WaitForText(lost, std::chrono::milliseconds(0)))
      loser = first.get();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(loser) << "one browser shows the approval, the other the refusal";
  ASSERT_TRUE(loser->SaveScreenshot(ShotPath("refused")));
  EXPECT_EQ(PointsOf(player), "500");
}

}  // namespace
