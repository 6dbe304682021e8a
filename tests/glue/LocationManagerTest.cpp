// LocationManager against a loopback stand-in of the geolocation service: every kind of answer,
// none at all, and no service; real time only carries the bytes, no game time passes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "glue/LocationManager.h"
#include "net/SocketIOServer.h"

namespace {

struct Stand {
  int status = 200;
  std::string body;
  bool answer = true;  // false: the request is held and never answered
};

class LocationManagerTest : public ::testing::Test {
 protected:
  // The engine is one shared object, so it is reset before and after each test to keep objects,
  // LocationManager's single instance among them, from reaching the next one.
  void SetUp() override { engine::Engine::Get().Reset(); }
  // The scene goes first, then the server, and the held responders last, once the server has been
  // told to stop and no further request should add to them.
  void TearDown() override {
    engine::Engine::Get().Reset();
    if (server) server->Stop();
    std::lock_guard lock(mutex);
    held.clear();
  }

  void Serve(Stand stand) {
    net::SocketIOServerSettings settings;
    settings.post = [](std::function<void()> job) { job(); };  // the stand-in answers on its own thread
    server = std::make_unique<net::SocketIOServer>(settings);
    // The handler runs on the server's thread, so paths and held are touched under the mutex. The
    // lambda keeps its own copy of stand, since the parameter is gone once Serve returns.
    server->OnHttp([this, stand](const net::HttpRequest& request, net::HttpResponder respond) {
      std::lock_guard lock(mutex);
      paths.push_back(request.path);
      if (!stand.answer) {
        // Keeping the responder leaves the request open, and a test can still answer it later.
        held.push_back(std::move(respond));
        return;
      }
      net::HttpResponse response;
      response.status = stand.status;
      response.contentType = "application/json";
      response.body = stand.body;
      respond(response);
    });
    ASSERT_TRUE(server->Start());
  }

  // Builds the check with its label (showing `label`) and panel (shown or not) and starts it.
  LocationManager* Check(const std::string& host, std::vector<std::string> banned, bool panelShown = false,
                         const std::string& label = "") {
    engine::GameObject* root = engine::GameObject::Create("RegionCheck");
    panel = engine::GameObject::Create("BannedStatePanel");
    panel->SetActive(panelShown);
    text = root->AddComponent<engine::Label>();
    text->text = label;
    auto* check = root->AddComponent<LocationManager>();
    // The fields must be filled in before the Tick below, because the lookup starts there and uses
    // the host.
    check->host = host;
    check->bannedStates = std::move(banned);
    check->bannedStatePanel = panel;
    check->stateText = text;
    engine::Engine::Get().Tick(0);  // starts: the lookup goes out
    return check;
  }

  // Frames of no game time until the lookup has ended, with a generous real-time cap.
  static bool WaitDone(engine::Handle<LocationManager> check) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (check && check->pending() && std::chrono::steady_clock::now() < end) {
      engine::Engine::Get().Tick(0);
      // The short sleep gives the server's thread time to work, while Tick(0) takes in results
      // without moving game time.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return check && !check->pending();
  }

  // The port is known only once the server has started, so Serve must come first.
  std::string Host() const { return "http://127.0.0.1:" + std::to_string(server->Port()); }

  std::unique_ptr<net::SocketIOServer> server;
  std::mutex mutex;
  std::vector<std::string> paths;
  std::vector<net::HttpResponder> held;
  // Handles turn false when their object is destroyed, so a test can ask whether something is gone
  // without holding a dangling pointer.
  engine::Handle<engine::GameObject> panel;
  engine::Handle<engine::Label> text;
  engine::LogCapture log;
};

struct Case {
  const char* what;
  Stand stand;
  std::vector<std::string> banned;
  std::string shown;  // the label and GetCurrentUserState afterwards
  bool blocked;
  bool failureLogged;
};

TEST_F(LocationManagerTest, EachAnswerOfTheService) {
  // The ban is compared with the name as received, case and all, while the label shows it
  // capitalised: "sindh" is shown as "Sindh" and still does not match the banned "Sindh". An empty
  // name is never banned, even with "" in the list, and is not logged as a failure.
  const std::vector<Case> cases = {
      {"an allowed region", {200, R"({"country":"Pakistan","regionName":"Punjab","city":"Lahore","query":"1.2.3.4",
          "lat":31.5,"lon":74.3})"}, {"Sindh"}, "Punjab", false, false},
      {"a banned region", {200, R"({"regionName":"Sindh"})"}, {"Sindh"}, "Sindh", true, false},
      {"a lower-case name whose capitalised form is banned", {200, R"({"regionName":"sindh"})"}, {"Sindh"}, "Sindh",
       false, false},
      {"a name that differs only in case from a banned one", {200, R"({"regionName":"SINDH"})"}, {"Sindh"}, "SINDH",
       false, false},
      {"an empty name", {200, R"({"regionName":""})"}, {""}, "", false, false},
      {"no regionName", {200, R"({"country":"Pakistan"})"}, {"Sindh"}, "", false, true},
      {"a regionName that is not text", {200, R"({"regionName":7})"}, {"Sindh"}, "", false, true},
      {"a body that is not JSON", {200, "<html>busy</html>"}, {"Sindh"}, "", false, true},
      {"a JSON array", {200, R"(["Sindh"])"}, {"Sindh"}, "", false, true},
      {"an error status", {503, R"({"regionName":"Sindh"})"}, {"Sindh"}, "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this reset the check of the case before would still be the instance, and the new one
    // would destroy itself.
    engine::Engine::Get().Reset();
    // Cleared so that a failure logged by one case is not found again in the next.
    log.Clear();
    paths.clear();
    Serve(c.stand);
    engine::Handle<LocationManager> check = Check(Host(), c.banned);
    ASSERT_TRUE(WaitDone(check));
    EXPECT_EQ(text->text, c.shown);
    EXPECT_EQ(check->GetCurrentUserState(), c.shown);
    EXPECT_EQ(panel->activeSelf(), c.blocked);
    EXPECT_EQ(log.Contains("Failed to get IP location: "), c.failureLogged);
    std::lock_guard lock(mutex);
    // Exactly one request per check, even after a bad answer: a failed lookup is not tried again.
    EXPECT_EQ(paths, std::vector<std::string>{"/json"});
    server->Stop();
  }
}

TEST_F(LocationManagerTest, AFailedLookupLeavesEverythingAsItWas) {
  Serve({500, "down"});
  // The panel starts shown and the label filled, so that a failure which cleared either of them
  // would be noticed.
  engine::Handle<LocationManager> check = Check(Host(), {"Sindh"}, true, "Earlier");
  ASSERT_TRUE(WaitDone(check));
  EXPECT_EQ(text->text, "Earlier");
  EXPECT_TRUE(check->GetCurrentUserState().empty());
  EXPECT_TRUE(panel->activeSelf());  // the panel keeps its state either way
}

TEST_F(LocationManagerTest, NoServiceListeningIsLoggedAndBlocksNothing) {
  Serve({});
  // Read while the server is up; starting it and stopping it again yields a port that was free a
  // moment ago.
  const std::string host = Host();
  server->Stop();  // nothing listens on that port any more
  engine::Handle<LocationManager> check = Check(host, {"Sindh"});
  ASSERT_TRUE(WaitDone(check));
  EXPECT_TRUE(log.Contains("Failed to get IP location: "));
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(check->GetCurrentUserState().empty());
}

TEST_F(LocationManagerTest, AnAnswerThatNeverComesBlocksNothingAndReachesNoOneOnceGone) {
  Serve({.answer = false});
  engine::Handle<LocationManager> check = Check(Host(), {"Sindh"});
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waits until the request has reached the server, not for the lookup to end, which it never does
  // here.
  while (std::chrono::steady_clock::now() < end) {
    {
      std::lock_guard lock(mutex);
      if (!held.empty()) break;
    }
    engine::Engine::Get().Tick(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(held.empty());
  EXPECT_TRUE(check->pending());
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(text->text.empty());
  // The scene goes before the answer: the late answer must reach nothing.
  engine::GameObject::Destroy(check->gameObject());
  // Destruction is carried out by the tick, after which the handle reads false. The panel is an
  // object of its own, not a child of the check, and so remains to be looked at.
  engine::Engine::Get().Tick(0);
  EXPECT_FALSE(check);
  {
    std::lock_guard lock(mutex);
    net::HttpResponse late;
    // A banned region on purpose: if this answer still reached the check, the panel would be
    // shown.
    late.body = R"({"regionName":"Sindh"})";
    held.front()(late);
  }
  for (int i = 0; i < 20; ++i) engine::Engine::Get().Tick(0);
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(LocationManagerTest, NoHostMeansNoLookup) {
  engine::Handle<LocationManager> check = Check("", {"Sindh"});
  // With an empty host the lookup is not started at all, so there is nothing to wait for.
  EXPECT_FALSE(check->pending());
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(LocationManagerTest, ASecondCheckDestroysItself) {
  // The first check to start becomes the instance and stays. The second finds it taken and is gone
  // after the next tick, while Instance() still gives the first.
  engine::Handle<LocationManager> first = Check("", {});
  engine::Handle<LocationManager> second = Check("", {});
  engine::Engine::Get().Tick(0);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(LocationManager::Instance(), first.get());
}

TEST(RegionTextTest, CapitalisesTheFirstLetterOnly) {
  EXPECT_EQ(CapitaliseFirst("punjab"), "Punjab");
  // The letters after the first keep their case, so "kHYBER" becomes "KHYBER" and not "Khyber".
  // Empty text comes back empty.
  EXPECT_EQ(CapitaliseFirst("kHYBER"), "KHYBER");
  EXPECT_EQ(CapitaliseFirst(""), "");
}

}  // namespace
