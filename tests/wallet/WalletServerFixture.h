// WalletServerFixture: the whole menu with the identity check, history, leaderboard and refer
// screens, against the real game server run in this process on loopback, with a player signed in
// over the app's own socket. Network waits are frames of no game time under a real-time cap.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../lobby/MenuFixture.h"
#include "AnswerProbe.h"
#include "InProcessServer.h"
#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "engine/Image.h"
#include "lobby/kit/Ask.h"
#include "server/AdminCommands.h"
#include "server/LudoServer.h"
#include "server/ServerConfig.h"
#include "wallet/IdentityAndRecordScreens.h"

namespace wallet_test {

// Runs wallet and record screens inside the full menu against a live server that is started once
// for the suite. Each test gets a fresh menu, points the socket at that server's port and waits
// for the connection before its body runs. Requests go out by a probe on the app's own socket,
// while operator commands work on the server's data directory in the same process. Accounts and
// balances outlast a single test, so tests need phone numbers of their own.
class WalletServerTest : public MenuTest {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // A null host means the start failed. The assertion then leaves before server_ is set, and
    // SetUp stops on the null pointer.
    host_ = testsupport::InProcessServer::Start("wallet", nullptr, &error);
    ASSERT_TRUE(host_) << error;
    server_ = &host_->server();
    data_ = host_->DataDir();
  }
  static void TearDownTestSuite() {
    engine::Engine::Get().Reset();  // clients before the server
    host_.reset();
    // This pointer looks into the object host_ has just destroyed, so it must not outlive it.
    server_ = nullptr;
  }

  void SetUp() override {
    MenuTest::SetUp();
    ASSERT_TRUE(server_);
    // The port is read from the running server, and the address is set before the SocketManager
    // below can be created.
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(server_->Port()));
    if (!SocketManager::Instance()) engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
    PastTheSplash();
    BuildIdentityAndRecordScreens(menu());
    Frame();
    // The manager, its socket component and the connection appear one after another over several
    // frames, so each is tested before the next is used.
    ASSERT_TRUE(RunUntil([] {
      SocketManager* sm = SocketManager::Instance();
      return sm && sm->GetSocketIOComponent() && sm->GetSocketIOComponent()->IsConnected();
    })) << "no connection to the server";
  }
  void TearDown() override {
    for (const auto& p : files) std::filesystem::remove(p);
    MenuTest::TearDown();
    SocketManager::OverrideServerUrl("");
  }

  // Frames of no game time until done() holds; false after 15 s of wall time.
  template <class F>
  static bool RunUntil(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // The condition is tested before the clock, so one that already holds returns true without
    // running a frame.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine::Engine::Get().Tick(0);
    }
    return true;
  }

  std::optional<net::Json> AskServer(const std::string& request, const net::Json& payload, const std::string& answer) {
    engine::Handle<testsupport::AnswerProbe> asker =
        engine::GameObject::Create("Asker")->AddComponent<testsupport::AnswerProbe>();
    asker->Ask(request, payload, answer);
    // The handle turns false if the probe is destroyed, for example by a scene change. That ends
    // the wait at once and, like a timeout, gives nullopt.
    if (!RunUntil([&] { return !asker || asker->done; }) || !asker) return std::nullopt;
    // The answer is copied out before its owner is destroyed.
    std::optional<net::Json> a = asker->answer;
    engine::GameObject::Destroy(asker->gameObject());
    return a;
  }

  // A new account signed up and signed in on the app's socket, its id and name in the app state.
  bool SignUp(const std::string& phone, const std::string& name) {
    net::Json reg = JsonRequest()
                        .Add("username", name).Add("loginMode", "phone").Add("google_id", "").Add("userphone", phone)
                        .Add("referral", "").Add("useremail", "").Add("userphoto", "").Add("device_token", "t-" + phone)
                        .Add("userState", "Punjab").Add("password", "Wallet-Secret-1").Add("age_confirmed", "1")
                        .json();
    // Registration has to succeed first, since the login below uses the same phone, password and
    // device token.
    std::optional<net::Json> r = AskServer("REQ_REGISTER", reg, "GET_REGISTER_RESULT");
    // An answer without a result reads as empty text and so counts as a failure.
    if (!r || r->value("result", "") != "success") return false;
    net::Json login = JsonRequest()
                          .Add("logintype", "Phone").Add("device_token", "t-" + phone).Add("userphone", phone)
                          .Add("password", "Wallet-Secret-1")
                          .json();
    std::optional<net::Json> l = AskServer("REQ_LOGIN", login, "GET_LOGIN_RESULT");
    if (!l || l->value("result", "") != "success") return false;
    // The id comes from the login answer. If it is missing, UserID is empty and the function
    // returns false.
    gm->UserID = l->value("userid", "");
    gm->UserName = name;
    gm->isLogin = true;
    return !gm->UserID.empty();
  }

  static std::string Admin(const std::vector<std::string>& args) {
    // The data directory goes first, so callers pass only the command and its arguments.
    std::vector<std::string> all = {"--data", data_.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::ostringstream out, err;
    // A failed command marks the test as failed with its error text, but the output is still
    // returned.
    EXPECT_EQ(server::RunAdmin(all, out, err), 0) << err.str();
    return out.str();
  }

  std::filesystem::path File(const std::string& name, const std::string& bytes) {
    // The process id keeps test programs running side by side from sharing a file. The same name
    // used twice in one test overwrites the first.
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              ("ludo-wallet-" + std::to_string(::getpid()) + "-" + name);
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is handed on.
    std::ofstream(p, std::ios::binary) << bytes;
    files.push_back(p);
    return p;
  }
  std::filesystem::path Png(const std::string& name, uint8_t red) {
    const std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(24, 16, red, 40, 90));
    // Building the string from a range keeps the zero bytes that a PNG contains.
    return File(name, std::string(png.begin(), png.end()));
  }

  // Filled by File and removed in TearDown.
  std::vector<std::filesystem::path> files;
  static inline std::filesystem::path data_;
  static inline server::LudoServer* server_ = nullptr;
  static inline std::unique_ptr<testsupport::InProcessServer> host_;
};

}  // namespace wallet_test
