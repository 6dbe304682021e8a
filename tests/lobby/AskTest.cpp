// Ask against a real Socket.IO server on loopback: the answer in time, late, never, or to an owner
// that is gone; game time is stepped by the test, real time only carries the bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "appstate/SocketManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "engine/Time.h"
#include "lobby/kit/Ask.h"
#include "net/SocketIOServer.h"

namespace {

// Sends requests over a local connection and checks each way a wait can end: an answer, the
// timeout, a dropped connection, a destroyed owner, or no connection at all. AskProbe runs a
// routine that awaits kit::Ask and stores the outcome, while the fixture's server records requests
// and sends answers on demand. A typical test connects, asks, settles until the request has
// arrived, then answers or steps time. Settle ticks with zero game time, so the timeout advances
// only through Step.
constexpr float kAskSeconds = 5;

// Asks once when told to, and keeps what came back.
class AskProbe : public engine::Component {
 public:
  // Kept apart from the results because nullopt is also a valid outcome: done with an empty answer
  // means the wait ended without one.
  bool done = false;
  std::optional<net::Json> answer;
  std::optional<kit::ResultAnswer> result;

  // The routine gets a handle instead of a bare pointer, so it can tell after its wait whether the
  // probe still exists. It runs up to its first wait inside this call, which is why tests can
  // check AskCall::Open() right after it.
  void AskPlain(float timeout) { StartRoutine(Plain(engine::Handle<AskProbe>(this), timeout)); }
  void AskTyped(float timeout) { StartRoutine(Typed(engine::Handle<AskProbe>(this), timeout)); }

 private:
  static engine::Routine Plain(engine::Handle<AskProbe> self, float timeout) {
    net::Json request = net::Request({{"userid", "42"}, {"amount", "100"}});
    std::optional<net::Json> answer = co_await kit::Ask(self, "REQ_PROBE", request, "PROBE_RESULT", timeout);
    // The owner may have been destroyed during the wait; writing the members below would then
    // touch a deleted object.
    if (!self) co_return;
    self->answer = std::move(answer);
    self->done = true;
  }
  static engine::Routine Typed(engine::Handle<AskProbe> self, float timeout) {
    // This form sends no payload and passes the answer through the reader, so nullopt here means
    // either that no answer came or that it could not be read.
    std::optional<kit::ResultAnswer> result =
        co_await kit::Ask(self, "REQ_PROBE", "PROBE_RESULT", timeout, kit::ReadResultAnswer);
    if (!self) co_return;
    self->result = std::move(result);
    self->done = true;
  }
};

// The server end: keeps every request and the one client's connection.
class AskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::Get().Reset();
    engine::Platform::UseTestPlatform();
    net::SocketIOServerSettings settings;
    // Handlers run directly where the server calls them and are not posted to the frame loop, so
    // whatever they share with the test is guarded by the mutex.
    settings.post = net::RunInline;
    server = std::make_unique<net::SocketIOServer>(settings);
    server->OnConnect([this](const net::ConnectionInfo& info) {
      std::lock_guard lock(mutex);
      connection = info.id;
    });
    server->On("REQ_PROBE", [this](const net::ServerEvent& e) {
      std::lock_guard lock(mutex);
      requests.push_back(e.payload);
    });
    ASSERT_TRUE(server->Start());
    // The port is read after Start because the settings name none, and the URL is set before
    // SocketManager is created so that its client connects to this server.
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(server->Port()));
    engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
    probe = engine::GameObject::Create("Probe")->AddComponent<AskProbe>();
  }
  void TearDown() override {
    engine::Engine::Get().Reset();  // the client goes before the server
    server.reset();
    SocketManager::OverrideServerUrl("");
  }

  static std::shared_ptr<net::SocketIOClient> Client() { return SocketManager::Instance()->GetSocketIOComponent(); }

  // Frames of no game time until done holds; false after a generous real-time cap.
  static bool Settle(const std::function<bool()>& done) {
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > cap) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Delivers what the network brought to the client's handlers without moving any timeout
      // forward.
      engine::Engine::Get().Tick(0);
    }
    return true;
  }
  void Connect() {
    Client()->Connect();
    // Both ends must be ready: the client could report a connection before OnConnect has stored
    // the id, and Answer would then send to id 0.
    ASSERT_TRUE(Settle([this] {
      std::lock_guard lock(mutex);
      return Client()->IsConnected() && connection != 0;
    }));
  }
  // Takes the lock itself, as Answer does, and std::mutex is not recursive, so neither may be
  // called with the mutex already held.
  size_t Requests() {
    std::lock_guard lock(mutex);
    return requests.size();
  }
  void Answer(const net::Json& payload) {
    std::lock_guard lock(mutex);
    server->Emit(connection, "PROBE_RESULT", payload);
  }
  // Sends a late answer and waits until the client has run its handlers for it.
  void AnswerAndWaitDelivered(const net::Json& payload) {
    int seen = 0;
    // Registered before the answer is sent so that it cannot be missed. Once it has counted, a
    // check that nothing changed is meaningful and not merely too early.
    auto id = Client()->On("PROBE_RESULT", [&seen](const net::Json&) { ++seen; });
    Answer(payload);
    EXPECT_TRUE(Settle([&seen] { return seen > 0; }));
    // The handler refers to the local counter, so it must be removed before this function returns;
    // the EXPECT above lets execution get here even if delivery failed.
    Client()->Off("PROBE_RESULT", id);
  }
  static void Step(float seconds) { engine::Engine::Get().TickFor(seconds); }

  std::unique_ptr<net::SocketIOServer> server;
  std::mutex mutex;
  net::ConnectionId connection = 0;
  std::vector<net::Json> requests;
  AskProbe* probe = nullptr;
  engine::LogCapture log;
};

TEST_F(AskTest, AnAnswerInTimeResumesTheRoutineWithIt) {
  Connect();
  probe->AskPlain(kAskSeconds);
  EXPECT_EQ(kit::AskCall::Open(), 1);
  ASSERT_TRUE(Settle([this] { return Requests() == 1; }));
  {
    std::lock_guard lock(mutex);
    // Comparing the dumped text also fixes the key order and the amount being sent as the text
    // "100", not as a number.
    EXPECT_EQ(requests[0].dump(), R"({"userid":"42","amount":"100"})");
  }
  Step(kAskSeconds / 2);
  EXPECT_FALSE(probe->done);
  Answer(net::Json{{"result", "success"}, {"points", "250"}});
  ASSERT_TRUE(Settle([this] { return probe->done; }));
  ASSERT_TRUE(probe->answer);
  EXPECT_EQ((*probe->answer)["points"], "250");
  EXPECT_EQ(kit::AskCall::Open(), 0) << "the handler is unregistered";
  AnswerAndWaitDelivered(net::Json{{"result", "success"}, {"points", "999"}});
  EXPECT_EQ((*probe->answer)["points"], "250") << "a second answer reaches no one";
}

TEST_F(AskTest, NoAnswerGivesNulloptAtTheTimeoutAndALateAnswerIsIgnored) {
  Connect();
  probe->AskPlain(kAskSeconds);
  ASSERT_TRUE(Settle([this] { return Requests() == 1; }));
  Step(kAskSeconds - 0.1f);
  EXPECT_FALSE(probe->done) << "still waiting";
  // Moves game time from 4.9 s to 5.1 s, across the 5 s limit.
  Step(0.2f);
  ASSERT_TRUE(probe->done);
  EXPECT_FALSE(probe->answer);
  EXPECT_EQ(kit::AskCall::Open(), 0);
  EXPECT_TRUE(log.Contains("no PROBE_RESULT within 5 s of REQ_PROBE"));
  AnswerAndWaitDelivered(net::Json{{"result", "success"}});
  Step(0.1f);
  EXPECT_FALSE(probe->answer) << "the late answer changed nothing";
}

TEST_F(AskTest, AnOwnerDestroyedMidWaitUnregistersAndTakesNoAnswer) {
  Connect();
  probe->AskPlain(kAskSeconds);
  ASSERT_TRUE(Settle([this] { return Requests() == 1; }));
  engine::GameObject::Destroy(probe->gameObject());
  // Once the destruction has taken effect, probe points to a deleted object, so the rest of the
  // test looks only at the open count and the log of deliveries.
  Step(0.1f);
  EXPECT_EQ(kit::AskCall::Open(), 0) << "the stopped routine unregistered its handler";
  AnswerAndWaitDelivered(net::Json{{"result", "success"}});
  // Goes past the original timeout as well, so neither the late answer nor the timer may resume
  // the stopped routine.
  Step(kAskSeconds);
  SUCCEED() << "nothing reached the deleted owner";
}

TEST_F(AskTest, AConnectionLostMidWaitEndsTheWaitWithoutAnAnswer) {
  Connect();
  probe->AskPlain(kAskSeconds);
  ASSERT_TRUE(Settle([this] { return Requests() == 1; }));
  {
    std::lock_guard lock(mutex);
    server->Disconnect(connection);
  }
  ASSERT_TRUE(Settle([this] { return probe->done; })) << "no need to wait for the timeout";
  EXPECT_FALSE(probe->answer);
  // Settle adds no game time, so a value below 5 s shows that the dropped connection ended the
  // wait and not the timeout.
  EXPECT_LT(engine::Time::unscaledTime(), kAskSeconds);
  EXPECT_EQ(kit::AskCall::Open(), 0);
  EXPECT_TRUE(log.Contains("the connection dropped while REQ_PROBE waited for PROBE_RESULT"));
}

TEST_F(AskTest, WithoutAConnectionNothingIsSentAndThereIsNoWait) {
  probe->AskPlain(kAskSeconds);
  // No frame has been ticked since the call, so the routine must have run to its end inside
  // AskPlain.
  EXPECT_TRUE(probe->done) << "resumed at once";
  EXPECT_FALSE(probe->answer);
  EXPECT_EQ(kit::AskCall::Open(), 0);
  EXPECT_TRUE(log.Contains("REQ_PROBE not sent"));
  EXPECT_EQ(Requests(), 0u);
}

TEST_F(AskTest, ATypedAskReadsTheAnswerOrGivesNulloptForAnUnreadableOne) {
  Connect();
  probe->AskTyped(kAskSeconds);
  ASSERT_TRUE(Settle([this] { return Requests() == 1; }));
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(requests[0].is_null()) << "sent without a payload";
  }
  Answer(net::Json{{"result", "failed"}, {"message", "Wrong password"}});
  ASSERT_TRUE(Settle([this] { return probe->done; }));
  ASSERT_TRUE(probe->result);
  // A refusal is still a readable answer: the record exists, with success() false and the server's
  // message, unlike the nullopt further down.
  EXPECT_FALSE(probe->result->success());
  EXPECT_EQ(probe->result->message, "Wrong password");

  // Without this, the Settle after the second answer would return at once on the first run's flag.
  probe->done = false;
  probe->AskTyped(kAskSeconds);
  ASSERT_TRUE(Settle([this] { return Requests() == 2; }));
  Answer(net::Json{{"message", "no result"}});
  ASSERT_TRUE(Settle([this] { return probe->done; })) << "an unreadable answer ends the wait too";
  EXPECT_FALSE(probe->result);
  EXPECT_TRUE(log.Contains("PROBE_RESULT answer unreadable: result"));
  EXPECT_EQ(kit::AskCall::Open(), 0);
}

}  // namespace
