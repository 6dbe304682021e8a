// SocketListeners: the answer handlers one screen keeps on the app's socket, removed together.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appstate/SocketManager.h"
#include "net/SocketIOClient.h"

namespace wallet {

class SocketListeners {
 public:
  ~SocketListeners() { Clear(); }
  // The app's socket client now (asking the socket owner), or null.
  static std::shared_ptr<net::SocketIOClient> Client() {
    SocketManager* sockets = SocketManager::Instance();
    return sockets ? sockets->GetSocketIOComponent() : nullptr;
  }
  // Adds a handler on the app's socket; false when there is no socket.
  bool Listen(const std::string& event, net::EventHandler handler) {
    std::shared_ptr<net::SocketIOClient> client = Client();
    if (!client) return false;
    if (client_.lock() != client) Clear();
    client_ = client;
    ids_.emplace_back(event, client->On(event, std::move(handler)));
    return true;
  }
  void Clear() {
    if (auto client = client_.lock())
      for (const auto& [event, id] : ids_) client->Off(event, id);
    ids_.clear();
  }
  bool empty() const { return ids_.empty(); }

 private:
  std::weak_ptr<net::SocketIOClient> client_;
  std::vector<std::pair<std::string, net::HandlerId>> ids_;
};

}  // namespace wallet
