// MatchSnapshot: builds the rules core's state from the board pieces.
#include "board/MatchSnapshot.h"

#include <algorithm>

#include "appstate/GameManager.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "board/MatchRules.h"
#include "board/RoundControllerBase.h"
#include "rules/MatchEnd.h"

namespace {

// Keeps the order of the scene's list and stops adding at kPawnsPerSeat, so a longer list cannot
// overfill the fixed-size one.
rules::PawnList ListOf(const std::vector<LudoPawnController*>& pawns) {
  rules::PawnList list;
  for (const LudoPawnController* p : pawns)
    if (list.size() < rules::kPawnsPerSeat) list.PushBack(p->pawnIndex);
  return list;
}

}  // namespace

rules::MatchState SnapshotMatch(const RoundControllerBase& round) {
  rules::MatchState state;
  // Without a GameManager the state keeps its default rules.
  if (GameManager* gm = GameManager::Instance()) state.rules = CurrentRulesConfig(*gm);
  const int seats = std::clamp(round.playerCount, 0, rules::kMaxSeats);
  state.seatCount = static_cast<std::int8_t>(seats);
  // TurnId -1 becomes seat 0. The inner max keeps the upper bound at 0 when there are no seats,
  // because std::clamp needs its low bound not above its high one.
  state.turnSeat = static_cast<std::int8_t>(std::clamp(round.TurnId, 0, std::max(0, seats - 1)));
  const int home = state.Home();
  for (int s = 0; s < seats && s < static_cast<int>(round.PlayerControllers.size()); ++s) {
    const LudoPlayerController* seat = round.PlayerControllers[s];
    rules::SeatState& out = state.seats[s];
    out.position = static_cast<std::int8_t>(seat->TurnId);
    out.computer = seat->isAUTO || seat->isComputer;
    out.missedTurns = static_cast<std::int8_t>(std::clamp(seat->timeChance, 0, 3));
    out.out = seat->timeChance >= 3;
    out.moved = ListOf(seat->PawnsMoved);
    out.yard = ListOf(seat->PawnsStatic);
    out.score = seat->Score;
    out.capturedOpponent = static_cast<std::int16_t>(seat->captured_opponent);
    out.capturedMine = static_cast<std::int16_t>(seat->captured_mine);
    for (const LudoPawnController* p : seat->AllPawns()) {
      const int n = p->pawnIndex;
      if (n < 0 || n >= rules::kPawnsPerSeat) continue;
      // The lists decide where a pawn is, and currentPath counts only for a pawn on the track. The
      // yard is asked first, so it wins if a number is in both lists.
      if (out.yard.IndexOf(n) >= 0) {
        out.route[n] = rules::kYard;
      } else if (out.moved.IndexOf(n) >= 0) {
        out.route[n] = static_cast<std::int8_t>(p->currentPath);
      } else {
        out.route[n] = static_cast<std::int8_t>(home);
        if (out.home.IndexOf(n) < 0) out.home.PushBack(n);
      }
    }
  }
  // Runs after the seat loop because IsSeatFinished judges the filled-in state. With seats 0 and 2
  // finished, finishOrder begins 0, 2.
  for (int s = 0; s < seats; ++s)
    if (rules::IsSeatFinished(state, s)) state.finishOrder[state.finishedCount++] = static_cast<std::int8_t>(s);
  return state;
}
