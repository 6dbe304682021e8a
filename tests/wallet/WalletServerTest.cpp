// The wallet's screens against the real game server in this process, on loopback: a deposit by
// the add-money screen filed once however often its order is sent again; a conversion the server
// refuses when its own winnings fall short, and the screen showing the server's figures after it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "appstate/GameManager.h"
#include "AnswerProbe.h"
#include "InProcessServer.h"
#include "appstate/SocketManager.h"
#include "appstate/UserDataUpdater.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "lobby/DebugEntry.h"
#include "lobby/kit/Ask.h"
#include "server/AdminCommands.h"
#include "server/LudoServer.h"
#include "server/ServerConfig.h"
#include "wallet/AddMoneyFlowController.h"
#include "wallet/ConvertScreen.h"
#include "wallet/WithdrawFlowController.h"
#include "appstate/Global.h"
#include "engine/Log.h"
#include "lobby/MenuManager.h"
#include "scenes/MenuScenePanels.h"

namespace {

// Drives individual wallet panels, without the menu fixture, against one live server shared by the
// suite. Each test resets the engine, signs in a new account through the debug entry and builds
// its panel under a root that survives scene loads. It then acts through the panel's controls and
// compares three views: the labels on screen, the app state in GameManager and the server's
// records as the admin commands print them. Since server data carries over between tests, accounts
// must use different phones.
class WalletServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // On failure host_ is null and server_ is never set, which SetUp checks before using it.
    host_ = testsupport::InProcessServer::Start("wallet", nullptr, &error);
    ASSERT_TRUE(host_) << error;
    server_ = &host_->server();
    data_ = host_->DataDir();
  }
  static void TearDownTestSuite() {
    // The engine's objects, the socket among them, go before the server they talk to.
    engine::Engine::Get().Reset();
    host_.reset();
    // Cleared because it pointed into the host just destroyed.
    server_ = nullptr;
  }
  void SetUp() override {
    // Objects left from an earlier test are dropped before the platform under them is replaced.
    engine::Engine::Get().Reset();
    platform = &engine::Platform::UseTestPlatform();
    ASSERT_TRUE(server_);
    // Must come before SignIn, which starts connecting.
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(server_->Port()));
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    SocketManager::OverrideServerUrl("");
  }

  template <class F>
  static bool RunUntil(F done) {
    // A steady clock is used so that a change of the system time cannot shorten or stretch the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // The pause gives the server time to work between frames, and the zero tick lets the client
      // take in answers without moving game timers.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine::Engine::Get().Tick(0);
    }
    return true;
  }
  // Registers and signs in an account, returning null if the wait runs out or the login does not
  // take.
  static GameManager* SignIn(const std::string& phone, const std::string& name) {
    DebugEntryOptions o;
    o.phone = phone;
    o.password = "Wallet-Secret-1";
    o.registerName = name;
    o.table = 1;
    engine::Handle<DebugEntry> entry = StartDebugEntry(o);
    // Far beyond RunUntil's 10 seconds, so the cap there decides when to give up, not the entry's
    // own timeout.
    entry->answerTimeoutSeconds = 600;
    // Waits for the entry to leave its three early stages, not for success. A failure or a
    // destroyed entry ends the wait too, which is why isLogin is checked afterwards.
    if (!RunUntil([&] {
          return !entry || (entry->stage != DebugEntryStage::Connecting &&
                            entry->stage != DebugEntryStage::Registering && entry->stage != DebugEntryStage::SigningIn);
        }))
      return nullptr;
    GameManager* gm = GameManager::Instance();
    return gm && gm->isLogin ? gm : nullptr;
  }
  // A panel under a root kept while the entry goes on loading its scenes.
  static engine::GameObject* KeptPanel(const std::string& name) {
    engine::GameObject* root = engine::GameObject::Create("Wallet Root");
    engine::GameObject::DontDestroyOnLoad(root);
    // The panel hangs below a camera below the kept root, so keeping the root keeps both.
    engine::GameObject* panel = engine::GameObject::Create(name, engine::GameObject::Create("Camera", root));
    return panel;
  }
  std::optional<net::Json> AskServer(const std::string& request, const net::Json& payload, const std::string& answer) {
    // One probe serves all questions of a test and is kept across scene loads. If it was
    // destroyed, the handle is false and a new one is made.
    if (!probe_) {
      engine::GameObject* o = engine::GameObject::Create("AnswerProbe");
      engine::GameObject::DontDestroyOnLoad(o);
      probe_ = o->AddComponent<testsupport::AnswerProbe>();
    }
    // RunUntil tests done before its first frame, so a repeated question depends on Ask having
    // cleared the flag of the previous answer.
    probe_->Ask(request, payload, answer);
    if (!RunUntil([&] { return !probe_ || probe_->done; }) || !probe_) return std::nullopt;
    return probe_->answer;
  }
  static std::string Admin(std::vector<std::string> words) {
    std::vector<std::string> args = {"--data", data_.string()};
    args.insert(args.end(), words.begin(), words.end());
    std::ostringstream out, err;
    server::RunAdmin(args, out, err);
    // The exit code is not looked at. Errors are joined to the output, so callers have to check
    // the text for what they expect.
    return out.str() + err.str();
  }

  // Set anew in SetUp; tests use it to supply the picture a player would pick.
  engine::TestPlatform* platform = nullptr;
  engine::Handle<testsupport::AnswerProbe> probe_;
  static inline std::filesystem::path data_;
  static inline server::LudoServer* server_ = nullptr;
  static inline std::unique_ptr<testsupport::InProcessServer> host_;
};

// Files a deposit through the screen, then repeats its order by raw requests, so that the screen's
// own request and the retries meet in the server's records.
TEST_F(WalletServerTest, ADepositIsFiledOnceHoweverOftenItsOrderIsSent) {
  GameManager* gm = SignIn("0300555301", "Daniyal");
  ASSERT_TRUE(gm);
  const std::string userid = gm->UserID;
  BuiltAddMoney b = AddMoneyFlowController::Build(KeptPanel("AddMoneyScreen"), nullptr);
  b.controller->ResetFlow();
  b.controller->ShowScreen(2);
  b.senderTitleInput->SetValue("Daniyal Ahmed");
  b.senderAccountInput->SetValue("03005553011");
  b.transactionRefInput->SetValue("JC-55301");
  b.amountInput->SetValue("1000");
  const std::filesystem::path shot = std::filesystem::path(data_) / "shot.jpg";
  {
    std::vector<uint8_t> jpeg = engine::EncodeJPEG(engine::MakeImage(200, 120, 90, 30, 160), 80);
    std::ofstream(shot, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
  }
  // The picture has to be queued before the upload is asked for, as no player is there to choose
  // one.
  platform->pickedImages.push_back(shot);
  b.controller->OnUploadScreenshot();
  // The visible preview shows that the picture was taken in, and only then is the form submitted.
  ASSERT_TRUE(RunUntil([&] { return b.uploadPreview->gameObject()->activeSelf(); }));
  b.controller->OnSubmitRequest();
  ASSERT_TRUE(RunUntil([&] { return b.controller->shownScreen() == 3; }));
  EXPECT_EQ(b.successAmountLabel->text, "PKR 1,000");
  // Read after the success screen, so it is the id of the order the server accepted.
  const std::string orderId = b.controller->lastOrderId();

  // The same order sent twice more (a retry after a lost answer) answers with the same deposit.
  net::Json again = {{"userid", userid}, {"order_id", orderId}, {"txn_id", "JC-55301"}, {"amount", "1000"},
                     {"status", "Pending"}, {"deposit_method", "EasyPaisa"}, {"sender_account_title", "Daniyal Ahmed"},
                     {"sender_account_number", "03005553011"}, {"payment_screenshot", ""}};
  std::optional<net::Json> first = AskServer("REQ_ADD_DEPOSITE", again, "REQ_ADD_DEPOSITE_RESULT");
  std::optional<net::Json> second = AskServer("REQ_ADD_DEPOSITE", again, "REQ_ADD_DEPOSITE_RESULT");
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(IsSuccessAnswer(*first)) << first->dump();
  EXPECT_EQ((*first)["deposit_id"], (*second)["deposit_id"]);
  const std::string pending = Admin({"deposits", "pending"});
  // One line of the listing is not a deposit, so two line ends mean one deposit. The listing is
  // not limited to this player: another test of the suite that leaves a deposit pending would
  // change the count.
  EXPECT_EQ(std::count(pending.begin(), pending.end(), '\n') - 1, 1) << pending;
  EXPECT_NE(pending.find("amount=1000"), std::string::npos) << pending;
  // A new order with the same transfer reference is the server's to refuse.
  again["order_id"] = "DEP-1-001";
  std::optional<net::Json> other = AskServer("REQ_ADD_DEPOSITE", again, "REQ_ADD_DEPOSITE_RESULT");
  ASSERT_TRUE(other);
  EXPECT_FALSE(IsSuccessAnswer(*other));
  EXPECT_EQ(AnswerMessage(*other), "This transaction reference was already submitted");
  EXPECT_FLOAT_EQ(gm->Points, 0) << "nothing is paid before the operator approves";
  // A card checkout's order is the server's to make; this server has no gateway connected.
  std::optional<net::Json> order = AskServer("REQ_CREATE_PAYMENT_ORDER", {{"userid", userid}, {"order_amount", "500"}},
                                             "REQ_CREATE_PAYMENT_ORDER_RESULT");
  ASSERT_TRUE(order);
  EXPECT_FALSE(IsSuccessAnswer(*order));
  EXPECT_EQ(AnswerMessage(*order), "Online checkout is not available. Please add money by transfer.");
}

// Converts twice, first more than the server holds and then less, to show that the device's
// figures give way to the server's.
TEST_F(WalletServerTest, TheServerDecidesAConversionAndTheScreenShowsItsFigures) {
  GameManager* gm = SignIn("0300555302", "Erum");
  ASSERT_TRUE(gm);
  const std::string userid = gm->UserID;
  if (!UserDataUpdater::Instance()) engine::GameObject::Create("UserDataUpdater")->AddComponent<UserDataUpdater>();
  // Gives the account 80 winnings on the server. Admin does not report a failure itself, so the
  // word in its output is the check.
  EXPECT_NE(Admin({"credit", userid, "winnings", "80", "--reason", "prize"}).find("credited"), std::string::npos);
  BuiltConvert c = ConvertScreen::Build(KeptPanel("ConvertScreen"), nullptr);
  // The device believes in more winnings than the server holds.
  gm->WinningAmount = 500;
  gm->Points = 0;
  c.amountInputField->SetValue("300");
  c.screen->OnConvert();
  // 500 - 300 = 200 is the device's own sum. It is checked before any frame runs, because the
  // server's answer will replace it.
  EXPECT_FLOAT_EQ(gm->WinningAmount, 200) << "the change is shown at once";
  // Waits for the figures as well as the closed call, since the refreshed balances need not arrive
  // in the same frame as the refusal.
  ASSERT_TRUE(RunUntil([&] { return kit::AskCall::Open() == 0 && gm->WinningAmount == 80 && gm->Points == 0; }))
      << "points=" << gm->Points << " winnings=" << gm->WinningAmount;
  c.amountInputField->SetValue("30");
  c.screen->OnConvert();
  // Exactly one request is under way right after the tap, so the wait below has something to wait
  // for.
  EXPECT_EQ(kit::AskCall::Open(), 1);
  // Waits on the call and not on the balances, which the device may already show before the server
  // has agreed.
  ASSERT_TRUE(RunUntil([&] { return kit::AskCall::Open() == 0; })) << "the server's answer";
  // From 80 winnings and 0 points, converting 30 leaves 50 and 30.
  EXPECT_TRUE(gm->WinningAmount == 50 && gm->Points == 30)
      << "points=" << gm->Points << " winnings=" << gm->WinningAmount;
  // The ledger is the server's own record, so it proves the conversion was booked there and not
  // just displayed.
  const std::string ledger = Admin({"ledger", userid});
  EXPECT_NE(ledger.find("balances: points=30 winnings=50"), std::string::npos) << ledger;
  EXPECT_NE(ledger.find("convert_to_points"), std::string::npos) << ledger;
}

// Walks the older withdrawal and bank forms in a built menu, reading each outcome from the shared
// message panel.
TEST_F(WalletServerTest, TheOlderFormsCheckTheIdentityAndSaveBankDetailsWithTheirBeneficiary) {
  // Capturing starts before anything else so that the beneficiary lines, checked near the end, are
  // not missed.
  engine::LogCapture log;
  GameManager* gm = SignIn("0300555303", "Farah");
  ASSERT_TRUE(gm);
  if (!Global::Instance()) engine::GameObject::Create("Global")->AddComponent<Global>();
  engine::GameObject* root = engine::GameObject::Create("UI Root");
  engine::GameObject::DontDestroyOnLoad(root);
  scenes::BuiltMenu menu = scenes::BuildMenu(engine::GameObject::Create("Camera", root));
  // Index 9 is the screen the withdrawal flow is built on, and the same index is switched to
  // below.
  BuiltWithdraw w = WithdrawFlowController::Build(menu.menu()->allScreens[9].get(), menu.menu());
  // Reads the label afresh at each call. The old text stays until another message replaces it, so
  // the checks rely on successive messages being different.
  auto message = [&] { return menu.menu()->messagePanel->child("message")->GetComponent<engine::Label>()->text; };
  menu.menu()->SwitchScreen(9);
  engine::Engine::Get().Tick(0);
  // The older withdrawal form: the identity check first, whatever the rest.
  w.openLegacy->Click();
  engine::Engine::Get().Tick(0);
  w.legacy.InputWthAmount->SetValue("150");
  w.legacy.manager->Request_Withdraw();
  EXPECT_EQ(message(), "Please Verifiy KYC First.");
  // Set only in the app state. With the identity check passed, the same request gets as far as the
  // missing payout id.
  gm->KYCStatus = "1";
  w.legacy.manager->Request_Withdraw();
  EXPECT_EQ(message(), "Please Check UPI ID or Bank ID again.");
  w.legacy.manager->Off_Panel(w.legacy.modal.root.get());

  // Bank details: all four needed; saved on the server and registered as the payout beneficiary.
  w.openBankDetails->Click();
  engine::Engine::Get().Tick(0);
  w.bankDetails.inputAccHolder->SetValue("Farah Naz");
  w.bankDetails.inputBank->SetValue("Meezan Bank");
  w.bankDetails.inputAccNum->SetValue("");
  // The IFSC field has not been filled at this point either, so the refusal is not tied to the
  // account number alone.
  w.bankDetails.manager->Submit_BankInfo();
  EXPECT_EQ(message(), "Please Check the Input Field Again");
  w.bankDetails.inputAccNum->SetValue("0101234567");
  w.bankDetails.IFSC->SetValue("MEZN0001");
  w.bankDetails.manager->Submit_BankInfo();
  // The app state takes the bank name at once, before any frame could bring the server's answer.
  EXPECT_EQ(gm->BankName, "Meezan Bank");
  ASSERT_TRUE(RunUntil([&] { return message() == "BankInfo Updated Successfully !"; })) << message();
  // The beneficiary is reported in the log apart from the saved message, so it gets a wait of its
  // own.
  ASSERT_TRUE(RunUntil([&] { return log.Contains("[Wallet] beneficiary:"); }));
  EXPECT_TRUE(log.Contains("Beneficiary noted"));
  // The saved bank is the older form's bank id.
  w.openLegacy->Click();
  // The form is given a frame after the click before its prefilled field is read.
  engine::Engine::Get().Tick(0);
  EXPECT_EQ(w.legacy.InputBankID->value, "Meezan Bank");
}

}  // namespace
