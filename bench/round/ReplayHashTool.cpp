// replay_hash: plays seeded matches through the game scene and prints one hash of all of them.
//   replay_hash [first_seed] [count]      (defaults: 1 10000)
// Ranges played apart fold into the same total: add the printed hashes modulo 2^64.
#include <cstdio>
#include <cstdlib>

#include "round/ReplayHash.h"

int main(int argc, char** argv) {
  const std::uint32_t first = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1;
  const std::uint32_t count = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 10000;
  std::uint64_t total = 0;
  for (std::uint32_t s = first; s < first + count; ++s) total = replay::Fold(total, replay::MatchHash(s));
  std::printf("seeds %u..%u matches %u hash %016llx\n", first, first + count - 1, count,
              static_cast<unsigned long long>(total));
  return 0;
}
