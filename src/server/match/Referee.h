// One refereed match: the rules core's state, the turn cycle and its clocks, the seats'
// connections, and the relay of every roll and move to every seat.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/Json.h"
#include "rules/DieHistory.h"
#include "rules/MoveRules.h"
#include "rules/OnlineIndex.h"
#include "rules/RandomSource.h"
#include "server/Result.h"
#include "server/match/MatchPorts.h"
#include "server/match/MatchSettings.h"

namespace server::match {

struct RefereeSeat {
  Player player;
  ConnectionId conn = 0;
  bool connected = true;
  std::int64_t droppedAtMs = 0;
  bool ready = false;  // the board is open: the seat asked for the turn or rolled
  bool left = false;   // left the match: gets no more events
};

struct RefereeSetup {
  std::int64_t matchId = 0;
  std::int64_t roomId = 0;
  rules::MatchSetup rules;
  // Every board settles each die through the pair rule (a second six in a pair never stands),
  // so the referee draws its dice through the same rule; jackpot boards apply no rule.
  bool pairRule = true;
  std::vector<RefereeSeat> seats;  // rules seat order
  std::int64_t startAtMs = 0;      // the first turn's clock runs from here at the earliest
  std::int64_t playMs = 480000;    // the match clock
  MatchTimings timings;
};

// What a seat reports with REQ_TURNUSER. Compared with the referee's own state and logged when
// it differs; never adopted.
struct TurnClaim {
  std::optional<int> dice;
  std::optional<int> myTimechance;
  std::optional<std::string> moved, statics, completed;
  std::optional<std::string> turnuser;
  std::optional<int> turnTimechance;
  std::optional<std::string> turnMoved, turnStatics, turnCompleted;
};

enum class RefereePhase {
  Waiting,    // seated; waiting for the boards to open (or the table's start)
  Playing,
  Over,       // ended by the rules or the clocks: to be settled
  Cancelled,  // never started: every fee to be returned
};

class Referee {
 public:
  // Draws the first holder's die at once; nothing is sent until a seat asks.
  Referee(RefereeSetup setup, const Clock& clock, Outbox& out, MatchJournal& journal, rules::RandomSource& dice);

  // Seat commands. Each validates first and changes nothing when it refuses; the refusal's
  // reason is for the log and the answer.
  // REQ_TURNUSER: answers the asker with the turn holder, the turn's die and every seat's pawns.
  Status TurnUser(int seat, const TurnClaim& claim);
  // REQ_ROLL_DICE: the holder shows the die its turn was given with; relayed to every seat.
  Status Roll(int seat, std::optional<int> claimedDie);
  // REQ_MOVE_TOKEN: the holder's move named by the wire's list index; relayed to every seat.
  Status Move(int seat, rules::WireMoveKind kind, int index);

  // The seat's connection is gone; it is kept for the reconnection window, its turns skipped.
  void Drop(int seat);
  // The seat is back on `conn`; every seat gets the room's state (a seat that is out may watch).
  void Rejoin(int seat, ConnectionId conn);
  // The player left the match: out, and sent nothing more.
  void Leave(int seat);
  // Runs the clocks: start grace, turn time and its pushes, reconnection windows, match time.
  void Tick();

  // Emits to every seat still in the match (connected, not left), except `exceptSeat`.
  void Broadcast(std::string_view event, const net::Json& payload, int exceptSeat = -1);
  // Emits to one seat when it is connected and has not left.
  void SendTo(int seat, std::string_view event, const net::Json& payload);

  // Every seat's missed turns and pawn positions, as the turn answer lists them.
  net::Json AllUsers() const;
  // RECONNECT_RESULT / GAME_STATE_SYNC: the room, who came back, the holder and its die.
  net::Json StatePayload(int reconnecterSeat) const;

  RefereePhase Phase() const { return phase_; }
  const rules::MatchState& State() const { return state_; }
  int SeatCount() const { return static_cast<int>(seats_.size()); }
  const RefereeSeat& Seat(int seat) const { return seats_[seat]; }
  int SeatOf(AccountId account) const;  // -1 when not seated
  int TurnSeat() const { return state_.turnSeat; }
  int TurnDie() const { return turn_.die; }
  bool TurnRolled() const { return turn_.rolled; }
  std::int64_t MatchId() const { return setup_.matchId; }
  std::int64_t RoomId() const { return setup_.roomId; }
  // The seat whose going away decided a two-seat match (named as GAME_END's outerid); -1 otherwise.
  int DepartedSeat() const { return departedSeat_; }
  const std::string& EndReason() const { return endReason_; }

 private:
  struct Turn {
    int die = 1;
    bool rolled = false;
    bool rollHeld = false;           // the holder rolled before play started
    bool holderAsked = false;        // the holder has been told of its turn
    std::int64_t deadlineMs = 0;     // 0: no clock (waiting, or every seat away)
    std::int64_t nextUpdateMs = 0;
  };

  bool Over() const { return phase_ == RefereePhase::Over || phase_ == RefereePhase::Cancelled; }
  std::int64_t Now() const { return clock_.NowMs(); }
  int DrawDie(int seat);
  void BeginTurn();
  void ArmClock();
  void StartPlay();
  void ShowRoll(int seat);
  void PassTurn(int turnDice, bool announce);
  void AnnounceNextTurn();
  void AnnounceSkip(int seat, std::string_view reason);
  void Timeout();
  void PutOut(int seat, std::string_view reason);
  void Finish(std::string_view reason);
  void Cancel(std::string_view reason);
  void CheckStart();
  void CheckDrops();
  void CheckStall();
  void CheckTurnClock();
  void CompareClaims(int seat, const TurnClaim& claim) const;
  void Note(std::string_view kind, int seat, int value, std::string detail = {});
  const std::string& UserId(int seat) const { return seats_[seat].player.userid; }

  RefereeSetup setup_;
  const Clock& clock_;
  Outbox& out_;
  MatchJournal& journal_;
  rules::RandomSource& dice_;
  rules::MatchState state_;
  std::vector<RefereeSeat> seats_;
  std::array<rules::DieHistory, rules::kMaxSeats> histories_{};
  Turn turn_;
  RefereePhase phase_ = RefereePhase::Waiting;
  std::int64_t createdMs_ = 0;
  std::int64_t matchDeadlineMs_ = 0;
  int lastTurnDice_ = 0;
  int departedSeat_ = -1;
  std::string endReason_;
};

}  // namespace server::match
