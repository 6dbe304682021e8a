// Our client against the official Node socket.io server (tests/peers/server.js).
#include <gtest/gtest.h>

#include "NodePeer.h"
#include "Shapes.h"
#include "net/NetTestUtil.h"
#include "net/SocketIOClient.h"
#include "net/TestCerts.h"

using namespace net;
using namespace peers;
using namespace std::chrono_literals;

namespace {

// Runs the C++ client in the test process against a Node server in a child process. StartServer
// has to come first, because it learns the port that Settings puts into the URL. The test then
// creates the client, registers its handlers and calls Connect. Client events are delivered by
// Poll, which Pump and Until call while they wait for a server report or a local condition. Watch
// records session ids, disconnect reasons and retry delays, from which the reconnection tests read
// the client's history.
class OurClient : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(PeersInstalled()) << "run scripts/bootstrap (npm ci in tests/peers)"; }

  // Starts the official server; port 0 picks a free one.
  // Heartbeats are slow unless a test is about them (`pingMs`), so a loaded machine drops no one.
  void StartServer(int port = 0, std::vector<std::string> extra = {}, int pingMs = 2000) {
    // Command-line arguments are text, so the numbers are converted here. The same ping value
    // serves as interval and timeout, making a silent server detectable after about twice pingMs.
    std::vector<std::string> args{"--port", std::to_string(port), "--ping-interval", std::to_string(pingMs),
                                  "--ping-timeout", std::to_string(pingMs),
                                  "--max-payload", std::to_string(2 * 1024 * 1024)};
    args.insert(args.end(), extra.begin(), extra.end());
    server = std::make_unique<NodePeer>("server.js", args);
    // The server names its real port in this report, which also shows that it is ready to accept
    // connections.
    auto listening = server->WaitFor(Ev("listening"));
    ASSERT_TRUE(listening) << "the official server did not start";
    port_ = (*listening)["port"].get<int>();
  }

  // Uses port_, so it is only meaningful after StartServer. The retry delays start at 100 ms and
  // are capped at 400 ms, which keeps the reconnection tests short.
  SocketIOClientSettings Settings(const std::string& scheme = "ws", const std::string& host = "127.0.0.1") {
    SocketIOClientSettings s;
    s.url = scheme + "://" + host + ":" + std::to_string(port_);
    s.reconnectionDelayMs = 100;
    s.reconnectionDelayMaxMs = 400;
    s.connectTimeoutMs = 2000;
    s.auth = Json{{"token", "ours"}};
    return s;
  }

  // Call it before Connect, or the first "connect" may be missed. A field absent from the event is
  // recorded as "" or -1, so it fails a comparison instead of throwing.
  void Watch(SocketIOClient& c) {
    c.On("connect", [this](const Json& p) { sids.push_back(p.value("sid", "")); });
    c.On("disconnect", [this](const Json& p) { disconnects.push_back(p.value("reason", "")); });
    c.On("reconnect_attempt", [this](const Json& p) { attempts.push_back(p.value("delayMs", -1)); });
  }

  // Waits for a report from the server process while polling our client. Unlike the server in the
  // other fixture, `client` is not checked for null here, so it must be created first.
  std::optional<Json> Pump(const NodePeer::Predicate& match, std::chrono::milliseconds timeout = 5s) {
    return server->PumpFor(match, [this] { client->Poll(); }, timeout);
  }
  bool Until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    return nettest::PumpUntil([this] { client->Poll(); }, done, timeout);
  }

  nettest::LogCollector log;
  std::unique_ptr<NodePeer> server;
  std::unique_ptr<SocketIOClient> client;
  int port_ = 0;
  // One entry is added for each "connect" event, so the size of `sids` counts the sessions
  // established and not the attempts made.
  std::vector<std::string> sids, disconnects;
  // Announced delays in milliseconds, in the order of the attempts.
  std::vector<int> attempts;
};

TEST_F(OurClient, ConnectsAndReportsTheServersSocketId) {
  StartServer();
  client = std::make_unique<SocketIOClient>(Settings());
  Watch(*client);
  client->Connect();
  auto connection = Pump(Ev("connection"));
  ASSERT_TRUE(connection);
  // The server may report the connection before our client has processed the handshake reply, and
  // SessionId is compared only after that.
  ASSERT_TRUE(Until([&] { return client->IsConnected(); }));
  EXPECT_EQ(client->SessionId(), (*connection)["id"].get<std::string>());
  EXPECT_EQ((*connection)["auth"], (Json{{"token", "ours"}}));
}

TEST_F(OurClient, PayloadsOfEveryShapeReachTheServerAndComeBackToEveryHandler) {
  StartServer();
  client = std::make_unique<SocketIOClient>(Settings());
  std::vector<Json> first, second;
  client->On("echo", [&](const Json& p) { first.push_back(p); });
  // A second handler for the same event must be added beside the first and not replace it.
  client->On("echo", [&](const Json& p) { second.push_back(p); });
  client->Connect();
  ASSERT_TRUE(Until([&] { return client->IsConnected(); }));
  const auto shapes = PayloadShapes();
  for (const Json& shape : shapes) client->Emit("echo", shape);
  client->Emit("echo");
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    auto seen = Pump(Ev("event", "echo"));
    ASSERT_TRUE(seen) << "shape " << i;
    EXPECT_EQ((*seen)["args"], Json::array({shapes[i]})) << "the server read shape " << i << " differently";
  }
  auto bare = Pump(Ev("event", "echo"));
  ASSERT_TRUE(bare);
  EXPECT_EQ((*bare)["args"], Json::array());  // no payload means no argument at all
  // Waits on the handler registered last, with one entry more than there are shapes for the bare
  // emit.
  ASSERT_TRUE(Until([&] { return second.size() == shapes.size() + 1; }));
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_EQ(first[i], shapes[i]) << "shape " << i;
    EXPECT_EQ(second[i], shapes[i]) << "shape " << i;
  }
  // The bare emit has come back without an argument, which a handler sees as null.
  EXPECT_TRUE(first.back().is_null());
}

TEST_F(OurClient, BinaryEventsAreSwallowedWithoutLosingTheStream) {
  StartServer();
  client = std::make_unique<SocketIOClient>(Settings());
  int binaryCalls = 0;
  std::vector<Json> after;
  client->On("bin", [&](const Json&) { ++binaryCalls; });
  client->On("after", [&](const Json& p) { after.push_back(p); });
  client->Connect();
  auto connection = Pump(Ev("connection"));
  ASSERT_TRUE(connection);
  ASSERT_TRUE(Until([&] { return client->IsConnected(); }));
  const std::string id = (*connection)["id"];
  server->Send({{"cmd", "emit"}, {"id", id}, {"event", "bin"}, {"binary", true}});
  // Sent right behind the binary event on the same connection, so receiving it proves that the
  // attachment was consumed and the stream still parses.
  server->Send({{"cmd", "emit"}, {"id", id}, {"event", "after"}, {"args", Json::array({Json{{"ok", true}}})}});
  ASSERT_TRUE(Until([&] { return !after.empty(); }));
  EXPECT_EQ(after[0], (Json{{"ok", true}}));
  EXPECT_EQ(binaryCalls, 0);
  // Shows that the binary packet really arrived. Without this check, zero handler calls would also
  // fit a packet that was never sent.
  EXPECT_TRUE(log.Contains("binary packet with 1 attachment(s) dropped")) << log.All();
  EXPECT_TRUE(client->IsConnected());
}

TEST_F(OurClient, ServerDisconnectIsFinal) {
  StartServer();
  client = std::make_unique<SocketIOClient>(Settings());
  Watch(*client);
  client->Connect();
  auto connection = Pump(Ev("connection"));
  ASSERT_TRUE(connection);
  ASSERT_TRUE(Until([&] { return client->IsConnected(); }));
  server->Send({{"cmd", "disconnect"}, {"id", (*connection)["id"]}});
  ASSERT_TRUE(Until([&] { return !disconnects.empty(); }));
  EXPECT_EQ(disconnects[0], "io server disconnect");
  // A first retry would be announced within 150 ms, so 400 ms of polling is enough to expose an
  // unwanted one.
  nettest::PumpFor([&] { client->Poll(); }, 400ms);
  EXPECT_TRUE(attempts.empty());
  EXPECT_EQ(sids.size(), 1u);
  // Confirms from the server's side that no second connection was made.
  EXPECT_FALSE(server->All(Ev("connection")).size() > 1);
}

TEST_F(OurClient, ReconnectsWithBackoffAfterTheServerIsRestarted) {
  StartServer();
  // Copied because the restart must listen where the client keeps trying. The default of 0 would
  // pick another port.
  const int port = port_;
  client = std::make_unique<SocketIOClient>(Settings());
  Watch(*client);
  client->Connect();
  ASSERT_TRUE(Pump(Ev("connection")));
  ASSERT_TRUE(Until([&] { return client->IsConnected(); }));
  const std::string firstSid = client->SessionId();

  // The operating system closes the killed process's socket, so the client sees a transport close
  // at once instead of waiting for a ping timeout.
  server->Kill();
  ASSERT_TRUE(Until([&] { return !disconnects.empty(); }));
  EXPECT_EQ(disconnects[0], "transport close");
  ASSERT_TRUE(Until([&] { return attempts.size() >= 2; }));  // nobody listens: retries fail and back off
  // The first delay is 100 ms with up to 50% jitter either way: 50 to 150 ms.
  EXPECT_GE(attempts[0], 50);
  EXPECT_LE(attempts[0], 150);
  // The second doubles the base to 200 ms, so the same jitter gives 100 to 300 ms.
  EXPECT_GE(attempts[1], 100);
  EXPECT_LE(attempts[1], 300);

  // Creates a new NodePeer, so the "connection" report awaited next can only come from the
  // restarted server.
  StartServer(port);
  auto connection = Pump(Ev("connection"));
  ASSERT_TRUE(connection);
  ASSERT_TRUE(Until([&] { return client->IsConnected(); }));
  EXPECT_EQ(client->SessionId(), (*connection)["id"].get<std::string>());
  EXPECT_NE(client->SessionId(), firstSid);
  // The failed attempts in between must not have produced a "connect" event.
  EXPECT_EQ(sids.size(), 2u);
}

TEST_F(OurClient, DetectsASilentServerByItsMissingPings) {
  StartServer(0, {}, 200);
  client = std::make_unique<SocketIOClient>(Settings());
  Watch(*client);
  client->Connect();
  ASSERT_TRUE(Pump(Ev("connection")));
  ASSERT_TRUE(Until([&] { return client->IsConnected(); }));
  // Stay connected across several ping rounds (interval 200 ms) while our owner polls rarely.
  std::this_thread::sleep_for(900ms);
  // The client went 900 ms without a Poll, more than twice the 400 ms heartbeat limit, so pings
  // must be answered independently of Poll. This one call delivers any disconnect that was queued
  // meanwhile, which gives the next two checks their meaning.
  client->Poll();
  EXPECT_TRUE(client->IsConnected());
  EXPECT_TRUE(disconnects.empty());

  server->Signal(SIGSTOP);  // the server goes silent, its socket stays open
  const auto stoppedAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(Until([&] { return !disconnects.empty(); }, 3s));
  EXPECT_EQ(disconnects[0], "ping timeout");
  // Detection is due about 400 ms after the last ping. The bound leaves slack for a busy machine,
  // yet would fail with the default 2000 ms heartbeat.
  EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 1500ms);
  server->Signal(SIGCONT);
  // Two recorded ids mean that a second session was made, and IsConnected adds that it is still
  // up.
  ASSERT_TRUE(Until([&] { return sids.size() == 2 && client->IsConnected(); }, 8s));
}

TEST_F(OurClient, SecureWebsocketWithATestCertificate) {
  nettest::TestCerts certs;
  ASSERT_TRUE(certs.ok) << "openssl could not make the test certificates";
  StartServer(0, {"--cert", certs.certFile, "--key", certs.keyFile});
  SocketIOClientSettings settings = Settings("wss", "localhost");
  // The trusted CA is the one TLS setting that differs from the refused client below.
  settings.tls.caFile = certs.caFile;
  client = std::make_unique<SocketIOClient>(settings);
  std::vector<Json> echoed;
  client->On("echo", [&](const Json& p) { echoed.push_back(p); });
  client->Connect();
  ASSERT_TRUE(Until([&] { return client->IsConnected(); })) << log.All();
  client->Emit("echo", Json{{"secure", "yes"}});
  ASSERT_TRUE(Until([&] { return !echoed.empty(); }));
  EXPECT_EQ(echoed[0], (Json{{"secure", "yes"}}));

  // Without the test CA the same server is refused.
  SocketIOClientSettings untrusting = Settings("wss", "localhost");
  // With retries off, a single failed attempt ends the matter and no later attempt can overwrite
  // the message.
  untrusting.reconnection = false;
  SocketIOClient refused(untrusting);
  std::string error;
  refused.On("connect_error", [&](const Json& p) { error = p.value("message", ""); });
  refused.Connect();
  // Until polls the `client` member, so this local client needs its own pump.
  ASSERT_TRUE(nettest::PumpUntil([&] { refused.Poll(); }, [&] { return !error.empty(); }));
  // This is OpenSSL's wording for a rejected certificate. It tells the refusal apart from a
  // failure such as an unreachable port.
  EXPECT_NE(error.find("certificate verify failed"), std::string::npos) << error;
}

}  // namespace
