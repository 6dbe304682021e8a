// Socket.IO v5 server over websocket (ws:// or wss://) with plain HTTP answered on the same port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/Json.h"
#include "net/MainQueue.h"

namespace net {

struct SocketIOServerSettings {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0 picks a free port; Port() tells which
  int pingIntervalMs = 25000;
  int pingTimeoutMs = 20000;
  // Largest incoming websocket message; a larger one closes that connection (close code 1009).
  std::size_t maxPayload = 1000000;
  // Per connection, what may wait unwritten (the peer not reading): past either bound the
  // connection is dropped as a slow consumer ("slow consumer"). One message is always accepted
  // onto an empty queue, whatever its size.
  std::size_t sendQueueMaxBytes = 4 * 1024 * 1024;
  std::size_t sendQueueMaxMessages = 4096;
  // A connection that has not sent CONNECT within this time is closed.
  int connectTimeoutMs = 45000;
  // Largest plain HTTP request body accepted (uploads come this way).
  std::size_t maxHttpBody = 8 * 1024 * 1024;
  // TLS: both set serves wss:// and https:// only.
  std::string certFile;  // PEM chain
  std::string keyFile;   // PEM private key
  // False: "/socket.io/" is a plain HTTP path like any other (an HTTP-only listener).
  bool socketIo = true;
  // Where connect/disconnect/event/HTTP handlers run. Empty: in the server's own queue, run by
  // Poll(). RunInline runs them on the I/O thread (they must then be quick).
  Poster post;
};

using ConnectionId = std::uint64_t;

// Who a connection is, as seen when it joined the default namespace.
struct ConnectionInfo {
  ConnectionId id = 0;
  std::string socketId;       // the public Socket.IO id sent in the CONNECT reply
  std::string remoteAddress;  // "ip:port"
  Json auth;                  // the client's CONNECT payload (null when none)
  std::map<std::string, std::string> query;  // handshake query parameters
};

// An event received from one connection.
struct ServerEvent {
  ConnectionId from = 0;
  std::string name;
  Json payload;                        // first argument, null when none
  Json extra = Json::array();          // further arguments, if any
  std::optional<std::uint64_t> ackId;  // set when the sender awaits an acknowledgement
};

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // path and query as sent: "/uploads/a.png?x=1"
  std::string path;    // decoded path only: "/uploads/a.png"
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> headers;  // names lower-case
  std::string body;
  std::string remoteAddress;
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Sends the answer to one HTTP request; callable once (later calls are ignored), from any thread,
// while the server lives. Dropping it uncalled closes that HTTP connection.
using HttpResponder = std::function<void(HttpResponse response)>;

// Threads: the server owns one I/O thread. Every public member is thread-safe and returns at once
// (sends are queued on the I/O thread, one write in flight per connection). Handlers run through
// `post` (or Poll()), in the order things happened on each connection.
//
// Protocol behaviour: upgrades are accepted only on "/socket.io/" with EIO=4 and
// transport=websocket (anything else on that path gets 400 with the official texts); the server
// pings every pingIntervalMs and drops a peer whose pong is missing after pingTimeoutMs (a pong
// that comes before its ping was written out answers nothing); a peer whose unwritten messages
// pass sendQueueMaxBytes or sendQueueMaxMessages is dropped; a client
// ping, an unknown packet type, malformed Socket.IO text, a reserved event name, an event before
// CONNECT, a second CONNECT, a binary frame outside an attachment run, invalid UTF-8 or a message
// over maxPayload closes that connection with a log line; binary events are swallowed with their
// attachments and logged. No input crashes the server.
class SocketIOServer {
 public:
  explicit SocketIOServer(SocketIOServerSettings settings);
  // Stops (as Stop()) and joins the I/O thread. No handler runs after it starts.
  ~SocketIOServer();
  SocketIOServer(const SocketIOServer&) = delete;
  SocketIOServer& operator=(const SocketIOServer&) = delete;

  // Register handlers before Start(). One handler per event name (a later On replaces it).
  void OnConnect(std::function<void(const ConnectionInfo&)> handler);
  // Reasons: "client namespace disconnect", "transport close", "ping timeout", "parse error",
  // "transport error", "slow consumer", "server namespace disconnect", "server shutting down".
  void OnDisconnect(std::function<void(ConnectionId, const std::string& reason)> handler);
  void On(std::string_view event, std::function<void(const ServerEvent&)> handler);
  // Events with no handler of their own (default: logged and dropped).
  void OnAny(std::function<void(const ServerEvent&)> handler);
  // Plain HTTP requests on any path other than "/socket.io/". Without a hook they get 404.
  void OnHttp(std::function<void(const HttpRequest&, HttpResponder)> handler);

  // Binds and starts listening; false (with a log line) when the address cannot be bound or the
  // certificate cannot be loaded.
  bool Start();
  // Closes every connection (no Socket.IO disconnect is sent, like the official server's close)
  // and stops listening. Idempotent.
  void Stop();
  std::uint16_t Port() const;
  bool Tls() const;

  // Sends to one connection; ignored (with a log line) when it is gone.
  void Emit(ConnectionId to, std::string_view event, const Json& payload);
  void Emit(ConnectionId to, std::string_view event);
  // Answers an event that carried an ack id; `args` is the argument array.
  void Ack(ConnectionId to, std::uint64_t ackId, const Json& args);
  // Sends to every member of a group, except `except` when given.
  void EmitToGroup(std::string_view group, std::string_view event, const Json& payload,
                   std::optional<ConnectionId> except = std::nullopt);
  void EmitToAll(std::string_view event, const Json& payload);

  // Groups ("rooms"): a connection leaves all of them when it goes.
  void Join(ConnectionId id, std::string_view group);
  void Leave(ConnectionId id, std::string_view group);
  std::vector<ConnectionId> Members(std::string_view group) const;
  std::vector<std::string> GroupsOf(ConnectionId id) const;

  // Sends the Socket.IO disconnect and closes the connection ("server namespace disconnect").
  void Disconnect(ConnectionId id);
  bool IsConnected(ConnectionId id) const;
  std::optional<ConnectionInfo> Info(ConnectionId id) const;
  std::size_t ConnectionCount() const;

  // Runs the handlers waiting in the server's own queue (only when `post` was not set).
  int Poll();

  const SocketIOServerSettings& Settings() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace net
