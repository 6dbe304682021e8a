// The injectable epoch clock.
#include "engine/Clock.h"

#include <chrono>
#include <mutex>

namespace engine {
namespace {
// Gives epoch milliseconds from a replaceable source, or from the system clock when none is set.
std::mutex mutex_;
std::function<int64_t()> source_;
}  // namespace

int64_t EpochMillis() {
  // Called from a copy, outside the lock, so a source may itself call SetEpochSource without
  // deadlock.
  std::function<int64_t()> source;
  {
    std::lock_guard lock(mutex_);
    source = source_;
  }
  if (source) return source();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void SetEpochSource(std::function<int64_t()> source) {
  std::lock_guard lock(mutex_);
  source_ = std::move(source);
}

}  // namespace engine
