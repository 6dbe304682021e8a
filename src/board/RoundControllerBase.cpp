// RoundControllerBase: shared turn state, randomness and sounds of the round.
#include "board/RoundControllerBase.h"

#include <algorithm>

#include "appstate/GameManager.h"
#include "board/BotIntel.h"
#include "board/LudoDiceController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "board/MatchRules.h"
#include "board/MatchSnapshot.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "rules/BotMode.h"
#include "rules/BotMoveChoice.h"

// Keeps the rules core's match_ in step with the seats and pawns of the scene. Planning, moving
// and passing the turn first go through EnsureMatch, which starts match_, reads it from the board
// or leaves it alone. A turn is planned by PlanComputerTurn, gets its value in DieRolled, changes
// the match in PlayMove and is handed on by PassTurn, while phase_ limits it to one move per roll.
// TurnId leads and match_.turnSeat is set to follow it. Random numbers come from one generator,
// which Seed replaces.
RoundControllerBase::RoundControllerBase()
    : random_(std::make_unique<rules::SeededRandom>(static_cast<std::uint32_t>(engine::EpochMillis()))) {}

RoundReports* RoundReports::Instance() { return RoundControllerBase::Instance(); }

void RoundControllerBase::Awake() { ClaimSingleton(false); }

void RoundControllerBase::Seed(std::uint32_t seed) { random_ = std::make_unique<rules::SeededRandom>(seed); }

LudoPlayerController* RoundControllerBase::TurnSeat() const {
  if (TurnId < 0 || TurnId >= static_cast<int>(PlayerControllers.size())) return nullptr;
  return PlayerControllers[TurnId];
}

void RoundControllerBase::PlaySound(std::string_view clip) {
  GameManager* gm = GameManager::Instance();
  if (gm && !gm->settingData.sound) return;
  // The audio source is made for the first sound and found again afterwards, so later clips share
  // it.
  auto* player = gameObject()->GetComponent<engine::AudioSource>();
  if (!player) player = gameObject()->AddComponent<engine::AudioSource>();
  player->PlayOneShot(std::string(clip));
}

// ---- The turn

void RoundControllerBase::DieRolled(int value) {
  MoveSteps = value;
  // Only an awaited roll opens the choice of a pawn. A value reported after a pawn was chosen
  // leaves the phase at PlayedOut, so the turn cannot move a second pawn.
  if (phase_ == TurnPhase::Roll) phase_ = TurnPhase::Move;
  if (LudoPlayerController* seat = TurnSeat()) {
    // The seat gets its own copy of the value before CheckMove looks for moves.
    seat->MoveSteps = value;
    seat->CheckMove();
  }
}

bool RoundControllerBase::IsLocalDie(const LudoDiceController* die) const {
  return !PlayerControllers.empty() && PlayerControllers.front()->DiceController == die;
}

bool RoundControllerBase::IsLocalSeat(const LudoPlayerController* seat) const {
  return !PlayerControllers.empty() && PlayerControllers.front() == seat;
}

LudoPlayerController* RoundControllerBase::SeatOfPawn(const LudoPawnController* pawn) const {
  if (!pawn || pawn->turnId < 0 || pawn->turnId >= static_cast<int>(PlayerControllers.size())) return nullptr;
  return PlayerControllers[pawn->turnId];
}

const UserDetail* RoundControllerBase::DetailOfPlayer(const std::string& name) const {
  // The first record wins if two share a name. The pointer refers into UserDetails, so it must not
  // be kept across a change to that vector.
  for (const UserDetail& d : UserDetails)
    if (d.username == name) return &d;
  return nullptr;
}

void RoundControllerBase::LocalSeatGaveUp() {
  LeaveGame();
  if (GameManager* gm = GameManager::Instance()) gm->giveUp = true;
  SetPlayTime(2);
}

// ---- The computer player

rules::BotProgress RoundControllerBase::TurnProgress() {
  if (!BotIntel::Instance() || playerCount < 2) return {};
  const rules::MatchState state = MatchForTurn();
  return rules::GameProgress(state, state.turnSeat);
}

void RoundControllerBase::PlanComputerTurn() {
  BotIntel* bot = BotIntel::Instance();
  if (!bot || !GameManager::Instance()) return;
  // The last turn's die values and pawn marks go before the checks below, so a turn that ends up
  // without a plan cannot act on old ones.
  DicePlan().Clear();
  for (LudoPlayerController* seat : PlayerControllers)
    for (LudoPawnController* pawn : seat->AllPawns()) pawn->IntelBotmove = false;
  if (playerCount < 2 || TurnId < 0) return;
  const rules::MatchState state = MatchForTurn();
  const rules::BotPlan& plan = bot->GetSteps(state, TurnId, Random());
  if (!plan.HasPlan()) return;
  LudoPlayerController* seat = TurnSeat();
  if (!seat) return;
  // The plan names a pawn by its number within the seat, not by its place in a list, so the pawn
  // is looked up by pawnIndex.
  for (LudoPawnController* pawn : seat->AllPawns())
    if (pawn->pawnIndex == plan.pawn) pawn->IntelBotmove = true;
  DicePlan().botMoves[0] = plan.value;
}

void RoundControllerBase::ChooseComputerMove(int die) {
  GameManager* gm = GameManager::Instance();
  if (!gm || !BotIntel::Instance() || DicePlanSteers(*gm) || rules::ParseBotMode(gm->BotMode) != rules::BotMode::Hard)
    return;
  if (playerCount < 2 || TurnId < 0 || die < 1 || die > 6) return;
  LudoPlayerController* seat = TurnSeat();
  if (!seat || !seat->isComputer) return;
  const rules::MatchState state = MatchForTurn();
  // The choice needs the rolled die, so it comes later than PlanComputerTurn. When no move is
  // found, the marks stay as they were.
  const std::optional<rules::Move> move = rules::ChooseHardMove(state, TurnId, die);
  if (!move) return;
  // Writes false as well as true, which leaves at most the chosen pawn number marked, whatever was
  // marked before.
  for (LudoPawnController* pawn : seat->AllPawns()) pawn->IntelBotmove = pawn->pawnIndex == move->pawn;
  engine::Log("[BOT] mode=Hard die=" + std::to_string(die) + " pawn=" + std::to_string(move->pawn));
}

int RoundControllerBase::PassTurn(int turnDice) {
  EnsureMatch();
  if (TurnId >= 0 && TurnId < match_.seatCount) match_.turnSeat = static_cast<std::int8_t>(TurnId);
  // The next seat is worked out while the match still stands at the turn being ended. It is
  // written back after EndTurn so that match_ agrees with the returned index; TurnId is not
  // changed here.
  const int next = rules::NextTurnSeat(match_, turnDice);
  rules::EndTurn(match_, turnDice);
  match_.turnSeat = static_cast<std::int8_t>(next);
  return next;
}

// ---- The match on the rules core

rules::MatchState RoundControllerBase::NewMatchOfSeats() const {
  rules::MatchState state;
  if (GameManager* gm = GameManager::Instance()) state.rules = CurrentRulesConfig(*gm);
  const int seats = std::clamp(playerCount, 0, rules::kMaxSeats);
  state.seatCount = static_cast<std::int8_t>(seats);
  state.turnSeat = static_cast<std::int8_t>(std::clamp(TurnId, 0, std::max(0, seats - 1)));
  for (int s = 0; s < seats && s < static_cast<int>(PlayerControllers.size()); ++s) {
    const LudoPlayerController* seat = PlayerControllers[s];
    rules::SeatState& out = state.seats[s];
    out.position = static_cast<std::int8_t>(seat->TurnId);
    out.computer = seat->isAUTO || seat->isComputer;
    out.missedTurns = static_cast<std::int8_t>(std::clamp(seat->timeChance, 0, 3));
    out.out = seat->timeChance >= 3;
    for (int p = 0; p < rules::kPawnsPerSeat; ++p) {
      // Route and list must tell the same story: with yardStart, pawn 2 gets kYard and joins the
      // yard list, otherwise it gets route 0 and joins the moved list.
      out.route[p] = static_cast<std::int8_t>(state.rules.yardStart ? rules::kYard : 0);
      (state.rules.yardStart ? out.yard : out.moved).PushBack(p);
    }
  }
  return state;
}

void RoundControllerBase::EnsureMatch() {
  // A pending board read comes before a fresh start and also counts as the start; otherwise the
  // next call would replace the positions just read with starting ones.
  if (boardPlacedOutside_) {
    match_ = SnapshotMatch(*this);
    boardPlacedOutside_ = false;
    matchStarted_ = true;
  } else if (!matchStarted_) {
    match_ = NewMatchOfSeats();
    matchStarted_ = true;
  }
}

const rules::MatchState& RoundControllerBase::Match() {
  EnsureMatch();
  return match_;
}

rules::MoveOutcome RoundControllerBase::PlayMove(int seat, int pawn, int die) {
  EnsureMatch();
  const rules::Move move{static_cast<std::int8_t>(seat), static_cast<std::int8_t>(pawn)};
  // The turn order is still the round's TurnId; the match follows it.
  if (seat >= 0 && seat < match_.seatCount) match_.turnSeat = static_cast<std::int8_t>(seat);
  rules::MoveRefusal refusal = rules::ValidateMove(match_, move, die);
  if (refusal != rules::MoveRefusal::None) {
    engine::LogWarning("[TURN] move refused by the rules (" + std::string(rules::RefusalText(refusal)) +
                       "); the board is read again");
    // The snapshot takes its turn seat from TurnId, so the moving seat has to be set again before
    // the second check.
    match_ = SnapshotMatch(*this);
    if (seat >= 0 && seat < match_.seatCount) match_.turnSeat = static_cast<std::int8_t>(seat);
    refusal = rules::ValidateMove(match_, move, die);
    if (refusal != rules::MoveRefusal::None) {
      // Refused twice, the move is not applied. The outcome carries only the die, so the roll
      // keeps its value for the turn.
      rules::MoveOutcome none;
      none.turnDice = die;
      return none;
    }
  }
  const rules::MoveOutcome outcome = rules::ApplyMove(match_, move, die);
  if (!outcome.leftYard && seat < static_cast<int>(PlayerControllers.size())) {
    LudoPlayerController* mover = PlayerControllers[seat];
    // ApplyMove has already booked all the points, so those beyond the steps are held back from
    // the display. If a seat at 10 gains 24 with a 4, the match holds 34 and the seat shows 34 -
    // (24 - 4) = 14.
    mover->Score = match_.seats[seat].score - (outcome.scoreGained - die);
    mover->RefreshScore();
  }
  return outcome;
}

rules::MatchState RoundControllerBase::MatchForTurn() {
  EnsureMatch();
  const int seats = std::min<int>(match_.seatCount, static_cast<int>(PlayerControllers.size()));
  for (int s = 0; s < seats; ++s) {
    const LudoPlayerController* seat = PlayerControllers[s];
    rules::SeatState& state = match_.seats[s];
    // These are written into match_ itself, not just the returned copy, so the refreshed values
    // also hold for later moves and for PassTurn.
    state.computer = seat->isAUTO || seat->isComputer;
    state.missedTurns = static_cast<std::int8_t>(std::clamp(seat->timeChance, 0, 3));
    state.out = seat->timeChance >= 3;
  }
  match_.turnSeat = static_cast<std::int8_t>(std::clamp(TurnId, 0, std::max(0, match_.seatCount - 1)));
  rules::MatchState plan = match_;
  // The end is cleared in the copy only; match_ keeps the reason it recorded.
  plan.end = rules::EndReason::None;
  return plan;
}

void RoundControllerBase::ShowMatchScores() {
  // While a board read is pending, match_ is out of date. Showing it would overwrite the seats'
  // scores and capture counts, which SnapshotMatch is about to read.
  if (!matchStarted_ || boardPlacedOutside_) return;
  for (int s = 0; s < match_.seatCount && s < static_cast<int>(PlayerControllers.size()); ++s) {
    LudoPlayerController* seat = PlayerControllers[s];
    const rules::SeatState& state = match_.seats[s];
    seat->Score = state.score;
    seat->captured_opponent = state.capturedOpponent;
    seat->captured_mine = state.capturedMine;
    seat->RefreshScore();
  }
}
