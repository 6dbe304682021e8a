// The app-wide network objects against a real server on loopback: the socket owner, the jackpot
// score list, the profile-update sender and the HTTP helpers.
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "LoopbackFixture.h"
#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/SocketManager.h"
#include "appstate/SocketReceiver.h"
#include "appstate/UserDataUpdater.h"
#include "engine/Base64.h"
#include "engine/Widgets.h"
#include "net/SocketIOServer.h"

namespace {

using engine::GameObject;
using net::Json;

// What the server received, in order (its handlers run on its I/O thread).
struct Received {
  // Guards events, and NetObjectsTest::connection as well: the server's I/O thread writes both
  // while the test thread reads them.
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> events;  // name, payload text

  // Runs on the I/O thread. The payload is kept as dumped text, so a test can compare key order
  // and quoting exactly, not just values.
  void Add(const net::ServerEvent& e) {
    std::lock_guard lock(mutex);
    events.emplace_back(e.name, e.payload.dump());
  }
  // Returns a copy made under the lock, so the test can index it freely while handlers may still
  // be appending.
  std::vector<std::pair<std::string, std::string>> Snapshot() {
    std::lock_guard lock(mutex);
    return events;
  }
  // Takes the lock through Snapshot. Don't call it with the mutex held: std::mutex is not
  // recursive, so that would deadlock.
  size_t Count() { return Snapshot().size(); }
};

class NetObjectsTest : public LoopbackAppTest {
 protected:
  void SetUp() override {
    LoopbackAppTest::SetUp();
    // The port is known only once the parent's SetUp has started the server, so base can't be
    // built earlier. AddHandlers has already run by then and must not rely on it.
    base = "http://127.0.0.1:" + std::to_string(server->Port());
  }
  // The handlers capture this and write to members of this class, which are destroyed before the
  // parent's server member. That works because TearDown resets the server while the whole fixture
  // still exists.
  void AddHandlers(net::SocketIOServer& s) override {
    s.OnConnect([this](const net::ConnectionInfo& info) {
      std::lock_guard lock(received.mutex);
      connection = info.id;
    });
    // Both events go into one list, which keeps their order relative to each other; the photo test
    // depends on that.
    for (const char* name : {"REQ_UPDATE_USERINFO", "UPLOAD_USER_PHOTO"})
      s.On(name, [this](const net::ServerEvent& e) { received.Add(e); });
    s.OnHttp([](const net::HttpRequest& request, net::HttpResponder respond) { Serve(request, respond); });
  }

  // Static because it runs on the I/O thread and needs no fixture state, hence no lock. Any path
  // not named here, and a request for /form that isn't a POST, gets the 500 answer; the tests use
  // /nothing and /broken for that.
  static void Serve(const net::HttpRequest& request, const net::HttpResponder& respond) {
    net::HttpResponse response;
    if (request.path == "/text") {
      response.body = "hello";
    } else if (request.path == "/form" && request.method == "POST") {
      response.body = request.body;
    } else if (request.path == "/img") {
      // The 4 by 3 size is what the image download test checks after decoding.
      auto png = engine::EncodePNG(engine::MakeImage(4, 3, 9, 9, 9));
      response.contentType = "image/png";
      response.body.assign(png.begin(), png.end());
    } else if (request.path == "/notimg") {
      // The status is left at its default, unlike in the last branch, so what fails for the caller
      // is decoding the picture and not the HTTP request.
      response.body = "certainly not a picture";
    } else {
      response.status = 500;
      response.body = "broken";
    }
    respond(std::move(response));
  }

  // Waits for both ends: the client may report itself connected before the server's OnConnect has
  // stored the id, and a test that emits to Connection() needs a real one. It uses EXPECT because
  // gtest's ASSERT can't be used in a function that returns a value. On a timeout the test is
  // marked failed but the client is still returned.
  std::shared_ptr<net::SocketIOClient> ConnectedClient() {
    auto* manager = Make<SocketManager>("SocketManager");
    auto client = manager->GetSocketIOComponent();
    client->Connect();
    EXPECT_TRUE(PumpUntil([&] {
      // Held for one check only, so OnConnect can take the mutex between polls.
      std::lock_guard lock(received.mutex);
      return client->IsConnected() && connection != 0;
    }));
    return client;
  }

  net::ConnectionId Connection() {
    std::lock_guard lock(received.mutex);
    return connection;
  }

  Received received;
  // 0 means that no client has connected yet. Read and written under received.mutex.
  net::ConnectionId connection = 0;
  std::string base;
};

TEST_F(NetObjectsTest, ServerAddressComesFromCommandLineThenEnvironmentThenStoredSettings) {
  // Clears the loopback address set by SetUp, which would otherwise outrank the other sources.
  // From here each step adds a stronger source while the weaker ones stay set, so every
  // expectation also proves precedence.
  SocketManager::OverrideServerUrl("");
  unsetenv("LUDO_SERVER_URL");
  EXPECT_EQ(SocketManager::ServerUrl(), "ws://127.0.0.1:8470");
  platform->settings().SetString("ServerUrl", "wss://stored.example:443");
  EXPECT_EQ(SocketManager::ServerUrl(), "wss://stored.example:443");
  setenv("LUDO_SERVER_URL", "ws://env.example:1", 1);
  EXPECT_EQ(SocketManager::ServerUrl(), "ws://env.example:1");
  SocketManager::OverrideServerUrl("ws://cli.example:2");
  EXPECT_EQ(SocketManager::ServerUrl(), "ws://cli.example:2");
  // The environment belongs to the process and would leak into later tests. The override needs no
  // such step, as TearDown clears it.
  unsetenv("LUDO_SERVER_URL");
}

TEST_F(NetObjectsTest, OneClientForTheWholeRunConnectsToTheConfiguredServer) {
  auto client = ConnectedClient();
  EXPECT_FALSE(client->SessionId().empty());
  // A second manager made while the first exists must neither become Instance() nor bring a client
  // of its own, even after a frame has run.
  auto* second = Make<SocketManager>("SocketManager");
  Tick();
  EXPECT_EQ(SocketManager::Instance()->GetSocketIOComponent(), client);
  EXPECT_NE(SocketManager::Instance(), second);
}

// The winners panel of a scene, with a row prototype that has the four labelled children.
class JackpotScene {
 public:
  JackpotScene() {
    GameObject* camera = GameObject::Create("Camera", GameObject::Create("UI Root"));
    panel = GameObject::Create("JackPotWin", camera);
    grid = GameObject::Create("Grid", GameObject::Create("Scroll View", panel));
    layout = grid->AddComponent<engine::Grid>();
    // Starts hidden, so an active panel later on proves that the receiver showed it.
    panel->SetActive(false);
  }
  // Each call of the returned function builds a fresh row under the given parent. The amounts sit
  // one level deeper, at won/value and score/value.
  static engine::Prefab Row() {
    return [](GameObject* parent) {
      GameObject* row = GameObject::Create("WinnerItem", parent);
      for (const char* path : {"jackpotid", "name"}) GameObject::Create(path, row)->AddComponent<engine::Label>();
      for (const char* group : {"won", "score"})
        GameObject::Create("value", GameObject::Create(group, row))->AddComponent<engine::Label>();
      return row;
    };
  }
  // A missing row throws through at(), but the child is used unchecked, so path must name a label
  // that Row() builds.
  std::string Text(size_t row, std::string_view path) const {
    return grid->children().at(row)->child(path)->GetComponent<engine::Label>()->text;
  }

  GameObject* panel;
  GameObject* grid;
  engine::Grid* layout;
};

// length is passed apart from infos and need not match it: length 1 with two infos is how a test
// asks for a single row. infos is pasted in as raw JSON, so it must be valid by itself.
Json Winners(const char* result, int length, const char* infos) {
  return Json::parse(std::string(R"({"result":")") + result + R"(","length":)" + std::to_string(length) +
                     R"(,"jackpotInfos":)" + infos + "}");
}

// entry is a quoted string but score is a bare number. The malformed list test breaks exactly this
// by quoting the score.
constexpr const char* kTwoWinners =
    R"([{"jackpotid":"12","userid":"u1","username":"Ali","entry":"50","score":340},)"
    R"({"jackpotid":"12","userid":"u2","username":"Sara","entry":"50","score":275}])";

TEST_F(NetObjectsTest, JackpotListBuildsRowsFromThePrototypeAndShowsThePanel) {
  JackpotScene scene;
  auto* receiver = Make<SocketReceiver>("SocketReceiver");
  receiver->winnerItem = JackpotScene::Row();

  receiver->OnJackpotScoreList(Winners("success", 2, kTwoWinners));
  EXPECT_TRUE(scene.panel->activeSelf());
  ASSERT_EQ(scene.grid->children().size(), 2u);
  EXPECT_EQ(scene.grid->children()[0]->name(), "0");
  EXPECT_EQ(scene.grid->children()[1]->name(), "1");
  EXPECT_EQ(scene.Text(0, "jackpotid"), "Jackpot- 12");
  EXPECT_EQ(scene.Text(1, "name"), "Sara");
  EXPECT_EQ(scene.Text(0, "won/value"), "PKR 50");
  EXPECT_EQ(scene.Text(1, "score/value"), "275");
  EXPECT_TRUE(log.Contains("------------ JackpotWinners -------------"));

  receiver->DelayCloseJackpotWin();
  EXPECT_FALSE(scene.panel->activeSelf());
  // Two infos but length 1, so one row is added to the two already there: 2 + 1 = 3. Closing the
  // panel did not clear the grid.
  receiver->OnJackpotScoreList(Winners("success", 1, kTwoWinners));  // earlier rows stay
  EXPECT_EQ(scene.grid->children().size(), 3u);
}

TEST_F(NetObjectsTest, EmptyListShowsThePanelAndAFailedOneShowsNothing) {
  JackpotScene scene;
  auto* receiver = Make<SocketReceiver>("SocketReceiver");
  receiver->winnerItem = JackpotScene::Row();

  // The payload holds two valid winners, so only the result field can be what keeps the panel
  // hidden and the grid empty.
  receiver->OnJackpotScoreList(Winners("failed", 2, kTwoWinners));
  EXPECT_FALSE(scene.panel->activeSelf());
  EXPECT_TRUE(scene.grid->children().empty());
  EXPECT_TRUE(log.Contains("JackpotWinners : "));
  EXPECT_FALSE(log.Contains("------------ JackpotWinners"));

  receiver->OnJackpotScoreList(Winners("success", 0, "[]"));
  EXPECT_TRUE(scene.panel->activeSelf());
  EXPECT_TRUE(scene.grid->children().empty());
}

TEST_F(NetObjectsTest, AMalformedListStopsOnlyItsOwnHandlerAndTheClientGoesOn) {
  JackpotScene scene;
  auto client = ConnectedClient();
  auto* receiver = Make<SocketReceiver>("SocketReceiver");
  receiver->winnerItem = JackpotScene::Row();
  // Pins the subscription delay in game time: not yet after 0.4 s, done by 0.6 s. Events emitted
  // before that would not reach the receiver.
  engine::Engine::Get().TickFor(0.4f, 0.1f);
  EXPECT_FALSE(receiver->subscribed());
  engine::Engine::Get().TickFor(0.2f, 0.1f);
  ASSERT_TRUE(receiver->subscribed());

  int otherHandlerRuns = 0;
  // A second handler for the same event shows that the receiver's failure stays its own, and its
  // count tells the test when the event has been delivered.
  client->On("REQ_JACKPOT_SCORELIST", [&](const Json&) { ++otherHandlerRuns; });
  // The score arrives quoted where a bare number is read.
  server->Emit(Connection(), "REQ_JACKPOT_SCORELIST",
               Winners("success", 1, R"([{"jackpotid":"3","userid":"u","username":"A","entry":"9","score":"7"}])"));
  ASSERT_TRUE(PumpUntil([&] { return otherHandlerRuns == 1; }));
  EXPECT_TRUE(log.Contains("Handler for REQ_JACKPOT_SCORELIST failed"));
  EXPECT_FALSE(scene.panel->activeSelf());
  EXPECT_TRUE(scene.grid->children().empty());

  // A valid list after the bad one shows that both the connection and the receiver's subscription
  // survived.
  server->Emit(Connection(), "REQ_JACKPOT_SCORELIST", Winners("success", 2, kTwoWinners));
  ASSERT_TRUE(PumpUntil([&] { return scene.panel->activeSelf(); }));
  EXPECT_EQ(scene.grid->children().size(), 2u);
  EXPECT_EQ(otherHandlerRuns, 2);
}

TEST_F(NetObjectsTest, ProfileUpdatesCarryTheirKeysInOrder) {
  ConnectedClient();
  auto* gm = Make<GameManager>("GameManager");
  auto* updater = Make<UserDataUpdater>("UserDataUpdater");
  gm->UserName = "Ali";
  gm->UserID = "42";
  gm->Points = 1500.5f;
  gm->Level = 3;
  gm->Online_Multiplayer = {10, 4};
  gm->Friend_Multiplayer = {2, 1};
  gm->TokensCaptued = {7, 5};
  gm->WonStreaks = {1, 3};

  // Each of these two calls sends one full profile message. They differ in winning_amount: "-150"
  // here, "0" from UpdateUserData.
  updater->UpdateWinningAmount("-150");
  updater->UpdateUserData();
  ASSERT_TRUE(PumpUntil([&] { return received.Count() == 2; }));
  auto events = received.Snapshot();
  // Compared as text, so the key order and the numbers sent as strings are both part of the
  // expectation. In each pair the first number comes first: {10, 4} gives online_played 10 and
  // online_won 4.
  const std::string expected =
      R"({"username":"Ali","userid":"42","points":"1500.5","winning_amount":"-150","level":"3",)"
      R"("online_played":"10","online_won":"4","friend_played":"2","friend_won":"1",)"
      R"("tokenscaptured_mine":"7","tokenscaptured_opponents":"5","wonstreaks_current":"1",)"
      R"("wonstreaks_best":"3","updatetype":"AfterPlay"})";
  EXPECT_EQ(events[0].first, "REQ_UPDATE_USERINFO");
  EXPECT_EQ(events[0].second, expected);
  EXPECT_NE(events[1].second.find(R"("winning_amount":"0")"), std::string::npos);
  EXPECT_TRUE(log.Contains("Amount in Update Winning Amount is -150"));
  EXPECT_TRUE(log.Contains("UpdateUserData"));
}

TEST_F(NetObjectsTest, PhotoUploadSendsBase64AndBecomesTheAvatar) {
  ConnectedClient();
  auto* gm = Make<GameManager>("GameManager");
  auto* updater = Make<UserDataUpdater>("UserDataUpdater");
  gm->UserID = "42";
  auto png = engine::EncodePNG(engine::MakeImage(6, 4, 10, 20, 30));

  updater->UpdateUserImage(png);  // no user name yet: nothing happens
  gm->UserName = "Ali";
  // With the name set, the remaining reasons to refuse are tried: no bytes at all, then bytes that
  // don't decode as a picture.
  updater->UpdateUserImage({});
  const std::string text = "not an image";
  updater->UpdateUserImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  EXPECT_EQ(gm->AvatarImage, nullptr);

  updater->UpdateUserImage(png);
  ASSERT_NE(gm->AvatarImage, nullptr);
  EXPECT_EQ(gm->AvatarImage->width, 6);
  // Also serves as an end marker: it is sent last, so a wrongly sent earlier photo would take one
  // of the first two places in the list and fail the checks below.
  updater->UpdateUserData();
  ASSERT_TRUE(PumpUntil([&] { return received.Count() == 2; }));
  auto events = received.Snapshot();
  EXPECT_EQ(events[0].first, "UPLOAD_USER_PHOTO");  // only the one real picture went out
  EXPECT_EQ(events[0].second, R"({"userid":"42","photo_data":")" + engine::Base64Encode(png) + R"("})");
  EXPECT_EQ(events[1].first, "REQ_UPDATE_USERINFO");
}

TEST_F(NetObjectsTest, HttpCallsPassTheBodyOrNoTextAfterLoggingTheError) {
  auto* global = Make<Global>("Global");
  std::vector<std::string> messages;
  global->showMessage = [&](const std::string& m) { messages.push_back(m); };
  // Optionals tell a callback that never ran from one that ran with empty text, which is what a
  // failed call delivers.
  std::optional<std::string> got, missing, posted, failedPost;
  global->CallGetAPI(base + "/text", [&](const std::string& t) { got = t; });
  global->CallGetAPI(base + "/nothing", [&](const std::string& t) { missing = t; });
  global->CallPostAPI(base + "/form", {{"a", "1"}, {"b", "x y"}}, [&](const std::string& t) { posted = t; });
  global->CallPostAPI(base + "/broken", {{"a", "1"}}, [&](const std::string& t) { failedPost = t; });
  ASSERT_TRUE(PumpUntil([&] { return got && missing && posted && failedPost; }));
  EXPECT_EQ(*got, "hello");
  EXPECT_EQ(*missing, "");
  // The server echoes the form body, so this checks the encoding: pairs joined by & and the space
  // in "x y" sent as a plus sign.
  EXPECT_EQ(*posted, "a=1&b=x+y");
  EXPECT_EQ(*failedPost, "");
  // Both failed calls are logged, yet just one message reaches showMessage.
  EXPECT_EQ(log.Count("Error calling API: "), 2);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Error ", 0), 0u);
}

TEST_F(NetObjectsTest, ImageDownloadCallsBackOnlyWithAPicture) {
  auto* global = Make<Global>("Global");
  std::shared_ptr<engine::Image> image;
  int calls = 0;
  auto done = [&](std::shared_ptr<engine::Image> i) {
    ++calls;
    image = std::move(i);
  };
  global->DownloadImageFromURL(base + "/img", done);
  ASSERT_TRUE(PumpUntil([&] { return calls == 1; }));
  EXPECT_EQ(image->width, 4);
  EXPECT_EQ(image->height, 3);

  global->DownloadImageFromURL(base + "/notimg", done);
  global->DownloadImageFromURL(base + "/broken", done);
  // A failed download makes no callback, so the log is the only sign that both have finished. The
  // extra game time afterwards gives a stray callback the chance to show up in calls.
  ASSERT_TRUE(PumpUntil([&] { return log.Count("Error downloading image: ") == 2; }));
  engine::Engine::Get().TickFor(0.1f);
  EXPECT_EQ(calls, 1);
}

TEST_F(NetObjectsTest, RefusedConnectionIsAFailureToo) {
  auto* global = Make<Global>("Global");
  // base keeps the old port, so the request goes to an address that refuses it. TearDown resets
  // the server again, which does nothing on an empty unique_ptr.
  server.reset();  // nothing listens on that port any more
  std::optional<std::string> got;
  global->CallGetAPI(base + "/text", [&](const std::string& t) { got = t; });
  ASSERT_TRUE(PumpUntil([&] { return got.has_value(); }));
  EXPECT_EQ(*got, "");
  EXPECT_TRUE(log.Contains("Error calling API: "));
}

}  // namespace
