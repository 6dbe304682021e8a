// Sign-in rate limiting.
#include "server/SignInLimiter.h"

namespace server {

// Keeps a queue of failure times per key and turns a full queue into a lockout deadline.
// RecordFailure does not look at the deadline, so a caller must ask RetryAfter before each attempt
// for a lockout to have effect. Forget pops only from the front, which relies on `now` never going
// backwards between calls; with a 300 second window a failure at 100 still counts at 399 and is
// gone at 400. RetryAfter is also what triggers Sweep, which keeps the map from growing with stale
// keys.
void SignInLimiter::Forget(KeyState& state, EpochSeconds now) const {
  while (!state.failures.empty() && state.failures.front() + rules_.windowSeconds <= now) state.failures.pop_front();
}

void SignInLimiter::Sweep(EpochSeconds now) {
  if (now - lastSweep_ < rules_.windowSeconds) return;
  lastSweep_ = now;
  for (auto it = keys_.begin(); it != keys_.end();) {
    Forget(it->second, now);
    // A locked key has an empty queue, because RecordFailure clears it, so lockedUntil must be
    // tested too or the sweep would lift the lockout early.
    if (it->second.failures.empty() && it->second.lockedUntil <= now) it = keys_.erase(it);
    else ++it;
  }
}

EpochSeconds SignInLimiter::RetryAfter(const std::string& key, EpochSeconds now) {
  Sweep(now);
  auto it = keys_.find(key);
  if (it == keys_.end()) return 0;
  return it->second.lockedUntil > now ? it->second.lockedUntil - now : 0;
}

void SignInLimiter::RecordFailure(const std::string& key, EpochSeconds now) {
  KeyState& state = keys_[key];
  Forget(state, now);
  state.failures.push_back(now);
  if (static_cast<int>(state.failures.size()) >= rules_.maxFailures) {
    state.lockedUntil = now + rules_.lockoutSeconds;
    // Counting starts afresh after the lockout, and Failures reports 0 while it lasts.
    state.failures.clear();
  }
}

int SignInLimiter::Failures(const std::string& key, EpochSeconds now) {
  auto it = keys_.find(key);
  if (it == keys_.end()) return 0;
  Forget(it->second, now);
  return static_cast<int>(it->second.failures.size());
}

// Erasing the whole entry drops lockedUntil as well, so this also ends a running lockout.
void SignInLimiter::RecordSuccess(const std::string& key) { keys_.erase(key); }

}  // namespace server
