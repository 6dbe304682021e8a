// The die source of refereed matches: libsodium's cryptographically secure generator.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fairdice/FairDice.h"
#include "rules/RandomSource.h"

namespace server::match {

// Uniform draws without modulo bias (randombytes_uniform); safe to use from one thread at a time.
class SecureDice final : public rules::RandomSource {
 public:
  // Initialises libsodium when nobody has yet.
  SecureDice();
  int UniformInt(int lo, int hi) override;
  double Uniform01() override;

  // The dice of one match: drawn from `seed` (committed to before the match), the match id and
  // the seats' client seeds, so that every die can be checked once the seed is revealed.
  static std::unique_ptr<rules::RandomSource> ForMatch(const fairdice::ServerSeed& seed, std::int64_t matchId,
                                                       const std::vector<std::string>& clientSeeds);
};

}  // namespace server::match
