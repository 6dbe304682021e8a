// Legal moves, landing, captures, scoring, the extra roll and the turn order.
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "rules/Consistency.h"
#include "rules/MatchEnd.h"
#include "rules/MoveRules.h"

namespace rules {
namespace {

using test::Match;
using test::Place;

// These tests place pawns by route index, where 0 is the start square and 56 the end of the
// classic route, then ask whether a move is allowed or apply it. ApplyMove updates routes, lists,
// scores and capture counts and reports a MoveOutcome. Its turnDice is the rolled die, or 6 when
// the move earned another roll, and EndTurn turns that number into the next seat. A move is always
// played for the seat whose turn it is, so tests that move another seat set turnSeat first. Many
// end with the consistency check to catch side effects they do not compare directly.
Move M(int seat, int pawn) { return {static_cast<std::int8_t>(seat), static_cast<std::int8_t>(pawn)}; }

// Uses EXPECT, so the test goes on after a failure, and prints the reason that IsConsistent wrote
// into why.
void ExpectConsistent(const MatchState& state) {
    std::string why;
    EXPECT_TRUE(IsConsistent(state, &why)) << why;
}

TEST(NewMatch, PawnsStartOnTheStartSquareOrInTheYard) {
    const MatchState classic = Match(4);
    for (int s = 0; s < 4; ++s) {
        // A pawn on its start square already belongs to the track list; only a match with yard
        // start fills the yard list.
        EXPECT_EQ(classic.seats[s].moved.size(), 4);
        for (int r : classic.seats[s].route) EXPECT_EQ(r, 0);
    }
    const MatchState jackpot = Match(4, GameMode::classic, true);
    EXPECT_EQ(jackpot.seats[0].yard.size(), 4);
    EXPECT_EQ(jackpot.seats[0].route[0], kYard);
    ExpectConsistent(classic);
    ExpectConsistent(jackpot);
}

TEST(MoveRules, WalkMustNotPassTheEndOfTheRoute) {
    MatchState state = Match(4);
    Place(state, 0, {52, 0, 0, 0});
    // 52 + 5 = 57 is one past the end, while 52 + 4 = 56 lands exactly on it. A walk is never
    // shortened to fit.
    EXPECT_FALSE(IsMovePossible(state, 0, 0, 5));
    EXPECT_EQ(ValidateMove(state, M(0, 0), 5), MoveRefusal::PastRouteEnd);
    EXPECT_TRUE(IsMovePossible(state, 0, 0, 4));

    // The placed position may already carry a score, so the gain is measured against the value
    // before the move.
    const int before = state.seats[0].score;
    const MoveOutcome out = ApplyMove(state, M(0, 0), 4);
    EXPECT_TRUE(out.arrivedHome);
    EXPECT_FALSE(out.seatFinished);
    EXPECT_EQ(out.scoreGained, 4 + state.rules.homePoint);
    EXPECT_EQ(state.seats[0].score, before + 4 + state.rules.homePoint);
    EXPECT_EQ(out.turnDice, 6);  // pawns still out: the seat rolls again
    // The pawn must leave one list as it joins the other; a pawn in both or in neither makes the
    // state inconsistent.
    EXPECT_EQ(state.seats[0].moved.IndexOf(0), -1);
    EXPECT_EQ(state.seats[0].home.IndexOf(0), 0);
    // 56 + 1 would also pass the route end, but being home is the reason reported.
    EXPECT_EQ(ValidateMove(state, M(0, 0), 1), MoveRefusal::PawnHome);
    ExpectConsistent(state);
}

TEST(MoveRules, RefusalsCarryTheirReason) {
    MatchState state = Match(2, GameMode::classic, true);
    EXPECT_EQ(ValidateMove(state, M(0, 0), 3), MoveRefusal::NeedSix);
    EXPECT_EQ(ValidateMove(state, M(0, 0), 6), MoveRefusal::None);
    EXPECT_EQ(ValidateMove(state, M(1, 0), 6), MoveRefusal::NotTurnSeat);
    // Seat 2 does not exist in a match of two and is not on turn either; the missing seat is the
    // reason given.
    EXPECT_EQ(ValidateMove(state, M(2, 0), 6), MoveRefusal::NoSuchSeat);
    EXPECT_EQ(ValidateMove(state, M(0, 4), 6), MoveRefusal::NoSuchPawn);
    EXPECT_EQ(ValidateMove(state, M(0, 0), 7), MoveRefusal::BadDie);
    EXPECT_EQ(ValidateMove(state, M(0, 0), 0), MoveRefusal::BadDie);
    state.end = EndReason::Clock;
    // The same move and die were accepted above, so only the ended match can cause this refusal.
    EXPECT_EQ(ValidateMove(state, M(0, 0), 6), MoveRefusal::MatchOver);
    EXPECT_EQ(RefusalText(MoveRefusal::NeedSix), "a pawn leaves the yard only with a six");
}

// Two players: seat 1 sits on board position 2, its start square is loop square 26.
TEST(MoveRules, CaptureOfALonePawnSendsItBackAndRollsAgain) {
    MatchState state = Match(2);
    Place(state, 0, {43, 0, 0, 0});
    Place(state, 1, {20, 0, 0, 0});  // loop square 46, the mover's route index 46
    const int victimScore = state.seats[1].score;
    const int moverScore = state.seats[0].score;

    const MoveOutcome out = ApplyMove(state, M(0, 0), 3);
    EXPECT_EQ(out.capture.seat, 1);
    EXPECT_EQ(out.capture.pawn, 0);
    EXPECT_EQ(out.capture.walked, 20);
    EXPECT_TRUE(out.landedOnLone);
    // Without yard start there is no yard to return to, so the captured pawn keeps its place on
    // the track list and only its route goes back to 0.
    EXPECT_EQ(state.seats[1].route[0], 0);             // back on its start square
    EXPECT_EQ(state.seats[1].moved.IndexOf(0), 0);     // and still on the track
    // The victim loses exactly the steps its pawn had walked, which is what capture.walked
    // reports.
    EXPECT_EQ(state.seats[1].score, victimScore - 20);
    EXPECT_EQ(state.seats[0].score, moverScore + 3 + state.rules.killPoint);
    // The two counters rise together. A capture suffered by one seat without one made by another
    // would fail the consistency check.
    EXPECT_EQ(state.seats[0].capturedOpponent, 1);
    EXPECT_EQ(state.seats[1].capturedMine, 1);
    // The die was 3; the capture reports 6 so that the turn logic treats it like a rolled six.
    EXPECT_EQ(out.turnDice, 6);
    EXPECT_TRUE(KeepsTurn(out.turnDice));
    ExpectConsistent(state);
}

TEST(MoveRules, JackpotCaptureSendsTheVictimToTheYard) {
    MatchState state = Match(2, GameMode::classic, true);
    Place(state, 0, {43, kYard, kYard, kYard});
    Place(state, 1, {kYard, 20, kYard, kYard});
    const MoveOutcome out = ApplyMove(state, M(0, 0), 3);
    EXPECT_EQ(out.capture.pawn, 1);
    EXPECT_EQ(state.seats[1].route[1], kYard);
    EXPECT_TRUE(state.seats[1].moved.empty());
    EXPECT_EQ(state.seats[1].yard.size(), 4);
    // Before the capture the yard held pawns 0, 2 and 3, so pawn 1 lands at index 3 and the list
    // is not in pawn order.
    EXPECT_EQ(state.seats[1].yard[3], 1);  // joins the end of the yard list
    ExpectConsistent(state);
}

// One landing of seat 0's pawn 0 with the pawns around it. Routes that are left out are filled
// with 0, so those pawns wait on their own start squares.
struct LandingCase {
    const char* name;
    std::vector<int> opponent;  // seat 1's routes (loop square = 26 + route)
    std::vector<int> own;       // seat 0's routes besides the mover (pawn 0)
    int moverFrom, die;
    // The expected results are separate facts. lone is also true for a single pawn of the mover's
    // own seat, which is not captured, and it is false on a safe square even if one opponent
    // stands there. safe describes the square, not the protection that two pawns give each other.
    bool capture, lone, safe;
};

// Holds no state of its own; the parameter supplies everything a case needs.
class Landing : public ::testing::TestWithParam<LandingCase> {};

TEST_P(Landing, CapturesOnlyALonePawnOfAnotherSeatOffTheSafeSquares) {
    const LandingCase& c = GetParam();
    MatchState state = Match(2);
    // The mover has to come first because the test plays pawn 0.
    std::vector<int> mine{c.moverFrom};
    mine.insert(mine.end(), c.own.begin(), c.own.end());
    while (mine.size() < 4) mine.push_back(0);
    Place(state, 0, {mine[0], mine[1], mine[2], mine[3]});
    std::vector<int> theirs(c.opponent);
    while (theirs.size() < 4) theirs.push_back(0);
    Place(state, 1, {theirs[0], theirs[1], theirs[2], theirs[3]});

    const MoveOutcome out = ApplyMove(state, M(0, 0), c.die);
    EXPECT_EQ(out.capture.seat >= 0, c.capture);
    EXPECT_EQ(out.landedOnLone, c.lone);
    EXPECT_EQ(out.safeLanding, c.safe);
    // No case rolls a six, so a 6 here can come only from the capture.
    EXPECT_EQ(out.turnDice, c.capture ? 6 : c.die);
    ExpectConsistent(state);
}

// Each case's name becomes part of its test name, so names must be unique and use only letters,
// digits and underscores. In the passing case the opponents stand on loop squares 44 and 45, and
// the mover walks over both from 43 to 46.
INSTANTIATE_TEST_SUITE_P(
    Cases, Landing,
    ::testing::Values(
        // 20 on seat 1's route is loop 46 = seat 0's route 46.
        LandingCase{"LoneOpponent", {20}, {}, 43, 3, true, true, false},
        LandingCase{"TwoOpponentsProtectEachOther", {20, 20}, {}, 43, 3, false, false, false},
        // loop 8 is a star: seat 1's route 34, seat 0's route 8.
        LandingCase{"StarSquareNeverCaptures", {34}, {}, 5, 3, false, false, true},
        // seat 1's start square, loop 26, is seat 0's route 26.
        LandingCase{"StartSquareNeverCaptures", {}, {}, 22, 4, false, false, true},
        LandingCase{"LoneOwnPawnIsNotCaptured", {}, {46}, 43, 3, false, true, false},
        LandingCase{"OwnAndOpponentTogetherAreSafe", {20}, {46}, 43, 3, false, false, false},
        LandingCase{"EmptySquare", {}, {}, 43, 2, false, false, false},
        // A pawn passes over occupied squares; only the landing square counts.
        LandingCase{"PassingNeverCaptures", {18, 19}, {}, 43, 3, false, false, false}),
    [](const ::testing::TestParamInfo<LandingCase>& info) { return std::string(info.param.name); });

TEST(MoveRules, HomeColumnIsPrivateToItsSeat) {
    MatchState state = Match(4);
    Place(state, 0, {50, 0, 0, 0});
    Place(state, 1, {37, 0, 0, 0});  // loop square 50 for position 1 (13 + 37)
    // Both pawns begin on loop square 50. Seat 0 goes on to 53 in its own column, where no other
    // seat's pawn can stand, and the pawn it leaves behind is untouched.
    const MoveOutcome out = ApplyMove(state, M(0, 0), 3);  // into seat 0's home column
    EXPECT_EQ(out.capture.seat, -1);
    EXPECT_EQ(state.seats[1].route[0], 37);
}

TEST(MoveRules, LegalMovesListOneMovePerSquareAndTheYardFirst) {
    MatchState state = Match(2, GameMode::classic, true);
    // Pawns that share a square would produce the same position, so one move stands for both. The
    // Perft counts rely on this: four pawns on the start square give one move per face, not four.
    Place(state, 0, {10, kYard, 10, 53});
    MoveList six = LegalMoves(state, 0, 6);
    ASSERT_EQ(six.size(), 2);
    EXPECT_EQ(six[0], M(0, 1));  // the first yard pawn comes out
    EXPECT_EQ(six[1], M(0, 0));  // pawns 0 and 2 share a square; 53 + 6 passes home
    MoveList three = LegalMoves(state, 0, 3);
    ASSERT_EQ(three.size(), 2);
    EXPECT_EQ(three[0], M(0, 0));
    EXPECT_EQ(three[1], M(0, 3));  // 53 + 3 is exactly home
    // A die of 0 yields an empty list, not an error.
    EXPECT_TRUE(LegalMoves(state, 0, 0).empty());
}

TEST(MoveRules, LeavingTheYardScoresNothingAndTheSixRollsAgain) {
    MatchState state = Match(2, GameMode::classic, true);
    // LegalMoves offers just the first yard pawn, but ApplyMove also accepts another one, here
    // pawn 2.
    const MoveOutcome out = ApplyMove(state, M(0, 2), 6);
    EXPECT_TRUE(out.leftYard);
    EXPECT_EQ(out.to, 0);
    // The six is spent on leaving the yard; it adds no steps to the score.
    EXPECT_EQ(out.scoreGained, 0);
    EXPECT_EQ(state.seats[0].moved[0], 2);
    EXPECT_EQ(state.seats[0].yard.IndexOf(2), -1);
    EXPECT_EQ(out.turnDice, 6);
    ExpectConsistent(state);
}

TEST(MoveRules, QuickModeEndsWithTheFirstPawnAtTheEndOfTheShortRoute) {
    MatchState state = Match(4, GameMode::quick);
    Place(state, 2, {47, 0, 0, 0});
    state.turnSeat = 2;
    // The quick route ends at 50: 47 + 3 fits, while 47 + 4 = 51 is already too far.
    for (int die : {4, 5, 6}) EXPECT_FALSE(IsMovePossible(state, 2, 0, die)) << die;
    const MoveOutcome out = ApplyMove(state, M(2, 0), 3);
    EXPECT_TRUE(out.arrivedHome);
    EXPECT_TRUE(out.seatFinished);
    EXPECT_EQ(out.end, EndReason::PawnHome);
    EXPECT_EQ(out.turnDice, 3);  // no extra roll: the match is over
    EXPECT_TRUE(state.Over());
    EXPECT_EQ(Ranking(state).front(), 2);
    // Three pawns on the start square could still walk one step; the list is empty because the
    // match has ended.
    EXPECT_TRUE(LegalMoves(state, 2, 1).empty());
    ExpectConsistent(state);
}

TEST(MoveRules, ClassicEndsWhenTheFirstSeatBringsEveryPawnHome) {
    MatchState state = Match(3);
    Place(state, 1, {56, 56, 56, 54});
    state.turnSeat = 1;
    // 54 + 2 = 56 brings the fourth pawn home. In classic mode the three earlier arrivals do not
    // end the match, unlike the single pawn in quick mode.
    const MoveOutcome out = ApplyMove(state, M(1, 3), 2);
    EXPECT_TRUE(out.seatFinished);
    EXPECT_EQ(out.end, EndReason::SeatFinished);
    // Arriving home normally reports 6, but a finished seat gets no further roll, so the plain die
    // remains.
    EXPECT_EQ(out.turnDice, 2);
    EXPECT_EQ(Ranking(state).front(), 1);
    ExpectConsistent(state);
}

TEST(TurnOrder, SixCaptureAndHomeKeepTheTurnOtherwiseItPasses) {
    MatchState state = Match(3);
    state.turnSeat = 2;
    // NextTurnSeat only answers the question; EndTurn is the call that changes turnSeat.
    EXPECT_EQ(NextTurnSeat(state, 6), 2);
    // Seat 2 is the last of three, so the turn wraps round to seat 0.
    EXPECT_EQ(NextTurnSeat(state, 3), 0);
    EndTurn(state, 6);
    EXPECT_EQ(state.turnSeat, 2);
    EndTurn(state, 5);
    EXPECT_EQ(state.turnSeat, 0);
    // Both EndTurn calls count, including the one that kept the same seat on turn.
    EXPECT_EQ(state.turns, 2);
    // The null pointer stands for a turn in which no pawn was moved.
    EXPECT_EQ(TurnDiceAfter(6, nullptr), 6);  // an unusable six still rolls again
    EXPECT_EQ(TurnDiceAfter(4, nullptr), 4);
}

TEST(TurnOrder, FinishedSeatsKeepTheirTurnsUnlessPlayGoesOnWithoutThem) {
    MatchState state = Match(3);
    Place(state, 1, {56, 56, 56, 56});
    state.turnSeat = 0;
    EXPECT_EQ(NextTurnSeat(state, 2), 1);  // every seat gets its turns

    MatchSetup setup;
    setup.players = 3;
    // With this off, the match goes on after the first seat finishes, and finished seats are then
    // skipped.
    setup.firstFinishEnds = false;
    MatchState longer = NewMatch(setup);
    Place(longer, 0, {56, 56, 56, 55});
    const MoveOutcome out = ApplyMove(longer, M(0, 3), 1);
    EXPECT_TRUE(out.seatFinished);
    EXPECT_FALSE(longer.Over());
    // The pawn reached home, but its seat has nothing left to move, so no extra roll is reported
    // and the turn passes on.
    EXPECT_EQ(out.turnDice, 1);
    EndTurn(longer, out.turnDice);
    EXPECT_EQ(longer.turnSeat, 1);
    longer.turnSeat = 2;
    EXPECT_EQ(NextTurnSeat(longer, 1), 1);  // seat 0 has left play
    Place(longer, 1, {56, 56, 56, 53});
    longer.turnSeat = 1;
    const MoveOutcome last = ApplyMove(longer, M(1, 3), 3);
    // 53 + 3 = 56 finishes seat 1 and leaves only seat 2 in play, which ends the match. The
    // ranking keeps the order of finishing and puts seat 2 last.
    EXPECT_EQ(last.end, EndReason::LastUnfinished);
    EXPECT_EQ(Ranking(longer), (std::vector<int>{0, 1, 2}));
    ExpectConsistent(longer);
}

}  // namespace
}  // namespace rules
