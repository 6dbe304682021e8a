// InProcessServer: the real game server run on a thread of the test program, on loopback (a free
// port), with its database in a fresh folder of its own and fast password hashing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "net/Json.h"
#include "server/LudoServer.h"

namespace testsupport {

class InProcessServer {
 public:
  // Makes the folder "ludo-<tag>-XXXXXX" in the temporary directory, writes `match` there as the
  // server's match.json when it is not null, and starts the server. Null, with the reason in
  // `error`, when it could not start.
  static std::unique_ptr<InProcessServer> Start(const std::string& tag, const net::Json& match = nullptr,
                                                std::string* error = nullptr);
  // Stops the server, waits for its thread and removes the folder.
  ~InProcessServer();

  server::LudoServer& server() { return *server_; }
  std::uint16_t Port() const { return server_->Port(); }
  // "ws://127.0.0.1:PORT", as a client's --server takes it.
  std::string Url() const { return "ws://127.0.0.1:" + std::to_string(Port()); }
  const std::filesystem::path& DataDir() const { return data_; }

 private:
  InProcessServer() = default;
  std::filesystem::path data_;
  std::unique_ptr<server::LudoServer> server_;
  std::thread thread_;
};

}  // namespace testsupport
