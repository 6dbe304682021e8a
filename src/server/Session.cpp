// The session registry.
#include "server/Session.h"

namespace server {

// The returned reference survives later opens, because unordered_map keeps its elements in place
// when it grows; it ends when Close erases this id.
Session& SessionRegistry::Open(ConnectionId id, std::string remoteAddress, EpochSeconds now) {
  Session& s = sessions_[id];
  s.id = id;
  s.remoteAddress = std::move(remoteAddress);
  s.account.reset();
  s.connectedAt = now;
  s.waiting = false;
  s.held.clear();
  return s;
}

std::optional<AccountId> SessionRegistry::Close(ConnectionId id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return std::nullopt;
  std::optional<AccountId> account = it->second.account;
  // Must run before the erase: Unbind looks the session up by id, and without it `byAccount_`
  // would still point at the closed connection. It also resets the account, hence the copy taken
  // above.
  Unbind(id);
  sessions_.erase(it);
  return account;
}

Session* SessionRegistry::Find(ConnectionId id) {
  auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : &it->second;
}

std::optional<ConnectionId> SessionRegistry::Bind(ConnectionId id, AccountId account) {
  Session* session = Find(id);
  if (!session) return std::nullopt;
  // Moving connection 7 from account 1 to account 2 first drops the entry for 1, or
  // ConnectionOf(1) would still answer 7.
  if (session->account && *session->account != account) Unbind(id);
  std::optional<ConnectionId> previous;
  auto held = byAccount_.find(account);
  if (held != byAccount_.end() && held->second != id) {
    previous = held->second;
    // Only the old session is cleared here; its `byAccount_` entry is overwritten just below.
    if (Session* old = Find(held->second)) old->account.reset();
  }
  byAccount_[account] = id;
  session->account = account;
  return previous;
}

void SessionRegistry::Unbind(ConnectionId id) {
  Session* session = Find(id);
  if (!session || !session->account) return;
  auto held = byAccount_.find(*session->account);
  // Erases the entry only while it names this connection, so a newer holder keeps the account.
  if (held != byAccount_.end() && held->second == id) byAccount_.erase(held);
  session->account.reset();
}

std::optional<ConnectionId> SessionRegistry::ConnectionOf(AccountId account) const {
  auto it = byAccount_.find(account);
  if (it == byAccount_.end()) return std::nullopt;
  return it->second;
}

std::vector<ConnectionId> SessionRegistry::Connections() const {
  std::vector<ConnectionId> out;
  out.reserve(sessions_.size());
  for (const auto& [id, s] : sessions_) out.push_back(id);
  return out;
}

}  // namespace server
