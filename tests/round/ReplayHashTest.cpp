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

// Two seeds whose last turn ends while its pawn still walks home (the seat's next turn starts
// before the arrival): the arrival's points and the plan of that turn stay as they were.
TEST(ReplayHash, ATurnEndedWhileItsPawnWalksHomePlaysAsBefore) {
  // The totals replay_hash prints for these seeds alone.
  EXPECT_EQ(replay::Fold(0, replay::MatchHash(54, 20000, 20)), 0x65245504c4d1d347ull);
  EXPECT_EQ(replay::Fold(0, replay::MatchHash(73, 20000, 20)), 0xa7d4c555be820cbeull);
}
