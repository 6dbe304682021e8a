// AppStateTest with a real Socket.IO server on loopback that the app's socket is pointed at.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "AppStateFixture.h"
#include "appstate/SocketManager.h"
#include "net/SocketIOServer.h"

class LoopbackAppTest : public AppStateTest {
 protected:
  void SetUp() override {
    AppStateTest::SetUp();
    net::SocketIOServerSettings settings;
    settings.post = net::RunInline;  // handlers run on the server's I/O thread
    server = std::make_unique<net::SocketIOServer>(settings);
    AddHandlers(*server);
    ASSERT_TRUE(server->Start());
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(server->Port()));
  }
  void TearDown() override {
    engine::Engine::Get().Reset();  // the client goes before the server
    server.reset();
    SocketManager::OverrideServerUrl("");
    AppStateTest::TearDown();
  }

  // The server's handlers, set before it starts.
  virtual void AddHandlers(net::SocketIOServer& s) = 0;

  // Lets the I/O threads work and runs frames of no game time, which deliver what they brought,
  // until done holds; false after 10 s of wall time. However long the loopback takes, the app
  // sees no time pass meanwhile: a test steps the game time it means with Tick or Frames.
  static bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Tick(0);
    }
    return true;
  }

  std::unique_ptr<net::SocketIOServer> server;
};
