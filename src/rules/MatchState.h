// The compact state of one match: seats, their pawns' route indices and lists, scores, turn and end.
#pragma once

#include <array>
#include <cstdint>

#include "rules/BoardGeometry.h"

namespace rules {

// Fixed rules of one match, chosen at set-up.
struct RulesConfig {
    BoardKind board = BoardKind::FourSeat;
    GameMode mode = GameMode::classic;
    bool yardStart = false;       // jackpot matches: pawns start in the yard and need a six to come out;
                                  // a captured pawn goes back to the yard instead of its start square
    int killPoint = 20;           // score for a capture (the server's "killpoint")
    int homePoint = 50;           // score for a pawn arriving home (the server's "homepoint")
    bool firstFinishEnds = true;  // the first finished seat ends the match (on the device); when false
                                  // play goes on until one seat is left unfinished
};

// A small ordered list of pawn numbers (0..3) of one seat, like the seat's pawn lists.
struct PawnList {
    std::array<std::int8_t, kPawnsPerSeat> items{};
    std::int8_t count = 0;

    int size() const { return count; }
    bool empty() const { return count == 0; }
    int operator[](int i) const { return items[i]; }
    int IndexOf(int pawn) const;   // -1 when absent
    void PushBack(int pawn);       // precondition: not full
    void Remove(int pawn);         // keeps the order of the others; absent pawn: no change
};

struct SeatState {
    std::int8_t position = 0;      // board position (start square is loop square 13 * position)
    bool computer = false;         // played by the computer player
    bool out = false;              // forfeited (three missed turns or left); ranked last by the clock
    std::int8_t missedTurns = 0;   // turns lost to the clock (timeChance), 0..3
    std::array<std::int8_t, kPawnsPerSeat> route{};  // per pawn: kYard, or 0..HomeIndex
    PawnList moved;                // pawns on the track in the order they came onto it (PawnsMoved)
    PawnList yard;                 // pawns in the yard, in order (PawnsStatic)
    PawnList home;                 // pawns home, in order of arrival
    std::int32_t score = 0;        // steps walked + killPoint per capture - walked squares lost
                                   // to captures + homePoint per arrival
    std::int16_t capturedOpponent = 0;  // pawns this seat captured
    std::int16_t capturedMine = 0;      // own pawns captured
};

enum class EndReason : std::uint8_t {
    None,
    SeatFinished,   // a seat brought every pawn home (classic, arrow)
    PawnHome,       // quick mode: a pawn reached the end of its shortened route
    LastUnfinished, // firstFinishEnds off: only one seat is left unfinished
    Clock,          // the match clock ran out, or all but one seat are out
};

struct MatchState {
    RulesConfig rules;
    std::int8_t seatCount = 0;     // players, 2..6; seats 0..seatCount-1 are in use
    std::int8_t turnSeat = 0;      // seat index whose turn it is
    std::array<SeatState, kMaxSeats> seats{};
    std::array<std::int8_t, kMaxSeats> finishOrder{};  // seats in order of finishing
    std::int8_t finishedCount = 0;
    EndReason end = EndReason::None;
    std::int32_t moves = 0;        // moves applied so far
    std::int32_t turns = 0;        // turns handed out so far

    bool Over() const { return end != EndReason::None; }
    int Home() const { return HomeIndex(rules.board, rules.mode); }
};

struct MatchSetup {
    int players = 4;               // 2..6
    GameMode mode = GameMode::classic;
    bool yardStart = false;
    int killPoint = 20;
    int homePoint = 50;
    bool firstFinishEnds = true;
    std::array<bool, kMaxSeats> computer{};  // per seat index
    int firstTurnSeat = 0;
};

// A new match: board from the player count, seats on their board positions, every pawn on its
// start square (in the yard with yardStart), all pawns in the seat's moved (or yard) list in
// pawn order. Precondition: 2 <= players <= 6, 0 <= firstTurnSeat < players.
MatchState NewMatch(const MatchSetup& setup);

// 64-bit hash of everything that decides the rest of the match; equal states hash equal.
std::uint64_t Hash(const MatchState& state);

}  // namespace rules
