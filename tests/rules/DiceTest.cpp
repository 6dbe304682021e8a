// Dice: the pair rule for sixes, the fair source, difficulty text and the computer die's plan.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "RulesFixture.h"
#include "rules/BotDicePlan.h"
#include "rules/BotMode.h"
#include "rules/DieHistory.h"

namespace rules {
namespace {

using test::ScriptedRandom;

// These tests cover the ways a die value comes about. DieHistory settles incoming values in pairs
// and replaces the second six of a pair, SeededRandom supplies repeatable draws, and
// DrawComputerDie either takes the front of a plan queue or draws a value that leans by
// difficulty. ScriptedRandom feeds exact whole numbers and unit values where a single path is
// traced, while seeded sources with many draws check ranges, shares and averages.
TEST(DieHistory, SecondSixOfAPairNeverStands) {
    ScriptedRandom random;
    // One scripted number is enough: the first six stands without a replacement, and the second
    // takes the 3.
    random.Ints({3});
    DieHistory die;
    EXPECT_EQ(die.Settle(6, random).value, 6);
    const SettledDie second = die.Settle(6, random);
    EXPECT_TRUE(second.secondSixReplaced);
    EXPECT_EQ(second.value, 3);
    EXPECT_EQ(die.Pending(), 0);  // the history was cleared
}

TEST(DieHistory, SixesAcrossTwoPairsBothStand) {
    ScriptedRandom random;
    // Pairs do not overlap. The rolls split into (2, 6) and (6, 5), so the two neighbouring sixes
    // never meet in one pair and no replacement is needed.
    DieHistory die;
    EXPECT_EQ(die.Settle(2, random).value, 2);
    EXPECT_EQ(die.Settle(6, random).value, 6);  // second of the first pair
    EXPECT_EQ(die.Settle(6, random).value, 6);  // first of the next pair
    EXPECT_EQ(die.Settle(5, random).value, 5);
}

TEST(DieHistory, ReplacementIsAlwaysOneToFour) {
    SeededRandom random(11);
    for (int i = 0; i < 2000; ++i) {
        // A fresh history makes the first Settle open a pair and the second close it, so every
        // pass reaches the replacement.
        DieHistory die;
        die.Settle(6, random);
        const int v = die.Settle(6, random).value;
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 4);
    }
}

TEST(DieHistory, ValueOutsideOneToSixIsRedrawnButStillCountsInThePair) {
    ScriptedRandom random;
    random.Ints({4});
    DieHistory die;
    const SettledDie bad = die.Settle(9, random);
    EXPECT_TRUE(bad.invalidReplaced);
    EXPECT_EQ(bad.value, 4);
    // The replaced value still opened the pair, so one entry is waiting for its partner.
    EXPECT_EQ(die.Pending(), 1);
    EXPECT_EQ(die.Settle(6, random).value, 6);  // the pair was (9, 6): no two sixes
}

// The engine is the standard MT19937, word for word, across several regenerations of its state;
// the draws over it are the rejection sampling of whole numbers the seeded replays were pinned with.
TEST(SeededRandom, EngineIsTheStandardMersenneTwister) {
    for (std::uint32_t seed : {0u, 1u, 2024u, 4294967295u}) {
        Mt19937 ours(seed);
        std::mt19937 standard(seed);
        // The engine holds 624 words of state, so 3000 draws pass through four regenerations after
        // the first block.
        for (int i = 0; i < 3000; ++i) ASSERT_EQ(ours(), standard()) << "seed " << seed << " draw " << i;
    }
    struct Range {
        int lo, hi;
    };
    // The ranges include a single value, a negative lower bound and a span of 2^31 values, where
    // 32-bit signed arithmetic would no longer hold the count.
    for (Range r : {Range{1, 6}, Range{0, 0}, Range{0, 2}, Range{0, 3}, Range{1, 4}, Range{4, 6}, Range{0, 11},
                    Range{-5, 1000}, Range{0, 2147483647}}) {
        SeededRandom ours(99);
        std::mt19937 standard(99);
        // Widening before the subtraction keeps the count exact: -5 to 1000 gives 1006 values.
        const std::uint64_t range = std::uint64_t(std::int64_t(r.hi) - r.lo) + 1;
        // The largest multiple of range that fits in 2^32. For a die, 2^32 leaves a remainder of 4
        // when divided by 6, so the limit is 4294967292 and the top four engine values are drawn
        // again; keeping them would favour the low faces.
        const std::uint64_t limit = (std::uint64_t{1} << 32) - (std::uint64_t{1} << 32) % range;
        for (int i = 0; i < 2000; ++i) {
            // The reference must use up exactly as many engine values as UniformInt does, rejected
            // ones included. One extra or missing draw puts the two engines out of step, which the
            // following comparisons show.
            std::uint64_t x = standard();
            while (x >= limit) x = standard();
            ASSERT_EQ(ours.UniformInt(r.lo, r.hi), r.lo + std::int64_t(x % range)) << r.lo << ".." << r.hi;
        }
    }
}

TEST(SeededRandom, SameSeedSameDrawsAndTheDieIsFair) {
    SeededRandom a(7);
    SeededRandom b(7);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.UniformInt(1, 6), b.UniformInt(1, 6));
    // Seven slots let a face serve as its own index; slot 0 stays unused.
    std::array<int, 7> faces{};
    SeededRandom random(3);
    const int n = 60000;
    for (int i = 0; i < n; ++i) ++faces[FairDieValue(random)];
    double chi = 0;
    // Each face is expected 10000 times, and its squared distance from that is divided by 10000. A
    // face seen 10100 times therefore adds 1 to the sum.
    for (int f = 1; f <= 6; ++f) chi += (faces[f] - n / 6.0) * (faces[f] - n / 6.0) / (n / 6.0);
    EXPECT_LT(chi, 20.5);  // 5 degrees of freedom, p = 0.001
    for (int i = 0; i < 1000; ++i) {
        const double u = random.Uniform01();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

// Surrounding spaces and quotes are dropped and case is ignored. A word that names no mode does
// not have one fixed result: "expert" reads as Easy, but "x" as Medium.
TEST(BotMode, DifficultyTextIsReadLeniently) {
    struct Case {
        const char* text;
        BotMode mode;
    };
    for (const Case& c : {Case{"  \"HARD\"  ", BotMode::Hard}, Case{"", BotMode::Medium},
                          Case{"   ", BotMode::Medium}, Case{"\"\"", BotMode::Medium},
                          Case{"expert", BotMode::Easy}, Case{"Easy", BotMode::Easy},
                          Case{"medium", BotMode::Medium}, Case{"x", BotMode::Medium}}) {
        EXPECT_EQ(ParseBotMode(c.text), c.mode) << "'" << c.text << "'";
    }
    EXPECT_EQ(BotModeName(BotMode::Hard), "Hard");
    EXPECT_EQ(kDefaultBotMode, BotMode::Medium);
}

// Sets hasComputer because the other two values have no effect on the probability without it, as
// the end of the next test shows.
BotProgress Progress(double gp, double deficit) {
    BotProgress p;
    p.hasComputer = true;
    p.gameProgress = gp;
    p.deficit = deficit;
    return p;
}

TEST(ComputerDie, PlannedValueProbabilityByDifficultyAndProgress) {
    struct Case {
        BotMode mode;
        double gp, deficit, p;
    };
    // Hard rises only above half progress, since exactly 0.5 still gives 0.92. Medium needs both
    // late progress and a deficit to reach 0.9; either one alone stays at 0.75. Easy drops from
    // 0.45 to 0.25 once the deficit falls far enough below zero.
    for (const Case& c : {Case{BotMode::Hard, 0.5, 0, 0.92}, Case{BotMode::Hard, 0.51, 0, 0.97},
                          Case{BotMode::Medium, 0.6, 0, 0.75}, Case{BotMode::Medium, 0.6, 0.1, 0.9},
                          Case{BotMode::Medium, 0.4, 0.1, 0.75}, Case{BotMode::Easy, 0.6, -0.16, 0.25},
                          Case{BotMode::Easy, 0.6, -0.1, 0.45}}) {
        EXPECT_NEAR(PlannedValueProbability(c.mode, Progress(c.gp, c.deficit)), c.p, 1e-12);
    }
    BotProgress none = Progress(0.9, 0.5);
    none.hasComputer = false;
    // Progress of 0.9 would give 0.97 if it counted; without a computer the base value for Hard
    // remains.
    EXPECT_NEAR(PlannedValueProbability(BotMode::Hard, none), 0.92, 1e-12);
}

TEST(ComputerDie, HardTakesThePlannedFourAtItsProbability) {
    for (double gp : {0.3, 0.7}) {
        SeededRandom random(5);
        int planned = 0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            // A draw changes the queue, so each pass needs a new one with the 4 at the front.
            DicePlanQueue queue;
            queue.botMoves[0] = 4;
            const ComputerRoll roll = DrawComputerDie(BotMode::Hard, queue, Progress(gp, 0), random);
            if (roll.planned) {
                ++planned;
                ASSERT_EQ(roll.value, 4);
            }
        }
        // With 20000 draws the standard error of a 0.92 share is about 0.002, so a tolerance of
        // 0.01 leaves about five of them.
        EXPECT_NEAR(planned / double(n), gp > 0.5 ? 0.97 : 0.92, 0.01) << gp;
    }
}

TEST(ComputerDie, QueueMovesUpWhenUsedAndEmptiesWhenNot) {
    ScriptedRandom random;
    DicePlanQueue queue;
    queue.botMoves = {3, 5, 9};
    // 0.1 is below Medium's 0.75, so the planned 3 is taken.
    random.Units({0.1});
    ComputerRoll roll = DrawComputerDie(BotMode::Medium, queue, Progress(0, 0), random);
    EXPECT_TRUE(roll.planned);
    EXPECT_EQ(roll.value, 3);
    // The 5 moves to the front. The 9, which is no die face, is gone instead of moving to the
    // middle.
    EXPECT_EQ(queue.botMoves, (std::array<int, 3>{5, kNoPlannedValue, kNoPlannedValue}));

    random.Units({0.99});  // above 0.75: the plan is not used
    random.Ints({2});
    roll = DrawComputerDie(BotMode::Medium, queue, Progress(0, 0), random);
    EXPECT_FALSE(roll.planned);
    EXPECT_EQ(roll.value, 2);
    // The 5 was not used, yet it is not kept for the next roll: passing over the plan clears it.
    EXPECT_EQ(queue.First(), kNoPlannedValue);

    queue.botMoves[0] = 4;
    queue.notAllowedSteps[0] = 4;  // a planned value that must be avoided is never taken
    // 0.0 would accept the plan at any of these probabilities, so only the match with
    // notAllowedSteps can refuse it.
    random.Units({0.0});
    EXPECT_FALSE(DrawComputerDie(BotMode::Hard, queue, Progress(0, 0), random).planned);
}

TEST(ComputerDie, UnplannedValuesLeanByDifficulty) {
    auto mean = [](BotMode mode, BotProgress progress) {
        SeededRandom random(9);
        double sum = 0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            // Nothing is planned in a new queue, so every value comes from the unplanned draw.
            DicePlanQueue queue;
            sum += DrawComputerDie(mode, queue, progress, random).value;
        }
        return sum / n;
    };
    // Easy draws 1..3 with 0.3: 0.7*3.5 + 0.3*2 = 3.05; Hard: 0.25*6 + 0.75*(0.3*5 + 0.7*3.5) = 4.46.
    EXPECT_NEAR(mean(BotMode::Easy, Progress(0, 0)), 3.05, 0.05);
    // Early in the match Medium has no lean, which leaves the plain die average of 21/6 = 3.5. The
    // standard error over 20000 rolls is about 0.012, so 0.05 is about four of them.
    EXPECT_NEAR(mean(BotMode::Medium, Progress(0, 0)), 3.5, 0.05);
    EXPECT_NEAR(mean(BotMode::Hard, Progress(0, 0)), 4.4625, 0.05);
    // Medium catching up late: 0.65*3.5 + 0.35*5 = 4.025.
    EXPECT_NEAR(mean(BotMode::Medium, Progress(0.6, 0.2)), 4.025, 0.05);
}

// Each line checks only one end of a delay range, so the opposite end can change without failing
// here.
TEST(ComputerDie, RollDelayByDifficulty) {
    EXPECT_DOUBLE_EQ(BotRollDelay(BotMode::Easy, 4).min, 1.6);
    EXPECT_DOUBLE_EQ(BotRollDelay(BotMode::Medium, kNoPlannedValue).max, 2.2);
    EXPECT_DOUBLE_EQ(BotRollDelay(BotMode::Hard, 0).min, 0.6);
    EXPECT_DOUBLE_EQ(BotRollDelay(BotMode::Hard, 6).max, 2.0);
}

}  // namespace
}  // namespace rules
