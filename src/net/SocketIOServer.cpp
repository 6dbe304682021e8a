// Socket.IO v5 server: the public face of the server core.
#include "net/SocketIOServer.h"

#include "net/Log.h"
#include "net/server/ServerConnection.h"
#include "net/server/ServerCore.h"
#include "net/socketio/Packet.h"
#include "net/transport/TlsContext.h"

namespace net {

using namespace transport;

// Forwards the server's public calls to a ServerCore, which does the networking on its own I/O
// thread. Start() prepares TLS, binds and listens on the calling thread, then posts the accepting
// to that thread. Sends are encoded by the caller and handed to Queue(). Group and membership
// calls work directly on joined and groups under the core's mutex, while connections is reached by
// posting to the I/O context.
struct SocketIOServer::Impl : server::ServerCore {
  using ServerCore::ServerCore;
};

SocketIOServer::SocketIOServer(SocketIOServerSettings settings)
    : impl_(std::make_shared<Impl>(std::move(settings))) {}

// Stop() posts CloseAll() before work is reset, so the context is still held open when the closing
// is queued. The join comes last because posted lambdas carry raw pointers to the core, which must
// outlive them.
SocketIOServer::~SocketIOServer() {
  *impl_->live = false;
  impl_->shuttingDown = true;
  Stop();
  impl_->work.reset();
  // An orderly close gets 1.5 seconds; after that stop() makes the context return without running
  // what is still queued, so join() is not left waiting.
  if (impl_->exited.wait_for(std::chrono::milliseconds(1500)) != std::future_status::ready) {
    impl_->ioc.stop();  // peers that never finish their closing handshake must not hold us up
  }
  impl_->thread.join();
}

// The setters assign without taking the mutex, which is why registration has to be finished before
// Start() lets the I/O thread run connections.
void SocketIOServer::OnConnect(std::function<void(const ConnectionInfo&)> handler) { impl_->onConnect = std::move(handler); }
void SocketIOServer::OnDisconnect(std::function<void(ConnectionId, const std::string&)> handler) {
  impl_->onDisconnect = std::move(handler);
}
void SocketIOServer::On(std::string_view event, std::function<void(const ServerEvent&)> handler) {
  impl_->onEvent[std::string(event)] = std::move(handler);
}
void SocketIOServer::OnAny(std::function<void(const ServerEvent&)> handler) { impl_->onAny = std::move(handler); }
void SocketIOServer::OnHttp(std::function<void(const HttpRequest&, HttpResponder)> handler) {
  impl_->onHttp = std::move(handler);
}

bool SocketIOServer::Start() {
  Impl& core = *impl_;
  const auto& s = core.settings;
  if (!s.certFile.empty() || !s.keyFile.empty()) {
    core.tls.emplace(ssl::context::tls_server);
    std::string error;
    if (!ConfigureServerContext(*core.tls, s.certFile, s.keyFile, error)) {
      LogError("[NET] Server TLS not configured: " + error);
      // Cleared so that Tls() does not report true after a failed start.
      core.tls.reset();
      return false;
    }
  }
  error_code ec;
  Resolver resolver(core.ioc);
  auto endpoints = resolver.resolve(s.host, std::to_string(s.port), ec);
  if (ec || endpoints.empty()) {
    LogError("[NET] Cannot resolve " + s.host + ": " + ec.message());
    return false;
  }
  // Only the first resolved address is bound, even when the host name yields several.
  const tcp::endpoint endpoint = endpoints.begin()->endpoint();
  core.acceptor.open(endpoint.protocol(), ec);
  // Each step runs only while ec is clear, so the first failure skips the rest and is the one
  // logged below.
  if (!ec) SetCloseOnExec(core.acceptor.native_handle());
  if (!ec) core.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) core.acceptor.bind(endpoint, ec);
  if (!ec) core.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    LogError("[NET] Cannot listen on " + s.host + ":" + std::to_string(s.port) + ": " + ec.message());
    error_code ignored;
    // An acceptor left open would make open() fail on a later Start().
    core.acceptor.close(ignored);
    return false;
  }
  // Read back from the socket because a configured port of 0 becomes a real one, say 49731, only
  // at bind.
  core.port = core.acceptor.local_endpoint(ec).port();
  Log("[NET] Listening on " + std::string(core.tls ? "wss://" : "ws://") + s.host + ":" + std::to_string(core.port));
  asio::post(core.ioc, [&core] { core.StartAccepting(); });
  return true;
}

void SocketIOServer::Stop() {
  // The exchange lets just the first caller post CloseAll(), even when several threads call at
  // once.
  if (impl_->stopped.exchange(true)) return;
  asio::post(impl_->ioc, [core = impl_.get()] { core->CloseAll(); });
}

std::uint16_t SocketIOServer::Port() const { return impl_->port; }
bool SocketIOServer::Tls() const { return impl_->tls.has_value(); }

void SocketIOServer::Emit(ConnectionId to, std::string_view event, const Json& payload) {
  impl_->Queue({.id = to, .frame = std::make_shared<const std::string>(socketio::EncodeEvent(event, &payload))});
}

void SocketIOServer::Emit(ConnectionId to, std::string_view event) {
  // The null pointer means no argument at all, unlike a payload that holds JSON null.
  impl_->Queue({.id = to, .frame = std::make_shared<const std::string>(socketio::EncodeEvent(event, nullptr))});
}

void SocketIOServer::Ack(ConnectionId to, std::uint64_t ackId, const Json& args) {
  impl_->Queue({.id = to, .frame = std::make_shared<const std::string>(socketio::EncodeAck(ackId, args)), .what = "Ack"});
}

void SocketIOServer::EmitToGroup(std::string_view group, std::string_view event, const Json& payload,
                                 std::optional<ConnectionId> except) {
  // The event is encoded once into a shared immutable string, whatever the size of the group.
  impl_->Queue({.to = server::ServerCore::Outgoing::To::Group,
                .group = std::string(group),
                .except = except,
                .frame = std::make_shared<const std::string>(socketio::EncodeEvent(event, &payload))});
}

void SocketIOServer::EmitToAll(std::string_view event, const Json& payload) {
  impl_->Queue({.to = server::ServerCore::Outgoing::To::All,
                .frame = std::make_shared<const std::string>(socketio::EncodeEvent(event, &payload))});
}

void SocketIOServer::Join(ConnectionId id, std::string_view group) {
  std::lock_guard lock(impl_->mutex);
  // Ids that are not joined are ignored; the check and the insert share one lock, so joined cannot
  // change between them.
  if (impl_->joined.count(id) == 0) return;
  impl_->groups[std::string(group)].insert(id);
}

void SocketIOServer::Leave(ConnectionId id, std::string_view group) {
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->groups.find(std::string(group));
  if (found == impl_->groups.end()) return;
  found->second.erase(id);
  // Dropping the emptied set keeps unused group names from piling up in the map.
  if (found->second.empty()) impl_->groups.erase(found);
}

std::vector<ConnectionId> SocketIOServer::Members(std::string_view group) const {
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->groups.find(std::string(group));
  if (found == impl_->groups.end()) return {};
  // Copied under the lock, so the list is a snapshot that may be outdated once the caller reads
  // it.
  return {found->second.begin(), found->second.end()};
}

std::vector<std::string> SocketIOServer::GroupsOf(ConnectionId id) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> result;
  // No reverse index exists: the cost grows with the number of groups on the server.
  for (const auto& [name, members] : impl_->groups) {
    if (members.count(id) != 0) result.push_back(name);
  }
  return result;
}

void SocketIOServer::Disconnect(ConnectionId id) {
  // The lookup happens on the I/O thread, and the id may be gone by then. IsConnected() can still
  // return true just after this call.
  asio::post(impl_->ioc, [core = impl_.get(), id] {
    auto found = core->connections.find(id);
    if (found != core->connections.end()) found->second->Close("server namespace disconnect", true);
  });
}

bool SocketIOServer::IsConnected(ConnectionId id) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->joined.count(id) != 0;
}

std::optional<ConnectionInfo> SocketIOServer::Info(ConnectionId id) const {
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->joined.find(id);
  if (found == impl_->joined.end()) return std::nullopt;
  return found->second;
}

std::size_t SocketIOServer::ConnectionCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->joined.size();
}

int SocketIOServer::Poll() { return impl_->ownQueue.Drain(); }
const SocketIOServerSettings& SocketIOServer::Settings() const { return impl_->settings; }

}  // namespace net
