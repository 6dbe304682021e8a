// A seeded replay through the game scene: the moves, turn ends, scores and ranking of a fixed seed
// range fold into a hash that a change of shape in the round or the board pieces must not change.
// bench/round's replay_hash prints the same hash for any seed range.
#include <gtest/gtest.h>

#include "round/ReplayHash.h"

TEST(ReplayHash, SeededMatchesPlayAsBefore) {
  std::uint64_t total = 0;
  for (std::uint32_t s = 1; s <= 20; ++s) total = replay::Fold(total, replay::MatchHash(s));
  EXPECT_EQ(total, 0x672e07a384100322ull);
}
