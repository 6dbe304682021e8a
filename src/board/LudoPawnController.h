// LudoPawnController: one of a seat's four pawns: its route, the walk, and the looks of a capture and an arrival.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Prefab.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "rules/MoveRules.h"

class LudoPathController;
class LudoPlayerController;
class RoundReports;
namespace engine {
class Button;
class GameObject;
}

class LudoPawnController : public engine::Component {
 public:
  // The full route, start square first, home square last (scene).
  std::vector<LudoPathController*> paths;
  // The squares in use: all of paths, or in quick mode all but the last six.
  std::vector<LudoPathController*> real_paths;
  // Index into real_paths of the square the pawn stands on; 0 on the start square and in the yard.
  int currentPath = 0;
  int moveSteps = 6;
  // Index of the owning seat in the round's PlayerControllers.
  int turnId = 0;
  // This client may start the pawn from the yard by tapping it.
  bool isMinePawn = true;
  // Played by the computer (set by its seat 1 s after the seat starts).
  bool isBot = false;
  // The computer player's plan chose this pawn for the current roll.
  bool IntelBotmove = false;
  bool is6p = true;
  engine::Vec3 tokenScale{1, 1, 1};
  engine::Vec3 tokenScale_init{1, 1, 1};
  // The pawn's place in its yard (local position when it starts).
  engine::Vec3 initPosition;
  float tweenPositionDuration = 0.2f;
  float tweenScaleDuration = 0.1f;
  // Effect templates: the arrive effect is made at each arrival home, the capture effect once.
  engine::Prefab particle_arrive;
  engine::Prefab particle_capture;
  RoundReports* RoundController = nullptr;  // the scene's round, found when unset
  // Number of this pawn among its seat's four (child order); used by tools and tests.
  int pawnIndex = 0;

  void Init_Paths();
  // currentPath + the round's roll stays inside real_paths.
  bool IsMovePossible() const;
  // Walks the current roll; `outcome` is what the round's rules said the move does (the capture,
  // the arrival home), played out by the round when the walk ends. The round calls it once it
  // applied the move and showed the turn off.
  void Move(const rules::MoveOutcome& outcome);
  // Puts the pawn on its start square at once (match start outside jackpot mode).
  void InitStartMove();
  // A tap on the pawn (or its seat's move routines): the round lets it leave the yard when it may.
  void StartMove();
  // Slides out of the yard onto the start square; `outcome` is the round's for the move. The
  // round calls it once it applied the move; the turn is played out when the pawn stands there.
  void LeaveYardWith(const rules::MoveOutcome& outcome);
  // The move being played out, as the round's rules applied it.
  const rules::MoveOutcome& outcome() const { return outcome_; }
  // Rests on `square` at once: placed on its centre, in its list, the square's layout asked for.
  void PlaceOn(LudoPathController* square);
  // Captured: back to the start square (or, `toYard`, slides to its yard place); its route starts over.
  void SendBack(bool toYard);
  // The effects of a capture made by this pawn, and of its arrival home.
  void ShowCaptureEffect();
  void ShowArrivalEffect();
  void SetTapEnabled(bool on);
  // Puts the pawn at once on the square at currentPath / on the last square of its route (the
  // round then plays out an arrival home).
  void DirectMove();
  void DirectMove_Completed();
  // Plays / stops the highlight animation.
  void InitializeAnim();
  void StopAnim();
  bool animPlaying() const { return animPlaying_; }

  // Where it stands: in the yard (its seat's PawnsStatic), walking, or resting on a square.
  bool walking() const { return walking_; }
  LudoPathController* CurrentSquare() const;
  // The highlight object (first child); the capture-effect instance.
  engine::GameObject* Highlight() const;
  engine::GameObject* captureEffect() const { return captureEffect_.get(); }
  engine::Button* TapTarget() const;

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  static engine::Routine OnMove(engine::Handle<LudoPawnController> self, int steps);
  static engine::Routine LeaveYard(engine::Handle<LudoPawnController> self);
  static engine::Routine SlideBack(engine::Handle<LudoPawnController> victim, engine::Vec3 target,
                                   bool toStartSquare);
  static engine::Routine DisableTapAfterStart(engine::Handle<LudoPawnController> self);
  RoundReports* Round() const;
  // Starts a slide to a world position over `seconds` (the pawn's position tween).
  void SlideTo(engine::Vec3 world, float seconds);
  // Where the pawn stands resting on `square`, as the round tells it.
  engine::Vec3 PositionOn(const LudoPathController* square) const;
  void ScaleTo(engine::Vec3 from, engine::Vec3 to, float seconds);

  // What the move being played out does, as the round's rules applied it.
  rules::MoveOutcome outcome_;
  bool walking_ = false;
  bool animPlaying_ = false;
  float animClock_ = 0;
  engine::Handle<engine::GameObject> captureEffect_;
};
