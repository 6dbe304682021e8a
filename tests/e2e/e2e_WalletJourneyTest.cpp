// A player's money by taps, through the front end's input code, against the real ludo-server on
// loopback: a deposit with a screenshot, approved by the operator's command and seen in the
// balance with its offer's bonus; a withdrawal refused before the identity check, then accepted
// and held, rejected by the operator and the amount back; winnings converted to points. Every
// figure on the wallet screen equals the server's ledger for the account.
//
// Game time is stepped explicitly; the network is waited for with frames of no game time and a
// real-time cap.
#include <SDL.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

#include "E2eHarness.h"
#include "appstate/GameManager.h"
#include "appstate/SocketManager.h"
#include "engine/Base64.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "frontend/AppStart.h"
#include "frontend/FrontEnd.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "profile/FileChooser.h"
#include "wallet/AddMoneyFlowController.h"

namespace e2e {
namespace {

using engine::GameObject;

constexpr float kFrame = 1.0f / 60;
constexpr double kNetworkCap = 20;  // seconds of real time for any one answer

const std::string kMenu = "UI Root/Camera/MenuManager/";
const std::string kOtpPanel = kMenu + "LoginPanel/OTP_Panel";
const std::string kStart = kMenu + "LoginPanel/StartPanel";
const std::string kPhonePanel = kMenu + "LoginPanel/PhoneLoginPanel";
const std::string kHome = kMenu + "HomePanel";
const std::string kWallet = kMenu + "WalletScreen/";
const std::string kAdd = kMenu + "AddMoneyScreen/";
const std::string kWithdraw = kMenu + "WithdrawScreen/";

// Asks the game server once on the client's own connection, for what the test does outside the
// screens this journey covers (the identity check's submission).
class ServerProbe : public engine::Component {
 public:
  std::optional<net::Json> answer;
  bool done = false;
  void Ask(std::string request, net::Json payload, std::string answerEvent) {
    done = false;
    StartRoutine(Run(engine::Handle<ServerProbe>(this), std::move(request), std::move(payload), std::move(answerEvent)));
  }

 private:
  static engine::Routine Run(engine::Handle<ServerProbe> self, std::string request, net::Json payload,
                             std::string answerEvent) {
    std::optional<net::Json> a = co_await kit::Ask(self, request, payload, answerEvent, 600);
    if (!self) co_return;
    self->answer = std::move(a);
    self->done = true;
  }
};

net::Json Config() {
  net::Json c = net::Json::object();
  c["password_hash"] = {{"opslimit", 1}, {"memlimit", 8192}};
  c["game"] = {{"signup_bonus", 0}, {"min_withdraw", 100}, {"max_withdraw", 5000}};
  c["payment_methods"] = {{"easypaisa", {{"enabled", true}, {"title", "Ludo Payments"}, {"number", "03001112223"}}}};
  return c;
}

class WalletJourneyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    engine::Engine::Get().Reset();
    platform = &engine::Platform::UseTestPlatform();
    dir = FreshDir("wallet_journey");
    ServerSetup setup;
    setup.config = Config();
    server = std::make_unique<Server>(dir, setup);
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    fe_.reset();
    SocketManager::OverrideServerUrl("");
  }

  void StartClient() {
    std::string error;
    fe_ = frontend::FrontEnd::Create(frontend::LaunchOptions::Video::Headless, 540, 960, error);
    ASSERT_TRUE(fe_) << error;
    frontend::LaunchOptions options;
    options.video = frontend::LaunchOptions::Video::Headless;
    options.mute = true;
    options.server = server->Url();
    ASSERT_TRUE(frontend::StartApp(options));
    Frame(kFrame);
    ASSERT_TRUE(WaitFor([] {
      SocketManager* sm = SocketManager::Instance();
      return sm && sm->GetSocketIOComponent()->IsConnected();
    })) << "no connection to the server";
  }

  void Frame(float dt) { fe_->Frame(dt, false); }
  void Step(float seconds) {
    for (float t = 0; t < seconds; t += kFrame) Frame(kFrame);
  }
  bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kNetworkCap);
    while (std::chrono::steady_clock::now() < end) {
      Frame(0);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return false;
  }
  static bool Shown(const std::string& path) {
    GameObject* o = GameObject::Find(path);
    return o && o->activeInHierarchy();
  }
  ::testing::AssertionResult Tap(const std::string& path) {
    GameObject* o = GameObject::Find(path);
    if (!o) return ::testing::AssertionFailure() << path << " does not exist";
    if (!o->activeInHierarchy()) return ::testing::AssertionFailure() << path << " is hidden";
    auto* button = o->GetComponent<engine::Button>();
    if (!button) return ::testing::AssertionFailure() << path << " is no button";
    const engine::Rect r = button->clickRect();
    const float x = r.x + r.width / 2, y = r.y + r.height / 2;
    if (engine::HitTest(x, y) != button) return ::testing::AssertionFailure() << path << " is covered";
    fe_->input().PointerDown(x, y);
    Frame(kFrame);
    fe_->input().PointerUp(x, y);
    Frame(kFrame);
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult Type(const std::string& path, const std::string& text) {
    ::testing::AssertionResult tapped = Tap(path);
    if (tapped) {
      fe_->input().TypeText(text);
      Frame(kFrame);
    }
    return tapped;
  }
  std::string MessageLine() {
    MenuManager* m = MenuManager::Instance();
    if (!m || !m->messagePanel || !m->messagePanel->activeSelf()) return "";
    return m->messagePanel->child("message")->GetComponent<engine::Label>()->text;
  }
  std::string LabelText(const std::string& path) {
    GameObject* o = GameObject::Find(path);
    auto* l = o ? o->GetComponent<engine::Label>() : nullptr;
    return l ? l->text : "<none>";
  }
  void Shot(const std::string& name) {
    fe_->Redraw();
    if (auto img = fe_->Capture()) {
      std::vector<uint8_t> png = engine::EncodePNG(*img);
      std::ofstream(dir / (name + ".png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }
  }

  // Past the first start and signed in by taps with the password.
  void SignIn(const std::string& phone) {
    for (int i = 0; i < 40 && !Shown(kStart); ++i) {
      for (const char* panel : {"ResponsibilityPanel", "tutorialScreen"}) {
        std::function<GameObject*(GameObject*)> walk = [&](GameObject* o) -> GameObject* {
          if (o->name() == panel) return o;
          for (GameObject* c : o->children())
            if (GameObject* f = walk(c)) return f;
          return nullptr;
        };
        GameObject* found = nullptr;
        for (GameObject* root : GameObject::Roots())
          if ((found = walk(root))) break;
        if (!found || !found->activeInHierarchy()) continue;
        for (auto* b : found->GetComponentsInChildren<engine::Button>(true)) {
          const std::string name = b->gameObject()->name();
          if (!b->gameObject()->activeInHierarchy()) continue;
          if (name.find("Agree") != std::string::npos || name.find("Next") != std::string::npos ||
              name.find("Forward") != std::string::npos || name.find("Skip") != std::string::npos) {
            Tap(b->gameObject()->path());
            break;
          }
        }
      }
      Step(0.5f);
    }
    ASSERT_TRUE(Shown(kStart));
    ASSERT_TRUE(Tap(kStart + "/Form/PhoneButton"));
    ASSERT_TRUE(Type(kPhonePanel + "/Form/Phone", phone));
    ASSERT_TRUE(Tap(kPhonePanel + "/Form/Continue"));
    ASSERT_TRUE(WaitFor([&] { return Shown(kOtpPanel); }));
    ASSERT_TRUE(Type(kOtpPanel + "/Form/Password", "secret123"));
    ASSERT_TRUE(Tap(kOtpPanel + "/Form/LoginbuttonButton"));
    ASSERT_TRUE(WaitFor([] { return GameManager::Instance() && GameManager::Instance()->isLogin; }));
    Step(2.1f);
    ASSERT_TRUE(Shown(kHome));
  }

  // Balance polls until the app state holds these figures.
  ::testing::AssertionResult BalancesBecome(float points, float winnings, int bonus) {
    for (int i = 0; i < 4; ++i) {
      Step(5.1f);
      const GameManager& gm = *GameManager::Instance();
      if (WaitFor([&] { return gm.Points == points && gm.WinningAmount == winnings && gm.Bonus == bonus; }))
        return ::testing::AssertionSuccess();
    }
    const GameManager& gm = *GameManager::Instance();
    return ::testing::AssertionFailure() << "points=" << gm.Points << " winnings=" << gm.WinningAmount
                                         << " bonus=" << gm.Bonus;
  }
  // The wallet tab opened again (its figures are written when it shows).
  void OpenWallet() {
    if (Shown(kMenu + "WalletScreen")) ASSERT_TRUE(Tap(kMenu + "footer/Tabs/Home"));
    ASSERT_TRUE(Tap(kMenu + "footer/Tabs/Wallet"));
    ASSERT_TRUE(Shown(kMenu + "WalletScreen"));
  }
  // The wallet's four figures as the server's ledger has them.
  void WalletEqualsLedger() {
    OpenWallet();
    const std::string ledger = server->Admin({"ledger", userid});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(ledger, m, std::regex(R"(balances: points=([0-9.]+) winnings=([0-9.]+) bonus=([0-9.]+))")))
        << ledger;
    EXPECT_DOUBLE_EQ(std::stod(LabelText(kWallet + "Figures/Deposit/Value")), std::stod(m[1]));
    EXPECT_DOUBLE_EQ(std::stod(LabelText(kWallet + "Figures/Winnings/Value")), std::stod(m[2]));
    EXPECT_DOUBLE_EQ(std::stod(LabelText(kWallet + "Figures/Bonus/Value")), std::stod(m[3]));
    EXPECT_EQ(LabelText(kWallet + "MyBalance/Total"),
              "PKR " + net::FloatText(std::stof(m[1]) + std::stof(m[2]) + std::stof(m[3])));
  }
  // The id of the first line of an admin listing that starts with `kind`.
  std::string FirstId(const std::string& listing, const std::string& kind) {
    std::smatch m;
    if (!std::regex_search(listing, m, std::regex(kind + R"( (\d+) )"))) return "";
    return m[1];
  }
  ServerProbe* Probe() {
    if (!probe_) {
      GameObject* o = GameObject::Create("WalletJourneyProbe");
      GameObject::DontDestroyOnLoad(o);
      probe_ = o->AddComponent<ServerProbe>();
    }
    return probe_.get();
  }
  std::optional<net::Json> AskServer(const std::string& request, const net::Json& payload, const std::string& answer) {
    ServerProbe* p = Probe();
    p->Ask(request, payload, answer);
    if (!WaitFor([&] { return p->done; })) return std::nullopt;
    return p->answer;
  }

  engine::TestPlatform* platform = nullptr;
  std::filesystem::path dir;
  std::unique_ptr<Server> server;
  std::unique_ptr<frontend::FrontEnd> fe_;
  engine::Handle<ServerProbe> probe_;
  std::string userid;
};

TEST_F(WalletJourneyTest, DepositApprovedWithdrawHeldAndReturnedConversionAllAsTheLedgerSays) {
  userid = server->Register("Asha", "03001234567", "secret123");
  ASSERT_FALSE(userid.empty());
  StartClient();
  SignIn("03001234567");
  GameManager& gm = *GameManager::Instance();

  // ---- A deposit of 500 from the home's first offer (PKR 500 with 25 extra), with a screenshot.
  Step(1.1f);  // the status check asks for the offers
  ASSERT_TRUE(WaitFor([] { return GameObject::Find(kHome + "/OfferTrans/0") != nullptr; }));
  Frame(kFrame);
  ASSERT_TRUE(Tap(kHome + "/OfferTrans/0"));
  ASSERT_TRUE(Shown(kMenu + "AddMoneyScreen"));
  Shot("add_money_methods");
  ASSERT_TRUE(Tap(kAdd + "PaymentMethod/Buttons/ContinueButton"));
  EXPECT_EQ(LabelText(kAdd + "TransferDetails/AccountCard/AccountTitle"), "Ludo Payments");
  EXPECT_EQ(LabelText(kAdd + "TransferDetails/AccountCard/AccountNumber"), "03001112223");
  Shot("add_money_transfer");
  ASSERT_TRUE(Tap(kAdd + "TransferDetails/Buttons/TransferredButton"));
  const std::string form = kAdd + "ShareDetails/Form/";
  ASSERT_TRUE(Type(form + "SenderAccountTitleInput", "Asha Bibi"));
  ASSERT_TRUE(Type(form + "SenderAccountNumberInput", "03007654321"));
  ASSERT_TRUE(Type(form + "TransactionReferenceNumberInput", "EP-778812"));
  EXPECT_EQ(GameObject::Find(form + "Amount(PKR)Input")->GetComponent<engine::Input>()->value, "500") << "the offer's amount";
  const std::filesystem::path shot = dir / "transfer.png";
  {
    std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(320, 200, 30, 160, 90));
    std::ofstream(shot, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  }
  // The player picks the file in the in-window chooser.
  FileChooser::StartFolder() = dir;
  ASSERT_TRUE(Tap(kAdd + "ShareDetails/UploadBox/UploadButton"));
  Step(0.4f);
  ASSERT_TRUE(Shown("UI Root/Camera/FileChooser"));
  {
    const std::string chooser = "UI Root/Camera/FileChooser/Popup/";
    int row = -1;
    for (int i = 0; i < FileChooser::kRows; ++i)
      if (Shown(chooser + "Row" + std::to_string(i)) && LabelText(chooser + "Row" + std::to_string(i) + "/Text") == "transfer.png")
        row = i;
    ASSERT_GE(row, 0) << "transfer.png is listed";
    ASSERT_TRUE(Tap(chooser + "Row" + std::to_string(row)));
    Shot("add_money_chooser");
    ASSERT_TRUE(Tap(chooser + "Open"));
  }
  Frame(kFrame);
  EXPECT_EQ(MessageLine(), "Screenshot selected.");
  Shot("add_money_share");
  ASSERT_TRUE(Tap(kAdd + "ShareDetails/Buttons/SubmitButton"));
  ASSERT_TRUE(WaitFor([&] { return Shown(kAdd + "Success"); })) << MessageLine();
  EXPECT_EQ(LabelText(kAdd + "Success/SummaryCard/AmountRow/Value"), "PKR 500");
  Shot("add_money_success");
  EXPECT_FLOAT_EQ(gm.Points, 0) << "nothing is credited before the operator approves";

  // The same order sent again (a retry after a lost answer) is filed once.
  auto* addMoney = GameObject::Find(kMenu + "AddMoneyScreen")->GetComponent<AddMoneyFlowController>();
  net::Json again = {{"userid", userid}, {"order_id", addMoney->lastOrderId()}, {"txn_id", "EP-778812"},
                     {"amount", "500"}, {"status", "Pending"}, {"deposit_method", "EasyPaisa"},
                     {"sender_account_title", "Asha Bibi"}, {"sender_account_number", "03007654321"},
                     {"payment_screenshot", ""}};
  std::optional<net::Json> resent = AskServer("REQ_ADD_DEPOSITE", again, "REQ_ADD_DEPOSITE_RESULT");
  ASSERT_TRUE(resent);
  EXPECT_EQ((*resent)["result"], "success");
  const std::string pending = server->Admin({"deposits", "pending"});
  EXPECT_NE(pending.find("1 deposit(s)"), std::string::npos) << pending;

  // The operator approves; the balance follows with the 500 offer's bonus of 25.
  const std::string depositId = FirstId(pending, "deposit");
  ASSERT_FALSE(depositId.empty());
  EXPECT_NE(server->Admin({"approve-deposit", depositId}).find("approved"), std::string::npos);
  ASSERT_TRUE(Tap(kAdd + "Success/GoToWalletButton"));
  ASSERT_TRUE(BalancesBecome(500, 0, 25));
  WalletEqualsLedger();
  Shot("wallet_after_deposit");

  // ---- A withdrawal before the identity check is refused on Submit.
  const std::string w = kWithdraw + "EnterDetails/Form/";
  auto fillWithdrawal = [&](const std::string& amount) {
    OpenWallet();
    ASSERT_TRUE(Tap(kWallet + "Buttons/Money/WithdrawMoneyButton"));
    ASSERT_TRUE(Tap(kWithdraw + "PaymentMethod/Buttons/ContinueButton"));
    ASSERT_TRUE(Type(w + "Amount(PKR)Input", amount));
    ASSERT_TRUE(Type(w + "SenderAccountTitleInput", "Asha Bibi"));
    ASSERT_TRUE(Type(w + "SenderAccountNumberInput", "03007654321"));
    ASSERT_TRUE(Tap(kWithdraw + "EnterDetails/Buttons/ContinueButton"));
  };
  fillWithdrawal("6000");
  EXPECT_EQ(MessageLine(), "* Max Withdraw Amount is 5000");
  fillWithdrawal("200");
  ASSERT_TRUE(Shown(kWithdraw + "Review"));
  Shot("withdraw_review");
  ASSERT_TRUE(Tap(kWithdraw + "Review/Buttons/SubmitButton"));
  EXPECT_EQ(MessageLine(), "Please verify KYC first.");
  EXPECT_NE(server->Admin({"withdrawals", "pending"}).find("0 withdrawal(s)"), std::string::npos);

  // The identity check submitted with two photos and approved by the operator.
  const std::string photo = engine::Base64Encode(engine::EncodePNG(engine::MakeImage(300, 200, 200, 180, 150)));
  std::string sides[2];
  for (std::string& side : sides) {
    std::optional<net::Json> up = AskServer("UPLOAD_LIC_PHOTO", {{"userid", userid}, {"photo_data", photo}},
                                            "UPLOAD_LIC_PHOTO_RESULT");
    ASSERT_TRUE(up && up->contains("photo_url")) << (up ? up->dump() : "no answer");
    side = (*up)["photo_url"];
  }
  std::optional<net::Json> kyc = AskServer(
      "REQ_KYC_INFO",
      {{"userid", userid}, {"document_number", "3520212345671"}, {"first_name", "Asha"}, {"last_name", "Bibi"},
       {"dob", "1995-04-12"}, {"document_type", "CNIC"}, {"document_image", sides[0]}, {"back_image", sides[1]}},
      "REQ_KYC_RESULT");
  ASSERT_TRUE(kyc && (*kyc)["result"] == "success") << (kyc ? kyc->dump() : "no answer");
  const std::string kycId = FirstId(server->Admin({"kyc", "pending"}), "kyc");
  ASSERT_FALSE(kycId.empty());
  server->Admin({"approve-kyc", kycId});
  std::optional<net::Json> status = AskServer("REQ_CHECK_KYC", {{"userid", userid}}, "REQ_CHECK_KYC_RESULT");
  ASSERT_TRUE(status);
  gm.KYCStatus = (*status)["status"];  // as the home's status check stores it
  ASSERT_EQ(gm.KYCStatus, "1");

  // ---- Now the withdrawal is accepted and its amount held.
  fillWithdrawal("200");
  ASSERT_TRUE(Tap(kWithdraw + "Review/Buttons/SubmitButton"));
  ASSERT_TRUE(WaitFor([&] { return Shown(kWithdraw + "Success"); })) << MessageLine();
  EXPECT_EQ(LabelText(kWithdraw + "Success/SummaryCard/StatusBadgeRow/Value"), "Pending");
  Shot("withdraw_success");
  const std::string held = server->Admin({"withdrawals", "pending"});
  EXPECT_NE(held.find("amount=200"), std::string::npos) << held;
  ASSERT_TRUE(BalancesBecome(300, 0, 25));
  WalletEqualsLedger();

  // The operator rejects it: the amount comes back.
  server->Admin({"reject-withdrawal", FirstId(held, "withdrawal")});
  ASSERT_TRUE(BalancesBecome(500, 0, 25));
  WalletEqualsLedger();

  // ---- Winnings converted to points: the server moves them.
  server->Admin({"credit", userid, "winnings", "120", "--reason", "match prize stand-in"});
  ASSERT_TRUE(BalancesBecome(500, 120, 25));
  OpenWallet();
  ASSERT_TRUE(Tap(kWallet + "Buttons/More/ConvertToPointsButton"));
  ASSERT_TRUE(Type(kMenu + "ConvertScreen/amountInputField", "150"));
  ASSERT_TRUE(Tap(kMenu + "ConvertScreen/ConvertButton"));
  EXPECT_EQ(MessageLine(), "Insufficient winning amount");
  GameObject::Find(kMenu + "ConvertScreen/amountInputField")->GetComponent<engine::Input>()->SetValue("");
  ASSERT_TRUE(Type(kMenu + "ConvertScreen/amountInputField", "70"));
  ASSERT_TRUE(Tap(kMenu + "ConvertScreen/ConvertButton"));
  EXPECT_EQ(MessageLine(), "Points Added in Balance.");
  Shot("convert");
  ASSERT_TRUE(WaitFor([&] { return server->Admin({"ledger", userid}).find("convert_to_points") != std::string::npos; }));
  ASSERT_TRUE(BalancesBecome(570, 50, 25));
  WalletEqualsLedger();
  Shot("wallet_final");
  EXPECT_EQ(server->Log().find(photo.substr(0, 200)), std::string::npos) << "no document picture in the log";
}

}  // namespace
}  // namespace e2e
