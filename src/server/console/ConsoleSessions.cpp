// Console sessions.
#include "server/console/ConsoleSessions.h"

#include "server/Secrets.h"

namespace server::console {

namespace {

// Keeps the console's sign-ins in a map keyed by token, each ended by an idle limit or a total age
// limit, whichever comes first. Open and Find both sweep out expired sessions before their own
// work, and Find restarts the idle clock but never the total age.
bool Expired(const ConsoleSession& s, EpochSeconds now) {
  return now - s.lastSeen >= ConsoleSessions::kIdleSeconds || now - s.createdAt >= ConsoleSessions::kMaxSeconds;
}

}  // namespace

ConsoleSession& ConsoleSessions::Open(const std::string& operatorName, EpochSeconds now) {
  Sweep(now);
  ConsoleSession s;
  s.token = RandomHex(32);
  s.csrf = RandomHex(32);
  s.operatorName = operatorName;
  s.createdAt = s.lastSeen = now;
  auto [it, added] = sessions_.emplace(s.token, std::move(s));
  return it->second;
}

ConsoleSession* ConsoleSessions::Find(const std::string& token, EpochSeconds now) {
  Sweep(now);
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return nullptr;
  // Sweep may have skipped its pass, so a session that expired since the last one is caught here.
  if (Expired(it->second, now)) {
    sessions_.erase(it);
    return nullptr;
  }
  it->second.lastSeen = now;
  return &it->second;
}

void ConsoleSessions::Close(const std::string& token) { sessions_.erase(token); }

void ConsoleSessions::Sweep(EpochSeconds now) {
  // At most one full pass a minute, however many requests arrive.
  if (now - lastSweep_ < 60) return;
  lastSweep_ = now;
  for (auto it = sessions_.begin(); it != sessions_.end();) it = Expired(it->second, now) ? sessions_.erase(it) : std::next(it);
}

}  // namespace server::console
