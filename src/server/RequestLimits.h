// Limits on what may be asked before signing in, per connection and per remote address, and on
// registrations. Over real (steady) time in milliseconds, passed in so tests can step it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

#include "server/Session.h"

namespace server {

class RequestLimits {
 public:
  struct Rules {
    // Requests of a connection that is not signed in: a token bucket per connection and one per
    // address (ip).
    int unsignedPerSecond = 5;
    int unsignedBurst = 20;
    int addressUnsignedPerSecond = 50;
    int addressUnsignedBurst = 200;
    // Registration attempts within the window, per connection and per address.
    int registrationsPerConnection = 3;
    int registrationsPerAddress = 20;
    int registrationWindowSeconds = 3600;
  };

  explicit RequestLimits(Rules rules) : rules_(rules) {}

  // True when an unsigned request of `conn` from `ip` may go ahead; it then counts.
  bool AllowUnsigned(ConnectionId conn, const std::string& ip, std::int64_t nowMs);
  // True when a registration attempt may go ahead; it then counts.
  bool AllowRegistration(ConnectionId conn, const std::string& ip, std::int64_t nowMs);
  // The connection is gone.
  void Forget(ConnectionId conn);

 private:
  struct Bucket {
    double tokens = -1;  // below 0: not used yet (starts full)
    std::int64_t lastMs = 0;
  };
  static bool Take(Bucket& bucket, int perSecond, int burst, std::int64_t nowMs);
  void Prune(std::deque<std::int64_t>& attempts, std::int64_t nowMs) const;
  void Sweep(std::int64_t nowMs);

  Rules rules_;
  std::unordered_map<ConnectionId, Bucket> connectionBuckets_;
  std::unordered_map<std::string, Bucket> addressBuckets_;
  std::unordered_map<ConnectionId, std::deque<std::int64_t>> connectionRegistrations_;
  std::unordered_map<std::string, std::deque<std::int64_t>> addressRegistrations_;
  std::int64_t lastSweepMs_ = 0;
};

}  // namespace server
