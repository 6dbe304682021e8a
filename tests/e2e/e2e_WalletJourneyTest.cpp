// A player's money by taps, through the front end's input code, against the real ludo-server on
// loopback: a deposit with a screenshot, approved by the operator's command and seen in the
// balance with its offer's bonus; a withdrawal refused before the identity check, then accepted
// and held, rejected by the operator and the amount back; winnings converted to points. Every
// figure on the wallet screen equals the server's ledger for the account.
//
// Game time is stepped explicitly; the network is waited for with frames of no game time and a
// real-time cap.
#include <regex>

#include "E2eAppFixture.h"
#include "engine/Base64.h"
#include "wallet/AddMoneyFlowController.h"

namespace e2e {
namespace {

const std::string kWallet = kMenu + "WalletScreen/";
const std::string kAdd = kMenu + "AddMoneyScreen/";
const std::string kWithdraw = kMenu + "WithdrawScreen/";

net::Json Config() {
  net::Json c = QuickHashing();
  c["game"] = {{"signup_bonus", 0}, {"min_withdraw", 100}, {"max_withdraw", 5000}};
  c["payment_methods"] = {{"easypaisa", {{"enabled", true}, {"title", "Ludo Payments"}, {"number", "03001112223"}}}};
  return c;
}

class WalletJourneyTest : public AppJourneyTest {
 protected:
  void SetUp() override {
    AppJourneyTest::SetUp();
    StartServer("wallet_journey", Config());
  }

  // Past the first start and signed in by taps with the password.
  void SignIn(const std::string& phone) {
    ReachStartPanel();
    AppJourneyTest::SignIn(phone, "secret123");
    ReachHome();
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
    if (Shown(kMenu + "WalletScreen")) {
      ASSERT_TRUE(Tap(kMenu + "footer/Tabs/Home"));
    }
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
  ChooseFile("transfer.png", "add_money_chooser");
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
