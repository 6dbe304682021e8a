// RoundReports: the one way from the board pieces up to the round.
#pragma once

#include <string>
#include <string_view>

#include "appstate/Records.h"
#include "engine/Transform.h"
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

// What a board piece tells the round, and the little of the turn it asks. The round commands the
// pieces down with data (a seat shows its turn, a die its value, a pawn walks the move it is
// given) and does what involves two pieces (a tap that moves a pawn, a capture, an arrival home,
// the layout of a square's pawns); a piece never reaches into the round's seats or match. What the
// round does of its own accord (a move the server echoed, a pawn placed home on a resync) it does
// itself, not through a piece that would report it back. The game scene's round implements it;
// one per scene.
class RoundReports {
 public:
  // The scene's round, or nullptr before it wakes and after it is gone.
  static RoundReports* Instance();

  // ---- Questions the pieces ask about the turn
  // Seat index holding the turn; -1 before the first turn.
  virtual int TurnSeatIndex() const = 0;
  // Value of the turn's roll; 0 before the roll.
  virtual int TurnDie() const = 0;
  // The roll's pawn is chosen (one move per roll: a second choice does nothing).
  virtual bool PawnMoved() const = 0;
  // The turn seat's clock ran out and its lost chance shows (three seconds).
  virtual bool ClockLapsed() const = 0;
  // Number of seats in the match (five and six play on the six-seat board).
  virtual int SeatCount() const = 0;
  // `die` is the local user's own (seat 0's).
  virtual bool IsLocalDie(const LudoDiceController* die) const = 0;
  // `seat` is the local user's own (seat 0).
  virtual bool IsLocalSeat(const LudoPlayerController* seat) const = 0;
  // `seat` holds the turn.
  virtual bool IsTurnSeat(const LudoPlayerController* seat) const = 0;
  // The profile record of the player named `name`; nullptr when the round has none.
  virtual const UserDetail* DetailOfPlayer(const std::string& name) const = 0;
  // A local tap on its own die may roll now (online: the local turn, the server not told yet).
  virtual bool LocalMayRoll() const = 0;
  // Some panel of the game screen is open (hides the roll animation on the six-seat board).
  virtual bool IsAnyPanelOpen() const = 0;
  // The computer player's planned die values of the turn (a computer die takes them up).
  virtual rules::DicePlanQueue& DicePlan() = 0;
  // The turn seat's progress against its opposition, as the computer player's dice weigh it.
  virtual rules::BotProgress TurnProgress() = 0;

  // ---- Questions of a pawn about the squares of its route
  // A square as a pawn resting there sees it: where it stands (world units), how it is turned and
  // drawn there, and how many pawns rest there now.
  struct SquareSpot {
    engine::Vec3 position;
    float rotation = 0;
    int pawnDepth = 2;
    int pawnCount = 0;
  };
  // The spot of `square`, one of the pawn's route.
  virtual SquareSpot SpotOf(const LudoPathController* square) const = 0;

  // ---- Services of the round
  // The match's one source of randomness.
  virtual rules::RandomSource& Random() = 0;
  // Plays one of `clips` through the round's sound player when the sound setting is on.
  virtual void PlaySound(std::string_view clip) = 0;
  // A uniform float in [lo, hi) from Random().
  float RandomRange(float lo, float hi) { return lo + static_cast<float>(Random().Uniform01()) * (hi - lo); }

  // ---- Reports of what happened in the turn
  // A seat is taking the turn (first thing): the computer player plans it.
  virtual void TurnStarting() = 0;
  // The seat has taken the turn: its roll is awaited.
  virtual void TurnTaken() = 0;
  // The turn seat's die settled on `value`: the turn's roll, the seat then checks its moves.
  virtual void DieRolled(int value) = 0;
  // The computer's seat knows its die (`die`) and is about to choose its move.
  virtual void ChooseComputerMove(int die) = 0;
  // The turn has been played out (a move ended, or nothing could move, or the clock ran out).
  virtual void MovePlayedOut() = 0;
  // The turn seat's clock ran out (true) / its lost chance has been shown (false).
  virtual void SetClockLapsed(bool lapsed) = 0;
  // The local user's seat lost its third turn to the clock: the match is given up.
  virtual void LocalSeatGaveUp() = 0;

  // ---- Reports of taps and walks
  // A yard pawn was tapped (or started by its seat's move check): it leaves the yard when it may.
  virtual void YardPawnTapped(LudoPawnController* pawn) = 0;
  // The player tapped `square`: a pawn of the turn seat on it moves (online: the choice is sent).
  virtual void SquareTapped(LudoPathController* square) = 0;
  // The turn seat's automatic move chose `square`: its first movable pawn moves, nothing is sent.
  virtual void SquareChosen(LudoPathController* square) = 0;
  // A square's short wait after a change ended: its pawns are to be laid out now.
  virtual void SquareSettled(LudoPathController* square) = 0;
  // `pawn` now rests on `square`: it joins the square's pawns, laid out after the square's short wait.
  virtual void PawnRests(LudoPawnController* pawn, LudoPathController* square) = 0;
  // `pawn` walked the last step of its move onto `square` (not yet placed there).
  virtual void WalkEnded(LudoPawnController* pawn, LudoPathController* square) = 0;

  // ---- Requests of the local user
  // Online: the local user's die started rolling (the round asks the server for the roll).
  virtual void Roll_Event() = 0;
  // The user switched automatic play of their own seat.
  virtual void ChangeAutoStatus(bool isAuto) = 0;

 protected:
  ~RoundReports() = default;
};
