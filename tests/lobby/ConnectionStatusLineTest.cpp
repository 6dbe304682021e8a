// The connection strip and the online entry against a real Socket.IO server on loopback that is
// stopped and started again. Real time passes only for the client's own retries; game time is
// stepped explicitly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "../appstate/LoopbackFixture.h"
#include "appstate/SocketManager.h"
#include "engine/Widgets.h"
#include "lobby/ConnectionStatusLine.h"
#include "lobby/DebugEntry.h"
#include "net/SocketIOClient.h"

namespace {

using State = ConnectionStatusLine::State;

class ConnectionStatusLineTest : public LoopbackAppTest {
 protected:
  void AddHandlers(net::SocketIOServer& s) override {
    s.On("REQ_LOGIN", [this](const net::ServerEvent&) { ++logins; });
  }

  // Frames with no game time until done holds, while the I/O threads work; false after 10 s of
  // wall time (the client's first retries come within 1.5 s and 3 s).
  static bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Tick(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  void StopServer() {
    port = server->Port();
    server.reset();
  }
  void StartServerAgain() {
    net::SocketIOServerSettings settings;
    settings.post = net::RunInline;
    settings.port = port;
    server = std::make_unique<net::SocketIOServer>(settings);
    AddHandlers(*server);
    ASSERT_TRUE(server->Start());
  }

  // The strip as the scenes build it: the line on a holder, the strip and its text below.
  ConnectionStatusLine* MakeLine() {
    engine::GameObject* holder = engine::GameObject::Create("ConnectionStatus");
    auto* line = holder->AddComponent<ConnectionStatusLine>();
    engine::GameObject* strip = engine::GameObject::Create("Strip", holder);
    line->strip = engine::Handle<engine::GameObject>(strip);
    line->text = engine::Handle<engine::Label>(strip->AddComponent<engine::Label>());
    strip->SetActive(false);
    return line;
  }
  static net::SocketIOClient& Socket() { return *SocketManager::Instance()->GetSocketIOComponent(); }
  static bool Shown(const ConnectionStatusLine* line) { return line->strip->activeSelf(); }
  static std::string Shows(const ConnectionStatusLine* line) { return line->text->text; }

  std::uint16_t port = 0;
  std::atomic<int> logins{0};
};

TEST_F(ConnectionStatusLineTest, ServerDownAtStartIsToldWithTheCountdownAndTheEntryWaitsForIt) {
  StopServer();
  // The menu's strip is made before the socket owner, as the online entry makes that later.
  ConnectionStatusLine* line = MakeLine();
  Tick(0);
  DebugEntryOptions options;
  options.phone = "0300555201";
  options.password = "Down-Secret-1";
  options.table = 1;
  DebugEntry* entry = StartDebugEntry(options);
  entry->answerTimeoutSeconds = 5;
  Tick(0);
  EXPECT_EQ(line->state(), State::Quiet) << "the first attempt has not failed yet";
  EXPECT_FALSE(Shown(line));

  ASSERT_TRUE(WaitFor([&] { return line->state() == State::Unreachable && line->SecondsToRetry() > 0; }));
  const int seconds = line->SecondsToRetry();
  EXPECT_GE(seconds, 1);
  EXPECT_LE(seconds, 2);  // the first retry comes after 0.5 to 1.5 s
  Tick(0);
  EXPECT_TRUE(Shown(line));
  EXPECT_EQ(Shows(line), "Cannot reach the server. Trying again in " + std::to_string(seconds) + " s.");
  Tick(1.0f);
  EXPECT_EQ(line->SecondsToRetry(), seconds - 1);
  EXPECT_EQ(Shows(line), seconds == 1 ? "Cannot reach the server. Trying again..."
                                      : "Cannot reach the server. Trying again in 1 s.");

  // Longer than the entry's answer time-out: it is still waiting for the connection.
  Tick(entry->answerTimeoutSeconds + 1);
  EXPECT_EQ(entry->stage, DebugEntryStage::Connecting) << entry->failure;
  EXPECT_EQ(entry->StatusText(), "Connecting to the server...");

  StartServerAgain();
  ASSERT_TRUE(WaitFor([&] { return line->state() == State::Back; }));
  Tick(0);
  EXPECT_TRUE(Shown(line));
  EXPECT_EQ(Shows(line), "Connected to the server.");
  ASSERT_TRUE(WaitFor([&] { return logins.load() == 1; })) << "the entry went on to sign in";
  EXPECT_EQ(entry->stage, DebugEntryStage::SigningIn);

  Tick(line->backSeconds + 0.1f);
  EXPECT_EQ(line->state(), State::Quiet);
  EXPECT_FALSE(Shown(line));
}

TEST_F(ConnectionStatusLineTest, ServerKilledWhileConnectedIsToldAndItsReturnToo) {
  Make<SocketManager>("SocketManager");
  int attempts = 0;
  Socket().On("reconnect_attempt", [&attempts](const net::Json&) { ++attempts; });
  Socket().Connect();
  ASSERT_TRUE(WaitFor([] { return Socket().IsConnected(); }));
  // Made after the connection (as a scene built later is): it never heard the connect notice.
  ConnectionStatusLine* line = MakeLine();
  Tick(0);
  EXPECT_EQ(line->state(), State::Quiet);
  EXPECT_FALSE(Shown(line));

  StopServer();
  ASSERT_TRUE(WaitFor([&] { return line->state() == State::Lost && line->SecondsToRetry() > 0; }));
  Tick(0);
  EXPECT_TRUE(Shown(line));
  EXPECT_EQ(Shows(line).rfind("Lost the connection to the server. Trying again in ", 0), 0u) << Shows(line);
  // A failed retry is the same loss, with the next try's countdown.
  ASSERT_TRUE(WaitFor([&] { return attempts == 2; }));
  Tick(0);
  EXPECT_EQ(line->state(), State::Lost);
  EXPECT_EQ(Shows(line).rfind("Lost the connection to the server. Trying again", 0), 0u) << Shows(line);

  StartServerAgain();
  ASSERT_TRUE(WaitFor([&] { return line->state() == State::Back; }));
  EXPECT_TRUE(Socket().IsConnected());
  Tick(0);
  EXPECT_EQ(Shows(line), "Connected to the server again.");
  Tick(line->backSeconds - 0.5f);
  EXPECT_TRUE(Shown(line));
  Tick(1.0f);
  EXPECT_FALSE(Shown(line));
}

TEST_F(ConnectionStatusLineTest, LeavingOnPurposeSaysNothing) {
  Make<SocketManager>("SocketManager");
  ConnectionStatusLine* line = MakeLine();
  Socket().Connect();
  ASSERT_TRUE(WaitFor([] { return Socket().IsConnected(); }));
  Socket().Disconnect();
  ASSERT_TRUE(WaitFor([] { return !Socket().IsConnected(); }));
  Tick(0);
  EXPECT_EQ(line->state(), State::Quiet);
  EXPECT_FALSE(Shown(line));
}

}  // namespace
