// Whole matches through the autoplay driver: strength of the computer player and the dice it sees.
#include <gtest/gtest.h>

#include <array>

#include "rules/Autoplay.h"
#include "rules/MatchEnd.h"

namespace rules {
namespace {

// Seat 0 moves a random legal pawn, seat 1 is the computer; fair dice for both.
double ComputerWinShare(BotMode mode, int matches) {
    SeededRandom random(5);
    int wins = 0;
    for (int m = 0; m < matches; ++m) {
        MatchSetup setup;
        setup.players = 2;
        setup.computer[1] = true;
        AutoplayConfig config;
        config.mode = mode;
        config.policy[0] = SeatPolicy::RandomLegal;
        Autoplay play(NewMatch(setup), config, random);
        play.PlayToEnd();
        wins += Ranking(play.State()).front() == 1 ? 1 : 0;
    }
    return double(wins) / matches;
}

TEST(Autoplay, ComputerBeatsRandomMovesWithFairDice) {
    EXPECT_GT(ComputerWinShare(BotMode::Medium, 400), 0.6);
    EXPECT_GT(ComputerWinShare(BotMode::Hard, 400), 0.6);
}

TEST(Autoplay, EveryMatchKindRunsToItsResult) {
    for (int players = 2; players <= 6; ++players) {
        for (GameMode mode : {GameMode::classic, GameMode::quick, GameMode::arrow}) {
            SeededRandom random(players * 10 + static_cast<int>(mode));
            MatchSetup setup;
            setup.players = players;
            setup.mode = mode;
            setup.computer.fill(true);
            AutoplayConfig config;
            config.dice = DiceKind::Planned;
            Autoplay play(NewMatch(setup), config, random);
            play.PlayToEnd();
            const EndReason expected = mode == GameMode::quick ? EndReason::PawnHome : EndReason::SeatFinished;
            EXPECT_EQ(play.State().end, expected) << players << " seats, mode " << int(mode);
        }
    }
}

// A six that opens a pair stands at 1/6, a second six only follows a non-six: 11/72 overall.
TEST(Autoplay, FairDiceShowThePairRule) {
    SeededRandom random(8);
    std::array<long, 7> faces{};
    long rolls = 0;
    for (int m = 0; m < 300; ++m) {
        MatchSetup setup;
        setup.players = 4;
        AutoplayConfig config;
        config.policy.fill(SeatPolicy::RandomLegal);
        Autoplay play(NewMatch(setup), config, random);
        while (!play.Over()) {
            ++faces[play.PlayTurn().die];
            ++rolls;
        }
    }
    EXPECT_NEAR(double(faces[6]) / rolls, 11.0 / 72, 0.004);
    EXPECT_NEAR(double(faces[5]) / rolls, 1.0 / 6, 0.004);
    EXPECT_NEAR(double(faces[1]) / rolls, 1.0 / 6 + 1.0 / 288, 0.004);
}

}  // namespace
}  // namespace rules
