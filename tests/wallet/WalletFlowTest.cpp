// The add-money and withdraw screens in the menu the scene builds, against a scripted Socket.IO
// peer on loopback that answers when the test says: refusals with their messages, pictures refused
// before upload, answers after their timers ignored with the screen usable, the connection lost
// mid-deposit, and a retry that keeps its order id.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "../lobby/MenuFixture.h"
#include "appstate/SocketManager.h"
#include "engine/Base64.h"
#include "engine/Image.h"
#include "lobby/kit/WidgetSpecs.h"
#include "net/SocketIOServer.h"
#include "wallet/AddMoneyFlowController.h"
#include "wallet/ConvertScreen.h"
#include "wallet/DepositeScreen.h"
#include "wallet/QRCodeShare.h"
#include "wallet/WalletScreen.h"
#include "wallet/WithdrawFlowController.h"

namespace {

using engine::Handle;

// Runs the money screens against a peer that records requests and stays silent until a test calls
// Answer, which puts the order of answers and timers in the test's hands. Requests arrive through
// the peer's handlers and go into a list under a mutex, and Count and Last read it under the same
// lock. Settle waits in real time while game time stands still, whereas Step moves game time, so a
// timer runs out only when a test steps past it. A usual test fills a form, submits, waits for the
// request, then answers, steps or disconnects and checks the screen. The peer must be listening
// before the socket component is made, because its port is part of the address.
class WalletFlowTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    net::SocketIOServerSettings settings;
    settings.post = net::RunInline;
    peer = std::make_unique<net::SocketIOServer>(settings);
    peer->OnConnect([this](const net::ConnectionInfo& info) {
      std::lock_guard lock(mutex);
      connection = info.id;
    });
    // The peer listens for these requests and just notes them, so nothing is answered by itself.
    // The event pointer is captured by value and refers to a string literal, so it stays valid
    // after the loop.
    for (const char* event : {"UPLOAD_LIC_PHOTO", "REQ_ADD_DEPOSITE", "REQ_ADD_WITHDRAW", "REQ_UPDATE_USERINFO", "REQ_CREATE_PAYMENT_ORDER"})
      peer->On(event, [this, event](const net::ServerEvent& e) {
        std::lock_guard lock(mutex);
        received.push_back({event, e.payload});
      });
    ASSERT_TRUE(peer->Start());
    // The port is known only once Start has succeeded, and the address has to be in place before
    // the component below is created.
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(peer->Port()));
    engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
    PastTheSplash();
    // The account the requests speak for: the payload checks further down expect "userid":"7".
    gm->UserID = "7";
    gm->isLogin = true;
    addMoney = AddMoneyFlowController::Build(menu()->allScreens[8].get(), menu());
    withdraw = WithdrawFlowController::Build(menu()->allScreens[9].get(), menu());
    Connect();
    dir = std::filesystem::temp_directory_path() / ("ludo-wallet-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    // Stopped by hand rather than left to the destructor. Members are destroyed in reverse order,
    // so the mutex and the list would go before the peer, whose handlers use both.
    peer.reset();
    // The override is set through a static call and would otherwise carry this test's dead port
    // into the next one.
    SocketManager::OverrideServerUrl("");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    MenuTest::TearDown();
  }

  static std::shared_ptr<net::SocketIOClient> Client() { return SocketManager::Instance()->GetSocketIOComponent(); }
  // Frames of no game time until done holds; false after a generous real-time cap.
  static bool Settle(const std::function<bool()>& done) {
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      // The condition is tested before the clock, so one that already holds returns without a wait
      // or a frame.
      if (std::chrono::steady_clock::now() > cap) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // A tick of zero handles what has arrived without moving the upload and submit timers, so a
      // slow machine cannot cause a timeout message.
      engine::Engine::Get().Tick(0);
    }
    return true;
  }
  void Connect() {
    Client()->Connect();
    // Waits for both ends: the client's own state and the id the peer reports, which Answer and
    // the disconnect test need. The lock is released between checks, so the peer's handler can
    // store the id.
    ASSERT_TRUE(Settle([this] {
      std::lock_guard lock(mutex);
      return Client()->IsConnected() && connection != 0;
    }));
  }
  size_t Count(const std::string& event) {
    std::lock_guard lock(mutex);
    return static_cast<size_t>(std::count_if(received.begin(), received.end(), [&](auto& r) { return r.first == event; }));
  }
  // Walks back from the newest request, so after a retry it gives the retry's payload. With no
  // such request it gives an empty value.
  net::Json Last(const std::string& event) {
    std::lock_guard lock(mutex);
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if (it->first == event) return it->second;
    return {};
  }
  // Sends an answer and waits until the client has run its handlers for it.
  void Answer(const std::string& event, const net::Json& payload) {
    int seen = 0;
    // Registered before the answer is sent, so the answer cannot slip past. The handler refers to
    // a local variable, which is why it is removed again before this function returns.
    auto id = Client()->On(event, [&seen](const net::Json&) { ++seen; });
    {
      std::lock_guard lock(mutex);
      peer->Emit(connection, event, payload);
    }
    EXPECT_TRUE(Settle([&seen] { return seen > 0; }));
    Client()->Off(event, id);
    // One more frame after delivery, so the screen has acted on the answer before the caller looks
    // at it.
    Frame();
  }

  std::filesystem::path File(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::path p = dir / name;
    // The length is passed on its own, so zero bytes inside a picture are written too, and an
    // empty list still creates an empty file.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }
  static std::vector<uint8_t> Png() { return engine::EncodePNG(engine::MakeImage(64, 32, 20, 160, 90)); }
  // The picker's next answer: this file, as when the player picks it in the chooser.
  void PickWith(const std::filesystem::path& path) { platform->pickedImages.push_back(path); }

  // Screen 8 shown and the share-details form reached and filled.
  void FillDeposit(const std::string& amount, bool screenshot = true) {
    // Going through screen 2 makes this a fresh entry even when screen 8 is already showing.
    // Leaving the flow clears its form and returns it to the first step, so the helper can be
    // called again and again in a loop.
    menu()->SwitchScreen(2);
    Frame();
    menu()->SwitchScreen(8);
    Frame();
    ASSERT_TRUE(Tap(addMoney.methodContinue));
    ASSERT_TRUE(Tap(addMoney.transferred));
    ASSERT_TRUE(Type(addMoney.senderTitleInput, "Asad Khan"));
    ASSERT_TRUE(Type(addMoney.senderAccountInput, "03001234567"));
    ASSERT_TRUE(Type(addMoney.transactionRefInput, "TX-4411"));
    ASSERT_TRUE(Type(addMoney.amountInput, amount));
    if (screenshot) {
      PickWith(File("shot.png", Png()));
      ASSERT_TRUE(Tap(addMoney.uploadBox));
    Frame();
      EXPECT_EQ(Message(), "Screenshot selected.");
    }
  }
  // Submit through the upload's answer to the deposit request's arrival.
  void SubmitThroughUpload() {
    // The earlier count lets this be used more than once in a test: it waits for one deposit more
    // than before, not for the first.
    const size_t deposits = Count("REQ_ADD_DEPOSITE");
    ASSERT_TRUE(Tap(addMoney.submit));
    ASSERT_TRUE(Settle([this] { return Count("UPLOAD_LIC_PHOTO") > 0; }));
    // Here the picture's address is nested under "data", while the late answers elsewhere carry it
    // at the top level. The deposit request has to repeat this address as its screenshot.
    Answer("UPLOAD_LIC_PHOTO_RESULT", {{"result", "success"}, {"data", {{"photo_url", "/files/d1.png"}}}});
    ASSERT_TRUE(Settle([&] { return Count("REQ_ADD_DEPOSITE") > deposits; }));
  }

  std::unique_ptr<net::SocketIOServer> peer;
  std::mutex mutex;
  // Zero stands for no connection yet, and Connect waits for it to change.
  net::ConnectionId connection = 0;
  std::vector<std::pair<std::string, net::Json>> received;
  BuiltAddMoney addMoney;
  BuiltWithdraw withdraw;
  std::filesystem::path dir;
};

// The amounts stand just outside the range or are not plain whole numbers. 19 and 10001 miss the
// limits of 20 and 10,000 by one, while "50.5" and "1,000" lie inside them as values and are still
// refused. A photo is attached each time, so the amount alone is at fault.
TEST_F(WalletFlowTest, DepositAmountsOutsideTheRulesAreRefusedWithNothingSent) {
  struct Case {
    const char* amount;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"", "Please enter amount."},
      {"19", "Amount must be between 20 and 10,000 PKR."},
      {"10001", "Amount must be between 20 and 10,000 PKR."},
      {"1,000", "Amount must be between 20 and 10,000 PKR."},
      {"50.5", "Amount must be between 20 and 10,000 PKR."},
      {"20.125", "Amount must be between 20 and 10,000 PKR."},
      {"-50", "Amount must be between 20 and 10,000 PKR."},
      {"0", "Amount must be between 20 and 10,000 PKR."},
  };
  for (const Case& c : cases) {
    FillDeposit(c.amount);
    ASSERT_TRUE(Tap(addMoney.submit));
    EXPECT_EQ(Message(), c.message) << c.amount;
    EXPECT_FALSE(addMoney.controller->isSubmitting());
  }
  // The screenshot upload is the first thing a submit sends, so a count of zero shows that none of
  // the rows got past the checks.
  EXPECT_EQ(Count("UPLOAD_LIC_PHOTO"), 0u);
  // 20 is the lowest amount allowed, so the refusal moves on to the missing screenshot.
  FillDeposit("20", false);
  ASSERT_TRUE(Tap(addMoney.submit));
  EXPECT_EQ(Message(), "Please upload payment screenshot.");
  // The screenshot is still missing here, yet the blank name is what gets reported, so the
  // required fields are checked before the picture.
  addMoney.senderTitleInput->SetValue("  ");
  ASSERT_TRUE(Tap(addMoney.submit));
  EXPECT_EQ(Message(), "Please fill all required fields.");
  EXPECT_EQ(Count("UPLOAD_LIC_PHOTO"), 0u);
}

TEST_F(WalletFlowTest, PicturesThatAreNotImagesOrTooLargeAreRefusedBeforeUpload) {
  std::vector<uint8_t> big = Png();
  // 5 x 1,048,576 + 1 = 5,242,881 bytes, one over the limit. The file still begins with a real
  // picture, so its size is what refuses it.
  big.resize(5u * 1024 * 1024 + 1, 0);
  const std::string text = "Transaction TX-4411 of PKR 500 to EasyPaisa";
  struct Case {
    std::filesystem::path file;
    const char* message;
  };
  // The name is no help to a file: text called .png and seven bytes called .jpg are both refused
  // as no picture. An empty file and one that was never written share the message for a file that
  // cannot be loaded.
  const std::vector<Case> cases = {
      {File("receipt.png", std::vector<uint8_t>(text.begin(), text.end())), "Please choose a PNG or JPEG picture."},
      {File("receipt.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3}), "Please choose a PNG or JPEG picture."},
      {File("huge.png", big), "Image must be 5MB or less."},
      {File("empty.png", {}), "Unable to load selected image."},
      {dir / "missing.png", "Unable to load selected image."},
  };
  FillDeposit("500", false);
  for (const Case& c : cases) {
    PickWith(c.file);
    ASSERT_TRUE(Tap(addMoney.uploadBox));
    Frame();
    EXPECT_EQ(Message(), c.message) << c.file;
    // The preview stays hidden after a refusal, so the player does not take the file for accepted.
    EXPECT_FALSE(addMoney.uploadPreview->gameObject()->activeSelf());
  }
  ASSERT_TRUE(Tap(addMoney.submit));
  EXPECT_EQ(Message(), "Please upload payment screenshot.");
  EXPECT_EQ(Count("UPLOAD_LIC_PHOTO"), 0u);
  // A real picture is taken; a refused one after it keeps it.
  PickWith(File("shot.png", Png()));
  ASSERT_TRUE(Tap(addMoney.uploadBox));
    Frame();
  EXPECT_TRUE(addMoney.uploadPreview->gameObject()->activeSelf());
  PickWith(cases[0].file);
  ASSERT_TRUE(Tap(addMoney.uploadBox));
    Frame();
  ASSERT_TRUE(Tap(addMoney.submit));
  ASSERT_TRUE(Settle([this] { return Count("UPLOAD_LIC_PHOTO") == 1; }));
  // Compares what was sent with the good picture encoded again, which shows that the refused text
  // file did not take its place.
  EXPECT_EQ(Last("UPLOAD_LIC_PHOTO")["photo_data"], engine::Base64Encode(Png()));
}

// Covers three moments of one upload: a second tap while it runs, its timer running out, and an
// answer that comes after that. The final submit shows that the screen can still complete a
// request.
TEST_F(WalletFlowTest, AnUploadAnsweredAfterItsTimerIsIgnoredAndTheScreenStaysUsable) {
  FillDeposit("500");
  ASSERT_TRUE(Tap(addMoney.submit));
  ASSERT_TRUE(Settle([this] { return Count("UPLOAD_LIC_PHOTO") == 1; }));
  EXPECT_EQ(Message(), "Uploading payment screenshot...");
  ASSERT_TRUE(Tap(addMoney.submit));  // a second tap while it runs
  Step(1);
  EXPECT_EQ(Count("UPLOAD_LIC_PHOTO"), 1u) << "the double tap sent nothing";
  // One second has passed already, so stepping the full upload time goes past the timer.
  Step(AddMoneyFlowController::kUploadSeconds);
  EXPECT_EQ(Message(), "Screenshot upload timed out. Please try again.");
  EXPECT_FALSE(addMoney.controller->isSubmitting());
  Answer("UPLOAD_LIC_PHOTO_RESULT", {{"result", "success"}, {"photo_url", "/files/late.png"}});
  // Leaves time for a deposit to be sent by mistake before the count is checked.
  Step(0.5f);
  EXPECT_EQ(Count("REQ_ADD_DEPOSITE"), 0u) << "the late answer started nothing";
  EXPECT_EQ(addMoney.controller->shownScreen(), 2);
  SubmitThroughUpload();
  // The address comes from the second upload's answer, not from the late one, which named another
  // file.
  EXPECT_EQ(Last("REQ_ADD_DEPOSITE")["payment_screenshot"], "/files/d1.png");
}

// A deposit whose answer is late may still have reached the server. The retry therefore has to
// carry the same order id, so that both requests speak of one payment, and a new id is used only
// after a clear answer.
TEST_F(WalletFlowTest, ADepositAnsweredLateShowsNothingPaidAndItsRetryKeepsTheOrderId) {
  FillDeposit("1500");
  SubmitThroughUpload();
  const net::Json first = Last("REQ_ADD_DEPOSITE");
  // The first 21 characters cover the user id and the start of the next key. This fixes the order
  // of the keys and stops before the order id, which differs from run to run.
  EXPECT_EQ(first.dump().substr(0, 21), R"({"userid":"7","order_)");
  EXPECT_EQ(first["amount"], "1500");
  EXPECT_EQ(first["status"], "Pending");
  EXPECT_EQ(first["deposit_method"], "EasyPaisa");
  EXPECT_EQ(first["txn_id"], "TX-4411");
  Step(AddMoneyFlowController::kSubmitSeconds + 0.1f);
  EXPECT_EQ(Message(), "No response from server. Please try again.");
  Answer("REQ_ADD_DEPOSITE_RESULT", {{"result", "success"}});
  EXPECT_EQ(addMoney.controller->shownScreen(), 2) << "nothing is shown as paid";
  // The retry: the same picture (not uploaded again) and the same order.
  ASSERT_TRUE(Tap(addMoney.submit));
  ASSERT_TRUE(Settle([this] { return Count("REQ_ADD_DEPOSITE") == 2; }));
  EXPECT_EQ(Count("UPLOAD_LIC_PHOTO"), 1u);
  EXPECT_EQ(Last("REQ_ADD_DEPOSITE")["order_id"], first["order_id"]);
  // Success may also be said with "status" and the text "TRUE" instead of "result". The amount was
  // sent as "1500" and is shown as "PKR 1,500".
  Answer("REQ_ADD_DEPOSITE_RESULT", {{"status", "TRUE"}});
  ASSERT_EQ(addMoney.controller->shownScreen(), 3);
  EXPECT_EQ(addMoney.successAmountLabel->text, "PKR 1,500");
  EXPECT_EQ(addMoney.successTransactionIdLabel->text, "TX-4411");
  EXPECT_EQ(addMoney.successPaymentMethodLabel->text, "EasyPaisa");
  // After a clear answer the next deposit is a new order.
  FillDeposit("1500");
  SubmitThroughUpload();
  EXPECT_NE(Last("REQ_ADD_DEPOSITE")["order_id"], first["order_id"]);
}

// Leaving screen 8 drops the upload in progress along with the form, so the answer arriving after
// the return must not start a deposit from the abandoned entry.
TEST_F(WalletFlowTest, LeavingDuringAnUploadClearsTheFormAndItsLateAnswerIsIgnored) {
  FillDeposit("500");
  ASSERT_TRUE(Tap(addMoney.submit));
  ASSERT_TRUE(Settle([this] { return Count("UPLOAD_LIC_PHOTO") == 1; }));
  menu()->SwitchScreen(2);
  Frame();
  menu()->SwitchScreen(8);
  Frame();
  EXPECT_FALSE(addMoney.controller->isSubmitting());
  EXPECT_FALSE(addMoney.controller->awaitingScreenshotUpload());
  EXPECT_EQ(addMoney.controller->shownScreen(), 0);
  Answer("UPLOAD_LIC_PHOTO_RESULT", {{"result", "success"}, {"photo_url", "/files/late.png"}});
  Step(0.5f);
  EXPECT_EQ(Count("REQ_ADD_DEPOSITE"), 0u);
  // Returning started the flow at step 0, so these two taps lead back to the details form, where
  // the fields can be read.
  ASSERT_TRUE(Tap(addMoney.methodContinue));
  ASSERT_TRUE(Tap(addMoney.transferred));
  EXPECT_EQ(addMoney.amountInput->value, "");
  EXPECT_FALSE(addMoney.uploadPreview->gameObject()->activeSelf());
}

TEST_F(WalletFlowTest, TheServerGoneMidDepositShowsNothingPaid) {
  FillDeposit("500");
  SubmitThroughUpload();
  {
    std::lock_guard lock(mutex);
    peer->Disconnect(connection);
  }
  // Settle does not move game time, so the message below comes from the lost connection and not
  // from the submit timer.
  ASSERT_TRUE(Settle([] { return !Client()->IsConnected(); }));
  Frame();
  EXPECT_EQ(Message(), "Not connected to server. Please try again.");
  EXPECT_EQ(addMoney.controller->shownScreen(), 2);
  EXPECT_FALSE(addMoney.controller->isSubmitting());
  // A submit without a connection leaves the player on the form and must not reach the success
  // step.
  ASSERT_TRUE(Tap(addMoney.submit));
  EXPECT_EQ(addMoney.controller->shownScreen(), 2);
}

// A reason given by the server is shown word for word, here from inside "data". An answer without
// one gets the general text.
TEST_F(WalletFlowTest, RefusedDepositsShowTheServersReason) {
  FillDeposit("500");
  SubmitThroughUpload();
  Answer("REQ_ADD_DEPOSITE_RESULT", {{"result", "0"}, {"data", {{"message", "This transaction reference was already submitted"}}}});
  EXPECT_EQ(Message(), "This transaction reference was already submitted");
  EXPECT_EQ(addMoney.controller->shownScreen(), 2);
  ASSERT_TRUE(Tap(addMoney.submit));
  // No second upload answer is given here, so the resubmission can arrive only by using the
  // address from the first upload.
  ASSERT_TRUE(Settle([this] { return Count("REQ_ADD_DEPOSITE") == 2; }));
  Answer("REQ_ADD_DEPOSITE_RESULT", {{"result", "failed"}});
  EXPECT_EQ(Message(), "Unable to submit deposit request. Please try again.");
}

TEST_F(WalletFlowTest, TransferDetailsFollowTheServersAccountsAndSwitches) {
  gm->JazzcashTitle = "Ludo Payments";
  gm->JazzcashMobile = "03009998887";
  // Option 0 is the EasyPaisa entry. With it switched off before the screen opens, the selection
  // falls to JazzCash.
  gm->EasypaisaEnabled = false;
  gm->SadapayEnabled = false;
  menu()->SwitchScreen(8);
  Frame();
  EXPECT_FALSE(addMoney.paymentOptions[0]->gameObject()->activeSelf());
  EXPECT_EQ(addMoney.controller->selectedMethod(), PaymentMethodType::JazzCash);
  gm->EasypaisaEnabled = true;
  // The list follows this call at once, without a frame. The method that comes back does not take
  // the selection away from JazzCash.
  PaymentMethodAvailability::NotifyChanged();
  EXPECT_TRUE(addMoney.paymentOptions[0]->gameObject()->activeSelf());
  EXPECT_EQ(addMoney.controller->selectedMethod(), PaymentMethodType::JazzCash);
  ASSERT_TRUE(Tap(addMoney.methodContinue));
  EXPECT_EQ(addMoney.accountTitleLabel->text, "Ludo Payments");
  // Details the server has not given show as "N/A", and the bank account below has none either.
  EXPECT_EQ(addMoney.InstructionLebel->text, "N/A");
  ASSERT_TRUE(Tap(addMoney.copyNumber));
  EXPECT_EQ(engine::Platform::Get().Clipboard(), "03009998887");
  EXPECT_EQ(Message(), "Copied to clipboard.");
  ASSERT_TRUE(Tap(addMoney.transferBack));
  ASSERT_TRUE(Tap(addMoney.paymentOptions[3]->button));
  ASSERT_TRUE(Tap(addMoney.methodContinue));
  EXPECT_EQ(addMoney.transferLogoLabel->text, "Bank Transfer");
  EXPECT_EQ(addMoney.accountTitleLabel->text, "N/A");
}

// ---- Withdraw

class WithdrawFlowTest : public WalletFlowTest {
 protected:
  void Details(const std::string& amount) {
    // The same detour as for deposits: screen 9 is entered anew, so each call starts at the choice
    // of method and keeps the one selected there.
    menu()->SwitchScreen(2);
    Frame();
    menu()->SwitchScreen(9);
    Frame();
    ASSERT_TRUE(Tap(withdraw.methodContinue));
    withdraw.amountInput->SetValue(amount);
    withdraw.accountTitleInput->SetValue("Asad Khan");
    withdraw.accountOrWalletInput->SetValue("03001234567");
  }
};

// The spendable sum is 300 points + 200 winnings = 500, so 500 passes and 501 does not. 5001
// breaks both the maximum and the balance and reports the maximum, so that check comes first. Zero
// is a valid number below the minimum, while "-100" and "12.345" are not accepted as amounts at
// all.
TEST_F(WithdrawFlowTest, AmountsAreCheckedInTheirOrderWithTheServersLimits) {
  gm->MinWithdraw = 100;
  gm->MaxWithdraw = 5000;
  gm->Points = 300;
  gm->WinningAmount = 200;
  struct Case {
    const char* amount;
    const char* message;  // "" passes to the review
  };
  const std::vector<Case> cases = {
      {"", "Please enter amount."},
      {"12.345", "Please enter a valid amount."},
      {"-100", "Please enter a valid amount."},
      {"0", "* Min Withdraw Amount is 100"},
      {"99", "* Min Withdraw Amount is 100"},
      {"5001", "* Max Withdraw Amount is 5000"},
      {"501", "* Insufficient balance (points + winnings)."},
      {"100", ""},
      {"500", ""},
  };
  for (const Case& c : cases) {
    Details(c.amount);
    ASSERT_TRUE(Tap(withdraw.detailsContinue));
    if (*c.message) EXPECT_EQ(Message(), c.message) << c.amount;
    // Step 1 is the details form and step 2 the review, so a refused amount has to stay on 1.
    EXPECT_EQ(withdraw.controller->shownScreen(), *c.message ? 1 : 2) << c.amount;
  }
  // 500 - 700 is below zero and is shown as 0. Text that is not a number takes nothing off, which
  // leaves the full 500.
  Details("700");
  EXPECT_EQ(withdraw.afterWithdrawalLabel->text, "PKR 0");
  withdraw.amountInput->SetValue("abc");
  EXPECT_EQ(withdraw.afterWithdrawalLabel->text, "PKR 500");
  EXPECT_EQ(Count("REQ_ADD_WITHDRAW"), 0u);
}

TEST_F(WithdrawFlowTest, SubmitNeedsAVerifiedIdentityAndALateAnswerIsIgnored) {
  gm->MinWithdraw = 100;
  gm->MaxWithdraw = 5000;
  gm->Points = 300;
  gm->WinningAmount = 200;
  // An unverified player can still reach the review, since the identity is checked at submit. The
  // statuses tried here all stop there with nothing sent.
  for (const char* status : {"0", "2", ""}) {
    gm->KYCStatus = status;
    Details("450");
    ASSERT_TRUE(Tap(withdraw.detailsContinue));
    ASSERT_TRUE(Tap(withdraw.submit));
    EXPECT_EQ(Message(), "Please verify KYC first.") << status;
  }
  EXPECT_EQ(Count("REQ_ADD_WITHDRAW"), 0u);
  // The status may arrive with quotation marks inside the text, and "1" in that form still counts
  // as verified.
  gm->KYCStatus = "\"1\"";
  ASSERT_TRUE(Tap(withdraw.submit));
  ASSERT_TRUE(Settle([this] { return Count("REQ_ADD_WITHDRAW") == 1; }));
  // Compares the whole text, so the order of the keys matters and the amount has to be a string.
  EXPECT_EQ(Last("REQ_ADD_WITHDRAW").dump(),
            R"({"userid":"7","amount":"450","payment_method":"EasyPaisa","account_title":"Asad Khan","wallet_number":"03001234567"})");
  Step(WithdrawFlowController::kSubmitSeconds + 0.1f);
  EXPECT_EQ(Message(), "No response from server. Please try again.");
  Answer("REQ_ADD_WITHDRAW_RESULT", {{"result", "success"}});
  EXPECT_EQ(withdraw.controller->shownScreen(), 2);
  // The late success must not touch the balance, because the player has been told that no answer
  // came.
  EXPECT_FLOAT_EQ(gm->WinningAmount, 200);
  ASSERT_TRUE(Tap(withdraw.submit));
  ASSERT_TRUE(Settle([this] { return Count("REQ_ADD_WITHDRAW") == 2; }));
  Answer("REQ_ADD_WITHDRAW_RESULT", {{"result", "success"}});
  ASSERT_EQ(withdraw.controller->shownScreen(), 3);
  // The whole amount is taken from the winnings and none from the points: 200 - 450 = -250.
  EXPECT_FLOAT_EQ(gm->WinningAmount, -250) << "shown until the server's next balances";
  EXPECT_EQ(withdraw.successAmountLabel->text, "PKR 450");
  EXPECT_EQ(withdraw.successStatusLabel->text, "Pending");
}

// Bank transfers swap the account title for a bank name and ask for an IFSC code as well. The
// points alone cover the 250, so the missing code is what holds the first try back.
TEST_F(WithdrawFlowTest, ABankTransferUsesOneFieldForTheBankNameAndSendsItsIfsc) {
  gm->MinWithdraw = 100;
  gm->MaxWithdraw = 5000;
  gm->Points = 1000;
  gm->KYCStatus = "1";
  menu()->SwitchScreen(9);
  Frame();
  ASSERT_TRUE(Tap(withdraw.paymentOptions[3]->button));
  ASSERT_TRUE(Tap(withdraw.methodContinue));
  EXPECT_EQ(withdraw.titleCaption->text, "Bank Name");
  EXPECT_TRUE(withdraw.ifscCodeInput->gameObject()->activeInHierarchy());
  withdraw.amountInput->SetValue("250");
  withdraw.bankNameInput->SetValue("Meezan Bank");
  withdraw.accountOrWalletInput->SetValue("0101234567");
  ASSERT_TRUE(Tap(withdraw.detailsContinue));
  EXPECT_EQ(Message(), "Please fill bank name, account number, and IFSC code.");
  withdraw.ifscCodeInput->SetValue("MEZN0001");
  ASSERT_TRUE(Tap(withdraw.detailsContinue));
  EXPECT_EQ(withdraw.reviewBankNameLabel->text, "Meezan Bank");
  EXPECT_FALSE(withdraw.reviewAccountTitleLabel->gameObject()->activeInHierarchy());
  ASSERT_TRUE(Tap(withdraw.submit));
  ASSERT_TRUE(Settle([this] { return Count("REQ_ADD_WITHDRAW") == 1; }));
  // The bank form has keys of its own: "account_number" in place of "wallet_number", no account
  // title, and an added "status".
  EXPECT_EQ(Last("REQ_ADD_WITHDRAW").dump(),
            R"({"userid":"7","amount":"250","payment_method":"Bank Transfer","bank_name":"Meezan Bank","account_number":"0101234567","ifsc_code":"MEZN0001","status":"0"})");
}

// Follows a conversion in two stages. The change is shown at once on this side, then the server's
// answer replaces the figures, even where they differ from the sum shown.
TEST_F(WalletFlowTest, TheConversionShowsTheChangeAndThenTheServersFigures) {
  BuiltConvert convert = ConvertScreen::Build(menu()->allScreens[19].get(), menu());
  gm->WinningAmount = 50;
  gm->Points = 10;
  menu()->SwitchScreen(19);
  Frame();
  ASSERT_TRUE(Type(convert.amountInputField, "60"));
  ASSERT_TRUE(Tap(convert.ConvertButton));
  EXPECT_EQ(Message(), "Insufficient winning amount");
  // "5x" is not read as 5, so the winnings stay at 50.
  convert.amountInputField->SetValue("5x");
  ASSERT_TRUE(Tap(convert.ConvertButton));
  EXPECT_FLOAT_EQ(gm->WinningAmount, 50);
  convert.amountInputField->SetValue("50");
  ASSERT_TRUE(Tap(convert.ConvertButton));
  EXPECT_EQ(Message(), "Points Added in Balance.");
  // Converting 50 empties the winnings and lifts the points from 10 to 60 before the server has
  // answered.
  EXPECT_FLOAT_EQ(gm->WinningAmount, 0);
  EXPECT_FLOAT_EQ(gm->Points, 60);
  ASSERT_TRUE(Settle([this] { return Count("REQ_UPDATE_USERINFO") == 1; }));
  const net::Json request = Last("REQ_UPDATE_USERINFO");
  // The request carries a change and not a balance, so winnings that go down are sent as a
  // negative number.
  EXPECT_EQ(request["winning_amount"], "-50");
  EXPECT_EQ(request["updatetype"], "ConvertToPoints");
  Answer("REQ_UPDATE_USERINFO_RESULT", {{"result", "success"}, {"points", "58.5"}, {"winning_amount", "1.5"}, {"bonus", "20"}});
  EXPECT_FLOAT_EQ(gm->Points, 58.5f);
  EXPECT_FLOAT_EQ(gm->WinningAmount, 1.5f);
  EXPECT_EQ(gm->Bonus, 20);
}

TEST_F(WalletFlowTest, TheWalletShowsTheBalancesAndHidesWithdrawalsWhenTheyAreOff) {
  BuiltWallet w = WalletScreen::Build(menu()->allScreens[2].get(), menu());
  gm->Points = 120.5f;
  gm->WinningAmount = 30;
  gm->Bonus = 25;
  menu()->SwitchScreen(2);
  Frame();
  EXPECT_EQ(w.depositLabel->text, "120.5");
  EXPECT_EQ(w.winningsLabel->text, "30");
  EXPECT_EQ(w.cashbackLabel->text, "0");
  EXPECT_EQ(w.bonusLabel->text, "25");
  EXPECT_EQ(w.balance->total->text, "PKR 175.5");
  // A balance answer while the wallet shows (a deposit approved meanwhile).
  gm->Points = 520.5f;
  Frame();
  EXPECT_EQ(w.depositLabel->text, "520.5");
  EXPECT_EQ(w.balance->total->text, "PKR 575.5");
  EXPECT_EQ(w.balance->added->text, "PKR 520.5");
  EXPECT_TRUE(w.WithdrawMoneyButton->gameObject()->activeInHierarchy());
  ASSERT_TRUE(Tap(w.AddMoneyButton));
  EXPECT_TRUE(On(menu()->allScreens[8]));
  menu()->SwitchScreen(2);
  Frame();
  gm->withdrawalMethod = 0;  // the server's settings arrive while the wallet shows
  Frame();
  EXPECT_FALSE(w.WithdrawMoneyButton->gameObject()->activeInHierarchy());
  gm->withdrawalMethod = 1;
  Frame();
  EXPECT_TRUE(w.WithdrawMoneyButton->gameObject()->activeInHierarchy());
  // Switched off this time while another screen shows, so the wallet has to read the setting again
  // when it opens.
  gm->withdrawalMethod = 0;
  menu()->SwitchScreen(0);
  Frame();
  menu()->SwitchScreen(2);
  Frame();
  EXPECT_FALSE(w.WithdrawMoneyButton->gameObject()->activeInHierarchy());
}

// The older screen has two ways to pay. Submit opens a web page built from a configured host, and
// Checkout asks the server for an order first. Neither may go ahead on a refused amount or a
// missing setup.
TEST_F(WalletFlowTest, TheOlderDepositPaysOnTheWebPageAndAsksTheServerForACheckout) {
  BuiltDeposite d = DepositeScreen::Build(menu()->AddMoneyPanel.get(), menu());
  gm->UserName = "Asad Khan";
  gm->UserPhone = "3001234567";
  menu()->On_Panel(menu()->AddMoneyPanel.get());
  Step(0.5f);
  ASSERT_TRUE(Tap(engine::Handle<engine::Button>(d.chips[1]->gameObject()->GetComponent<engine::Button>())));
  EXPECT_EQ(d.amountInput->value, "500");
  EXPECT_EQ(d.chips[3]->amountText->text, "PKR 2,000");
  ASSERT_TRUE(Tap(d.SubmitButton));
  EXPECT_EQ(Message(), "Online payment is not set up yet.");
  platform->settings().SetString("PaymentHost", "https://pay.example.org/");
  ASSERT_TRUE(Tap(d.SubmitButton));
  ASSERT_EQ(platform->openedURLs.size(), 1u);
  // The host's closing slash is not doubled in front of the path, and the space in the name is
  // written as a plus sign.
  EXPECT_EQ(platform->openedURLs[0],
            "https://pay.example.org/admin/cashfree/payment?amount=500&userid=7&phone=30012345671&name=Asad+Khan");
  d.amountInput->SetValue("10001");
  ASSERT_TRUE(Tap(d.SubmitButton));
  EXPECT_EQ(Message(), "Amount must be between 20 and 10,000 PKR.");
  EXPECT_EQ(platform->openedURLs.size(), 1u);
  // The payment site's own pages end the payment and lead home.
  EXPECT_FALSE(d.screen->OnWebPageLoaded("https://pay.example.org/admin/cashfree/payment?amount=500"));
  // A page ends the payment when it is the success or failed page of the configured host. The
  // payment page itself and a success page on another host are left alone.
  EXPECT_TRUE(d.screen->OnWebPageLoaded("https://pay.example.org/payment/success?order=1"));
  Frame();
  EXPECT_TRUE(On(menu()->HomePanel));
  EXPECT_FALSE(On(menu()->AddMoneyPanel));
  EXPECT_TRUE(d.screen->OnWebPageLoaded("https://pay.example.org/payment/failed"));
  EXPECT_FALSE(d.screen->OnWebPageLoaded("https://elsewhere.example/payment/success"));

  // The checkout's order is the server's to make; this one has no gateway.
  menu()->On_Panel(menu()->AddMoneyPanel.get());
  Step(0.5f);
  d.amountInput->SetValue("1000");
  ASSERT_TRUE(Tap(d.CheckoutButton));
  ASSERT_TRUE(Settle([this] { return Count("REQ_CREATE_PAYMENT_ORDER") == 1; }));
  const net::Json order = Last("REQ_CREATE_PAYMENT_ORDER");
  EXPECT_EQ(order["order_amount"], "1000");
  // The request goes to the game server and carries no client secret, so the secret does not have
  // to be known on this side.
  EXPECT_FALSE(order.contains("x-client-secret"));
  Answer("REQ_CREATE_PAYMENT_ORDER_RESULT", {{"result", "failed"}, {"message", "Online checkout is not available."}});
  EXPECT_EQ(Message(), "Online checkout is not available.");
  // With a session the checkout starts (on the desktop it is reported as failed).
  ASSERT_TRUE(Tap(d.CheckoutButton));
  ASSERT_TRUE(Settle([this] { return Count("REQ_CREATE_PAYMENT_ORDER") == 2; }));
  Answer("REQ_CREATE_PAYMENT_ORDER_RESULT", {{"result", "success"}, {"payment_session_id", "session_abc"}, {"order_id", "DEP-1-002"}});
  // The order id is kept in the log so that a failed payment can be traced, while the session id
  // has to stay out of it.
  EXPECT_TRUE(log.Contains("Cash free payment failed with order ID DEP-1-002"));
  EXPECT_FALSE(log.Contains("session_abc")) << "the session is not logged";
}

TEST_F(WalletFlowTest, ButtonHooksBindToTheirFlowAndToggledControlsFollowTheWithdrawalSwitch) {
  menu()->SwitchScreen(8);
  Frame();
  // The button's own click action fails the test, so the tap below passes only if the hook has
  // replaced it.
  Handle<engine::Button> extra = kit::MakeButton(addMoney.screenPaymentMethod.get(), {.name = "Extra", .width = 100, .height = 60,
                                                                                      .x = 400, .y = -600,
                                                                                      .onClick = [] { FAIL(); }});
  extra->gameObject()->AddComponent<AddMoneyButtonHook>()->action = AddMoneyButtonAction::Continue;
  Frame();
  ASSERT_TRUE(Tap(extra));
  EXPECT_EQ(addMoney.controller->shownScreen(), 1);
  engine::GameObject* holder = engine::GameObject::Create("Toggles", camera);
  engine::GameObject* a = kit::MakeNode("A", holder);
  auto* toggle = holder->AddComponent<WithdrawalFeatureToggle>();
  // The list may hold an empty entry, and the toggle has to pass over it while still handling the
  // others.
  toggle->withdrawButtons = {a, nullptr};
  gm->withdrawalMethod = 0;
  Frame();
  EXPECT_FALSE(a->activeSelf());
  gm->withdrawalMethod = 1;
  // Switching the holder off and on makes the toggle apply the setting straight away, so no frame
  // is needed before the check.
  holder->SetActive(false);
  holder->SetActive(true);
  EXPECT_TRUE(a->activeSelf());
}

// Back moves one step at a time inside a flow: the deposit goes from step 2 to 1 to 0, and the
// withdrawal from 1 to 0, without leaving the screen.
TEST_F(WalletFlowTest, TheBackKeyStepsBackThroughTheFlows) {
  FillDeposit("500", false);
  menu()->Back();
  EXPECT_EQ(addMoney.controller->shownScreen(), 1);
  menu()->Back();
  EXPECT_EQ(addMoney.controller->shownScreen(), 0);
  gm->MinWithdraw = 1;
  gm->MaxWithdraw = 100;
  menu()->SwitchScreen(9);
  Frame();
  ASSERT_TRUE(Tap(withdraw.methodContinue));
  menu()->Back();
  EXPECT_EQ(withdraw.controller->shownScreen(), 0);
}

TEST_F(WalletFlowTest, TheQrPayScreenHandsItsAddressToThePaymentApps) {
  const std::string url = "upi://pay?pa=ludo@bank&am=500";
  engine::GameObject* screen = engine::GameObject::Create("QrCodeScreen");
  auto* qr = screen->AddComponent<QrCodeScreen>();
  qr->qrCodeDisplay = engine::GameObject::Create("QrCode", screen)->AddComponent<engine::Texture>();
  qr->SetPaymentUrlAndGenerateQrCode(url);
  ASSERT_TRUE(qr->qrCodeDisplay->image) << "the address is drawn";
  EXPECT_EQ(qr->qrCodeDisplay->image->width, 480);
  // Decodes the drawn picture again, which proves more than its size does: a code with a cut or
  // altered address would give other text.
  EXPECT_EQ(wallet::ReadQRCodeImage(qr->qrCodeDisplay->image.get()), url) << "and reads back as the address";
  EXPECT_EQ(qr->GetPaymentUrl(), url);
  qr->PayNow();
  ASSERT_EQ(platform->openedURLs.size(), 1u);
  // The address has to reach the platform unchanged, because the payment app reads the payee and
  // the amount from it.
  EXPECT_EQ(platform->openedURLs[0], url);
}

}  // namespace
