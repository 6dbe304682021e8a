// The server's shared state and its I/O-thread operations.
#include "net/server/ServerCore.h"

#include "net/Log.h"
#include "net/server/HttpServe.h"
#include "net/server/ServerConnection.h"

namespace net::server {

using namespace transport;

namespace {

// Connects the I/O thread, which owns the open connections, with the owner's handlers and with
// senders on other threads. Accepted sockets become HTTP sessions, and upgraded ones come back
// through Adopt as connections. Joins, departures, events and requests travel to the owner through
// PostToOwner, which skips jobs once the core is being destroyed. Outgoing frames travel the other
// way through Queue to Deliver. The joined list and the groups are shared between threads under
// `mutex`.
template <class Handler, class... Args>
void RunGuarded(const std::string& what, const Handler& handler, Args&&... args) {
  // The json exception derives from std::exception, so its catch must stand first to be logged as
  // a warning.
  try {
    handler(std::forward<Args>(args)...);
  } catch (const PayloadError& e) {
    LogWarning("[NET] Handler for " + what + " failed: " + e.what());
  } catch (const nlohmann::json::exception& e) {
    LogWarning("[NET] Handler for " + what + " failed: " + e.what());
  } catch (const std::exception& e) {
    LogError("[NET] Handler for " + what + " failed: " + e.what());
  }
}

}  // namespace

ServerCore::ServerCore(SocketIOServerSettings s)
    : settings(std::move(s)), work(asio::make_work_guard(ioc)), acceptor(ioc) {
  // `exited` took its future when the members were initialised, so the promise can move into the
  // thread. The work guard keeps run() from returning while there is nothing to do.
  thread = std::thread([this, done = std::move(threadDone)]() mutable {
    ioc.run();
    done.set_value();
  });
}

void ServerCore::PostToOwner(std::function<void()> job) {
  // The flag is captured as a shared pointer of its own, so a late job can read it even when the
  // core no longer exists.
  auto guarded = [live = live, job = std::move(job)] {
    if (*live) job();
  };
  if (settings.post) {
    settings.post(std::move(guarded));
  } else {
    ownQueue.Post(std::move(guarded));
  }
}

void ServerCore::StartAccepting() {
  acceptor.async_accept(ioc.get_executor(), [this](error_code ec, IoSocket socket) {
    OnAccept(ec, std::move(socket));
  });
}

void ServerCore::OnAccept(error_code ec, IoSocket socket) {
  // Returning without StartAccepting ends the accept loop; a failed accept below only skips that
  // socket.
  if (stopped || !acceptor.is_open()) return;
  if (ec) {
    LogWarning("[NET] Accept failed: " + ec.message());
  } else {
    socket.set_option(tcp::no_delay(true), ec);
    // Keeps child processes from inheriting the socket and holding it open.
    SetCloseOnExec(socket.native_handle());
    if (tls) {
      ServeTlsConnection(*this, std::move(socket), *tls);
    } else {
      ServePlainConnection(*this, std::move(socket));
    }
  }
  StartAccepting();
}

void ServerCore::Adopt(std::shared_ptr<Pipe> pipe, std::map<std::string, std::string> query) {
  // An upgrade may finish after the stop; 1001 tells the peer that the server is going away.
  if (stopped) return pipe->Close(1001);
  const ConnectionId id = nextId++;
  auto connection = std::make_shared<ServerConnection>(*this, id, std::move(pipe), std::move(query));
  // Registered before Start, so that a Close during Start finds the entry to erase.
  connections[id] = connection;
  connection->Start();
}

void ServerCore::Joined(const ConnectionInfo& info) {
  {
    std::lock_guard lock(mutex);
    joined[info.id] = info;
  }
  Log("[NET] Connection " + std::to_string(info.id) + " joined from " + info.remoteAddress);
  if (onConnect) {
    // `info` is copied, since it refers to a member of the connection, which may be gone when the
    // job runs.
    PostToOwner([this, info] { RunGuarded("connect", onConnect, info); });
  }
}

void ServerCore::Gone(ConnectionId id, bool wasJoined, const std::string& reason) {
  connections.erase(id);
  {
    std::lock_guard lock(mutex);
    joined.erase(id);
    for (auto it = groups.begin(); it != groups.end();) {
      it->second.erase(id);
      // A group that loses its last member is removed, so empty groups do not pile up.
      it = it->second.empty() ? groups.erase(it) : std::next(it);
    }
  }
  Log("[NET] Connection " + std::to_string(id) + " closed: " + reason);
  // Peers that never joined were not announced by a connect, so their end is not reported either.
  if (wasJoined && onDisconnect) {
    PostToOwner([this, id, reason] { RunGuarded("disconnect", onDisconnect, id, reason); });
  }
}

void ServerCore::RouteEvent(ServerEvent event) {
  auto found = onEvent.find(event.name);
  // A handler for the exact name wins over onAny. The pointer stays valid because the handlers do
  // not change after the start.
  const std::function<void(const ServerEvent&)>* handler = found != onEvent.end() ? &found->second : nullptr;
  if (handler == nullptr && onAny) handler = &onAny;
  if (handler == nullptr) {
    Log("[NET] No handler for event " + event.name + " (dropped)");
    return;
  }
  auto shared = std::make_shared<const ServerEvent>(std::move(event));
  PostToOwner([handler, shared] { RunGuarded(shared->name, *handler, *shared); });
}

void ServerCore::ServeHttp(HttpRequest request, std::function<void(HttpResponse)> reply) {
  if (!onHttp) return reply({404, "text/plain; charset=utf-8", "Not Found", {}});
  // Shared by all copies of the responder, so the first answer wins, whichever thread it comes
  // from.
  auto once = std::make_shared<std::atomic<bool>>(false);
  HttpResponder responder = [reply = std::move(reply), once, live = live](HttpResponse response) {
    if (*live && !once->exchange(true)) reply(std::move(response));
  };
  auto shared = std::make_shared<const HttpRequest>(std::move(request));
  PostToOwner([this, shared, responder] {
    try {
      onHttp(*shared, responder);
    } catch (const std::exception& e) {
      LogError("[NET] HTTP handler for " + shared->path + " failed: " + e.what());
      // Has no effect when the hook answered before it threw.
      responder({500, "text/plain; charset=utf-8", "Internal Server Error", {}});
    }
  });
}

void ServerCore::SendTo(ConnectionId id, std::shared_ptr<const std::string> frame, const char* what) {
  auto found = connections.find(id);
  if (found == connections.end() || !found->second->IsJoined()) {
    Log(std::string("[NET] ") + what + " to connection " + std::to_string(id) + " dropped: not connected");
    return;
  }
  found->second->Send(std::move(frame));
}

void ServerCore::Queue(Outgoing out) {
  bool direct = false, first = false;
  {
    std::lock_guard lock(outgoingMutex_);
    // Nothing waits ahead of it on the I/O thread itself: no reordering is possible.
    direct = outgoing_.empty() && out.to == Outgoing::To::One && ioc.get_executor().running_in_this_thread();
    if (!direct) {
      // Only the frame that finds the list empty posts a job: three quick emits from another
      // thread cost one SendQueued.
      first = outgoing_.empty();
      outgoing_.push_back(std::move(out));
    }
  }
  // `out` is still intact here, as it was moved only in the other case. Delivery happens outside
  // the lock.
  if (direct) return Deliver(out);
  if (first) asio::post(ioc, [this] { SendQueued(); });
}

void ServerCore::SendQueued() {
  {
    std::lock_guard lock(outgoingMutex_);
    // The swap leaves `outgoing_` empty, so other threads can queue during the sending and the
    // next frame posts a new job. The two vectors take turns, which reuses their memory.
    sending_.swap(outgoing_);
  }
  for (const Outgoing& out : sending_) Deliver(out);
  sending_.clear();
}

void ServerCore::Deliver(const Outgoing& out) {
  switch (out.to) {
    case Outgoing::To::One:
      return SendTo(out.id, out.frame, out.what);
    case Outgoing::To::Group: {
      std::vector<ConnectionId> members;
      {
        // The members are copied so that the lock is not held while sending. SendTo looks each one
        // up again, so one that has left is skipped.
        std::lock_guard lock(mutex);
        auto found = groups.find(out.group);
        if (found != groups.end()) members.assign(found->second.begin(), found->second.end());
      }
      for (ConnectionId id : members) {
        // An empty `except` equals no id, so then the whole group gets the frame.
        if (id != out.except) SendTo(id, out.frame, out.what);
      }
      return;
    }
    case Outgoing::To::All:
      for (auto& [id, connection] : connections) {
        if (connection->IsJoined()) connection->Send(out.frame);
      }
      return;
  }
}

void ServerCore::CloseAll() {
  error_code ignored;
  acceptor.close(ignored);
  // Close erases entries from `connections`, so the loop walks a copy, which also keeps each
  // connection alive during its Close.
  auto open = connections;
  for (auto& [id, connection] : open) connection->Close("server shutting down", false);
}

}  // namespace net::server
