// The computer player's plan and the automatic choice of a pawn.
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "rules/AutoMove.h"
#include "rules/BotIntel.h"

namespace rules {
namespace {

using test::Match;
using test::Place;

// Two players against the computer: seat 0 the player, seat 1 the computer on board position 2.
MatchState VersusComputer() { return Match(2, GameMode::classic, false, true); }

// Plans for seat 1 with a new generator, so a seed repeats its draws. The memory is a copy, so
// nothing a plan records reaches the next call; tests about remembering call GetSteps directly.
BotPlan Plan(const MatchState& state, BotMode mode, std::uint32_t seed = 1, BotMemory memory = {},
             const BotWeights* base = nullptr) {
    SeededRandom random(seed);
    return GetSteps(state, 1, mode, memory, random, base);
}

// The computer's three other pawns stand on loop square 26 and could also reach square 30, with a
// 4, yet the plan names pawn 0 and the 2 it needs. The player's other pawns are on a safe start
// square and are no targets.
TEST(BotIntel, HardKillsTheLonePawnItCanReach) {
    MatchState state = VersusComputer();
    Place(state, 0, {30, 0, 0, 0});
    Place(state, 1, {2, 0, 0, 0});  // 30 - 2 - 26 = 2 squares behind the player's pawn
    const BotPlan plan = Plan(state, BotMode::Hard);
    EXPECT_EQ(plan.strategy, BotStrategy::Kill);
    EXPECT_EQ(plan.seat, 1);
    EXPECT_EQ(plan.pawn, 0);
    EXPECT_EQ(plan.value, 2);
}

// Index 8 is a star and 9 is an ordinary square. The hunter's loop square is (e + 24 + 26) % 52,
// so 6 or 7, and only the target's square differs between the two cases.
TEST(BotIntel, APawnOnASafeSquareIsNeverAKillTarget) {
    for (int e : {8, 9}) {
        MatchState state = VersusComputer();
        Place(state, 0, {e, 0, 0, 0});
        Place(state, 1, {e + 24, 0, 0, 0});  // two squares behind on the loop
        const BotPlan plan = Plan(state, BotMode::Hard);
        EXPECT_EQ(plan.strategy == BotStrategy::Kill, e == 9) << e;
    }
}

// Opposite seats: the capture distance is e - p + 26 (e < 26) or e - p - 26, as long as the
// computer pawn stays on the loop; pawns in a home column are never targets or hunters.
TEST(BotIntel, KillDistanceMatchesTheOppositeSeatFormula) {
    for (int e = 1; e <= 55; ++e) {
        for (int p = 1; p <= 55; ++p) {
            MatchState state = VersusComputer();
            Place(state, 0, {e, 0, 0, 0});
            // Index 56 is home, which leaves pawn p as the only hunter; the player's other three
            // stay on their safe start.
            Place(state, 1, {p, 56, 56, 56});
            const int d = e < 26 ? e - p + 26 : e - p - 26;
            // The limit on p + d matters at e = 25: the pawn would need index 51, which is already
            // its home column, so loop square 25 is out of its reach. With e = 40 and p = 10, d is
            // 4 and the landing index 14 is fine.
            const bool expected = e <= 50 && p <= 50 && !IsSafeRouteIndex(BoardKind::FourSeat, e) &&
                                  d >= 1 && d <= 6 && p + d <= 50;
            const BotPlan plan = Plan(state, BotMode::Hard);
            ASSERT_EQ(plan.strategy == BotStrategy::Kill, expected) << "e=" << e << " p=" << p;
            if (expected) {
                ASSERT_EQ(plan.value, d);
            }
        }
    }
}

// On the six-seat board the neighbour's start is 13 squares on: the distance comes from the loop.
TEST(BotIntel, KillOnTheSixSeatBoardUsesTheRealLoopDistance) {
    MatchState state = Match(6, GameMode::classic, false, true);
    Place(state, 0, {20, 0, 0, 0});  // loop square 20
    Place(state, 1, {5, 0, 0, 0});   // position 1: loop square 18
    SeededRandom random(1);
    BotMemory memory;
    const BotPlan plan = GetSteps(state, 1, BotMode::Hard, memory, random);
    EXPECT_EQ(plan.strategy, BotStrategy::Kill);
    // Seat 1's other pawns stand on loop square 13, 7 short of the target and beyond one die, so
    // just the pawn on 18 can capture.
    EXPECT_EQ(plan.value, 2);
}

// From loop square 28 the pawn reaches 30 with a 2 and 31 with a 3; the 3 shows that the further
// target wins over the nearer one.
TEST(BotIntel, KillPrefersTheMostAdvancedTarget) {
    MatchState state = VersusComputer();
    Place(state, 0, {30, 31, 0, 0});
    Place(state, 1, {2, 0, 0, 0});
    const BotPlan plan = Plan(state, BotMode::Hard);
    EXPECT_EQ(plan.strategy, BotStrategy::Kill);
    EXPECT_EQ(plan.value, 3);
}

TEST(BotIntel, HardOpensWithAllPawnsOnTheStartSquare) {
    const BotPlan plan = Plan(VersusComputer(), BotMode::Hard);
    EXPECT_EQ(plan.strategy, BotStrategy::Open);
    EXPECT_EQ(plan.pawn, 0);
    EXPECT_EQ(plan.value, 6);
}

TEST(BotIntel, MediumDoesNotOpenWithTwoPawnsOut) {
    const BotWeights alwaysSmart{2, 0.85, 0.8, -1};  // clamped: smart 1, mistake 0 whatever the boost
    MatchState state = VersusComputer();
    Place(state, 1, {10, 15, 0, 0});
    // Medium draws random numbers while planning, so many seeds are tried; the clamped weights
    // keep every one of them on the smart path, where opening is the choice under test.
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        const BotPlan plan = Plan(state, BotMode::Medium, seed, {}, &alwaysSmart);
        ASSERT_TRUE(plan.playSmart);
        ASSERT_NE(plan.strategy, BotStrategy::Open);
    }
}

// Home is index 56, so a pawn on 53 needs exactly 3.
TEST(BotIntel, FinishHomePlansTheExactValue) {
    MatchState state = VersusComputer();
    Place(state, 1, {53, 0, 0, 0});
    const BotPlan plan = Plan(state, BotMode::Hard);
    EXPECT_EQ(plan.strategy, BotStrategy::FinishHome);
    EXPECT_EQ(plan.value, 3);
}

TEST(BotIntel, CoverSkipsAPawnPlannedTooOften) {
    MatchState state = VersusComputer();
    Place(state, 1, {10, 20, 30, 40});
    EXPECT_EQ(Plan(state, BotMode::Hard).strategy, BotStrategy::Cover);
    EXPECT_EQ(Plan(state, BotMode::Hard).pawn, 0);
    // The remembered index is seat * kPawnsPerSeat + pawn, here seat 1's pawn 0, already planned
    // twice in a row; the plan then passes to pawn 1.
    const BotPlan skipped = Plan(state, BotMode::Hard, 1, BotMemory{1 * kPawnsPerSeat + 0, 2});
    EXPECT_EQ(skipped.pawn, 1);
    // Pawn 1 stands on 20, one step before the star at 21.
    EXPECT_EQ(skipped.value, 1);
}

// Both calls share one memory, and the unchanged position selects pawn 0 each time. Index 4 is 1 *
// 4 + 0, and a count of 2 is what makes the cover plan above skip a pawn.
TEST(BotIntel, PlanningRemembersTheSamePawn) {
    MatchState state = VersusComputer();
    Place(state, 1, {53, 0, 0, 0});
    BotMemory memory;
    SeededRandom random(1);
    GetSteps(state, 1, BotMode::Hard, memory, random);
    GetSteps(state, 1, BotMode::Hard, memory, random);
    EXPECT_EQ(memory.lastMovedIdx, 4);
    EXPECT_EQ(memory.sameMoveCounter, 2);
}

TEST(BotIntel, AdvanceValueByDifficulty) {
    const BotWeights alwaysSmart{2, 1, 1, -1};
    MatchState state = VersusComputer();
    // One pawn is left to move, 8 squares from home and past the last star stop at 47, so no exact
    // finish or star is within one die.
    Place(state, 1, {48, 56, 56, 56});
    const BotPlan hard = Plan(state, BotMode::Hard);
    EXPECT_EQ(hard.strategy, BotStrategy::Advance);
    EXPECT_EQ(hard.value, 6);
    // Medium and Easy are checked as ranges over many seeds, whereas Hard is expected to ask for
    // 6.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const BotPlan medium = Plan(state, BotMode::Medium, seed, {}, &alwaysSmart);
        ASSERT_EQ(medium.strategy, BotStrategy::Advance);
        ASSERT_GE(medium.value, 4);
        ASSERT_LE(medium.value, 6);
        const BotPlan easy = Plan(state, BotMode::Easy, seed, {}, &alwaysSmart);
        ASSERT_EQ(easy.strategy, BotStrategy::Advance);
        ASSERT_GE(easy.value, 1);
        ASSERT_LE(easy.value, 4);
    }
}

// A seat not played by the computer gets no plan, and neither does a computer seat whose four
// pawns are all home.
TEST(BotIntel, NoPlanWithoutAComputerSeatOrAPawnLeft) {
    MatchState state = VersusComputer();
    SeededRandom random(1);
    BotMemory memory;
    EXPECT_FALSE(GetSteps(state, 0, BotMode::Hard, memory, random).HasPlan());  // the player's turn
    Place(state, 1, {56, 56, 56, 56});
    const BotPlan none = Plan(state, BotMode::Hard);
    EXPECT_FALSE(none.HasPlan());
    EXPECT_EQ(none.value, kNoPlannedValue);
}

// The three computer seats take turns with one memory and one generator, so what is remembered
// about one seat's pawn must not leak into another seat's plan. Every value has to be a face of
// the die.
TEST(BotIntel, PlanOnlyMovesThePlanningSeatsPawns) {
    MatchState state = Match(4, GameMode::classic, false, true);
    SeededRandom random(4);
    BotMemory memory;
    for (int seat = 1; seat < 4; ++seat) {
        for (int i = 0; i < 20; ++i) {
            const BotPlan plan = GetSteps(state, seat, BotMode::Medium, memory, random);
            ASSERT_EQ(plan.seat, seat);
            ASSERT_TRUE(plan.HasPlan());
            ASSERT_GE(plan.value, 1);
            ASSERT_LE(plan.value, 6);
        }
    }
}

TEST(BotIntel, ProgressAndBoost) {
    MatchState state = VersusComputer();
    Place(state, 0, {28, 28, 0, 0});  // 56 / (4 * 56) = 0.25
    const BotProgress p = GameProgress(state, 1);
    EXPECT_TRUE(p.hasComputer);
    EXPECT_DOUBLE_EQ(p.player, 0.25);
    EXPECT_DOUBLE_EQ(p.computer, 0);
    // The deficit is the player's share minus the computer's, so it is positive while the computer
    // trails.
    EXPECT_DOUBLE_EQ(p.deficit, 0.25);
    EXPECT_DOUBLE_EQ(p.gameProgress, 0.25);

    BotProgress medium;
    medium.deficit = 0.4;
    // A boost of 0.5 is enough to push Medium's default weights to their limits: 1 for smart, kill
    // and cover, 0 for mistake.
    EXPECT_DOUBLE_EQ(DynamicBoost(BotMode::Medium, medium), 0.5);
    const BotWeights w = EffectiveWeights(BotMode::Medium, medium, DefaultWeights(BotMode::Medium));
    EXPECT_DOUBLE_EQ(w.smart, 1);
    EXPECT_DOUBLE_EQ(w.kill, 1);
    EXPECT_DOUBLE_EQ(w.cover, 1);
    EXPECT_DOUBLE_EQ(w.mistake, 0);

    BotProgress behind;
    // Negative means the computer leads by 0.4, which lowers the boost for Medium and Easy; Hard
    // keeps 1 regardless.
    behind.deficit = -0.4;
    EXPECT_DOUBLE_EQ(DynamicBoost(BotMode::Medium, behind), -0.1);
    behind.gameProgress = 0.5;
    EXPECT_DOUBLE_EQ(DynamicBoost(BotMode::Easy, behind), -0.125);
    EXPECT_DOUBLE_EQ(DynamicBoost(BotMode::Hard, behind), 1);
}

// The plan is only a preference: a pawn leaving the yard on a six comes before it, and without a
// plan for this seat the lowest-numbered pawn that can move is taken.
TEST(AutoMove, YardFirstThenThePlannedPawnThenTheFirstThatCanMove) {
    MatchState state = Match(2, GameMode::classic, true, true);
    Place(state, 1, {10, kYard, 53, 20});
    BotPlan plan;
    plan.seat = 1;
    plan.pawn = 3;
    plan.value = 2;
    EXPECT_EQ(ChooseAutoMove(state, 1, 6, &plan), (Move{1, 1}));  // a six takes a yard pawn out
    EXPECT_EQ(ChooseAutoMove(state, 1, 2, &plan), (Move{1, 3}));
    EXPECT_EQ(ChooseAutoMove(state, 1, 2, nullptr), (Move{1, 0}));
    plan.seat = 0;  // another seat's plan does not steer this one
    EXPECT_EQ(ChooseAutoMove(state, 1, 2, &plan), (Move{1, 0}));
    Place(state, 1, {54, 56, 53, 56});
    // Pawn 0 would overshoot home, 54 + 3 = 57, so the choice falls to pawn 2, which lands on 56
    // exactly. With a 4 both overshoot and there is no move.
    EXPECT_EQ(ChooseAutoMove(state, 1, 3, nullptr), (Move{1, 2}));
    EXPECT_FALSE(ChooseAutoMove(state, 1, 4, nullptr).has_value());
}

}  // namespace
}  // namespace rules
