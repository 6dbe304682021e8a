// Socket.IO v5 client over one websocket (ws:// or wss://): connects, reconnects with backoff,
// answers heartbeats on its I/O thread and delivers events to the owner's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/Json.h"
#include "net/MainQueue.h"
#include "net/TlsSettings.h"

namespace net {

struct SocketIOClientSettings {
  // Server address: "ws://host:port", "wss://host:port" (http:// and https:// are taken as ws/wss).
  // A path other than "/" replaces the default "/socket.io/". Comes from configuration, not code.
  std::string url;
  TlsSettings tls;
  // Payload of the Socket.IO CONNECT packet (the `auth` object); null sends a bare "40". Anything
  // but an object or null is refused by the protocol and replaced by null (with a log line).
  Json auth;

  // Reconnection, with the official client's defaults: a delay of reconnectionDelayMs doubling per
  // attempt up to reconnectionDelayMaxMs, each randomised by +/- randomizationFactor; attempts
  // without limit when reconnectionAttempts < 0.
  bool reconnection = true;
  int reconnectionAttempts = -1;
  int reconnectionDelayMs = 1000;
  int reconnectionDelayMaxMs = 5000;
  double randomizationFactor = 0.5;
  // Bound of one connection attempt, from TCP connect to the Engine.IO open packet.
  int connectTimeoutMs = 20000;

  // Where received events and lifecycle notices are run. Empty: they wait in the client's own queue
  // until the owner calls Poll(). The engine sets its "next frame" queue here.
  Poster post;
};

// Handlers receive the event's first argument (null when the event came with none). A handler that
// throws PayloadError or nlohmann::json::exception is stopped there; the client logs
// "[NET] Handler for <event> failed: <what>" and runs the event's other handlers.
using EventHandler = std::function<void(const Json& payload)>;
using HandlerId = std::uint64_t;

// Lifecycle notices come as events with the reserved names the server can never send:
//   "connect"        payload {"sid": "<socket id>"} — on the first connect and after each reconnect
//   "disconnect"     payload {"reason": "<reason>"} — reasons as the official client names them:
//                    "io server disconnect", "io client disconnect", "transport close",
//                    "transport error", "ping timeout", "parse error"
//   "connect_error"  payload {"message": "<text>"} — an attempt failed, or the server refused CONNECT
//   "reconnect_attempt" payload {"attempt": n, "delayMs": d} — a retry has been scheduled
//   "reconnect_failed"  payload {} — reconnectionAttempts retries failed; the client stays down
// After "io server disconnect", "io client disconnect" or a refused CONNECT no retry follows (as
// with the official client); every other loss is retried while `reconnection` is on.
//
// Threads: every public member is called on the owner's thread; all I/O runs on one background
// thread that the client owns. Handlers run only on the owner's thread (through `post` or Poll()).
class SocketIOClient {
 public:
  explicit SocketIOClient(SocketIOClientSettings settings);
  // Closes the connection (sending the Socket.IO disconnect when connected), stops the I/O
  // thread within a bounded time and drops undelivered events. No handler runs after it starts.
  ~SocketIOClient();
  SocketIOClient(const SocketIOClient&) = delete;
  SocketIOClient& operator=(const SocketIOClient&) = delete;

  // Starts connecting (returns at once). Idempotent while connecting or connected. After
  // Disconnect() it starts afresh.
  void Connect();
  // Leaves the server ("io client disconnect"); no reconnection follows until Connect().
  void Disconnect();

  // Sends an event with one payload or with none. Dropped with the log line
  // "[NET] Emit <event> dropped: not connected" when the link is down; never queued for later.
  // A payload larger than the server's maxPayload is dropped with a log line too.
  void Emit(std::string_view event, const Json& payload);
  void Emit(std::string_view event);

  // Registers a handler; several per event, run in registration order. Returns an id for Off().
  HandlerId On(std::string_view event, EventHandler handler);
  // Removes exactly that handler; unknown ids are ignored. Safe inside a handler (takes effect at
  // once: a removed handler that has not run yet for the current event does not run).
  void Off(std::string_view event, HandlerId id);

  // The connection state and socket id as of the last lifecycle notice delivered to this thread.
  bool IsConnected() const;
  std::string SessionId() const;  // empty while not connected

  // Runs the events waiting in the client's own queue (only when `post` was not set); returns how
  // many ran. Call once per frame.
  int Poll();

  const SocketIOClientSettings& Settings() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace net
