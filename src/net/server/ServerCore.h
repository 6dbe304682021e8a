// The server's shared state: settings, handlers, connections and groups. Internal to src/net.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/SocketIOServer.h"
#include "net/transport/Asio.h"
#include "net/transport/Pipe.h"

namespace net::server {

class ServerConnection;

struct ServerCore {
  explicit ServerCore(SocketIOServerSettings s);
  virtual ~ServerCore() = default;

  SocketIOServerSettings settings;

  // Handlers: set before Start(), read-only afterwards.
  std::function<void(const ConnectionInfo&)> onConnect;
  std::function<void(ConnectionId, const std::string&)> onDisconnect;
  std::unordered_map<std::string, std::function<void(const ServerEvent&)>> onEvent;
  std::function<void(const ServerEvent&)> onAny;
  std::function<void(const HttpRequest&, HttpResponder)> onHttp;

  transport::asio::io_context ioc;
  transport::asio::executor_work_guard<transport::asio::io_context::executor_type> work;
  std::optional<transport::ssl::context> tls;
  transport::Acceptor acceptor;
  std::atomic<std::uint16_t> port{0};
  std::atomic<bool> stopped{false};
  std::atomic<bool> shuttingDown{false};
  // False from the start of the server's destruction; jobs posted to the owner check it before
  // touching the core, so a job the owner runs late is skipped instead of using a freed server.
  std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(true);
  std::atomic<ConnectionId> nextId{1};
  MainQueue ownQueue;
  std::promise<void> threadDone;
  std::future<void> exited = threadDone.get_future();
  std::thread thread;

  // I/O thread only: the connections that are open (joined or not yet).
  std::unordered_map<ConnectionId, std::shared_ptr<ServerConnection>> connections;

  // Any thread, under `mutex`: who has joined, and the groups.
  mutable std::mutex mutex;
  std::unordered_map<ConnectionId, ConnectionInfo> joined;
  std::unordered_map<std::string, std::set<ConnectionId>> groups;

  // Runs `job` where the owner wants handlers run; skipped once the server is being destroyed.
  void PostToOwner(std::function<void()> job);

  // --- I/O thread ---
  void StartAccepting();
  // Takes over an upgraded websocket.
  void Adopt(std::shared_ptr<transport::Pipe> pipe, std::map<std::string, std::string> query);
  // Called by a connection when it joins (CONNECT accepted) and when it is gone.
  void Joined(const ConnectionInfo& info);
  void Gone(ConnectionId id, bool wasJoined, const std::string& reason);
  void RouteEvent(ServerEvent event);
  // Hands a plain HTTP request to the hook and the response back to the I/O thread.
  void ServeHttp(HttpRequest request, std::function<void(HttpResponse)> reply);
  void SendTo(ConnectionId id, std::shared_ptr<const std::string> frame, const char* what);
  void CloseAll();

  // --- Any thread ---
  // One frame for a connection, a group or everyone. Frames from other threads wait in one
  // ordered list that a single job on the I/O thread sends; a burst of emits (a broadcast, a
  // handler's answers) costs one hand-over instead of one per frame. On the I/O thread, with
  // nothing waiting, the frame goes straight to its connection.
  struct Outgoing {
    enum class To { One, Group, All } to = To::One;
    ConnectionId id = 0;
    std::string group = {};
    std::optional<ConnectionId> except = {};
    std::shared_ptr<const std::string> frame = {};
    const char* what = "Emit";
  };
  void Queue(Outgoing out);

 private:
  void OnAccept(transport::error_code ec, transport::IoSocket socket);
  void Deliver(const Outgoing& out);
  void SendQueued();

  std::mutex outgoingMutex_;
  std::vector<Outgoing> outgoing_;
  std::vector<Outgoing> sending_;  // I/O thread only
};

}  // namespace net::server
