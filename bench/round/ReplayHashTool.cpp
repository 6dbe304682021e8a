// replay_hash: plays seeded matches through the game scene and prints one hash of all of them.
//   replay_hash [first_seed] [count] [frames_per_second]      (defaults: 1 10000 20)
// Ranges played apart fold into the same total: add the printed hashes modulo 2^64. A line with
// the running total follows every 500 matches, so that two runs can be compared part way.
#include <cstdio>
#include <cstdlib>

#include "round/ReplayHash.h"

int main(int argc, char** argv) {
  const std::uint32_t first = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1;
  const std::uint32_t count = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 10000;
  const int fps = argc > 3 ? std::atoi(argv[3]) : 20;
  std::uint64_t total = 0;
  for (std::uint32_t s = first; s < first + count; ++s) {
    total = replay::Fold(total, replay::MatchHash(s, 20000, fps > 0 ? fps : 20));
    const std::uint32_t done = s - first + 1;
    if (done % 500 == 0 || done == count) {
      std::printf("seeds %u..%u matches %u fps %d hash %016llx\n", first, s, done, fps,
                  static_cast<unsigned long long>(total));
      std::fflush(stdout);
    }
  }
  return 0;
}
