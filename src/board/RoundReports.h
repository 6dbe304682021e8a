// RoundReports: the one way from the board pieces up to the round.
#pragma once

#include <string_view>

#include "rules/BotDicePlan.h"
#include "rules/BotIntel.h"
#include "rules/RandomSource.h"

class LudoDiceController;

// What a board piece tells the round, and the little of the turn it reads. The round commands the
// pieces down with data (a seat shows its turn, a die its value, a pawn walks the move it is
// given); the pieces never reach into the round or, through it, into each other. The game scene's
// round implements it; one per scene.
class RoundReports {
 public:
  // The scene's round, or nullptr before it wakes and after it is gone.
  static RoundReports* Instance();

  // ---- The turn as the pieces read it
  // Index of the seat whose turn it is (-1 before the first turn); the value of its roll (0
  // before the roll).
  virtual int TurnSeatIndex() const = 0;
  virtual int TurnDie() const = 0;
  // Seats of the match.
  virtual int SeatCount() const = 0;
  // `die` is the local user's own (seat 0's).
  virtual bool IsLocalDie(const LudoDiceController* die) const = 0;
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

  // ---- Reports
  // The turn seat's die settled on `value`: the round takes it as the turn's roll and has the seat
  // check its moves.
  virtual void DieRolled(int value) = 0;
  // Online: the local user's die started rolling (the round asks the server for the roll).
  virtual void Roll_Event() = 0;
  // Plays one of the round's sound clips through its sound player when the sound setting is on.
  virtual void PlaySound(std::string_view clip) = 0;

 protected:
  ~RoundReports() = default;
};
