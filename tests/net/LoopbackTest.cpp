// Our client against our server over real loopback sockets.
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

// Heartbeats are slow enough here that a loaded machine never drops a peer by accident; the tests
// about heartbeats shorten them.
SocketIOServerSettings FastServer(int pingMs = 1000) {
  SocketIOServerSettings s;
  s.pingIntervalMs = pingMs;
  // A silent peer is dropped after about the interval plus the time-out, so 150 gives roughly 300
  // ms.
  s.pingTimeoutMs = pingMs;
  // Leaves room for the 1 MiB string among the payload shapes together with its event name and
  // quotes.
  s.maxPayload = 2 * 1024 * 1024;
  return s;
}

// Retry delays are kept short so that several failed attempts fit into the 5 s that Until waits by
// default.
SocketIOClientSettings FastClient(std::uint16_t port) {
  SocketIOClientSettings s;
  s.url = "ws://127.0.0.1:" + std::to_string(port);
  s.reconnectionDelayMs = 50;
  s.reconnectionDelayMaxMs = 200;
  s.connectTimeoutMs = 2000;
  return s;
}

// Records the lifecycle notices of one client.
struct Lifecycle {
  int connects = 0;
  int attempts = 0;
  std::vector<std::string> disconnects;
  std::vector<std::string> errors;
  std::vector<std::string> sids;

  // The handlers keep a pointer to this object, so it must stay where it is for as long as the
  // client is polled. Missing fields are recorded as empty text instead of throwing inside a
  // handler.
  void Watch(SocketIOClient& client) {
    client.On("connect", [this](const Json& p) {
      ++connects;
      sids.push_back(p.value("sid", ""));
    });
    client.On("disconnect", [this](const Json& p) { disconnects.push_back(p.value("reason", "")); });
    client.On("connect_error", [this](const Json& p) { errors.push_back(p.value("message", "")); });
    client.On("reconnect_attempt", [this](const Json&) { ++attempts; });
  }
};

// Covers nesting, characters of two, three and four UTF-8 bytes, escapes, empty values and a large
// string. A bare null is left out, because the echo handler takes null to mean that no payload was
// sent.
std::vector<Json> PayloadShapes() {
  return {
      Json::parse(R"({"a":{"b":{"c":[1,2,{"d":"e"}]}},"n":null,"t":true,"f":1.5,"z":"last"})"),
      Json::parse(R"([1,"two",[3,[4]],{"five":5}])"),
      Json("h\xC3\xA9llo \xF0\x9F\x8E\xB2 \xE4\xB8\xAD\xE6\x96\x87 \"quoted\" \\ back\nline"),
      Json(42),
      Json(-1.25),
      Json(""),
      Json::object(),
      Json::array(),
      Json(false),
      Json(std::string(1 << 20, 'x')),  // 1 MiB
  };
}

// Holds one server and a number of clients, all polled from the test thread. The server's notices
// are collected in joined and left, in the order they are delivered, and these lists go on growing
// when a test starts a second server.
class Loopback : public ::testing::Test {
 protected:
  void StartServer(SocketIOServerSettings settings = FastServer()) {
    server = std::make_unique<SocketIOServer>(settings);
    server->OnConnect([this](const ConnectionInfo& info) { joined.push_back(info); });
    server->OnDisconnect([this](ConnectionId id, const std::string& reason) { left.push_back(reason); });
    server->On("echo", [this](const ServerEvent& e) {
      // An event without a payload arrives here as null, and is sent back without one, so the
      // client sees the same shape it sent.
      if (e.payload.is_null()) {
        server->Emit(e.from, "echo");
      } else {
        server->Emit(e.from, "echo", e.payload);
      }
    });
    // Lets a client ask to be thrown out, which is how a test gets a disconnect that starts at the
    // server.
    server->On("kick", [this](const ServerEvent& e) { server->Disconnect(e.from); });
    ASSERT_TRUE(server->Start());
  }

  // Clients are held by pointer, so the returned reference stays good when the vector grows. It
  // ends when clients is cleared.
  SocketIOClient& NewClient(SocketIOClientSettings settings) {
    clients.push_back(std::make_unique<SocketIOClient>(std::move(settings)));
    return *clients.back();
  }

  // The check matters because a test may stop the server and go on polling its clients.
  void Poll() {
    if (server) server->Poll();
    for (auto& client : clients) client->Poll();
  }

  bool Until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    return PumpUntil([this] { Poll(); }, done, timeout);
  }

  // Declared first, so it is destroyed last and outlives the server and clients that log.
  LogCollector log;
  std::unique_ptr<SocketIOServer> server;
  std::vector<std::unique_ptr<SocketIOClient>> clients;
  std::vector<ConnectionInfo> joined;
  std::vector<std::string> left;
};

TEST_F(Loopback, ConnectsWithTheServersSocketId) {
  StartServer();
  SocketIOClientSettings settings = FastClient(server->Port());
  settings.auth = Json{{"token", "t1"}};
  SocketIOClient& client = NewClient(settings);
  Lifecycle life;
  life.Watch(client);
  EXPECT_FALSE(client.IsConnected());
  client.Connect();
  // The two ends learn of the connection separately, so both are waited for before their socket
  // ids are compared.
  ASSERT_TRUE(Until([&] { return client.IsConnected() && joined.size() == 1; }));
  EXPECT_EQ(client.SessionId(), joined[0].socketId);
  EXPECT_EQ(client.SessionId().size(), 20u);
  EXPECT_EQ(joined[0].auth, (Json{{"token", "t1"}}));
  EXPECT_EQ(joined[0].query.at("EIO"), "4");
  EXPECT_EQ(life.connects, 1);
  EXPECT_TRUE(server->IsConnected(joined[0].id));
}

TEST_F(Loopback, EchoesPayloadsOfEveryShapeToEveryHandler) {
  StartServer();
  SocketIOClient& client = NewClient(FastClient(server->Port()));
  std::vector<Json> first, second;
  client.On("echo", [&](const Json& p) { first.push_back(p); });
  client.On("echo", [&](const Json& p) { second.push_back(p); });
  client.Connect();
  ASSERT_TRUE(Until([&] { return client.IsConnected(); }));

  const auto shapes = PayloadShapes();
  for (const Json& shape : shapes) client.Emit("echo", shape);
  client.Emit("echo");  // no payload
  // Waiting on the second handler is enough: it was registered later and runs after the first. The
  // extra one is the emit without a payload.
  ASSERT_TRUE(Until([&] { return second.size() == shapes.size() + 1; }));
  ASSERT_EQ(first.size(), shapes.size() + 1);
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_EQ(first[i], shapes[i]) << "shape " << i;
    EXPECT_EQ(second[i], shapes[i]) << "shape " << i;
  }
  EXPECT_TRUE(first.back().is_null());
}

TEST_F(Loopback, AFailingHandlerIsLoggedAndTheOthersStillRun) {
  StartServer();
  SocketIOClient& client = NewClient(FastClient(server->Port()));
  int before = 0, after = 0;
  client.On("echo", [&](const Json& p) {
    ++before;
    // The value is the number 3, so this throws and the FAIL below is not reached.
    JsonToString(p, "count");  // a bare number where text is read
    FAIL() << "handler went on past the failed read";
  });
  client.On("echo", [&](const Json& p) { after += static_cast<int>(BareInt(p, "count")); });
  client.On("echo", [&](const Json& p) { Field(p, "missing"); });
  // Throws the JSON library's own exception and not PayloadError; it has to be caught and logged
  // all the same.
  client.On("echo", [&](const Json& p) { p.at("missing").get<int>(); });
  client.Connect();
  ASSERT_TRUE(Until([&] { return client.IsConnected(); }));
  client.Emit("echo", Json{{"count", 3}});
  ASSERT_TRUE(Until([&] { return after == 3; }));
  EXPECT_EQ(before, 1);
  // Of the four handlers the first, third and fourth fail, all for the same event.
  EXPECT_EQ(log.Count("[NET] Handler for echo failed:"), 3) << log.All();
  client.Emit("echo", Json{{"count", 4}});  // the client goes on
  EXPECT_TRUE(Until([&] { return after == 7; }));
}

TEST_F(Loopback, OffRemovesExactlyThatHandlerEvenDuringDispatch) {
  StartServer();
  SocketIOClient& client = NewClient(FastClient(server->Port()));
  int a = 0, b = 0, c = 0;
  // Declared ahead of its handler because the first handler captures it by reference and reads it
  // only when an event arrives.
  HandlerId idB = 0;
  const HandlerId idA = client.On("echo", [&](const Json&) {
    ++a;
    client.Off("echo", idB);  // b has not run yet for this event: it must not run
  });
  idB = client.On("echo", [&](const Json&) { ++b; });
  client.On("echo", [&](const Json&) { ++c; });
  client.Connect();
  ASSERT_TRUE(Until([&] { return client.IsConnected(); }));
  client.Emit("echo", Json(1));
  // The last handler having run shows that dispatch went past the removed one, so the zero for b
  // is not just a matter of timing.
  ASSERT_TRUE(Until([&] { return c == 1; }));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  client.Off("echo", idA);
  client.Off("echo", 999);  // unknown: ignored
  client.Emit("echo", Json(2));
  ASSERT_TRUE(Until([&] { return c == 2; }));
  // The second event reached c but not a, so a keeps its count from the first.
  EXPECT_EQ(a, 1);
}

TEST_F(Loopback, EmitsWhileDisconnectedAreDroppedNotReplayed) {
  StartServer();
  SocketIOClient& client = NewClient(FastClient(server->Port()));
  std::vector<Json> echoed;
  client.On("echo", [&](const Json& p) { echoed.push_back(p); });
  client.Emit("echo", Json("early"));
  client.Connect();
  // Connect only begins the handshake, so this emit still finds the client unconnected and is
  // dropped like the one before it.
  client.Emit("echo", Json("while connecting"));
  ASSERT_TRUE(Until([&] { return client.IsConnected(); }));
  client.Emit("echo", Json("connected"));
  ASSERT_TRUE(Until([&] { return !echoed.empty(); }));
  // Pumps a little longer, so that a dropped event replayed late would still show up in the list.
  PumpFor([this] { Poll(); }, 100ms);
  EXPECT_EQ(echoed, (std::vector<Json>{Json("connected")}));
  EXPECT_EQ(log.Count("[NET] Emit echo dropped: not connected"), 2) << log.All();
}

TEST_F(Loopback, ServerDisconnectIsFinal) {
  StartServer();
  SocketIOClient& client = NewClient(FastClient(server->Port()));
  Lifecycle life;
  life.Watch(client);
  client.Connect();
  ASSERT_TRUE(Until([&] { return client.IsConnected(); }));
  client.Emit("kick");
  // Each side reports the end in its own words and at its own time, so both are awaited.
  ASSERT_TRUE(Until([&] { return !life.disconnects.empty() && !left.empty(); }));
  EXPECT_EQ(life.disconnects[0], "io server disconnect");
  EXPECT_EQ(left[0], "server namespace disconnect");
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(client.SessionId(), "");
  // Longer than the first retry delay of about 50 ms, and than the 200 ms cap, so a retry would
  // have been counted by now.
  PumpFor([this] { Poll(); }, 300ms);
  EXPECT_EQ(life.attempts, 0);
  EXPECT_EQ(life.connects, 1);
  // The owner may connect again.
  client.Connect();
  EXPECT_TRUE(Until([&] { return client.IsConnected(); }));
}

TEST_F(Loopback, ReconnectsWithBackoffAfterTheServerRestarts) {
  StartServer();
  // Read before the server goes, because the client keeps dialling this port and the new server
  // must listen on it.
  const std::uint16_t port = server->Port();
  SocketIOClient& client = NewClient(FastClient(port));
  Lifecycle life;
  life.Watch(client);
  client.Connect();
  // The server's join notice must be taken before the server goes: its queue dies with it.
  ASSERT_TRUE(Until([&] { return client.IsConnected() && joined.size() == 1; }));
  const std::string firstSid = client.SessionId();

  server.reset();  // stopped: the client sees the transport close
  ASSERT_TRUE(Until([&] { return !life.disconnects.empty(); }));
  EXPECT_EQ(life.disconnects[0], "transport close");
  ASSERT_TRUE(Until([&] { return life.attempts >= 2; }));  // retries fail while nobody listens

  SocketIOServerSettings settings = FastServer();
  settings.port = port;
  StartServer(settings);
  // joined still holds the entry from the first server, so the second connection makes it 2.
  ASSERT_TRUE(Until([&] { return client.IsConnected() && joined.size() == 2; })) << log.All();
  EXPECT_EQ(life.connects, 2);
  EXPECT_NE(client.SessionId(), firstSid);
  EXPECT_EQ(client.SessionId(), joined.back().socketId);
  // The retries made while nobody listened were reported as errors.
  EXPECT_FALSE(life.errors.empty());
}

TEST_F(Loopback, GivesUpAfterTheConfiguredAttempts) {
  RefusingPort refusing;
  ASSERT_NE(refusing.Port(), 0);
  SocketIOClientSettings settings = FastClient(refusing.Port());
  // Counts retries only. The first try comes on top, so two attempts give three errors: 1 + 2.
  settings.reconnectionAttempts = 2;
  SocketIOClient& client = NewClient(settings);
  Lifecycle life;
  life.Watch(client);
  bool failed = false;
  client.On("reconnect_failed", [&](const Json&) { failed = true; });
  client.Connect();
  ASSERT_TRUE(Until([&] { return failed; }));
  EXPECT_EQ(life.attempts, 2);
  EXPECT_EQ(life.errors.size(), 3u);
}

TEST_F(Loopback, ServerDropsAPeerThatStopsAnsweringPings) {
  StartServer(FastServer(150));
  RawClient raw(server->Port());
  ASSERT_TRUE(raw.Upgraded());
  const std::string open = raw.Read();
  EXPECT_NE(open.find(R"("pingInterval":150,"pingTimeout":150)"), std::string::npos) << open;
  // In the protocol 4 marks a message and 0 a connect to the namespace. The server reports the
  // connection to its owner only after this, and the ping it sends later is a plain 2.
  raw.Send("40");
  EXPECT_EQ(raw.Read().rfind("40{\"sid\":", 0), 0u);
  ASSERT_TRUE(Until([&] { return joined.size() == 1; }));
  // Never answer the pings.
  EXPECT_EQ(raw.Read(), "2");
  // The drop is due after about 150 + 150 ms; 3 s leaves a slow machine plenty of time.
  ASSERT_TRUE(Until([&] { return left.size() == 1; }, 3s));
  EXPECT_EQ(left[0], "ping timeout");
  EXPECT_EQ(server->ConnectionCount(), 0u);
}

TEST_F(Loopback, ClientThatAnswersPingsStaysWhileItsOwnerStalls) {
  StartServer(FastServer(150));
  SocketIOClient& client = NewClient(FastClient(server->Port()));
  client.Connect();
  ASSERT_TRUE(Until([&] { return client.IsConnected(); }));
  // The owner's thread does not poll for well over interval + time-out: pongs come from I/O.
  std::this_thread::sleep_for(700ms);
  std::vector<Json> echoed;
  client.On("echo", [&](const Json& p) { echoed.push_back(p); });
  client.Emit("echo", Json("still here"));
  ASSERT_TRUE(Until([&] { return !echoed.empty(); }));
  EXPECT_TRUE(left.empty());
  // A client that was dropped and came back would have joined twice, so a count of one shows that
  // it is the same connection.
  EXPECT_EQ(joined.size(), 1u);
}

TEST_F(Loopback, EmitsToOneConnectionOrToAGroup) {
  StartServer();
  std::vector<std::vector<std::string>> got(3);
  for (int i = 0; i < 3; ++i) {
    SocketIOClient& client = NewClient(FastClient(server->Port()));
    // The index is captured by value because the handler runs long after the loop variable has
    // changed.
    client.On("news", [&got, i](const Json& p) { got[i].push_back(p.get<std::string>()); });
    client.Connect();
  }
  ASSERT_TRUE(Until([&] { return joined.size() == 3; }));
  // Connection ids in the order they joined; the clients may join in any order.
  auto clientOf = [&](ConnectionId id) {
    // Matches the server's socket id with the one each client was given. The id must still be
    // connected, as Info is read without a check.
    for (int i = 0; i < 3; ++i) {
      if (clients[i]->SessionId() == server->Info(id)->socketId) return i;
    }
    return -1;
  };
  // The server can report a join before the client has heard its own session id, and clientOf
  // needs that id.
  ASSERT_TRUE(Until([&] { return clients[0]->IsConnected() && clients[1]->IsConnected() && clients[2]->IsConnected(); }));
  const ConnectionId a = joined[0].id, b = joined[1].id, c = joined[2].id;
  server->Join(a, "room1");
  server->Join(b, "room1");
  server->Join(c, "room2");
  EXPECT_EQ(server->Members("room1").size(), 2u);
  EXPECT_EQ(server->GroupsOf(c), std::vector<std::string>{"room2"});
  server->EmitToGroup("room1", "news", Json("to room1"));
  // The last argument leaves one connection out, so of room1 only b gets this one.
  server->EmitToGroup("room1", "news", Json("room1 but a"), a);
  server->Emit(c, "news", Json("to c"));
  server->EmitToAll("news", Json("all"));
  // a gets the group and the general message, b also the one that skips a, and c its own and the
  // general one: 2, 3 and 2.
  ASSERT_TRUE(Until([&] { return got[clientOf(a)].size() == 2 && got[clientOf(b)].size() == 3 && got[clientOf(c)].size() == 2; })) << log.All();
  EXPECT_EQ(got[clientOf(a)], (std::vector<std::string>{"to room1", "all"}));
  EXPECT_EQ(got[clientOf(b)], (std::vector<std::string>{"to room1", "room1 but a", "all"}));
  EXPECT_EQ(got[clientOf(c)], (std::vector<std::string>{"to c", "all"}));
  // A connection that leaves leaves its groups.
  clients[clientOf(b)]->Disconnect();
  ASSERT_TRUE(Until([&] { return left.size() == 1; }));
  EXPECT_EQ(left[0], "client namespace disconnect");
  // Leaving took b out of the group without a call to leave it.
  EXPECT_EQ(server->Members("room1"), std::vector<ConnectionId>{a});
}

TEST_F(Loopback, ClientRefusesToSendOverTheServersLimit) {
  SocketIOServerSettings settings = FastServer();
  settings.maxPayload = 1000;
  StartServer(settings);
  SocketIOClient& client = NewClient(FastClient(server->Port()));
  std::vector<Json> echoed;
  client.On("echo", [&](const Json& p) { echoed.push_back(p); });
  client.Connect();
  ASSERT_TRUE(Until([&] { return client.IsConnected(); }));
  // 2000 characters are over the limit of 1000, so the client drops the event itself and does not
  // let the server close the connection over it.
  client.Emit("echo", Json(std::string(2000, 'y')));
  client.Emit("echo", Json("small"));
  ASSERT_TRUE(Until([&] { return !echoed.empty(); }));
  // Events keep their order, so the small one coming back first shows that the large one was not
  // sent.
  EXPECT_EQ(echoed[0], Json("small"));
  EXPECT_TRUE(log.Contains("[NET] Emit echo dropped:")) << log.All();
  EXPECT_TRUE(client.IsConnected());
}

TEST_F(Loopback, DestroyingAClientMidConnectOrConnectedIsQuick) {
  StartServer();
  const auto start = std::chrono::steady_clock::now();
  {
    // Destroyed straight after Connect, without a single poll in between.
    SocketIOClient connecting(FastClient(server->Port()));
    connecting.Connect();
  }
  {
    SocketIOClient blackhole(FastClient(9));  // discard port: nothing answers
    blackhole.Connect();
    std::this_thread::sleep_for(20ms);
  }
  {
    SocketIOClient& client = NewClient(FastClient(server->Port()));
    client.Connect();
    ASSERT_TRUE(Until([&] { return client.IsConnected(); }));
    // Destroys a connected client. The reference above is dead from here on.
    clients.clear();
  }
  // The bound covers all three cases together, so none of them may sit out a long time-out while
  // being destroyed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  ASSERT_TRUE(Until([&] { return left.size() == 1; }));
  // The reason shows that a connected client says goodbye when it is destroyed, where a cut
  // connection would read differently.
  EXPECT_EQ(left[0], "client namespace disconnect");
}

}  // namespace

namespace {

// Waits for the connection so that the listening socket and both ends of the link are open when
// the child starts. In the shell $$ is its own process id, and grep -q ends with 0 only if it
// found a socket, so any other status is a pass.
TEST_F(Loopback, SpawnedProcessesInheritNoSockets) {
  StartServer();
  SocketIOClient& client = NewClient(FastClient(server->Port()));
  client.Connect();
  ASSERT_TRUE(Until([&] { return client.IsConnected() && joined.size() == 1; }));
  // A child (the shell std::system starts) lists its own descriptors: none may be a socket, or a
  // stopped server would keep its port held by whatever the owner spawned.
  EXPECT_NE(std::system("ls -l /proc/$$/fd | grep -q socket"), 0);
}

}  // namespace
