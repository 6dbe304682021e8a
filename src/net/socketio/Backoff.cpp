// The official client's reconnection delay.
#include "net/socketio/Backoff.h"

#include <algorithm>
#include <cmath>

namespace net::socketio {

// Doubles the base delay per attempt, shifts it by a share of the draw, and caps last, so the
// shift cannot carry the result past maxMs.
int Backoff::DelayMs(int attempt, double draw) const {
  double ms = static_cast<double>(minMs) * std::pow(2.0, std::clamp(attempt, 0, 40));
  if (randomizationFactor > 0) {
    const double deviation = std::floor(draw * randomizationFactor * ms);
    // The draw's first decimal digit picks the direction: with factor 0.5 at 2000 ms, 0.25 gives
    // 1750 and 0.75 gives 2750.
    ms = (static_cast<long long>(std::floor(draw * 10)) & 1) == 0 ? ms - deviation : ms + deviation;
  }
  return static_cast<int>(std::max(0.0, std::min(ms, static_cast<double>(maxMs))));
}

}  // namespace net::socketio
