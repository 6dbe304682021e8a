// The debug entry's sign-up: its option, and the way in against the real game server on loopback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "appstate/GameManager.h"
#include "InProcessServer.h"
#include "appstate/SocketManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "lobby/DebugEntry.h"
#include "server/LudoServer.h"
#include "server/ServerConfig.h"

namespace {

using Args = std::vector<std::string>;

// Checks that --register is optional, that it needs a non-empty value, and that parsing takes the
// entry's own options out of the argument list while leaving others in place. A --register with
// nothing after it, or with an empty name, gives an error and no options; leaving it out gives an
// empty registerName and no error.
TEST(DebugEntryRegisterOption, TakenWithTheEntryOptions) {
  struct Case {
    Args args;
    std::string name;  // expected user name to sign up with
    bool error;
  };
  const std::vector<Case> cases = {
      {{"--phone", "0300123456", "--password", "pw1234", "--register", "Asad Ali", "--table", "1", "--mute"}, "Asad Ali", false},
      {{"--phone", "0300123456", "--password", "pw1234", "--table", "1"}, "", false},
      {{"--phone", "0300123456", "--password", "pw1234", "--table", "1", "--register"}, "", true},
      {{"--phone", "0300123456", "--password", "pw1234", "--register", "", "--table", "1"}, "", true},
  };
  for (const Case& c : cases) {
    // Parsing removes what it takes from the list it is given, so it works on a copy and c.args
    // stays whole for the comparison at the end.
    Args args = c.args;
    std::string error;
    auto o = TakeDebugEntryOptions(args, error);
    EXPECT_EQ(!error.empty(), c.error) << error;
    if (c.error) {
      EXPECT_FALSE(o);
      continue;
    }
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->registerName, c.name);
    EXPECT_EQ(o->table, 1);
    // Only foreign options may remain: the first case ends in --mute and must leave just that,
    // while the second ends in "1" and must leave nothing.
    EXPECT_EQ(args, c.args.back() == "--mute" ? Args{"--mute"} : Args{});
  }
}

// The real server in this process, with the cheapest password hashing.
class DebugEntryRegisterTest : public ::testing::Test {
 protected:
  // One server serves the whole suite, so accounts made by one test are still there in the next;
  // that is why the tests use different phone numbers.
  static void SetUpTestSuite() {
    std::string error;
    host_ = testsupport::InProcessServer::Start("entry", nullptr, &error);
    ASSERT_TRUE(host_) << error;
    server_ = &host_->server();
    data_ = host_->DataDir();
  }
  static void TearDownTestSuite() {
    engine::Engine::Get().Reset();  // clients before the server
    host_.reset();
    server_ = nullptr;
  }
  void SetUp() override {
    engine::Engine::Get().Reset();
    engine::Platform::UseTestPlatform();
    // If the suite's server did not start, server_ is still null; failing here keeps the next line
    // from dereferencing it.
    ASSERT_TRUE(server_);
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(server_->Port()));
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    SocketManager::OverrideServerUrl("");
  }

  // Runs the entry in frames of no game time until it is past the sign-in (or has failed); false
  // after 10 s of wall time.
  static bool RunPastSignIn(DebugEntry* entry) {
    // The entry may be destroyed during a tick, so a handle is checked on every pass instead of
    // trusting the raw pointer.
    engine::Handle<DebugEntry> h(entry);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      if (!h) return false;
      // These three stages count as still on the way in. Any other stage ends the loop, Failed
      // included, so a true result does not mean signed in and callers must check the stage.
      if (h->stage != DebugEntryStage::Connecting && h->stage != DebugEntryStage::Registering &&
          h->stage != DebugEntryStage::SigningIn)
        return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine::Engine::Get().Tick(0);  // what the network brought, with no game time passing
    }
  }

  static DebugEntry* Start(const std::string& phone, const std::string& password, const std::string& name) {
    DebugEntryOptions o;
    o.phone = phone;
    o.password = password;
    o.registerName = name;
    o.table = 1;
    DebugEntry* entry = StartDebugEntry(o);
    entry->answerTimeoutSeconds = 600;  // the wall-clock bound above governs
    return entry;
  }

  static inline std::filesystem::path data_;
  // Borrowed from host_, which owns the server, so it is cleared when host_ is reset.
  static inline server::LudoServer* server_ = nullptr;
  static inline std::unique_ptr<testsupport::InProcessServer> host_;
};

// The three runs depend on their order: the first creates the account, and the later two meet a
// phone that is already registered. With the right password the entry then goes on to sign in;
// with the wrong one it must fail.
TEST_F(DebugEntryRegisterTest, SignsUpOnceThenSignsInWithTheSameAccount) {
  const std::string phone = "0300555101", password = "Reg-Secret-42";
  engine::LogCapture log;
  struct Run {
    const char* what;
    std::string password;
    bool signedIn;
  };
  const std::vector<Run> runs = {
      {"new phone: signed up and in", password, true},
      {"registered phone: straight to the sign-in", password, true},
      {"registered phone, wrong password: the sign-in's refusal", "Wrong-Secret-7", false},
  };
  std::string userid;
  for (const Run& r : runs) {
    // Drops the previous run's client and app state, so that an earlier login cannot satisfy this
    // run's checks; the account itself lives on in the server.
    engine::Engine::Get().Reset();
    DebugEntry* entry = Start(phone, r.password, "Asad");
    ASSERT_TRUE(RunPastSignIn(entry)) << r.what;
    GameManager& gm = *GameManager::Instance();
    if (r.signedIn) {
      EXPECT_EQ(entry->stage, DebugEntryStage::Settings) << r.what << ": " << entry->failure;
      EXPECT_EQ(entry->StatusText(), "Looking for table 1...") << r.what;
      EXPECT_TRUE(gm.isLogin) << r.what;
      EXPECT_EQ(gm.UserName, "Asad") << r.what;
      EXPECT_FALSE(gm.UserID.empty()) << r.what;
      // The first run stores the id and so compares it with itself; the second run is the one that
      // shows no second account was made.
      if (userid.empty()) userid = gm.UserID;
      EXPECT_EQ(gm.UserID, userid) << r.what << ": one account for the phone";
    } else {
      EXPECT_EQ(entry->stage, DebugEntryStage::Failed) << r.what;
      EXPECT_FALSE(entry->failure.empty()) << r.what;
      // Tells a refusal by the server from a time-out, which would also end in Failed with some
      // text.
      EXPECT_EQ(entry->failure.find("no answer"), std::string::npos) << r.what << ": " << entry->failure;
      EXPECT_FALSE(gm.isLogin) << r.what;
    }
  }
  // The capture covers all the runs, so each password, the wrong one included, is searched for in
  // every line logged.
  for (const Run& r : runs)
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find(r.password), std::string::npos) << line;
}

TEST_F(DebugEntryRegisterTest, AnotherRefusalFailsWithTheServersMessageAndNoSignIn) {
  engine::LogCapture log;
  // Uses a phone that the other test does not register, so the refusal comes from the
  // 200-character name and not from an existing account.
  DebugEntry* entry = Start("0300555102", "Reg-Secret-43", std::string(200, 'n'));  // a name the server refuses
  ASSERT_TRUE(RunPastSignIn(entry));
  EXPECT_EQ(entry->stage, DebugEntryStage::Failed);
  EXPECT_FALSE(entry->failure.empty());
  EXPECT_EQ(entry->failure.find("no answer"), std::string::npos) << entry->failure;
  EXPECT_FALSE(GameManager::Instance()->isLogin);
  // An already registered phone leads on to the sign-in, but any other refusal must stop the entry
  // before it.
  EXPECT_FALSE(log.Contains("signing in"));
  // The refusal is what the screen shows.
  EXPECT_EQ(entry->StatusText(), entry->failure);
}

}  // namespace
