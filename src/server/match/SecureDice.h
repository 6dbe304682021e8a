// The die source of refereed matches: libsodium's cryptographically secure generator.
#pragma once

#include "rules/RandomSource.h"

namespace server::match {

// Uniform draws without modulo bias (randombytes_uniform); safe to use from one thread at a time.
class SecureDice final : public rules::RandomSource {
 public:
  // Initialises libsodium when nobody has yet.
  SecureDice();
  int UniformInt(int lo, int hi) override;
  double Uniform01() override;
};

}  // namespace server::match
