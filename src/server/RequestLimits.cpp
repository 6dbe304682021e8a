// Request limits.
#include "server/RequestLimits.h"

#include <algorithm>

namespace server {

// Limits requests with token buckets and registrations with lists of recent attempt times, each
// kept per connection and per address. A bucket refills from the time passed since its last use,
// so no timer is needed. Both Allow methods first call Sweep, which drops idle address entries;
// connection entries stay until Forget.
bool RequestLimits::Take(Bucket& b, int perSecond, int burst, std::int64_t nowMs) {
  if (b.tokens < 0) {
    b.tokens = burst;
  } else {
    // At 5 per second, 300 ms add 1.5 tokens; fractions are kept, and the total stops at `burst`.
    b.tokens = std::min<double>(burst, b.tokens + static_cast<double>(nowMs - b.lastMs) * perSecond / 1000.0);
  }
  b.lastMs = nowMs;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

void RequestLimits::Prune(std::deque<std::int64_t>& attempts, std::int64_t nowMs) const {
  const std::int64_t windowMs = std::int64_t{rules_.registrationWindowSeconds} * 1000;
  while (!attempts.empty() && attempts.front() + windowMs <= nowMs) attempts.pop_front();
}

bool RequestLimits::AllowUnsigned(ConnectionId conn, const std::string& ip, std::int64_t nowMs) {
  Sweep(nowMs);
  // The connection's own bucket first: a flooding connection does not drain its address's.
  if (!Take(connectionBuckets_[conn], rules_.unsignedPerSecond, rules_.unsignedBurst, nowMs)) return false;
  return Take(addressBuckets_[ip], rules_.addressUnsignedPerSecond, rules_.addressUnsignedBurst, nowMs);
}

bool RequestLimits::AllowRegistration(ConnectionId conn, const std::string& ip, std::int64_t nowMs) {
  Sweep(nowMs);
  auto& mine = connectionRegistrations_[conn];
  auto& address = addressRegistrations_[ip];
  Prune(mine, nowMs);
  Prune(address, nowMs);
  // A refused attempt is not recorded, so it does not lengthen the wait.
  if (static_cast<int>(mine.size()) >= rules_.registrationsPerConnection ||
      static_cast<int>(address.size()) >= rules_.registrationsPerAddress)
    return false;
  mine.push_back(nowMs);
  address.push_back(nowMs);
  return true;
}

void RequestLimits::Forget(ConnectionId conn) {
  connectionBuckets_.erase(conn);
  connectionRegistrations_.erase(conn);
}

// Addresses that have been quiet for a while are forgotten (full buckets, no recent attempts).
void RequestLimits::Sweep(std::int64_t nowMs) {
  constexpr std::int64_t kSweepMs = 60'000;
  if (nowMs - lastSweepMs_ < kSweepMs) return;
  lastSweepMs_ = nowMs;
  const std::int64_t windowMs = std::int64_t{rules_.registrationWindowSeconds} * 1000;
  // With the default rules, 60 seconds refill any address bucket completely, so dropping it
  // changes nothing: a new one starts full.
  std::erase_if(addressBuckets_, [&](const auto& entry) { return nowMs - entry.second.lastMs > kSweepMs; });
  std::erase_if(addressRegistrations_, [&](const auto& entry) {
    return entry.second.empty() || entry.second.back() + windowMs <= nowMs;
  });
}

}  // namespace server
