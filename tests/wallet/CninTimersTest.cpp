// The identity card form's uploads and request against a scripted Socket.IO server on loopback, whose
// answers the test sends when it chooses: the back upload follows the front one at once, answers
// after their timer are ignored (a late verification answer is still shown), refusals and a server
// that never answers leave the form usable.
#include <gtest/gtest.h>

#include <mutex>

#include "../lobby/MenuFixture.h"
#include "appstate/SocketManager.h"
#include "engine/Image.h"
#include "net/SocketIOServer.h"
#include "wallet/CninFlowController.h"
#include "wallet/IdentityAndRecordScreens.h"

namespace {

// A filled-in identity form facing a server that records the two requests it knows and answers
// nothing by itself. A test taps submit, waits for the request with WaitReceived and replies
// through Answer. The server's handlers write connection and received while the test reads them,
// so both are touched under the mutex.
class CninTimersTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    net::SocketIOServerSettings settings;
    settings.post = net::RunInline;
    server = std::make_unique<net::SocketIOServer>(settings);
    server->OnConnect([this](const net::ConnectionInfo& info) {
      std::lock_guard lock(mutex);
      connection = info.id;
    });
    for (const char* event : {"UPLOAD_LIC_PHOTO", "REQ_KYC_INFO"})
      server->On(event, [this](const net::ServerEvent& e) {
        std::lock_guard lock(mutex);
        received.push_back({e.name, e.payload});
      });
    ASSERT_TRUE(server->Start());
    // Set before the SocketManager component is added, so the loopback address is already in force
    // when the client comes to connect.
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(server->Port()));
    engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
    gm->UserID = "100042";
    gm->UserName = "Sana";
    PastTheSplash();
    BuildIdentityAndRecordScreens(menu());
    menu()->SwitchScreen(4);
    Frame();
    // Both ends have to be ready: the client reports itself connected, and the server's handler
    // has stored the connection id that Answer sends to. An id of 0 means no connection has been
    // seen yet.
    ASSERT_TRUE(Settle([this] {
      std::lock_guard lock(mutex);
      return SocketManager::Instance()->GetSocketIOComponent()->IsConnected() && connection != 0;
    }));
    form = menu()->allScreens[4]->GetComponent<CninFlowController>();
    const std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(6, 4, 200, 0, 0));
    form->firstNameInput->SetValue("Sana");
    form->lastNameInput->SetValue("Mir");
    form->cninNumberInput->SetValue("3520211112223");
    form->dateOfBirthInput->SetValue("1993-08-14");
    // With both photos accepted and the fields above filled, a tap on submit is enough to start a
    // submission in each test.
    ASSERT_TRUE(form->TryValidateImageBytes(png, CninFlowController::UploadTarget::Front));
    ASSERT_TRUE(form->TryValidateImageBytes(png, CninFlowController::UploadTarget::Back));
    submit = menu()->allScreens[4]->child("Form/SubmitButton")->GetComponent<engine::Button>();
  }
  void TearDown() override {
    engine::Engine::Get().Reset();  // the client goes before the server
    server.reset();
    SocketManager::OverrideServerUrl("");
    MenuTest::TearDown();
  }

  // Waits in real time, up to ten seconds, for work that crosses the socket. Ticking by 0 lets the
  // engine run without moving game time, so the form's upload and request timers stand still here
  // and run only when a test calls Step.
  static bool Settle(const std::function<bool()>& done) {
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > cap) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine::Engine::Get().Tick(0);
    }
    return true;
  }
  size_t Received() {
    std::lock_guard lock(mutex);
    return received.size();
  }
  // Gives a copy, so the caller can read it after the lock is gone. Something must have been
  // received first, as back() on an empty vector is undefined; the tests call WaitReceived before
  // it.
  std::pair<std::string, net::Json> Last() {
    std::lock_guard lock(mutex);
    return received.back();
  }
  bool WaitReceived(size_t n) { return Settle([&] { return Received() >= n; }); }
  // Sends an answer and waits until the client's handlers have run for it.
  void Answer(const std::string& event, const net::Json& payload) {
    int seen = 0;
    auto client = SocketManager::Instance()->GetSocketIOComponent();
    // The handler holds a reference to the local seen, so it must be taken off before this method
    // returns. The check further down is an EXPECT, which does not return on failure, so Off runs
    // even when the answer never arrives.
    auto id = client->On(event, [&seen](const net::Json&) { ++seen; });
    {
      std::lock_guard lock(mutex);
      server->Emit(connection, event, payload);
    }
    EXPECT_TRUE(Settle([&seen] { return seen > 0; }));
    client->Off(event, id);
  }

  std::unique_ptr<net::SocketIOServer> server;
  std::mutex mutex;
  net::ConnectionId connection = 0;
  std::vector<std::pair<std::string, net::Json>> received;
  CninFlowController* form = nullptr;
  engine::Handle<engine::Button> submit;
};

TEST_F(CninTimersTest, FrontThenBackThenTheRequestWithBothAddresses) {
  ASSERT_TRUE(Tap(submit));
  ASSERT_TRUE(WaitReceived(1));
  EXPECT_EQ(Last().first, "UPLOAD_LIC_PHOTO");
  EXPECT_EQ(Last().second["userid"], "100042");
  // A second tap while the submission is under way sends nothing.
  ASSERT_TRUE(Tap(submit));
  Answer("UPLOAD_LIC_PHOTO_RESULT", {{"result", "success"}, {"imageUrl", "http://h/front.png"}});
  // No tap comes between the front answer and this second upload: the answer itself starts it.
  ASSERT_TRUE(WaitReceived(2));
  EXPECT_EQ(Last().first, "UPLOAD_LIC_PHOTO");
  EXPECT_EQ(Message(), "Uploading back CNIC image...");
  // The front answer carried its address in imageUrl at the top level, this one in photo_url
  // inside data. The form has to find both, as the request checked below shows.
  Answer("UPLOAD_LIC_PHOTO_RESULT", {{"result", "success"}, {"data", {{"photo_url", "http://h/back.png"}}}});
  ASSERT_TRUE(WaitReceived(3));
  EXPECT_EQ(Message(), "Submitting CNIN verification...");
  const auto [event, request] = Last();
  EXPECT_EQ(event, "REQ_KYC_INFO");
  EXPECT_EQ(request["document_image"], "http://h/front.png");
  EXPECT_EQ(request["back_image"], "http://h/back.png");
  EXPECT_EQ(request["first_name"], "Sana");
  EXPECT_EQ(request["document_number"], "3520211112223");
  // A refusal is shown and the form stays filled for another try.
  Answer("REQ_KYC_RESULT", {{"result", "failed"}, {"message", "The pictures must be your own uploads"}});
  EXPECT_EQ(Message(), "The pictures must be your own uploads");
  EXPECT_FALSE(form->isSubmitting());
  EXPECT_EQ(form->firstNameInput->value, "Sana");
  EXPECT_FALSE(form->frontImageBytes().empty());
  // Two uploads and one request make three. A fourth message would mean that the second tap had
  // sent something or that the refusal had caused an automatic retry.
  EXPECT_EQ(Received(), 3u);
}

TEST_F(CninTimersTest, AnUploadAnsweredAfterItsTimerIsIgnored) {
  ASSERT_TRUE(Tap(submit));
  ASSERT_TRUE(WaitReceived(1));
  // Goes just past the limit, so the timer has surely fired whatever rounding the frame steps
  // bring.
  Step(CninFlowController::kUploadSeconds + 0.1f);
  EXPECT_EQ(Message(), "Image upload timed out. Please try again.");
  EXPECT_FALSE(form->isSubmitting());
  // This is a well-formed success, which in time would have started the back upload. The count
  // staying at 1 shows that it was dropped.
  Answer("UPLOAD_LIC_PHOTO_RESULT", {{"result", "success"}, {"photo_url", "http://h/late.png"}});
  Frame();
  EXPECT_EQ(Received(), 1u) << "the late answer starts nothing";
  EXPECT_EQ(Message(), "Image upload timed out. Please try again.");
  // The form is usable: a new try starts again from the front photo.
  ASSERT_TRUE(Tap(submit));
  ASSERT_TRUE(WaitReceived(2));
  // The late front address was not kept either, or this try could have gone straight to the back
  // photo.
  EXPECT_EQ(form->uploadTarget(), CninFlowController::UploadTarget::Front);
}

TEST_F(CninTimersTest, UploadRefusalsEndTheSubmission) {
  struct Case {
    net::Json answer;
    const char* message;
  };
  // The cases differ in where the reason comes from: a message at the top level, none at all, and
  // a message inside data. The second says success but gives no address, which counts as a failure
  // with the form's own text.
  for (const Case& c : std::vector<Case>{{{{"result", "failed"}, {"message", "Too many pictures today"}},
                                          "Too many pictures today"},
                                         {{{"result", "success"}}, "Image upload failed. Please try again."},
                                         {{{"data", {{"message", "inner reason"}}}}, "inner reason"}}) {
    SCOPED_TRACE(c.message);
    // The list of received requests grows across the cases, so each one counts from where the last
    // ended. The photos and fields outlive a refusal, which is why the next case can simply tap
    // again.
    const size_t before = Received();
    ASSERT_TRUE(Tap(submit));
    ASSERT_TRUE(WaitReceived(before + 1));
    Answer("UPLOAD_LIC_PHOTO_RESULT", c.answer);
    EXPECT_EQ(Message(), c.message);
    EXPECT_FALSE(form->isSubmitting());
    EXPECT_FALSE(form->awaitingUpload());
  }
}

TEST_F(CninTimersTest, NoAnswerToTheRequestThenALateSuccessIsStillShown) {
  ASSERT_TRUE(Tap(submit));
  ASSERT_TRUE(WaitReceived(1));
  // Here the answer has an address and no result field, and that is enough for the upload to count
  // as done.
  Answer("UPLOAD_LIC_PHOTO_RESULT", {{"photo_url", "http://h/f.png"}});
  ASSERT_TRUE(WaitReceived(2));
  Answer("UPLOAD_LIC_PHOTO_RESULT", {{"photo_url", "http://h/b.png"}});
  ASSERT_TRUE(WaitReceived(3));
  Step(CninFlowController::kSubmitSeconds + 0.1f);
  EXPECT_EQ(Message(), "No response from server. Please try again.");
  EXPECT_FALSE(form->isSubmitting());
  // The status is the word true with quote marks inside the string itself, and the form must still
  // read it as success. The request has timed out by now, yet this answer updates KYCStatus and
  // leads back to screen 1.
  Answer("REQ_KYC_RESULT", {{"status", "\"true\""}});
  EXPECT_EQ(Message(), "You proceed your KYC successfully");
  EXPECT_EQ(gm->KYCStatus, "0");
  EXPECT_TRUE(On(menu()->allScreens[1]));
  // Another form's answer (nothing asked now) is not taken for this one.
  menu()->allScreens[4]->SetActive(true);
  Frame();
  // Lets the success message run out first, so the empty text checked below can only mean that the
  // refusal showed nothing.
  Step(MenuManager::kMessageSeconds + 0.1f);
  Answer("REQ_KYC_RESULT", {{"result", "failed"}, {"message", "other form"}});
  EXPECT_EQ(Message(), "");
}

TEST_F(CninTimersTest, NotConnected) {
  auto client = SocketManager::Instance()->GetSocketIOComponent();
  client->Disconnect();
  // The test goes on only once the client itself reports the loss, so the tap meets a form that
  // can see it is offline.
  ASSERT_TRUE(Settle([&] { return !client->IsConnected(); }));
  ASSERT_TRUE(Tap(submit));
  EXPECT_EQ(Message(), "Not connected to server. Please try again.");
  EXPECT_FALSE(form->isSubmitting());
}

}  // namespace
