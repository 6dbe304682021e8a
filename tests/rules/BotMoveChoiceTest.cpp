// The Hard player's choice with the die known, and the strength order of the three difficulties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RulesFixture.h"
#include "rules/AutoMove.h"
#include "rules/Autoplay.h"
#include "rules/BotMoveChoice.h"
#include "rules/MatchEnd.h"

namespace rules {
namespace {

using test::Match;
using test::Place;

Move M(int seat, int pawn) { return {static_cast<std::int8_t>(seat), static_cast<std::int8_t>(pawn)}; }

// Four seats, seat 0 to move; positions are seat 0's route indices unless said otherwise.
TEST(ChooseHardMove, TakesTheMoveThePositionCallsFor) {
    struct Case {
        const char* name;
        GameMode mode;
        std::vector<int> own;
        std::vector<int> seat1;  // seat 1 starts 13 squares after seat 0: its index r is our r + 13
        int die;
        Move expected;
    };
    const std::vector<Case> cases{
        {"captures the lone pawn it reaches", GameMode::classic, {10, 30, 0, 0}, {20, 0, 0, 0}, 3, M(0, 1)},
        {"captures the most advanced of two", GameMode::classic, {40, 15, 0, 0}, {30, 5, 0, 0}, 3, M(0, 0)},
        {"steps out of reach of a pawn just behind", GameMode::classic, {3, 21, 0, 0}, {41, 0, 0, 0}, 6, M(0, 0)},
        {"stops on a star square before a hunter", GameMode::classic, {19, 40, 0, 0}, {3, 28, 0, 0}, 2, M(0, 0)},
        {"enters the home column", GameMode::classic, {48, 30, 30, 30}, {14, 0, 0, 0}, 4, M(0, 0)},
        {"wins rather than captures", GameMode::quick, {47, 30, 0, 0}, {20, 0, 0, 0}, 3, M(0, 0)},
    };
    for (const Case& c : cases) {
        MatchState state = Match(4, c.mode);
        Place(state, 0, {c.own[0], c.own[1], c.own[2], c.own[3]});
        Place(state, 1, {c.seat1[0], c.seat1[1], c.seat1[2], c.seat1[3]});
        const auto move = ChooseHardMove(state, 0, c.die);
        ASSERT_TRUE(move.has_value()) << c.name;
        EXPECT_EQ(*move, c.expected) << c.name;
    }
}

TEST(ChooseHardMove, NothingToMoveAndTheOnlyMove) {
    MatchState state = Match(2, GameMode::classic, true);
    EXPECT_FALSE(ChooseHardMove(state, 0, 3).has_value());  // every pawn in the yard, no six
    EXPECT_EQ(ChooseHardMove(state, 0, 6), M(0, 0));
    // The choice draws nothing and changes nothing: the same position gives the same move.
    MatchState mid = Match(4);
    Place(mid, 0, {10, 22, 35, 0});
    Place(mid, 2, {5, 17, 0, 0});
    const MatchState before = mid;
    EXPECT_EQ(ChooseHardMove(mid, 0, 4), ChooseHardMove(mid, 0, 4));
    EXPECT_EQ(Hash(mid), Hash(before));
}

// The fraction of matches won by the seats of player `a` when players a and b sit alternately
// round the board (a, b, a, b, ...), rotated one seat every match, fair dice.
struct Pairing {
    SeatPolicy policyA;
    BotMode modeA;
    SeatPolicy policyB;
    BotMode modeB;
};

double WinShareOfA(const Pairing& p, int seats, GameMode mode, bool yardStart, int matches, std::uint32_t seed) {
    SeededRandom random(seed);
    int wins = 0;
    for (int m = 0; m < matches; ++m) {
        MatchSetup setup;
        setup.players = seats;
        setup.mode = mode;
        setup.yardStart = yardStart;
        AutoplayConfig config;
        std::array<bool, kMaxSeats> isA{};
        for (int s = 0; s < seats; ++s) {
            isA[s] = (s + m) % 2 == 0;
            config.policy[s] = isA[s] ? p.policyA : p.policyB;
            config.seatMode[s] = isA[s] ? p.modeA : p.modeB;
            setup.computer[s] = config.policy[s] == SeatPolicy::Bot;
        }
        Autoplay play(NewMatch(setup), config, random);
        play.PlayToEnd();
        wins += isA[Ranking(play.State()).front()] ? 1 : 0;
    }
    return double(wins) / matches;
}

constexpr Pairing kHardVsMedium{SeatPolicy::Bot, BotMode::Hard, SeatPolicy::Bot, BotMode::Medium};
constexpr Pairing kMediumVsEasy{SeatPolicy::Bot, BotMode::Medium, SeatPolicy::Bot, BotMode::Easy};
constexpr Pairing kHardVsEasy{SeatPolicy::Bot, BotMode::Hard, SeatPolicy::Bot, BotMode::Easy};

// A seeded set of matches (deterministic, not timed): each stronger difficulty wins a clear
// majority of its pairings on both boards, in classic and quick mode and with the yard rule.
TEST(Strength, HardBeatsMediumBeatsEasy) {
    struct Case {
        int seats;
        GameMode mode;
        bool yardStart;
    };
    const std::vector<Case> cases{
        {2, GameMode::classic, false}, {4, GameMode::classic, false}, {2, GameMode::quick, false},
        {2, GameMode::classic, true},  {4, GameMode::quick, true},    {6, GameMode::classic, false},
    };
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.seats) + " seats, mode " + std::to_string(int(c.mode)) +
                                  (c.yardStart ? ", yard" : "");
        EXPECT_GT(WinShareOfA(kHardVsMedium, c.seats, c.mode, c.yardStart, 300, 21), 0.7) << where;
        EXPECT_GT(WinShareOfA(kMediumVsEasy, c.seats, c.mode, c.yardStart, 300, 22), 0.55) << where;
        EXPECT_GT(WinShareOfA(kHardVsEasy, c.seats, c.mode, c.yardStart, 300, 23), 0.75) << where;
    }
}

// Hard against random movers with fair dice: one Hard seat wins far more than its fair share.
TEST(Strength, HardBeatsRandomMovers) {
    auto share = [](int seats, bool yardStart) {
        SeededRandom random(31);
        const int matches = 400;
        int wins = 0;
        for (int m = 0; m < matches; ++m) {
            const int hard = m % seats;
            MatchSetup setup;
            setup.players = seats;
            setup.yardStart = yardStart;
            setup.computer[hard] = true;
            AutoplayConfig config;
            config.mode = BotMode::Hard;
            config.policy.fill(SeatPolicy::RandomLegal);
            config.policy[hard] = SeatPolicy::Bot;
            Autoplay play(NewMatch(setup), config, random);
            play.PlayToEnd();
            wins += Ranking(play.State()).front() == hard ? 1 : 0;
        }
        return double(wins) / matches;
    };
    EXPECT_GT(share(4, false), 0.66);
    EXPECT_GT(share(2, false), 0.85);
    EXPECT_GT(share(4, true), 0.5);
}

// With planned dice the Hard computer seat keeps its plan: every move it makes is the automatic
// choice of the planned pawn (ChooseAutoMove), as on the devices.
TEST(Strength, PlannedDiceKeepTheHardPlan) {
    SeededRandom random(41);
    MatchSetup setup;
    setup.players = 2;
    setup.computer[1] = true;
    AutoplayConfig config;
    config.mode = BotMode::Hard;
    config.dice = DiceKind::Planned;
    config.policy = {SeatPolicy::RandomLegal, SeatPolicy::Bot};
    Autoplay play(NewMatch(setup), config, random);
    int computerTurns = 0;
    while (!play.Over()) {
        const MatchState before = play.State();
        const TurnRecord turn = play.PlayTurn();
        if (turn.seat != 1) continue;
        ++computerTurns;
        ASSERT_EQ(turn.plan.seat, 1);
        ASSERT_EQ(turn.move, ChooseAutoMove(before, 1, turn.die, &turn.plan)) << "turn " << before.turns;
    }
    EXPECT_GT(computerTurns, 20);
}

}  // namespace
}  // namespace rules
