// Counts failed sign-ins per key (a phone number, a remote address) and locks a key out for a
// while once it has failed too often within a window. Time is passed in, so tests step it.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>

#include "server/StoreRecords.h"

namespace server {

class SignInLimiter {
 public:
  struct Rules {
    int maxFailures = 5;
    int windowSeconds = 300;
    int lockoutSeconds = 300;
  };

  explicit SignInLimiter(Rules rules) : rules_(rules) {}

  // Seconds until `key` may try again; 0 when it may try now.
  EpochSeconds RetryAfter(const std::string& key, EpochSeconds now);
  // One more failure for `key`; the failure that reaches maxFailures starts the lockout.
  void RecordFailure(const std::string& key, EpochSeconds now);
  // Failures of `key` within the window (a key that locks out never holds more than maxFailures).
  int Failures(const std::string& key, EpochSeconds now);
  // A successful sign-in clears the key's failures.
  void RecordSuccess(const std::string& key);

  // Keys tracked at the moment (stale ones are dropped as the limiter is used).
  std::size_t TrackedKeys() const { return keys_.size(); }

 private:
  struct KeyState {
    std::deque<EpochSeconds> failures;
    EpochSeconds lockedUntil = 0;
  };
  void Forget(KeyState& state, EpochSeconds now) const;
  void Sweep(EpochSeconds now);

  Rules rules_;
  std::unordered_map<std::string, KeyState> keys_;
  EpochSeconds lastSweep_ = 0;
};

}  // namespace server
