// LudoPathController: one square of the board; holds the pawns resting on it and takes the taps.
#pragma once

#include <array>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

class LudoPawnController;
class RoundReports;

class LudoPathController : public engine::Component {
 public:
  // Pawns resting here, in order of arrival. The pawns belong to their seats.
  std::vector<LudoPawnController*> Pawns;
  // Drawing depth of a pawn resting alone here; a walking pawn is drawn at depth 3.
  int PawnDepth = 2;
  // A safe (star) square: landing here never captures.
  bool IsStarPos = false;
  RoundReports* RoundController = nullptr;  // the scene's round, found when unset

  // Horizontal offsets from the centre, per number of pawns (2..7) sharing the square; the array
  // for n pawns is deltaWidth[n - 2].
  static const std::array<std::vector<float>, 6> deltaWidth;

  // Requests a layout of the pawns here; it runs 0.2 s later on the list as it is then.
  void CheckPawns();
  // The player tapped this square: the round moves one pawn of the turn seat; online it reports
  // the move to the server instead.
  void OnClick();

  // A home square: a child of the board group named "Center".
  bool IsHomeSquare() const;
  // Where a pawn resting here stands, in world units.
  engine::Vec3 Position() const;
  // The layout now, without the 0.2 s wait (the wait's end calls this): the round lays the pawns
  // here out by SharedOffset.
  void LayoutPawns();
  // Offset of pawn i of n sharing the square (x, y), in board units; eight or more pawns are laid
  // out in rows of at most seven.
  static engine::Vec3 SharedOffset(int index, int count);

  void Start() override;

 private:
  RoundReports* Round();
};
