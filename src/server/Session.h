// Connections and who they act for. Each connection is one Session; signing in binds it to one
// account, and from then on every request on it acts for that account alone. Handlers send
// through an Outbox, so they run the same against the real transport and against a test double.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/Json.h"
#include "server/StoreRecords.h"

namespace server {

using ConnectionId = std::uint64_t;

// A request that waits for the connection's earlier request to finish.
struct HeldRequest {
  std::string event;
  net::Json payload;
};

struct Session {
  ConnectionId id = 0;
  std::string remoteAddress;  // "ip:port" as the transport saw it
  std::optional<AccountId> account;
  EpochSeconds connectedAt = 0;
  EpochSeconds signedInAt = 0;  // when the connection last signed in: the start of a playing session
  // A request of this connection is being worked on off the handler thread; later requests wait
  // in `held`, so that answers go out in the order the requests came.
  bool waiting = false;
  std::deque<HeldRequest> held;
  bool floodLogged = false;  // a refusal by the request limits, or a dropped request, has been logged
};

// Where handlers send what they send. Groups ("rooms") are for the match and room handlers.
class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void Emit(ConnectionId to, std::string_view event, const net::Json& payload) = 0;
  virtual void EmitToGroup(std::string_view group, std::string_view event, const net::Json& payload,
                           std::optional<ConnectionId> except = std::nullopt) = 0;
  virtual void Join(ConnectionId id, std::string_view group) = 0;
  virtual void Leave(ConnectionId id, std::string_view group) = 0;
};

// The open sessions; at most one session per account (a new sign-in takes the account over).
class SessionRegistry {
 public:
  Session& Open(ConnectionId id, std::string remoteAddress, EpochSeconds now);
  // Forgets the session; returns the account it was bound to, if any.
  std::optional<AccountId> Close(ConnectionId id);
  Session* Find(ConnectionId id);
  // Binds `id` to `account`. Returns the connection that held the account before (now unbound).
  std::optional<ConnectionId> Bind(ConnectionId id, AccountId account);
  void Unbind(ConnectionId id);
  std::optional<ConnectionId> ConnectionOf(AccountId account) const;
  std::size_t size() const { return sessions_.size(); }
  std::vector<ConnectionId> Connections() const;

 private:
  std::unordered_map<ConnectionId, Session> sessions_;
  std::unordered_map<AccountId, ConnectionId> byAccount_;
};

}  // namespace server
