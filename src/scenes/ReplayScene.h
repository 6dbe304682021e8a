// ReplayScene: a finished online match played again on the board from its record (round/MatchReplay.h),
// at 1x, 4x or 16x with pause, its dice checked again from the seeds.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "round/MatchReplay.h"
#include "rules/BoardGeometry.h"

namespace scenes {

void RegisterReplayScene();

// Scene paths of the replay's controls (under the camera "UI Root/Camera").
inline constexpr const char* kReplayControlsPath = "UI Root/Camera/Controls";

// Drives the replay: loads the scene's record, steps the model in game time at the chosen speed
// and places the pawns and the die after every step.
class MatchReplayer : public engine::Component {
 public:
  // Links the scene builder sets.
  engine::Handle<engine::Label> title, diceLine, status, step;
  engine::Handle<engine::Sprite> die;
  engine::Handle<engine::GameObject> pawnGroup;
  // The speed buttons with their speeds: the chosen one is lit.
  std::vector<std::pair<int, engine::Handle<engine::Sprite>>> speedButtons;
  rules::BoardKind kind = rules::BoardKind::FourSeat;

  void SetSpeed(int times);
  void TogglePause();
  int speed() const { return speed_; }
  bool paused() const { return paused_; }
  const MatchReplayModel& model() const { return model_; }
  bool loaded() const { return loaded_; }

  void Start() override;
  void Update() override;

 private:
  void Load();
  void Place();
  MatchReplayModel model_;
  bool loaded_ = false, paused_ = false;
  int speed_ = 1;
  double waited_ = 0;
  // A pawn the last step moved forward walks there square by square (a capture or a pawn leaving
  // its yard goes at once); every pawn eases toward the square it stands on.
  void Walk(float dt);
  void Ease(float dt);
  std::vector<std::array<engine::GameObject*, 4>> pawns_;
  std::vector<std::array<int, 4>> shown_;  // the route index each pawn stands on as drawn
  std::vector<std::array<engine::Vec3, 4>> targets_;
  double walkClock_ = 0;
  bool placed_ = false;
};

}  // namespace scenes
