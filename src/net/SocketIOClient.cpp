// Socket.IO v5 client: the connection state machine on the I/O thread, handler dispatch on the
// owner's thread.
#include "net/SocketIOClient.h"

#include <atomic>
#include <future>
#include <optional>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/Log.h"
#include "net/Url.h"
#include "net/socketio/Backoff.h"
#include "net/socketio/Packet.h"
#include "net/socketio/PacketReader.h"
#include "net/transport/TlsContext.h"
#include "net/transport/WsConnect.h"

namespace net {

using namespace transport;
namespace sio = socketio;

namespace {

// Server-to-client messages have no protocol bound; this one only stops a hostile peer from
// exhausting memory.
constexpr std::size_t kReadMessageMax = 64 * 1024 * 1024;

std::string HandshakeTarget(const Url& url) {
  std::string path = url.target;
  std::string query;
  if (auto q = path.find('?'); q != std::string::npos) {
    query = path.substr(q + 1);
    path.resize(q);
  }
  if (path.empty() || path == "/") path = "/socket.io/";
  return path + "?" + (query.empty() ? "" : query + "&") + "EIO=4&transport=websocket";
}

}  // namespace

// Holds the state of both threads. Public calls post Io* functions to the I/O thread, which alone
// drives link, pipe and the timers; results travel back through Deliver to Dispatch, which runs
// the handlers. A normal connect goes StartAttempt, OnResolved, OnUpgraded, OnOpen,
// OnConnectReply, moving link from Connecting to Connected. settings and url are read by both
// threads and do not change once the constructor has started the thread.
struct SocketIOClient::Impl : std::enable_shared_from_this<Impl> {
  enum class Link { Idle, Connecting, Opening, Joining, Connected, Waiting };

  explicit Impl(SocketIOClientSettings s)
      : settings(std::move(s)),
        url(ParseUrl(settings.url)),
        work(asio::make_work_guard(ioc)),
        resolver(ioc),
        attemptTimer(ioc),
        pingTimer(ioc),
        reconnectTimer(ioc),
        rng(std::random_device{}()) {
    ConfigureClientContext(tls, settings.tls);
    if (!url) LogError("[NET] Not a ws:// or wss:// address: \"" + settings.url + "\"");
    if (!settings.auth.is_null() && !settings.auth.is_object()) {
      LogError("[NET] The CONNECT payload must be a JSON object; sending none");
      settings.auth = nullptr;
    }
    // Started last, when every member is built. The promise moves into the thread and is fulfilled
    // when run() returns, which is what Shutdown waits for.
    thread = std::thread([this, done = std::move(threadDone)]() mutable {
      ioc.run();
      done.set_value();
    });
  }

  // ---------------------------------------------------------------- owner's thread

  SocketIOClientSettings settings;
  // Empty when the address does not parse; IoConnect then reports connect_error instead of
  // starting an attempt.
  std::optional<Url> url;
  MainQueue ownQueue;
  struct Entry {
    HandlerId id;
    // Shared so that Dispatch's snapshot keeps a handler alive while it runs, even if it removes
    // itself with Off.
    std::shared_ptr<EventHandler> handler;
  };
  std::unordered_map<std::string, std::vector<Entry>> handlers;
  HandlerId nextId = 1;
  // The owner's view of the link, changed in Dispatch just before the handlers run. It trails the
  // I/O thread's link until the queued event is delivered.
  bool connectedView = false;
  std::string sidView;
  std::atomic<bool> shuttingDown{false};

  // Queues a job for the owner through settings.post, or through ownQueue when no Poster is set.
  // The job holds only a weak pointer, so one that runs after the client is gone does nothing;
  // while it runs, the locked pointer keeps Impl alive even if a handler destroys the client.
  void PostToOwner(std::function<void(Impl&)> job) {
    std::function<void()> wrapped = [weak = weak_from_this(), job = std::move(job)] {
      if (auto self = weak.lock(); self && !self->shuttingDown) job(*self);
    };
    if (settings.post) {
      settings.post(std::move(wrapped));
    } else {
      ownQueue.Post(std::move(wrapped));
    }
  }

  void Deliver(std::string name, Json payload) {
    // std::function may copy its target; sharing the payload keeps such copies from duplicating
    // the JSON.
    auto shared = std::make_shared<const Json>(std::move(payload));
    PostToOwner([name = std::move(name), shared](Impl& self) { self.Dispatch(name, *shared); });
  }

  void Dispatch(const std::string& name, const Json& payload) {
    if (name == "connect") {
      connectedView = true;
      sidView = payload.value("sid", "");
    } else if (name == "disconnect") {
      connectedView = false;
      sidView.clear();
    }
    auto found = handlers.find(name);
    if (found == handlers.end()) return;
    // Handlers may call On or Off while this loop runs, which can reallocate or erase the live
    // vector, so a copy is walked.
    const std::vector<Entry> snapshot = found->second;
    for (const Entry& entry : snapshot) {
      // Checked again before each call: an earlier handler may have removed this one or destroyed
      // the client.
      if (shuttingDown || !IsRegistered(name, entry.id)) continue;
      RunGuarded(name, *entry.handler, payload);
    }
  }

  bool IsRegistered(const std::string& name, HandlerId id) const {
    auto found = handlers.find(name);
    if (found == handlers.end()) return false;
    for (const Entry& entry : found->second) {
      if (entry.id == id) return true;
    }
    return false;
  }

  // Keeps one failing handler from stopping the others. The two payload errors must be caught
  // before std::exception, their base, to be logged as warnings and not as errors.
  static void RunGuarded(const std::string& name, const EventHandler& handler, const Json& payload) {
    try {
      handler(payload);
    } catch (const PayloadError& e) {
      LogWarning("[NET] Handler for " + name + " failed: " + e.what());
    } catch (const nlohmann::json::exception& e) {
      LogWarning("[NET] Handler for " + name + " failed: " + e.what());
    } catch (const std::exception& e) {
      LogError("[NET] Handler for " + name + " failed: " + e.what());
    }
  }

  // Runs on the owner's thread and blocks until the I/O thread has ended. Jobs already queued see
  // shuttingDown and skip their handlers. IoShutdown is posted before the work guard is released,
  // so run() cannot return without it.
  void Shutdown() {
    shuttingDown = true;
    asio::post(ioc, [this] { IoShutdown(); });
    work.reset();
    if (exited.wait_for(std::chrono::milliseconds(1500)) != std::future_status::ready) {
      ioc.stop();  // a peer that never answers our close must not hold the owner up
    }
    thread.join();
  }

  // ---------------------------------------------------------------- I/O thread

  asio::io_context ioc;
  asio::executor_work_guard<asio::io_context::executor_type> work;
  ssl::context tls{ssl::context::tls_client};
  Resolver resolver;
  Timer attemptTimer;
  Timer pingTimer;
  Timer reconnectTimer;
  // Idle means no attempt, no connection and no retry pending; Waiting means the reconnect timer
  // is running.
  Link link = Link::Idle;
  std::shared_ptr<Pipe> pipe;
  // Identifies the current attempt. Callbacks capture it and do nothing once it has moved on,
  // because cancelling a timer or a resolve cannot recall a completion that is already queued.
  std::uint64_t generation = 0;
  // Retries scheduled since the last successful CONNECT or the last Connect() from Idle.
  int attempt = 0;
  // True while the owner wants a connection; a refusal, a server disconnect, Disconnect() or
  // running out of retries clears it and so stops reconnecting.
  bool wanted = false;
  sio::OpenInfo open;
  sio::PacketReader reader;
  std::mt19937_64 rng;
  std::promise<void> threadDone;
  std::future<void> exited = threadDone.get_future();
  std::thread thread;

  // The states in which the websocket is up and its messages and loss count.
  bool Active() const { return link == Link::Opening || link == Link::Joining || link == Link::Connected; }

  void IoConnect() {
    if (!url) return Deliver("connect_error", Json{{"message", "not a ws:// or wss:// address"}});
    if (link != Link::Idle) return;  // already connecting, connected or waiting to retry
    wanted = true;
    attempt = 0;
    StartAttempt();
  }

  // Begins a new attempt under a new generation, used for the first try and for each retry. The
  // time-out is armed before the resolve so that it covers name lookup too.
  void StartAttempt() {
    ++generation;
    link = Link::Connecting;
    // A fresh reader, so nothing half read on the previous connection leaks into this one.
    reader = sio::PacketReader();
    const std::uint64_t gen = generation;
    attemptTimer.expires_after(std::chrono::milliseconds(settings.connectTimeoutMs));
    attemptTimer.async_wait([this, gen](error_code ec) {
      if (!ec && gen == generation && (link == Link::Connecting || link == Link::Opening)) {
        AttemptFailed(gen, "timeout");
      }
    });
    resolver.async_resolve(url->host, url->port, [this, gen](error_code ec, Resolver::results_type results) {
      if (gen != generation || link != Link::Connecting) return;
      if (ec) return AttemptFailed(gen, "resolve " + url->host + ": " + ec.message());
      OnResolved(gen, results);
    });
  }

  void OnResolved(std::uint64_t gen, const Resolver::results_type& results) {
    auto done = [this, gen](error_code ec, std::string detail) {
      if (gen != generation || link != Link::Connecting) return;
      if (ec) return AttemptFailed(gen, detail);
      OnUpgraded(gen);
    };
    WsConnectTarget target{url->host, url->port, HandshakeTarget(*url), kReadMessageMax, settings.tls.verifyPeer};
    pipe = url->secure ? ConnectTlsWebsocket(ioc, tls, results, std::move(target), std::move(done))
                       : ConnectPlainWebsocket(ioc, results, std::move(target), std::move(done));
  }

  void OnUpgraded(std::uint64_t gen) {
    // Set before Start, because the pipe callbacks below ignore everything unless Active().
    link = Link::Opening;
    pipe->Start([this, gen](std::string_view message, bool binary) {
                  if (gen == generation && Active()) OnMessage(message, binary);
                },
                [this, gen](const std::string& why, bool ordinary) {
                  if (gen != generation || !Active()) return;
                  if (!ordinary) LogWarning("[NET] Connection error: " + why);
                  LinkLost(ordinary ? "transport close" : "transport error", true);
                });
  }

  // Ends an attempt that never reached Connected, reports it and schedules a retry if one is
  // wanted. A stale generation makes it a no-op, so an attempt is reported as failed once.
  void AttemptFailed(std::uint64_t gen, const std::string& detail) {
    if (gen != generation) return;
    ++generation;  // stale callbacks of this attempt are ignored from here on
    attemptTimer.cancel();
    pingTimer.cancel();
    resolver.cancel();
    if (pipe) pipe->Abort();
    pipe.reset();
    link = Link::Idle;
    LogWarning("[NET] Connect to " + settings.url + " failed: " + detail);
    Deliver("connect_error", Json{{"message", detail}});
    if (wanted && settings.reconnection) ScheduleReconnect();
  }

  void OnMessage(std::string_view message, bool binary) {
    auto result = reader.Feed(message, binary);
    switch (result.kind) {
      case sio::PacketReader::Kind::Skipped:
        Log("[NET] " + result.reason);
        return;
      case sio::PacketReader::Kind::Invalid:
        LogWarning("[NET] Dropped a malformed frame: " + result.reason);
        return;
      case sio::PacketReader::Kind::Frame:
        return OnFrame(result.frame);
    }
  }

  void OnFrame(sio::Frame& frame) {
    switch (frame.type) {
      case sio::EioType::Open:
        return OnOpen(frame.payload);
      case sio::EioType::Ping:
        Send(sio::EncodePong());
        // Every ping restarts the wait for the next one.
        return ArmPingTimer();
      case sio::EioType::Close:
        return LinkLost("transport close", true);
      case sio::EioType::Message:
        return OnSio(*frame.sio);
      default:
        return;  // pong, upgrade, noop: nothing to do on a websocket-only session
    }
  }

  // Handles the Engine.IO open packet, which brings the ping times and the payload limit. The ping
  // timer is armed only now because it needs those values; the Socket.IO CONNECT goes out next,
  // with the auth object if there is one.
  void OnOpen(const std::string& json) {
    if (link != Link::Opening) return LogWarning("[NET] Unexpected open packet ignored");
    auto decoded = sio::DecodeOpen(json);
    if (!decoded) return AttemptFailed(generation, "bad open packet: " + decoded.error);
    open = *decoded.value;
    link = Link::Joining;
    ArmPingTimer();
    Send(sio::EncodeConnect(settings.auth.is_null() ? nullptr : &settings.auth));
  }

  void OnSio(sio::SioPacket& packet) {
    // This client joins only the main namespace, so packets for others are logged and dropped.
    if (packet.nsp != "/") return Log("[NET] Packet for namespace " + packet.nsp + " ignored");
    switch (packet.type) {
      case sio::SioType::Connect:
        return OnConnectReply(packet);
      case sio::SioType::ConnectError:
        return OnConnectError(packet);
      case sio::SioType::Disconnect:
        // The server ended the session on purpose, so no reconnect follows; the Close packet above
        // does allow one.
        return LinkLost("io server disconnect", false);
      case sio::SioType::Event:
        return OnEvent(std::move(packet));
      default:
        return;  // we never ask for acknowledgements
    }
  }

  // Completes the handshake. The reply must be an object with a string sid; anything else counts
  // as a failed attempt and may be retried.
  void OnConnectReply(const sio::SioPacket& packet) {
    if (link != Link::Joining) return LogWarning("[NET] Unexpected CONNECT reply ignored");
    const auto sid = packet.data.is_object() ? packet.data.find("sid") : packet.data.end();
    if (!packet.data.is_object() || sid == packet.data.end() || !sid->is_string()) {
      return AttemptFailed(generation, "CONNECT reply without sid (not a Socket.IO v5 server)");
    }
    attemptTimer.cancel();
    link = Link::Connected;
    // The next loss starts again from the shortest back-off and a full count of retries.
    attempt = 0;
    Log("[NET] Connected to " + settings.url);
    Deliver("connect", Json{{"sid", sid->get<std::string>()}});
  }

  void OnConnectError(const sio::SioPacket& packet) {
    if (link != Link::Joining) return LogWarning("[NET] Dropped a malformed frame: CONNECT_ERROR after CONNECT");
    std::string message = packet.data.is_object() ? packet.data.value("message", "refused") : packet.data.is_string() ? packet.data.get<std::string>() : "refused";
    LogWarning("[NET] Server refused the connection: " + message);
    // Like the official client: a refusal is final until the owner connects again.
    wanted = false;
    // Makes the pipe's later close callback stale, so the refusal is not also reported as a lost
    // link.
    ++generation;
    attemptTimer.cancel();
    pingTimer.cancel();
    if (pipe) pipe->Close();
    pipe.reset();
    link = Link::Idle;
    Deliver("connect_error", Json{{"message", message}});
  }

  void OnEvent(sio::SioPacket packet) {
    if (link != Link::Connected) return LogWarning("[NET] Event before CONNECT reply dropped");
    auto event = sio::ToEvent(std::move(packet));
    if (!event) return LogWarning("[NET] Dropped a malformed event: " + event.error);
    Deliver(std::move(event.value->name), std::move(event.value->payload));
  }

  // The server must ping within its interval plus its time-out: 25000 and 20000 give 45000 ms.
  // Setting a new expiry cancels the previous wait, whose handler then returns on its error code.
  void ArmPingTimer() {
    const std::uint64_t gen = generation;
    pingTimer.expires_after(std::chrono::milliseconds(open.pingIntervalMs) + std::chrono::milliseconds(open.pingTimeoutMs));
    pingTimer.async_wait([this, gen](error_code ec) {
      if (ec || gen != generation || !Active()) return;
      LogWarning("[NET] No ping from the server within " + std::to_string(open.pingIntervalMs + open.pingTimeoutMs) + " ms");
      LinkLost("ping timeout", true);
    });
  }

  // Ends an active link. Owners hear "disconnect" only if they were told "connect"; a link lost
  // during the handshake is reported as connect_error.
  void LinkLost(const std::string& reason, bool reconnect) {
    if (!Active()) return;
    const bool wasConnected = link == Link::Connected;
    ++generation;
    attemptTimer.cancel();
    pingTimer.cancel();
    if (pipe) {
      // A server disconnect gets an orderly close; after the other reasons the transport is
      // dropped at once.
      if (reason == "io server disconnect") {
        pipe->Close();
      } else {
        pipe->Abort();
      }
    }
    pipe.reset();
    link = Link::Idle;
    Log("[NET] Disconnected: " + reason);
    if (wasConnected) {
      Deliver("disconnect", Json{{"reason", reason}});
    } else {
      Deliver("connect_error", Json{{"message", reason}});
    }
    if (!reconnect) wanted = false;
    if (wanted && settings.reconnection) ScheduleReconnect();
  }

  // Arms the next retry or gives up. A negative reconnectionAttempts means no limit; with 3,
  // attempts 0, 1 and 2 are scheduled and the fourth call delivers reconnect_failed. Link is then
  // still Idle, so the owner can connect again.
  void ScheduleReconnect() {
    if (settings.reconnectionAttempts >= 0 && attempt >= settings.reconnectionAttempts) {
      LogWarning("[NET] Reconnection failed after " + std::to_string(attempt) + " attempts");
      wanted = false;
      Deliver("reconnect_failed", Json::object());
      return;
    }
    sio::Backoff backoff{settings.reconnectionDelayMs, settings.reconnectionDelayMaxMs, settings.randomizationFactor};
    // The delay is worked out from the count before it is raised, so the first retry uses attempt
    // 0 while the log and the event say 1.
    const int delay = backoff.DelayMs(attempt, std::uniform_real_distribution<double>(0.0, 1.0)(rng));
    ++attempt;
    link = Link::Waiting;
    Log("[NET] Reconnecting in " + std::to_string(delay) + " ms (attempt " + std::to_string(attempt) + ")");
    Deliver("reconnect_attempt", Json{{"attempt", attempt}, {"delayMs", delay}});
    // Disconnect() raises the generation as well, which voids this timer even if it has already
    // fired.
    const std::uint64_t gen = ++generation;
    reconnectTimer.expires_after(std::chrono::milliseconds(delay));
    reconnectTimer.async_wait([this, gen](error_code ec) {
      if (ec || gen != generation || link != Link::Waiting || !wanted) return;
      StartAttempt();
    });
  }

  // Says goodbye and delivers "disconnect" only when connected. In any other state the attempt or
  // the pending retry is dropped without an event.
  void IoDisconnect() {
    wanted = false;
    if (link == Link::Connected) {
      // The DISCONNECT packet must be handed to the pipe before it is told to close.
      Send(sio::EncodeDisconnect());
      pipe->Close();
      pipe.reset();
      ++generation;
      attemptTimer.cancel();
      pingTimer.cancel();
      link = Link::Idle;
      Log("[NET] Disconnected: io client disconnect");
      Deliver("disconnect", Json{{"reason", "io client disconnect"}});
      return;
    }
    ++generation;
    attemptTimer.cancel();
    pingTimer.cancel();
    reconnectTimer.cancel();
    resolver.cancel();
    if (pipe) pipe->Abort();
    pipe.reset();
    link = Link::Idle;
  }

  // Like IoDisconnect but delivers nothing, since the owner is going away. Cancelling every timer
  // and the resolver lets run() return without waiting for them.
  void IoShutdown() {
    if (link == Link::Connected && pipe) {
      Send(sio::EncodeDisconnect());
      pipe->Close();
    } else if (pipe) {
      pipe->Abort();
    }
    pipe.reset();
    ++generation;
    wanted = false;
    link = Link::Idle;
    attemptTimer.cancel();
    pingTimer.cancel();
    reconnectTimer.cancel();
    resolver.cancel();
  }

  void Send(std::string text) {
    if (pipe) pipe->Send(std::make_shared<const std::string>(std::move(text)));
  }

  // Events are not queued for later: one emitted while not connected is logged and dropped.
  void IoEmit(const std::string& name, std::shared_ptr<const std::string> frame) {
    if (link != Link::Connected) {
      Log("[NET] Emit " + name + " dropped: not connected");
      return;
    }
    // A maxPayload of 0 means no limit. The check covers the whole encoded frame, including the
    // event name.
    if (open.maxPayload != 0 && frame->size() > open.maxPayload) {
      LogWarning("[NET] Emit " + name + " dropped: " + std::to_string(frame->size()) + " bytes over the server's limit of " +
                 std::to_string(open.maxPayload));
      return;
    }
    pipe->Send(std::move(frame));
  }
};

SocketIOClient::SocketIOClient(SocketIOClientSettings settings)
    : impl_(std::make_shared<Impl>(std::move(settings))) {}

SocketIOClient::~SocketIOClient() { impl_->Shutdown(); }

void SocketIOClient::Connect() {
  // A raw pointer is enough here and in the calls below, because the destructor joins the I/O
  // thread before it lets go of Impl.
  asio::post(impl_->ioc, [impl = impl_.get()] { impl->IoConnect(); });
}

void SocketIOClient::Disconnect() {
  asio::post(impl_->ioc, [impl = impl_.get()] { impl->IoDisconnect(); });
}

void SocketIOClient::Emit(std::string_view event, const Json& payload) {
  // Encoded on the caller's thread, so the payload may change or go away as soon as Emit returns.
  auto frame = std::make_shared<const std::string>(socketio::EncodeEvent(event, &payload));
  asio::post(impl_->ioc, [impl = impl_.get(), name = std::string(event), frame] { impl->IoEmit(name, frame); });
}

void SocketIOClient::Emit(std::string_view event) {
  auto frame = std::make_shared<const std::string>(socketio::EncodeEvent(event, nullptr));
  asio::post(impl_->ioc, [impl = impl_.get(), name = std::string(event), frame] { impl->IoEmit(name, frame); });
}

// Ids come from one counter for all events and are not reused. Handlers run in the order they were
// added.
HandlerId SocketIOClient::On(std::string_view event, EventHandler handler) {
  const HandlerId id = impl_->nextId++;
  impl_->handlers[std::string(event)].push_back({id, std::make_shared<EventHandler>(std::move(handler))});
  return id;
}

// An unknown event or id is ignored. During a dispatch the removed handler is skipped if its turn
// has not yet come.
void SocketIOClient::Off(std::string_view event, HandlerId id) {
  auto found = impl_->handlers.find(std::string(event));
  if (found == impl_->handlers.end()) return;
  std::erase_if(found->second, [id](const Impl::Entry& entry) { return entry.id == id; });
  if (found->second.empty()) impl_->handlers.erase(found);
}

// Turns true or false only when the owner's thread runs the connect or disconnect job, not as soon
// as Connect or Disconnect is called.
bool SocketIOClient::IsConnected() const { return impl_->connectedView; }
std::string SocketIOClient::SessionId() const { return impl_->sidView; }
// Needed only when no Poster is set; with one, ownQueue stays empty and this returns 0.
int SocketIOClient::Poll() { return impl_->ownQueue.Drain(); }
const SocketIOClientSettings& SocketIOClient::Settings() const { return impl_->settings; }

}  // namespace net
