// The official Node socket.io-client (tests/peers/client.js) against our server.
#include <gtest/gtest.h>

#include "NodePeer.h"
#include "Shapes.h"
#include "net/NetTestUtil.h"
#include "net/SocketIOServer.h"
#include "net/TestCerts.h"

using namespace net;
using namespace peers;
using namespace std::chrono_literals;

namespace {

// Drives a Node client process and a C++ server living in the test process against each other.
// StartServer wires the server's callbacks so that they record joins, disconnect reasons and
// "echo" payloads in the fixture, and StartClient launches the peer with the server's address.
// Server callbacks are delivered by Poll, so a test has to wait through Pump, for a message from
// the client, or Until, for a condition on the recorded state. Both keep polling the server while
// they wait. The tests then compare what the two sides saw of the same connection.
class OfficialClient : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no peer is launched without
  // its Node packages.
  void SetUp() override { ASSERT_TRUE(PeersInstalled()) << "run scripts/bootstrap (npm ci in tests/peers)"; }

  // Heartbeats are slow unless a test is about them (`pingMs`), so a loaded machine drops no one.
  void StartServer(std::uint16_t port = 0, const std::string& cert = "", const std::string& key = "",
                   int pingMs = 2000) {
    SocketIOServerSettings settings;
    settings.port = port;
    // Interval and timeout share one value, so a silent client is dropped after about twice
    // pingMs: 4 s by default, 400 ms when a test passes 200.
    settings.pingIntervalMs = pingMs;
    settings.pingTimeoutMs = pingMs;
    // Leaves room for the 1 MiB string in PayloadShapes, while the 3 MiB emit of the oversize test
    // goes over it.
    settings.maxPayload = 2 * 1024 * 1024;
    settings.certFile = cert;
    settings.keyFile = key;
    server = std::make_unique<SocketIOServer>(settings);
    // Handlers are registered before Start, so even the first connection is recorded.
    server->OnConnect([this](const ConnectionInfo& info) { joined.push_back(info); });
    server->OnDisconnect([this](ConnectionId, const std::string& reason) { left.push_back(reason); });
    server->On("echo", [this](const ServerEvent& e) {
      received.push_back(e.payload);
      // An emit without arguments arrives as a null payload. Answering it without a payload lets
      // the client see [] again instead of [null].
      if (e.payload.is_null()) {
        server->Emit(e.from, "echo");
      } else {
        server->Emit(e.from, "echo", e.payload);
      }
    });
    server->On("kick", [this](const ServerEvent& e) { server->Disconnect(e.from); });
    ASSERT_TRUE(server->Start());
  }

  void StartClient(const std::string& url, std::vector<std::string> extra = {}) {
    // Short delays keep several reconnection attempts well inside the 5 s default wait. Options in
    // `extra` follow these.
    std::vector<std::string> args{url, "--reconnection-delay", "100", "--reconnection-delay-max", "400"};
    args.insert(args.end(), extra.begin(), extra.end());
    client = std::make_unique<NodePeer>("client.js", args);
  }

  // Reads the port from the running server, because port 0 in the settings only asks for a free
  // one. Call it after StartServer.
  std::string Url() const { return "ws://127.0.0.1:" + std::to_string(server->Port()); }

  // Gives the matching client message, or nothing on timeout. The null check lets a test go on
  // waiting for the client while the server is down. Repeated calls with the same predicate are
  // expected to give successive messages.
  std::optional<Json> Pump(const NodePeer::Predicate& match, std::chrono::milliseconds timeout = 5s) {
    return client->PumpFor(match, [this] { if (server) server->Poll(); }, timeout);
  }
  bool Until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    return nettest::PumpUntil([this] { if (server) server->Poll(); }, done, timeout);
  }
  // `args` is the list of event arguments, so an array payload needs wrapping: [1] as one argument
  // is sent as [[1]], and [] means no argument.
  void Emit(const std::string& event, const Json& args) {
    client->Send({{"cmd", "emit"}, {"event", event}, {"args", args}});
  }

  // Declared first and so destroyed last, after the client and server whose lines it collects.
  nettest::LogCollector log;
  std::unique_ptr<SocketIOServer> server;
  std::unique_ptr<NodePeer> client;
  // These records are not cleared by a second StartServer, so after a restart `joined` may still
  // begin with the earlier connection.
  std::vector<ConnectionInfo> joined;
  std::vector<std::string> left;
  std::vector<Json> received;
};

TEST_F(OfficialClient, ConnectsAndSeesOurSocketId) {
  StartServer();
  StartClient(Url());
  auto connect = Pump(Ev("connect"));
  ASSERT_TRUE(connect) << log.All();
  // The client can report its connection before our join callback has been polled, hence the
  // separate wait.
  ASSERT_TRUE(Until([&] { return joined.size() == 1; }));
  EXPECT_EQ((*connect)["id"].get<std::string>(), joined[0].socketId);
  EXPECT_EQ(joined[0].auth, (Json{{"token", "peer"}}));
}

TEST_F(OfficialClient, PayloadsOfEveryShapeReachUsAndComeBackToEveryListener) {
  StartServer();
  StartClient(Url());
  ASSERT_TRUE(Pump(Ev("connect")));
  const auto shapes = PayloadShapes();
  // All emits go out before any answer is read, so the index checks below also prove that order is
  // kept in both directions.
  for (const Json& shape : shapes) Emit("echo", Json::array({shape}));
  Emit("echo", Json::array());
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    auto back = Pump(Ev("event", "echo"));
    ASSERT_TRUE(back) << "shape " << i;
    EXPECT_EQ((*back)["args"], Json::array({shapes[i]})) << "shape " << i;
    auto second = Pump(Ev("event2", "echo"));
    ASSERT_TRUE(second) << "shape " << i;
    EXPECT_EQ((*second)["args"], Json::array({shapes[i]})) << "shape " << i;
  }
  auto bare = Pump(Ev("event", "echo"));
  ASSERT_TRUE(bare);
  EXPECT_EQ((*bare)["args"], Json::array());
  ASSERT_EQ(received.size(), shapes.size() + 1);
  for (std::size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(received[i], shapes[i]) << "shape " << i;
  EXPECT_TRUE(received.back().is_null());
}

TEST_F(OfficialClient, BinaryAndOversizedEmitsAreHandledSafely) {
  StartServer();
  StartClient(Url());
  ASSERT_TRUE(Pump(Ev("connect")));
  client->Send({{"cmd", "emit"}, {"event", "echo"}, {"binary", true}});
  // This plain event follows the binary one on the same connection. Its arrival shows that the
  // parser consumed the attachment and stayed in step.
  Emit("echo", Json::array({"after binary"}));
  auto back = Pump(Ev("event", "echo"));
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)["args"], Json::array({"after binary"}));
  EXPECT_EQ(received, std::vector<Json>{Json("after binary")});
  EXPECT_TRUE(log.Contains("attachment(s) dropped")) << log.All();

  // Over our 2 MiB limit: the connection is closed (1009) and the client reconnects.
  client->Send({{"cmd", "emit"}, {"event", "echo"}, {"bytes", 3 * 1024 * 1024}});
  auto dropped = Pump(Ev("disconnect"));
  ASSERT_TRUE(dropped);
  EXPECT_EQ((*dropped)["reason"], "transport close");
  // After a transport close the client reconnects by itself, unlike after a disconnect ordered by
  // the server.
  ASSERT_TRUE(Pump(Ev("connect")));
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(OfficialClient, ServerDisconnectIsFinal) {
  StartServer();
  StartClient(Url());
  ASSERT_TRUE(Pump(Ev("connect")));
  Emit("kick", Json::array());
  auto gone = Pump(Ev("disconnect"));
  ASSERT_TRUE(gone);
  EXPECT_EQ((*gone)["reason"], "io server disconnect");
  // The first retry would come after roughly 50 to 150 ms (100 ms with the client's default
  // jitter), so 500 ms of quiet means none was scheduled.
  EXPECT_FALSE(Pump(Ev("reconnect_attempt"), 500ms));
  ASSERT_TRUE(Until([&] { return left.size() == 1; }));
  // Each side words the same event its own way: this is the server's reason, the one above the
  // client's.
  EXPECT_EQ(left[0], "server namespace disconnect");
}

TEST_F(OfficialClient, ReconnectsWhenWeAreStoppedAndRestarted) {
  StartServer();
  // Noted while the server exists: the client keeps retrying its original URL, so the restart must
  // use the same port.
  const std::uint16_t port = server->Port();
  StartClient(Url());
  auto first = Pump(Ev("connect"));
  ASSERT_TRUE(first);
  server.reset();
  auto gone = Pump(Ev("disconnect"));
  ASSERT_TRUE(gone);
  EXPECT_EQ((*gone)["reason"], "transport close");
  ASSERT_TRUE(Pump(Ev("reconnect_attempt")));
  ASSERT_TRUE(Pump(Ev("connect_error")));  // nobody listens yet
  StartServer(port);
  auto second = Pump(Ev("connect"));
  ASSERT_TRUE(second);
  EXPECT_NE((*second)["id"], (*first)["id"]);
  // The first server may have gone before its join notice was polled: look for the new id.
  const std::string secondId = (*second)["id"];
  EXPECT_TRUE(Until([&] { return !joined.empty() && joined.back().socketId == secondId; }));
}

TEST_F(OfficialClient, WeDropAClientThatFallsSilent) {
  StartServer(0, "", "", 200);
  StartClient(Url());
  ASSERT_TRUE(Pump(Ev("connect")));
  // Several ping rounds answered by the official client.
  nettest::PumpFor([this] { server->Poll(); }, 700ms);
  // 700 ms spans three 200 ms intervals. Without answers the server would have dropped the client
  // after about 400 ms.
  EXPECT_TRUE(left.empty());
  // A stopped process keeps its socket open, so no close reaches the server and only the missing
  // heartbeat can reveal the silence.
  client->Signal(SIGSTOP);
  ASSERT_TRUE(Until([&] { return !left.empty(); }, 3s));
  EXPECT_EQ(left[0], "ping timeout");
  client->Signal(SIGCONT);
  ASSERT_TRUE(Pump(Ev("disconnect")));
  ASSERT_TRUE(Pump(Ev("connect"), 8s));
}

TEST_F(OfficialClient, SecureWebsocketWithATestCertificate) {
  nettest::TestCerts certs;
  ASSERT_TRUE(certs.ok) << "openssl could not make the test certificates";
  StartServer(0, certs.certFile, certs.keyFile);
  StartClient("wss://localhost:" + std::to_string(server->Port()), {"--ca", certs.caFile});
  ASSERT_TRUE(Pump(Ev("connect"))) << log.All();
  Emit("echo", Json::array({Json{{"secure", "yes"}}}));
  auto back = Pump(Ev("event", "echo"));
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)["args"], Json::array({Json{{"secure", "yes"}}}));

  // The official client refuses our certificate without the test CA.
  StartClient("wss://localhost:" + std::to_string(server->Port()));
  auto refused = Pump(Ev("connect_error"));
  ASSERT_TRUE(refused);
}

}  // namespace
