// The app-wide owner of the one Socket.IO client; screens fetch the client from it when they start.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/Singleton.h"
#include "net/SocketIOClient.h"

// Made when created (not connected: the menu scene connects it). Received events and connection
// notices are delivered on the main thread at the start of a frame, through the engine's queue.
//
// The server's address is configuration, never code, taken in this order: the command line (the
// program passes it to OverrideServerUrl), the environment variable LUDO_SERVER_URL, the stored
// setting "ServerUrl", else ws://127.0.0.1:8470 (the reference server on loopback).
class SocketManager : public engine::Singleton<SocketManager> {
 public:
  static constexpr const char* kDefaultServerUrl = "ws://127.0.0.1:8470";
  static constexpr const char* kServerUrlSetting = "ServerUrl";

  // The client; shared so that a screen unregistering its handlers while the app shuts down never
  // reaches a deleted client. Null only on a second instance (which destroys itself).
  std::shared_ptr<net::SocketIOClient> GetSocketIOComponent() const { return client_; }

  // Process-wide: the address given on the command line. Set before the first SocketManager is made.
  static void OverrideServerUrl(std::string url);
  // The address a new client would use now, by the order above.
  static std::string ServerUrl();

  void Awake() override;
  void OnDestroy() override;

 private:
  static std::optional<std::string>& CommandLineUrl();
  std::shared_ptr<net::SocketIOClient> client_;
};
