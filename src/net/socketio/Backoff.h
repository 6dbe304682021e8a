// The official client's reconnection delay: exponential, randomised, capped.
#pragma once

namespace net::socketio {

struct Backoff {
  int minMs = 1000;
  int maxMs = 5000;
  double randomizationFactor = 0.5;

  // Delay before reconnection attempt `attempt` (0 for the first), given a uniform draw in [0, 1):
  // min * 2^attempt, moved by up to factor * that (down or up, by the draw), then capped at max.
  int DelayMs(int attempt, double draw) const;
};

}  // namespace net::socketio
