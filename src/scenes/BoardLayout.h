// BoardLayout: design-space geometry of the four-seat and six-seat boards (pure, no engine, no SDL).
#pragma once

#include "rules/BoardGeometry.h"

namespace scenes {

// Design space: the portrait screen of 1080x1920 design pixels, origin at the centre of the screen,
// x to the right, y up. Rotations are in degrees, counter-clockwise positive.
constexpr float kDesignWidth = 1080;
constexpr float kDesignHeight = 1920;

struct Point {
  float x = 0, y = 0;
};

using BoardKind = rules::BoardKind;

// Both boards follow one scheme. The board has one arm per seat; each arm is three squares wide and
// six long, and the arms meet round a centre (a 3x3 square for four seats, a hexagon of side three
// squares for six). The loop holds 13 squares per seat (52 or 78) and runs clockwise on screen.
// Loop index 13*s is seat s's start square; the seat's route walks the loop from there for
// loopLength-1 squares, turns into its home column (5 squares up the middle of its own arm) and ends
// on its home square in the centre. Route index r is loop (13*s + r) % loopLength for
// r <= loopLength-2, home column r-(loopLength-1) after that, and the home square last.
// Safe (star) squares are the start squares and the squares eight after each start.
//
// Board positions (seat numbers here are board positions, 0 the local player's, clockwise):
//   four seats: yards bottom-left 0, top-left 1, top-right 2, bottom-right 3 (the classic cross);
//   six seats:  yards bottom 0, bottom-left 1, top-left 2, top 3, top-right 4, bottom-right 5.
class BoardLayout {
 public:
  static constexpr int kSquaresPerSeat = 13;
  static constexpr int kHomeColumnLength = 5;
  static constexpr int kPawnsPerSeat = 4;

  static BoardLayout For(BoardKind kind);
  static BoardLayout ForSeatCount(int players) {  // 2-4 players: four-seat board; 5-6: six-seat
    return For(players >= 5 ? BoardKind::SixSeat : BoardKind::FourSeat);
  }

  BoardKind kind() const { return kind_; }
  int seats() const { return seats_; }
  int loopLength() const { return seats_ * kSquaresPerSeat; }
  int routeLength() const { return loopLength() - 1 + kHomeColumnLength + 1; }  // 57 or 83

  float squareSize() const { return cell_; }       // side of one square
  float pawnSize() const { return cell_ * 0.82f; }  // a pawn standing alone on a square
  Point centre() const { return centre_; }         // centre of the board
  float width() const { return width_; }           // bounding box of the whole board art, frame included
  float height() const { return height_; }

  // Squares, in design space. Out-of-range arguments are the caller's bug (asserted).
  Point Loop(int loopIndex) const;
  Point HomeColumn(int seat, int step) const;   // step 0 next to the loop ... 4 next to home
  // Rotation of a square object, which a pawn resting on it takes: always upright (0), so that
  // pawns stand up on every arm; the squares' tilt is only drawn (LoopTilt, ArmTilt).
  float LoopRotation(int loopIndex) const { return 0 * loopIndex; }
  float ArmRotation(int seat) const { return 0 * seat; }
  // How the board picture turns a square: multiples of 90 on four seats, of 60 (plus 30) on six.
  float LoopTilt(int loopIndex) const;
  float ArmTilt(int seat) const;
  Point Home(int seat) const;                   // the seat's home square (in the "Center" group)
  Point At(const rules::Square& square) const;  // any square the rules core names (None: centre)
  Point YardSlot(int seat, int slot) const;     // slot 0..3: where a pawn waits in the yard
  Point YardCentre(int seat) const;
  float yardSize() const { return yardSize_; }  // side (four seats) or diameter (six) of a yard

  int StartLoopIndex(int seat) const { return seat * kSquaresPerSeat; }
  Point Route(int seat, int routeIndex) const;  // the scheme above, 0..routeLength()-1
  int RouteLoopIndex(int seat, int routeIndex) const;  // -1 past the loop part
  bool IsSafeLoopIndex(int loopIndex) const;    // start squares and the stars eight after them
  int StartSeatOfLoopIndex(int loopIndex) const;  // seat whose start square it is, else -1

  // Unit vectors in design space: the direction seat's arm points out from the centre, and the
  // across direction of the arm, toward the previous seat's arm (the start square lies on the
  // other side, toward the next seat's arm and the seat's own yard).
  Point ArmOut(int seat) const;
  Point ArmAcross(int seat) const;
  Point YardDirection(int seat) const;  // from the board centre toward the seat's yard

  // Where the seat's panel (photo, name, clock, die) sits, beside its yard above or below the board.
  Point SeatPanel(int seat) const;
  static constexpr float kSeatPanelWidth = 340;
  static constexpr float kSeatPanelHeight = 170;

 private:
  BoardLayout() = default;
  Point ArmSquare(int arm, int across, int along) const;  // across -1..1, along 0 (centre) .. 5 (tip)

  BoardKind kind_ = BoardKind::FourSeat;
  int seats_ = 4;
  float cell_ = 0;
  float apothem_ = 0;       // distance, in squares, from the centre to the base of each arm
  float armAngle0_ = 0;     // screen angle of arm 0 (degrees, clockwise from straight down)
  float yardDistance_ = 0;  // distance, in squares, from the centre to a yard's centre
  float yardSize_ = 0;
  float slotOffset_ = 0;    // half the distance between yard slots, in squares
  float width_ = 0, height_ = 0;
  Point centre_;
};

}  // namespace scenes
