// RoundReports: the one way from the board pieces up to the round.
#pragma once

#include <string>
#include <string_view>

#include "appstate/Records.h"
#include "rules/BotDicePlan.h"
#include "rules/BotIntel.h"
#include "rules/RandomSource.h"

// Sound clips of the round, played through its sound player.
namespace clips {
inline constexpr std::string_view token_start = "token_start";
inline constexpr std::string_view token_walk = "token_walk";
inline constexpr std::string_view star_path = "star_path";
inline constexpr std::string_view token_cut = "token_cut";
inline constexpr std::string_view token_finish = "token_finish";
inline constexpr std::string_view quick_move = "quick_move";
inline constexpr std::string_view arrow = "arrow";
inline constexpr std::string_view timer_warning = "timer_warning";
}  // namespace clips

class LudoDiceController;
class LudoPathController;
class LudoPawnController;
class LudoPlayerController;

// What a board piece tells the round, and the little of the turn it reads. The round commands the
// pieces down with data (a seat shows its turn, a die its value, a pawn walks the move it is
// given) and does what involves two pieces (a tap that moves a pawn, a capture, an arrival home);
// a piece never reaches into the round's seats or match. Besides this interface a piece uses only
// its own parts: a seat its die and pawns, a pawn the squares of its route. The game scene's round
// implements it; one per scene.
class RoundReports {
 public:
  // The scene's round, or nullptr before it wakes and after it is gone.
  static RoundReports* Instance();

  // ---- The turn as the pieces read it
  // Index of the seat whose turn it is (-1 before the first turn); the value of its roll (0
  // before the roll).
  virtual int TurnSeatIndex() const = 0;
  virtual int TurnDie() const = 0;
  // The roll's pawn is chosen (one move per roll: a second choice does nothing).
  virtual bool PawnMoved() const = 0;
  // The turn seat's clock ran out and its lost chance shows (three seconds).
  virtual bool ClockLapsed() const = 0;
  // Seats of the match.
  virtual int SeatCount() const = 0;
  // `die` / `seat` is the local user's own (seat 0's); `seat` holds the turn; the seat of `pawn`.
  virtual bool IsLocalDie(const LudoDiceController* die) const = 0;
  virtual bool IsLocalSeat(const LudoPlayerController* seat) const = 0;
  virtual bool IsTurnSeat(const LudoPlayerController* seat) const = 0;
  virtual LudoPlayerController* SeatOfPawn(const LudoPawnController* pawn) const = 0;
  // The profile record of the player named `name`; nullptr when the round has none.
  virtual const UserDetail* DetailOfPlayer(const std::string& name) const = 0;
  // Whether a tap of the local user on its own die can act now. Online it can only while the local
  // user holds the turn on this board and the server has not been told already; elsewhere always.
  virtual bool LocalMayRoll() const = 0;
  // Some panel of the game screen is open (hides the roll animation on the six-seat board).
  virtual bool IsAnyPanelOpen() const = 0;

  // ---- Randomness and the computer player's dice
  // The match's one source of randomness; a uniform float in [lo, hi) from it.
  virtual rules::RandomSource& Random() = 0;
  virtual float RandomRange(float lo, float hi) = 0;
  // The planned die values of the turn (the computer player plans them, a computer die takes them up).
  virtual rules::DicePlanQueue& DicePlan() = 0;
  // The turn seat's progress against its opposition, as the computer player's dice weigh it.
  virtual rules::BotProgress TurnProgress() = 0;

  // ---- Reports of the turn
  // A seat is taking the turn (first thing): the computer player plans it.
  virtual void TurnStarting() = 0;
  // The seat has taken the turn: its roll is awaited.
  virtual void TurnTaken() = 0;
  // The turn seat's die settled on `value`: the round takes it as the turn's roll and has the seat
  // check its moves.
  virtual void DieRolled(int value) = 0;
  // The computer's seat knows its die and is about to choose its move.
  virtual void ChooseComputerMove(int die) = 0;
  // A pawn starts walking the roll: the turn seat's turn shows off.
  virtual void MoveStarted() = 0;
  // The turn has been played out (a move ended, or nothing could move, or the clock ran out).
  virtual void MovePlayedOut() = 0;
  // The turn seat's clock ran out (true) / its lost chance has been shown (false).
  virtual void SetClockLapsed(bool lapsed) = 0;
  // The local user's seat lost its third turn to the clock: the match is given up.
  virtual void LocalSeatGaveUp() = 0;

  // ---- Reports of taps and walks
  // A yard pawn was tapped (or chosen by its seat); `fromServer`: the server reported the move.
  virtual void YardPawnTapped(LudoPawnController* pawn, bool fromServer) = 0;
  // A square was tapped (or chosen by its seat); `fromServer`: the server reported the move.
  virtual void SquareTapped(LudoPathController* square, bool fromServer) = 0;
  // A square's pawns are to be laid out now (its short wait after a change ended).
  virtual void SquareSettled(LudoPathController* square) = 0;
  // A pawn walked the last step of its move (it stands on `square`, not yet placed there).
  virtual void WalkEnded(LudoPawnController* pawn, LudoPathController* square) = 0;
  // `pawn` stands on `square`, the last of its route: it is home.
  virtual void PawnArrived(LudoPathController* square, LudoPawnController* pawn) = 0;

  // ---- Requests of the local user
  // Online: the local user's die started rolling (the round asks the server for the roll).
  virtual void Roll_Event() = 0;
  // The user switched automatic play of their own seat.
  virtual void ChangeAutoStatus(bool isAuto) = 0;

  // Plays one of the round's sound clips through its sound player when the sound setting is on.
  virtual void PlaySound(std::string_view clip) = 0;

 protected:
  ~RoundReports() = default;
};
