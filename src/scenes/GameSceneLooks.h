// GameSceneLooks: the game screen's looks that follow the match: seat colours and the turn light,
// the pulsing die, the local player's turn cue, count badges on shared squares, the top bar's
// money boxes and the winner's celebration. They read the round and the pieces and change no game
// state.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"

class LudoPathController;
class LudoPlayerController;
namespace engine {
class GameObject;
class Label;
class Sprite;
}  // namespace engine

namespace scenes {

// The seat whose turn it is (the round's TurnId) while the match runs; nullptr otherwise.
LudoPlayerController* TurnHolder();
// The seat's colour name ("blue" .. "orange") as its pawns show it; "" when unknown.
std::string SeatColourName(const LudoPlayerController& seat);

// On a seat object: the panel takes the seat's colour; the child "TurnLight" (a glow round the
// panel) shows and pulses only while the seat holds the turn, and so does the turn mark round the
// photo; the die's tappable face pulses while it may be tapped for a roll.
class SeatLook : public engine::Component {
 public:
  static constexpr float kPulseSeconds = 0.8f;
  bool lit() const { return lit_; }
  bool diePulsing() const { return diePulsing_; }
  void LateUpdate() override;

 private:
  void Paint(LudoPlayerController& seat);
  bool lit_ = false, diePulsing_ = false;
  float clock_ = 0;
};

// The "YOUR TURN" cue over the board's middle: shown for a moment each time the turn passes to the
// local player (seat 0), once the loading cover has gone; hidden at once when the turn moves on.
class TurnCue : public engine::Component {
 public:
  static constexpr float kSeconds = 1.6f;
  engine::Handle<engine::GameObject> banner;  // the cue itself, a child of this object
  engine::Handle<engine::GameObject> cover;   // the loading cover
  bool showing() const;
  void LateUpdate() override;

 private:
  bool wasHolder_ = false, pending_ = false;
  float shownFor_ = 0;
};

// Over one board's pawns: a count badge on every square where two or more pawns rest, at the
// square's upper right, above the pawns.
class StackBadges : public engine::Component {
 public:
  std::vector<LudoPathController*> squares;
  engine::Handle<engine::GameObject> pawns;  // the board's pawn group: no badges while it is hidden
  float squareSize = 60;
  // The badge shown on `square`, or nullptr.
  engine::GameObject* BadgeOn(const LudoPathController* square) const;
  void LateUpdate() override;

 private:
  std::vector<const LudoPathController*> placed_;  // by badge child index
};

// On the top bar: the prize-pool button and its label show only where the round shows the prize
// box (staked matches); a free match has no money to show there.
class TopBarMoney : public engine::Component {
 public:
  void LateUpdate() override;
};

// Over the result panel's first row (the winner's): confetti and coins falling while it shows.
class WinCelebration : public engine::Component {
 public:
  static constexpr int kPieces = 40;
  engine::Handle<engine::GameObject> grid;  // the rows' grid
  // The row celebrated, or nullptr when the grid has none.
  engine::GameObject* Row() const;
  void OnEnable() override { clock_ = 0; }
  void LateUpdate() override;

 private:
  float clock_ = 0;
};

// Builders (GameSceneLooks.cpp), called by the scene's builders.
void AddSeatLook(engine::GameObject* seat, float panelWidth, float panelHeight);
void BuildTurnCue(engine::GameObject* camera);
void BuildStackBadges(engine::GameObject* parent, const std::string& name, engine::GameObject* pawns,
                      std::vector<LudoPathController*> squares, float squareSize);
void DressTopBar(engine::GameObject* bar);
void BuildWinCelebration(engine::GameObject* popup, engine::GameObject* grid);
// Turns the slide-in chat panel into a sheet over the bottom of the screen, below the board.
void DressChatSheet(engine::GameObject* chatPanel);

}  // namespace scenes
