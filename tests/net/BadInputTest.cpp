// Malformed and unexpected input on both sides: logged, dropped or closed, never a crash and never
// a handler called with garbage.
#include <gtest/gtest.h>

#include <memory>

#include "NetTestUtil.h"
#include "RawPeer.h"
#include "net/SocketIOClient.h"
#include "net/SocketIOServer.h"

using namespace net;
using namespace nettest;
using namespace std::chrono_literals;

namespace {

// Sends broken or unexpected traffic to a real SocketIOServer and to a real SocketIOClient, each
// facing a raw scripted peer that can write any frame. On the server side a malformed frame costs
// its sender the connection, and a new well-behaved peer then shows that the server still serves.
// On the client side bad frames are dropped while good events still arrive, and a lost connection
// is retried unless the server refused it or reconnection is off. Server handlers run on the I/O
// thread, while the client tests drive their client by calling Poll().
class ServerBadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    SocketIOServerSettings settings;
    // Low enough that the case with 2000 characters goes over it, while the ordinary frames stay
    // well below.
    settings.maxPayload = 1000;
    settings.connectTimeoutMs = 300;
    settings.post = RunInline;  // handlers on the I/O thread: counts are atomic
    server = std::make_unique<SocketIOServer>(settings);
    server->On("echo", [this](const ServerEvent& e) {
      // Counted before the reply goes out, so a peer that has read its echo is sure to find the
      // event in the counter.
      ++events;
      server->Emit(e.from, "echo", e.payload);
    });
    // Catches events that have no handler of their own. An "echo" must add 1 in total, not 2,
    // which the counts below rely on.
    server->OnAny([this](const ServerEvent&) { ++events; });
    ASSERT_TRUE(server->Start());
  }

  // A well-behaved peer still gets served.
  void ExpectServerStillServes() {
    RawClient good(server->Port());
    ASSERT_TRUE(good.Upgraded());
    // rfind with position 0 is a prefix test: the session id after it differs per connection.
    ASSERT_EQ(good.Join().rfind("40{\"sid\":", 0), 0u);
    // Taken as a baseline because the calling test may already have counted events.
    const int before = events;
    good.Send(R"(42["echo","fine"])");
    EXPECT_EQ(good.Read(), R"(42["echo","fine"])");
    EXPECT_EQ(events, before + 1);
  }

  // Declared before the server and so destroyed after it, which lets it outlive the server's
  // shutdown.
  LogCollector log;
  std::unique_ptr<SocketIOServer> server;
  std::atomic<int> events{0};
};

TEST_F(ServerBadInput, ClosesTheConnectionOnEachMalformedFrame) {
  struct Case {
    const char* name;
    std::string frame;
    bool binary = false;
    bool join = true;
  };
  // In a text frame the first digit is the Engine.IO type and, after a 4 (message), the second is
  // the Socket.IO type. So "42[...]" is an event, "41" a disconnect and "40" a CONNECT, while "9"
  // and "48" name no known type.
  const Case cases[] = {
      {"unknown Engine.IO type", "9"},
      {"unknown Socket.IO type", "48[\"echo\"]"},
      {"text after type", "4abc"},
      {"event not an array", "42{}"},
      {"empty event", "42[]"},
      {"reserved name", "42[\"connect\"]"},
      {"reserved name disconnecting", "42[\"disconnecting\",{}]"},
      {"truncated JSON", "42[\"echo\",{\"a\":"},
      {"invalid JSON", "42[\"echo\",nope]"},
      {"bad ack id", "42abc[\"echo\"]"},
      {"ping from the client", "2"},
      {"second CONNECT", "40"},
      {"disconnect with payload", "41{}"},
      {"unjoined namespace", "42/admin,[\"echo\"]"},
      {"binary outside an attachment run", std::string("\x01\x02\x03", 3), true},
      {"over the payload limit", "42[\"echo\",\"" + std::string(2000, 'y') + "\"]"},
      {"invalid UTF-8", "42[\"echo\",\"\xFF\xFE\"]"},
      {"event before CONNECT", "42[\"echo\",1]", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient raw(server->Port());
    ASSERT_TRUE(raw.Upgraded());
    if (c.join) {
      ASSERT_EQ(raw.Join().rfind("40{\"sid\":", 0), 0u);
    } else {
      // Leaves the peer upgraded but not joined, so the event that follows arrives before any
      // CONNECT.
      raw.Read();  // open packet only
    }
    if (c.binary) {
      raw.SendBinary(c.frame);
    } else {
      raw.Send(c.frame);
    }
    EXPECT_TRUE(raw.ClosedByServer());
    // The counter is never reset between cases, so one event from any malformed frame fails this
    // case and those after it.
    EXPECT_EQ(events, 0);
  }
  ExpectServerStillServes();
}

TEST_F(ServerBadInput, SwallowsBinaryAttachmentsAndKeepsTheConnection) {
  RawClient raw(server->Port());
  ASSERT_TRUE(raw.Upgraded());
  raw.Join();
  // "452-" reads as message (4), binary event (5), two attachments, so the next two binary frames
  // belong to this packet. The whole event is dropped though "echo" has a handler, and only the
  // later text event counts.
  raw.Send(R"(452-["echo",{"_placeholder":true,"num":0},{"_placeholder":true,"num":1}])");
  // The explicit length is needed: the data starts with a zero byte, and a plain literal would
  // give an empty string.
  raw.SendBinary(std::string("\x00\x01", 2));
  raw.SendBinary("\xFF");
  raw.Send(R"(42["echo","after"])");
  EXPECT_EQ(raw.Read(), R"(42["echo","after"])");
  EXPECT_EQ(events, 1);
  EXPECT_TRUE(log.Contains("attachment(s) dropped")) << log.All();
}

TEST_F(ServerBadInput, RefusesOtherNamespacesButKeepsTheConnection) {
  RawClient raw(server->Port());
  ASSERT_TRUE(raw.Upgraded());
  raw.Read();
  raw.Send("40/admin,");
  EXPECT_EQ(raw.Read(), R"(44/admin,{"message":"Invalid namespace"})");
  // The refused namespace must not use up the connection: the default one can still be joined
  // afterwards.
  raw.Send("40");
  EXPECT_EQ(raw.Read().rfind("40{\"sid\":", 0), 0u);
}

TEST_F(ServerBadInput, RefusesBadUpgradesWithTheOfficialTexts) {
  struct Case {
    const char* target;
    int status;
    const char* body;
  };
  // A missing EIO gets the same answer as a wrong one.
  const Case cases[] = {
      {"/socket.io/?EIO=3&transport=websocket", 400, "Unsupported protocol version"},
      {"/socket.io/?transport=websocket", 400, "Unsupported protocol version"},
      {"/socket.io/?EIO=4&transport=polling", 400, "Transport unknown"},
      {"/socket.io/?EIO=4&transport=websocket&sid=abc", 400, "Session ID unknown"},
      {"/socket.io?EIO=4&transport=websocket", 404, "Not Found"},  // no slash: not ours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto [status, body] = ProbeUpgrade(server->Port(), c.target);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(body, c.body);
  }
  ExpectServerStillServes();
}

TEST_F(ServerBadInput, ClosesAPeerThatNeverSendsConnect) {
  RawClient raw(server->Port());
  ASSERT_TRUE(raw.Upgraded());
  // Reads the open packet and then stays silent, so the 300 ms connect timeout set in the fixture
  // has to end the connection.
  raw.Read();
  EXPECT_TRUE(raw.ClosedByServer());
  EXPECT_TRUE(log.Contains("sent no CONNECT in time")) << log.All();
}

// A peer that answers pings blindly but reads nothing: its pongs answer pings still waiting in
// the server's queue, so they keep nothing alive.
TEST(ServerSlowPeer, APongBeforeItsPingWasWrittenOutAnswersNothing) {
  LogCollector log;
  SocketIOServerSettings settings;
  settings.pingIntervalMs = 100;
  settings.pingTimeoutMs = 300;
  settings.sendQueueMaxBytes = std::size_t{1} << 30;  // only the heartbeat decides here
  settings.sendQueueMaxMessages = std::size_t{1} << 20;
  settings.post = RunInline;
  SocketIOServer server(settings);
  std::atomic<bool> timedOut{false};
  server.OnDisconnect([&](ConnectionId, const std::string& reason) { timedOut = reason == "ping timeout"; });
  server.On("flood", [&](const ServerEvent& e) {
    // 5000 messages of 10000 characters queue about 50 MB for a peer that never reads. That stays
    // below both raised limits, so pings wait behind the backlog instead of the queue limit
    // closing the connection.
    const Json big = std::string(10000, 'x');
    for (int i = 0; i < 5000; ++i) server.Emit(e.from, "big", big);
  });
  ASSERT_TRUE(server.Start());
  RawClient raw(server.Port());
  ASSERT_TRUE(raw.Upgraded());
  raw.Join();
  raw.Send(R"(42["flood"])");
  // Sends a pong about every 10 ms, far more often than the 300 ms timeout, and gives up after
  // roughly 5 seconds.
  for (int i = 0; i < 500 && !timedOut; ++i) {
    raw.Send("3");
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(timedOut) << log.All().substr(0, 2000);
  EXPECT_TRUE(log.Contains("sent a pong before its ping was written"));
}

// The client against a scripted server that misbehaves.
TEST(ClientBadInput, DropsMalformedFramesAndDeliversTheGoodOnes) {
  LogCollector log;
  std::atomic<int> sessions{0};
  // Runs once per accepted connection. The first session misbehaves until the client closes it;
  // the second, reached by reconnecting, sends one good event that proves the recovery.
  RawServer fake([&](RawWs& ws) {
    const int session = ++sessions;
    WriteText(ws, R"(0{"sid":"e1","upgrades":[],"pingInterval":5000,"pingTimeout":5000,"maxPayload":1000000})");
    bool ok = false;
    if (ReadMessage(ws, ok) != "40") return;
    WriteText(ws, R"(40{"sid":"s)" + std::to_string(session) + R"("})");
    if (session > 1) {
      WriteText(ws, R"(42["good",{"n":99}])");
      ReadMessage(ws, ok);  // until the client goes
      return;
    }
    for (const std::string frame : {"9", "", "4", "42{}", "42[]", "42[\"connect\",{}]", "42[{},1]", "42[\"good\",",
                                    "43abc[]", "44", "0{\"sid\":\"again\",\"pingInterval\":1,\"pingTimeout\":1}"}) {
      WriteText(ws, frame);
    }
    WriteBinary(ws, "\x01\x02");  // outside a run
    WriteText(ws, R"(451-["good",{"_placeholder":true,"num":0}])");
    WriteBinary(ws, std::string("\x00\x00", 2));
    // The event name matches the handler but the namespace does not. Were it delivered, n = 0
    // would arrive ahead of n = 1 and fail the check on good[0].
    WriteText(ws, R"(42/other,["good",{"n":0}])");
    WriteText(ws, R"(42["good",{"n":1}])");
    WriteText(ws, "42[\"good\",\"\xC3\x28\"]");  // invalid UTF-8: the websocket layer closes (1007)
    ReadMessage(ws, ok);
  });

  SocketIOClientSettings settings;
  settings.url = fake.Url();
  settings.reconnectionDelayMs = 50;
  SocketIOClient client(settings);
  std::vector<Json> good;
  std::vector<std::string> disconnects;
  client.On("good", [&](const Json& p) { good.push_back(p); });
  client.On("disconnect", [&](const Json& p) { disconnects.push_back(p.value("reason", "")); });
  client.Connect();
  // Two events need both sessions: n = 1 comes after all the dropped frames of the first, n = 99
  // from the second.
  ASSERT_TRUE(PumpUntil([&] { client.Poll(); }, [&] { return good.size() == 2; })) << log.All();
  EXPECT_EQ(good[0], (Json{{"n", 1}}));
  EXPECT_EQ(good[1], (Json{{"n", 99}}));
  ASSERT_EQ(disconnects.size(), 1u);
  EXPECT_EQ(disconnects[0], "transport error");
  EXPECT_EQ(client.SessionId(), "s2");
  EXPECT_GE(log.Count("[NET] Dropped a malformed frame"), 9) << log.All();
  EXPECT_TRUE(log.Contains("binary packet with 1 attachment(s) dropped")) << log.All();
}

TEST(ClientBadInput, DetectsAServerThatStopsPinging) {
  LogCollector log;
  RawServer silent([](RawWs& ws) {
    WriteText(ws, R"(0{"sid":"e1","upgrades":[],"pingInterval":100,"pingTimeout":100,"maxPayload":1000000})");
    bool ok = false;
    ReadMessage(ws, ok);
    WriteText(ws, R"(40{"sid":"quiet"})");
    WriteText(ws, "2");  // one ping, then silence
    while (ok) ReadMessage(ws, ok);
  });
  SocketIOClientSettings settings;
  settings.url = silent.Url();
  // Without this the client would dial again after the timeout.
  settings.reconnection = false;
  SocketIOClient client(settings);
  std::vector<std::string> disconnects;
  client.On("disconnect", [&](const Json& p) { disconnects.push_back(p.value("reason", "")); });
  client.Connect();
  ASSERT_TRUE(PumpUntil([&] { client.Poll(); }, [&] { return client.IsConnected(); }));
  const auto connectedAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil([&] { client.Poll(); }, [&] { return !disconnects.empty(); }, 3s));
  EXPECT_EQ(disconnects[0], "ping timeout");
  // The silence limit is interval plus timeout, 100 + 100 = 200 ms. The bound is 150 ms because
  // connectedAt is taken only after a poll has seen the connection, when part of the wait may have
  // passed.
  EXPECT_GE(std::chrono::steady_clock::now() - connectedAt, 150ms);  // one ping re-armed the 200 ms wait
}

TEST(ClientBadInput, RefusedConnectIsFinalAndReported) {
  LogCollector log;
  RawServer refusing([](RawWs& ws) {
    WriteText(ws, R"(0{"sid":"e1","upgrades":[],"pingInterval":5000,"pingTimeout":5000})");
    bool ok = false;
    ReadMessage(ws, ok);
    WriteText(ws, R"(44{"message":"Not authorized"})");
    while (ok) ReadMessage(ws, ok);
  });
  SocketIOClientSettings settings;
  settings.url = refusing.Url();
  settings.reconnectionDelayMs = 20;
  SocketIOClient client(settings);
  std::vector<std::string> errors;
  client.On("connect_error", [&](const Json& p) { errors.push_back(p.value("message", "")); });
  client.Connect();
  ASSERT_TRUE(PumpUntil([&] { client.Poll(); }, [&] { return !errors.empty(); }));
  // Ten times the reconnection delay of 20 ms, so a retry would have time to show up as a second
  // accepted connection or a second error.
  PumpFor([&] { client.Poll(); }, 200ms);
  EXPECT_EQ(errors, std::vector<std::string>{"Not authorized"});
  EXPECT_EQ(refusing.Accepted(), 1);
  EXPECT_FALSE(client.IsConnected());
}

}  // namespace
