// Secure dice.
#include "server/match/SecureDice.h"

#include <sodium.h>

#include <cassert>
#include <cstdint>
#include <stdexcept>

namespace server::match {

// Draws random numbers from libsodium and builds a match's seeded dice; the constructor throws
// when the library cannot start.
SecureDice::SecureDice() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

int SecureDice::UniformInt(int lo, int hi) {
  assert(lo <= hi);
  // Widened to 64 bits so the subtraction cannot overflow; 1 to 6 gives a span of 6.
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) - lo + 1);
  return lo + static_cast<int>(randombytes_uniform(span));
}

// Dividing by 2^32 keeps the result below 1.
double SecureDice::Uniform01() { return randombytes_random() / 4294967296.0; }

std::unique_ptr<rules::RandomSource> SecureDice::ForMatch(const fairdice::ServerSeed& seed, std::int64_t matchId,
                                                          const std::vector<std::string>& clientSeeds) {
  return std::make_unique<fairdice::MatchDice>(seed, matchId, clientSeeds);
}

}  // namespace server::match
