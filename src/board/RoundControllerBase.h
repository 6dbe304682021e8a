// RoundControllerBase: the round's turn and match, the answers to the board pieces' reports and their wiring.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "appstate/Records.h"
#include "board/RoundReports.h"
#include "engine/Singleton.h"
#include "rules/BotDicePlan.h"
#include "rules/MatchState.h"
#include "rules/MoveRules.h"
#include "rules/RandomSource.h"

class LudoPlayerController;

// One per game scene, on the scene object "LudoRoundController" (a per-scene singleton). It holds
// the turn and the match, answers the pieces' reports (RoundReports) and wires the pieces to each
// other; the match round (LudoRoundController) implements the operations.
class RoundControllerBase : public engine::Singleton<RoundControllerBase>, public RoundReports {
 public:
  using engine::Singleton<RoundControllerBase>::Instance;

  // Index in PlayerControllers of the seat whose turn it is; -1 before the first turn.
  int TurnId = -1;
  // Value of the current roll; 0 before the roll. A value above 5 keeps the turn.
  int MoveSteps = 0;
  int playerCount = 0;
  // The seats of this match in seat order; index 0 is the local user. Seats live as long as the
  // scene, like the controller.
  std::vector<LudoPlayerController*> PlayerControllers;
  // One profile record per seat, same order.
  std::vector<UserDetail> UserDetails;

  // A turn has been played out (a pawn's move ended, or nothing could move): ends it and starts
  // the next, unless the turn seat's isCheckInit() holds.
  virtual void Initialize_Dices() = 0;
  // Switches off the seat at TurnId when TurnId is a valid index.
  virtual void TurnOff() = 0;
  // A seat finished (quick mode: a pawn home; otherwise its last pawn home).
  virtual void OnRank(int winner) = 0;
  // Pass and play: a seat brought its last pawn home; play goes on for the other places.
  virtual void OnSeatFinished(int seat) = 0;
  // Online: the local user chose track pawn / yard pawn `tokenIndex` (index in the seat's list).
  virtual void Move_Token_Event(int tokenIndex) = 0;
  virtual void Move_StartToken_Event(int tokenIndex) = 0;
  // Whether a tap of the local user on its own die / on one of its pawns can act now. Online it
  // can only while the local user holds the turn on this board and the server has not been told
  // already (a tap that cannot act does nothing and sends nothing); elsewhere always.
  bool LocalMayRoll() const override { return true; }
  virtual bool LocalMayMove() const { return true; }
  // The user leaves the match (sets EndGame, tells the server).
  virtual void LeaveGame() = 0;
  // Seconds left on the match clock (the seat forfeiting after three lost turns sets 2, so the
  // match ends at once on the clock's terms).
  virtual void SetPlayTime(int seconds) = 0;
  // Some panel of the game screen is open (hides the roll animation on the six-seat board).
  bool IsAnyPanelOpen() const override { return false; }
  // Plays one of `clips` through the round's sound player when the sound setting is on.
  void PlaySound(std::string_view clip) override;

  // Observers for tools and tests (empty by default): every move as it starts, and the end of
  // every turn before the next seat takes it (with the value the turn ended with: above 5 keeps
  // the turn).
  struct PlayedMove {
    int seat = 0;           // seat index
    int pawn = 0;           // pawn number within its seat (child order)
    int die = 0;
    bool leftYard = false;
  };
  std::function<void(const PlayedMove&)> onMovePlayed;
  std::function<void(int seat, int turnDice)> onTurnEnded;
  void NotifyMove(const PlayedMove& move) {
    if (onMovePlayed) onMovePlayed(move);
  }

  // The match's one source of randomness (dice, computer player, clock delays). Seeded from the
  // epoch clock when the controller is made; tests and tools call Seed before the first turn.
  rules::RandomSource& Random() override { return *random_; }
  void Seed(std::uint32_t seed);
  void SetRandomSource(std::unique_ptr<rules::RandomSource> source) { random_ = std::move(source); }

  // The seat at TurnId, or nullptr when TurnId is not a seat.
  LudoPlayerController* TurnSeat() const;

  // ---- The turn
  // Where the current turn stands: its roll is awaited, a pawn may be chosen for the roll, or the
  // roll's pawn is chosen and its move plays out (one move per roll: a second choice does nothing).
  enum class TurnPhase : std::uint8_t { Roll, Move, PlayedOut };
  TurnPhase Phase() const { return phase_; }
  bool PawnMoved() const override { return phase_ == TurnPhase::PlayedOut; }
  // Reports of the pieces: a seat took the turn (its roll is awaited); the turn seat's die settled
  // on `value` (the round's MoveSteps, and the seat checks its moves); a pawn was chosen for the roll.
  void TurnTaken() override { phase_ = TurnPhase::Roll; }
  void DieRolled(int value) override;
  void PawnChosen() { phase_ = TurnPhase::PlayedOut; }
  // A seat's turn clock ran out: while its lost chance shows (three seconds) a turn whose die has
  // not rolled ends at once, and no second chance is lost. A server's turn message ends it early.
  bool ClockLapsed() const override { return clockLapsed_; }
  void SetClockLapsed(bool lapsed) override { clockLapsed_ = lapsed; }
  // The turn of the seat at TurnId ended with `turnDice` (above 5 keeps the turn): the match hands
  // it on by its turn order; returns the seat index that plays next.
  int PassTurn(int turnDice);

  // ---- The match on the rules core
  // The round holds the match as the rules core keeps it; every move of a pawn is checked and
  // applied here, and the pawn only plays out the outcome it is given. The match starts as the
  // rules start one (every pawn on its start square, or in the yard where the rules say so) on the
  // seats of this round. The board is read into the match only after pawns were placed outside the
  // moves (the server's positions on a resync, a test laying out a position), and when the rules
  // refuse a move the board shows (the board and the match have parted).
  const rules::MatchState& Match();
  // Seat `seat` plays pawn `pawn` (its number among the seat's four) with die `die`: checked and
  // applied on the match. The walk's steps show on the seat's score at once; the capture's and
  // arrival's points when the pawn lands (ShowMatchScores). A refusal is logged and the board
  // read again; the outcome is then the one the core gives for the board as it stands.
  rules::MoveOutcome PlayMove(int seat, int pawn, int die);
  // Each seat shows the match's score and capture counts.
  void ShowMatchScores();
  // Pawns were placed outside the moves: the match is read from the board before the next move.
  void BoardPlacedOutsideMoves() { boardPlacedOutside_ = true; }
  // The match as the computer player plans on it at the turn of the seat at TurnId: who plays each
  // seat (a computer, or a person on automatic play) and the seats' lost turns are taken as the
  // seats show them now. The board plays on past the core's end of the match until the round (or
  // online the server) ends it, so the plan is made as on a running match.
  rules::MatchState MatchForTurn();

  // ---- The computer player's dice plan
  // The planned die values of the turn (empty entries kNoPlannedValue); the computer player plans
  // them at each turn, a computer die takes them up.
  rules::DicePlanQueue& DicePlan() override { return dicePlan_; }
  rules::BotProgress TurnProgress() override;
  // A seat takes the turn: the computer player plans it on the match (the die values of the turn
  // seat's plan, the planned pawn marked IntelBotmove; at another seat's turn nothing planned).
  void PlanComputerTurn();
  // Wherever the dice are fair (the dice plan does not steer them), the Hard computer player
  // decides once its die is known: the pawn the rules core's ChooseHardMove picks for the turn
  // seat and `die` becomes the one marked (IntelBotmove) for the automatic move. No change for
  // other difficulties, where the plan steers the dice, or at a seat not played by the computer.
  void ChooseComputerMove(int die) override;

  // ---- What the pieces read (RoundReports)
  int TurnSeatIndex() const override { return TurnId; }
  int TurnDie() const override { return MoveSteps; }
  int SeatCount() const override { return playerCount; }
  bool IsLocalDie(const LudoDiceController* die) const override;
  bool IsLocalSeat(const LudoPlayerController* seat) const override;
  bool IsTurnSeat(const LudoPlayerController* seat) const override { return seat && seat == TurnSeat(); }
  // The seat of `pawn`, or nullptr.
  LudoPlayerController* SeatOfPawn(const LudoPawnController* pawn) const;
  const UserDetail* DetailOfPlayer(const std::string& name) const override;

  // ---- The pieces' reports (RoundReports; the taps and walks in RoundControllerMoves.cpp)
  void TurnStarting() override { PlanComputerTurn(); }
  void MovePlayedOut() override { Initialize_Dices(); }
  void LocalSeatGaveUp() override;
  void YardPawnTapped(LudoPawnController* pawn) override;
  void SquareTapped(LudoPathController* square) override;
  void SquareChosen(LudoPathController* square) override;
  void SquareSettled(LudoPathController* square) override;
  SquareSpot SpotOf(const LudoPathController* square) const override;
  void PawnRests(LudoPawnController* pawn, LudoPathController* square) override;
  void WalkEnded(LudoPawnController* pawn, LudoPathController* square) override;

  // ---- The round's own moves
  // The server reported the yard pawn `pawn` leaving the yard: it leaves when it is the turn
  // seat's and the roll is a six. The server's move of a track pawn plays through SquareChosen.
  void PlayServerYardMove(LudoPawnController* pawn);
  // `arrived` stands on `square`, the last of its route: the pawns done there go to their seats'
  // home lists and the finish is decided. A quick-mode route ends on a shared loop square, where
  // only `arrived` is done; without it, every pawn on the square.
  void PawnArrived(LudoPathController* square, LudoPawnController* arrived);

  // Claims the per-scene singleton; a later controller destroys its own object.
  void Awake() override;

 protected:
  RoundControllerBase();

 private:
  // The pieces' moves (RoundControllerMoves.cpp): a yard pawn leaves for the roll, the first pawn of
  // the turn seat on a square that can move walks it, the landing is played out.
  void LeaveYard(LudoPawnController* pawn);
  LudoPawnController* MoveFirstMovablePawn(LudoPathController* square);
  void SnapLonePawn(LudoPathController* square);
  void Capture(LudoPawnController* mover, LudoPawnController* victim, LudoPathController* square);
  LudoPawnController* VictimOf(const rules::MoveOutcome& outcome) const;

  // The match of this round's seats as the rules start it.
  rules::MatchState NewMatchOfSeats() const;
  // Starts the match, or reads it from the board after pawns were placed outside the moves.
  void EnsureMatch();

  std::unique_ptr<rules::RandomSource> random_;
  rules::MatchState match_;
  bool matchStarted_ = false;
  bool boardPlacedOutside_ = false;
  TurnPhase phase_ = TurnPhase::Roll;
  rules::DicePlanQueue dicePlan_;
  bool clockLapsed_ = false;
};
