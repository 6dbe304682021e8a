// The referee's turn cycle, clocks and relays.
#include "server/match/Referee.h"

#include <algorithm>
#include <cassert>

#include "net/Log.h"
#include "rules/MatchEnd.h"

namespace server::match {

namespace {

// Runs one match on the server: it owns the pawns' state, the die and the clocks, and the boards
// only send requests and show results. Play goes from Waiting to Playing and ends in Over, or in
// Cancelled if it cannot start. BeginTurn draws the turn's die in advance, Roll reveals it, Move
// applies it, and PassTurn closes the turn and begins the next. Tick must be called regularly,
// because drops, the start, the match's end by time and turn timeouts are noticed there. Steps are
// journaled through Note and sent to the boards through Broadcast.
std::string Text(int value) { return std::to_string(value); }

std::string Positions(const std::vector<int>& list) { return rules::JoinPositions(list); }

std::string Tag(std::int64_t matchId) { return "[TURN] match " + std::to_string(matchId) + ": "; }

}  // namespace

Referee::Referee(RefereeSetup setup, const Clock& clock, Outbox& out, MatchJournal& journal,
                 rules::RandomSource& dice)
    : setup_(std::move(setup)), clock_(clock), out_(out), journal_(journal), dice_(dice) {
  // From here on setup_ is read, not the parameter, which has been moved from.
  assert(setup_.seats.size() == static_cast<std::size_t>(setup_.rules.players));
  seats_ = setup_.seats;
  state_ = rules::NewMatch(setup_.rules);
  createdMs_ = Now();
  // The first turn and its die are journaled before play starts; its clock stays off until
  // StartPlay.
  BeginTurn();
}

// Returns -1 for an account without a seat. The commands below index seats_ without a check, so a
// caller must rule that out first.
int Referee::SeatOf(AccountId account) const {
  for (int s = 0; s < SeatCount(); ++s) {
    if (seats_[s].player.account == account) return s;
  }
  return -1;
}

// ---- Commands --------------------------------------------------------------------------------

Status Referee::TurnUser(int seat, const TurnClaim& claim) {
  if (Over()) return Status::Refuse("the match is over");
  seats_[seat].ready = true;
  CompareClaims(seat, claim);
  // The holder's first request restarts its clock, so the time spent showing the previous move is
  // not taken from its turn. holderAsked limits this to once a turn; otherwise repeated requests
  // would put off the deadline.
  if (phase_ == RefereePhase::Playing && seat == state_.turnSeat && !turn_.holderAsked && turn_.deadlineMs != 0) {
    turn_.holderAsked = true;
    ArmClock();
  }
  net::Json answer = net::Json::object();
  answer["result"] = "success";
  answer["turnuser"] = UserId(state_.turnSeat);
  answer["dice"] = Text(turn_.die);
  answer["turn"] = Text(state_.turns);
  answer["allusers"] = AllUsers();
  SendTo(seat, "REQ_TURNUSER_RESULT", answer);
  // Comes after the answer, so the asking board has the state before anything the start
  // broadcasts. This seat was marked ready above and counts at once.
  if (phase_ == RefereePhase::Waiting) CheckStart();
  return Status::Ok();
}

Status Referee::Roll(int seat, std::optional<int> claimedDie) {
  if (Over()) return Status::Refuse("the match is over");
  if (seat != state_.turnSeat) return Status::Refuse("not your turn");
  if (phase_ == RefereePhase::Waiting) {
    seats_[seat].ready = true;
    if (Now() < setup_.startAtMs) return Status::Refuse("the match has not started");
    // Play starts by the same rule whoever asks: every board open, or enough of them once the
    // start grace is over. Until then the holder's roll waits and is shown when play starts.
    CheckStart();
    if (phase_ == RefereePhase::Waiting) {
      turn_.rollHeld = true;
      net::Log(Tag(MatchId()) + "seat " + Text(seat) + " rolled before every board opened; the roll waits");
      return Status::Ok();
    }
    // CheckStart may have cancelled the match, or started it and shown a roll held earlier, which
    // passes the turn on when no pawn can move.
    if (phase_ != RefereePhase::Playing || seat != state_.turnSeat) return Status::Refuse("not your turn");
  }
  // Also stops a repeated request from showing a held roll twice when StartPlay has just shown it.
  if (turn_.rolled) return Status::Refuse("already rolled");
  // A different claim is only logged; the die drawn in BeginTurn stands.
  if (claimedDie && *claimedDie != turn_.die) {
    net::Log(Tag(MatchId()) + "seat " + Text(seat) + " rolled claiming " + Text(*claimedDie) +
             ", the turn's die is " + Text(turn_.die));
  }
  ShowRoll(seat);
  return Status::Ok();
}

void Referee::ShowRoll(int seat) {
  turn_.rolled = true;
  turn_.rollHeld = false;
  if (setup_.pairRule) {
    // DrawDie settled this value on a copy; here the seat's real history takes it in, so only dice
    // that were shown count for the pair rule. The call stays outside the assert because it must
    // also run where asserts are compiled out.
    [[maybe_unused]] int settled = histories_[seat].Settle(turn_.die, dice_).value;
    assert(settled == turn_.die);
  }
  Note("roll", seat, turn_.die);
  net::Json result = net::Json::object();
  result["result"] = "success";
  result["roller"] = UserId(seat);
  result["dice"] = Text(turn_.die);
  Broadcast("REQ_ROLL_DICE_RESULT", result);
  // With no legal move there is nothing to wait for, so the turn passes at once, with no move
  // outcome to hand to the rules.
  if (rules::LegalMoves(state_, seat, turn_.die).empty()) PassTurn(rules::TurnDiceAfter(turn_.die, nullptr), false);
}

// Every check comes before ApplyMove, so a refused move leaves the state, the journal and the
// other boards untouched.
Status Referee::Move(int seat, rules::WireMoveKind kind, int index) {
  if (Over() || phase_ != RefereePhase::Playing) return Status::Refuse("the match is not running");
  if (seat != state_.turnSeat) return Status::Refuse("not your turn");
  if (!turn_.rolled) return Status::Refuse("roll first");
  std::optional<rules::Move> move = rules::FromWire(state_, seat, kind, index);
  if (!move) return Status::Refuse("no pawn at that index");
  if (rules::MoveRefusal refusal = rules::ValidateMove(state_, *move, turn_.die); refusal != rules::MoveRefusal::None)
    return Status::Refuse(std::string(rules::RefusalText(refusal)));
  rules::MoveOutcome outcome = rules::ApplyMove(state_, *move, turn_.die);
  std::string status(rules::WireMoveStatus(kind));
  Note("move", seat, move->pawn, status + ":" + Text(index));
  net::Json result = net::Json::object();
  result["result"] = "success";
  result["status"] = status;
  result["mover"] = UserId(seat);
  result["path"] = Text(index);
  Broadcast("REQ_MOVE_TOKEN_RESULT", result);
  // Checked before the turn is passed, so a finished match begins no further turn and draws no
  // further die.
  if (state_.Over()) {
    Finish(state_.end == rules::EndReason::PawnHome ? "first pawn home" : "all pawns home");
    return Status::Ok();
  }
  PassTurn(rules::TurnDiceAfter(turn_.die, &outcome), false);
  return Status::Ok();
}

void Referee::Drop(int seat) {
  RefereeSeat& s = seats_[seat];
  // A repeated drop is ignored, which keeps droppedAtMs at the first one and does not prolong the
  // time to reconnect.
  if (Over() || !s.connected) return;
  s.connected = false;
  s.droppedAtMs = Now();
  Note("drop", seat, 0);
  net::Json notice = net::Json::object();
  notice["userid"] = UserId(seat);
  Broadcast("OPPONENT_DISCONNECTED", notice, seat);
  // The holder's turn is skipped at once rather than left to run out, and no missed turn is
  // recorded against it.
  if (phase_ == RefereePhase::Playing && seat == state_.turnSeat && !state_.seats[seat].out) {
    AnnounceSkip(seat, "disconnected");
    PassTurn(0, true);
  }
}

void Referee::Rejoin(int seat, ConnectionId conn) {
  RefereeSeat& s = seats_[seat];
  // The connection is replaced even if the seat still counts as connected, so a newer connection
  // takes over. This must precede the broadcast, which also goes to the returning seat.
  s.conn = conn;
  s.left = false;
  if (!s.connected) {
    s.connected = true;
    s.droppedAtMs = 0;
    Note("rejoin", seat, 0);
  }
  Broadcast("RECONNECT_RESULT", StatePayload(seat));
  CheckStall();
}

void Referee::Leave(int seat) {
  if (Over()) return;
  // Set before PutOut so that the leaver gets no further messages. Rejoin clears it, but the seat
  // stays out of the game.
  seats_[seat].left = true;
  Note("leave", seat, 0);
  if (!state_.seats[seat].out) PutOut(seat, "left");
  // PutOut may have ended the match, hence the phase check before the turn is passed.
  if (phase_ == RefereePhase::Playing && seat == state_.turnSeat) PassTurn(0, true);
}

void Referee::Tick() {
  if (Over()) return;
  // Runs first because it can put seats out and even end the match; the phase checks below then
  // see the result.
  CheckDrops();
  if (phase_ == RefereePhase::Waiting) {
    CheckStart();
    return;
  }
  if (phase_ != RefereePhase::Playing) return;
  // Checked before the turn clocks, so the tick that ends the match does not also record a missed
  // turn.
  if (Now() >= matchDeadlineMs_) {
    rules::EndByClock(state_);
    Finish("time up");
    return;
  }
  CheckStall();
  CheckTurnClock();
}

// ---- Turn cycle -------------------------------------------------------------------------------

int Referee::DrawDie(int seat) {
  int value = rules::FairDieValue(dice_);
  if (!setup_.pairRule) return value;
  // Settle changes the history it runs on, so a copy is used. If the turn times out before the
  // roll, the real history is as it was.
  rules::DieHistory probe = histories_[seat];
  return probe.Settle(value, dice_).value;
}

void Referee::BeginTurn() {
  const int seat = state_.turnSeat;
  // Clears the previous turn's roll, held roll and deadline. A deadline of 0 means the clock is
  // stopped, and it stays so before play starts or while the holder is away.
  turn_ = Turn{};
  turn_.die = DrawDie(seat);
  Note("turn", seat, turn_.die, Text(state_.turns));  // the turn count the boards are told
  if (phase_ == RefereePhase::Playing && seats_[seat].connected) ArmClock();
}

void Referee::ArmClock() {
  const MatchTimings& t = setup_.timings;
  // With turnMs 30000 and turnGraceMs 2000, a clock armed at 100000 runs out at 132000, while the
  // countdown sent to the boards reaches zero at 130000.
  turn_.deadlineMs = Now() + t.turnMs + t.turnGraceMs;
  turn_.nextUpdateMs = Now() + t.timerUpdateMs;
}

void Referee::StartPlay() {
  // Set first, because BeginTurn arms the clock only in Playing and PassTurn below relies on that.
  phase_ = RefereePhase::Playing;
  matchDeadlineMs_ = Now() + setup_.playMs;
  Note("start", -1, 0);
  const int holder = state_.turnSeat;
  // The first turn was begun while waiting, so its holder may have dropped or left since. A seat
  // that is out is passed over without a skip notice.
  if (state_.seats[holder].out || !seats_[holder].connected) {
    if (!state_.seats[holder].out) AnnounceSkip(holder, "disconnected");
    PassTurn(0, true);
    return;
  }
  ArmClock();
  if (turn_.rollHeld) ShowRoll(holder);
}

// Hands the turn on by the rules, passing over seats that are out and skipping (without a
// missed turn) seats whose connection is gone. `announce` pushes the new holder to every seat:
// for passes the boards did not play themselves (clocks, drops); after a roll or a move each
// board asks for the holder when it has shown the move.
void Referee::PassTurn(int turnDice, bool announce) {
  // Kept for CompareClaims, which checks the die a board reports against the last completed turn.
  lastTurnDice_ = turnDice;
  rules::EndTurn(state_, turnDice);
  const int n = state_.seatCount;
  // At most one full round: if every seat is out or away the loop ends where it began, BeginTurn
  // leaves the clock stopped, and CheckStall takes over.
  for (int guard = 0; guard < n; ++guard) {
    const int s = state_.turnSeat;
    if (!state_.seats[s].out && seats_[s].connected) break;
    if (!state_.seats[s].out) AnnounceSkip(s, "disconnected");
    // Wraps round the table: with 4 seats, seat 3 is followed by (3 + 1) % 4 = 0. Each seat passed
    // over still adds to the turn count.
    state_.turnSeat = static_cast<std::int8_t>((s + 1) % n);
    ++state_.turns;
  }
  BeginTurn();
  if (announce) AnnounceNextTurn();
}

void Referee::AnnounceNextTurn() {
  net::Json push = net::Json::object();
  push["turnuserid"] = UserId(state_.turnSeat);
  push["dicenumber"] = turn_.die;
  push["turn"] = Text(state_.turns);
  Broadcast("REQ_NEXT_TURN", push);
}

void Referee::AnnounceSkip(int seat, std::string_view reason) {
  Note("skip", seat, 0, std::string(reason));
  net::Json push = net::Json::object();
  push["userid"] = UserId(seat);
  push["reason"] = std::string(reason);
  Broadcast("TURN_SKIPPED", push);
}

void Referee::Timeout() {
  const int seat = state_.turnSeat;
  // Counts the miss in the rules' state, which may mark the seat out. The push below is built here
  // and not by AnnounceSkip, which would journal a skip on top of the miss.
  const int missed = rules::RecordMissedTurn(state_, seat);
  Note("miss", seat, missed);
  net::Log(Tag(MatchId()) + "seat " + Text(seat) + " missed its turn (" + Text(missed) + " of 3)");
  net::Json push = net::Json::object();
  push["userid"] = UserId(seat);
  push["reason"] = "timeout";
  Broadcast("TURN_SKIPPED", push);
  if (state_.seats[seat].out) PutOut(seat, "three missed turns");
  // PutOut may have finished the match, and then there is no turn to pass.
  if (phase_ == RefereePhase::Playing) PassTurn(0, true);
}

// Marks the seat out, tells the boards, and ends the match if only one seat is left in. It does
// not pass the turn, so a caller must do that when the seat held it and play goes on.
void Referee::PutOut(int seat, std::string_view reason) {
  rules::MarkOut(state_, seat);
  Note("out", seat, 0, std::string(reason));
  net::Log(Tag(MatchId()) + "seat " + Text(seat) + " is out (" + std::string(reason) + ")");
  net::Json push = net::Json::object();
  push["userid"] = UserId(seat);
  Broadcast("PLAYER_OUT", push);
  if (rules::AllButOneOut(state_) && !Over()) {
    if (state_.seatCount == 2) departedSeat_ = seat;
    // Before the start there is no play to judge, so the match is cancelled; afterwards it is
    // ended by the rules and finished.
    if (phase_ == RefereePhase::Waiting) {
      Cancel("too few seats left before the start");
      return;
    }
    rules::EndByClock(state_);
    Finish("all but one out");
  }
}

// The callers end the rules' state first, by a winning move or EndByClock; this closes the phase,
// stops the turn clock and journals the reason.
void Referee::Finish(std::string_view reason) {
  phase_ = RefereePhase::Over;
  endReason_ = std::string(reason);
  turn_.deadlineMs = 0;
  Note("end", -1, 0, endReason_);
  net::Log(Tag(MatchId()) + "ended: " + endReason_);
}

void Referee::Cancel(std::string_view reason) {
  phase_ = RefereePhase::Cancelled;
  endReason_ = std::string(reason);
  Note("cancel", -1, 0, endReason_);
  net::Log(Tag(MatchId()) + "cancelled: " + endReason_);
}

// ---- Clocks -----------------------------------------------------------------------------------

void Referee::CheckStart() {
  int seated = 0, ready = 0;
  for (int s = 0; s < SeatCount(); ++s) {
    if (state_.seats[s].out) continue;
    ++seated;
    // A board that asked for the turn and then dropped does not count as ready until it is back.
    ready += seats_[s].ready && seats_[s].connected ? 1 : 0;
  }
  const std::int64_t now = Now();
  if (seated < 2) {
    Cancel("too few seats left before the start");
  } else if (ready == seated && now >= setup_.startAtMs) {
    StartPlay();
  } else if (now >= std::max(createdMs_, setup_.startAtMs) + setup_.timings.startGraceMs) {
    if (ready >= 2) StartPlay();
    else Cancel("the boards did not open in time");
  }
}

void Referee::CheckDrops() {
  // Over() is tested on each pass because PutOut can end the match in the middle of the loop.
  for (int s = 0; s < SeatCount() && !Over(); ++s) {
    const RefereeSeat& seat = seats_[s];
    if (seat.connected || state_.seats[s].out) continue;
    if (Now() - seat.droppedAtMs < setup_.timings.reconnectMs) continue;
    PutOut(s, "no reconnection in time");
    if (phase_ == RefereePhase::Playing && s == state_.turnSeat) PassTurn(0, true);
  }
}

// Every seat was away when the turn came round: the clock restarts when one is back.
void Referee::CheckStall() {
  if (phase_ != RefereePhase::Playing || turn_.deadlineMs != 0) return;
  const int holder = state_.turnSeat;
  // A returning holder keeps its turn and the die already drawn; only the clock starts afresh.
  if (seats_[holder].connected && !state_.seats[holder].out) {
    ArmClock();
    AnnounceNextTurn();
    return;
  }
  for (int s = 0; s < SeatCount(); ++s) {
    if (seats_[s].connected && !state_.seats[s].out) {
      if (!state_.seats[holder].out) AnnounceSkip(holder, "disconnected");
      // One call is enough: PassTurn itself walks on to a connected seat, and its BeginTurn arms
      // the clock.
      PassTurn(0, true);
      return;
    }
  }
}

void Referee::CheckTurnClock() {
  if (turn_.deadlineMs == 0) return;
  const std::int64_t now = Now();
  if (now >= turn_.deadlineMs) {
    Timeout();
    return;
  }
  if (now < turn_.nextUpdateMs) return;
  turn_.nextUpdateMs = now + setup_.timings.timerUpdateMs;
  // The grace is left out of the time shown, so the countdown stays at 0 while late requests are
  // still accepted.
  const std::int64_t left = std::max<std::int64_t>(0, turn_.deadlineMs - setup_.timings.turnGraceMs - now);
  net::Json push = net::Json::object();
  push["turnuser"] = UserId(state_.turnSeat);
  // Rounds up to whole seconds: 4200 ms left gives 5199 / 1000 = 5, and 0 appears only when no
  // time is left.
  push["remaining_sec"] = std::to_string((left + 999) / 1000);
  Broadcast("TURN_TIMER_UPDATE", push);
}

// ---- Payloads and records ---------------------------------------------------------------------

void Referee::Broadcast(std::string_view event, const net::Json& payload, int exceptSeat) {
  for (int s = 0; s < SeatCount(); ++s) {
    if (s != exceptSeat) SendTo(s, event, payload);
  }
}

void Referee::SendTo(int seat, std::string_view event, const net::Json& payload) {
  const RefereeSeat& s = seats_[seat];
  // Messages for a seat that is away are dropped, not queued; Rejoin therefore sends the current
  // turn and die.
  if (s.connected && !s.left) out_.Emit(s.conn, event, payload);
}

net::Json Referee::AllUsers() const {
  net::Json users = net::Json::array();
  for (int s = 0; s < SeatCount(); ++s) {
    const rules::SeatState& seat = state_.seats[s];
    net::Json user = net::Json::object();
    user["userid"] = UserId(s);
    // A seat can be out with fewer than three misses, by leaving or not reconnecting, so out is
    // reported as 3 whatever the count.
    user["timechance"] = Text(seat.out ? 3 : seat.missedTurns);
    user["moved"] = Positions(rules::MovedPositions(seat));
    user["statics"] = Positions(rules::YardPositions(seat));
    user["completed"] = Positions(rules::HomePositions(seat, state_.Home()));
    users.push_back(std::move(user));
  }
  return users;
}

net::Json Referee::StatePayload(int reconnecterSeat) const {
  net::Json payload = net::Json::object();
  payload["roomid"] = RoomId();
  payload["reconnecter"] = UserId(reconnecterSeat);
  payload["turnuser"] = UserId(state_.turnSeat);
  payload["dice"] = Text(turn_.die);
  return payload;
}

// Only logs differences; the server's state is never corrected from a board. Fields the board did
// not send are skipped.
void Referee::CompareClaims(int seat, const TurnClaim& claim) const {
  std::string differences;
  auto check = [&](const char* key, const std::optional<std::string>& claimed, const std::string& own) {
    if (claimed && *claimed != own) differences += std::string(" ") + key + "=" + *claimed + " (server " + own + ")";
  };
  auto checkInt = [&](const char* key, const std::optional<int>& claimed, int own) {
    if (claimed && *claimed != own) differences += std::string(" ") + key + "=" + Text(*claimed) + " (server " + Text(own) + ")";
  };
  const rules::SeatState& mine = state_.seats[seat];
  checkInt("myTimechance", claim.myTimechance, mine.out ? 3 : mine.missedTurns);
  check("pawns_moved", claim.moved, Positions(rules::MovedPositions(mine)));
  check("pawns_statics", claim.statics, Positions(rules::YardPositions(mine)));
  check("pawns_completed", claim.completed, Positions(rules::HomePositions(mine, state_.Home())));
  for (int s = 0; s < SeatCount() && claim.turnuser; ++s) {
    // The comparison uses the seat the board names as holder, even if the server's turn is
    // elsewhere. The board's own seat was compared above.
    if (UserId(s) != *claim.turnuser || s == seat) continue;
    const rules::SeatState& holder = state_.seats[s];
    checkInt("turnuserTimechance", claim.turnTimechance, holder.out ? 3 : holder.missedTurns);
    check("pawns_turn_moved", claim.turnMoved, Positions(rules::MovedPositions(holder)));
    check("pawns_turn_statics", claim.turnStatics, Positions(rules::YardPositions(holder)));
    check("pawns_turn_completed", claim.turnCompleted, Positions(rules::HomePositions(holder, state_.Home())));
  }
  // A claimed 0 is taken as no die and skipped.
  if (claim.dice && *claim.dice != 0) checkInt("dice", claim.dice, lastTurnDice_);
  if (!differences.empty())
    net::LogWarning(Tag(MatchId()) + "seat " + Text(seat) + " reports a different board, kept the server's:" + differences);
}

// Stamps the server's time on the event and hands it to the journal. Events of the whole match,
// such as start, end and cancel, carry seat -1.
void Referee::Note(std::string_view kind, int seat, int value, std::string detail) {
  MatchEvent event;
  event.timeMs = Now();
  event.kind = std::string(kind);
  event.seat = seat;
  event.value = value;
  event.detail = std::move(detail);
  journal_.Record(MatchId(), event);
}

}  // namespace server::match
