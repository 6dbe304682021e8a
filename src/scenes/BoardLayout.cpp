// BoardLayout: positions of the squares, yards and seat panels of both boards.
#include "scenes/BoardLayout.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace scenes {
namespace {

constexpr float kPi = 3.14159265358979f;

// Internally the geometry is built in screen terms (y down, angles clockwise from straight down)
// and turned into design space (y up, centred) at the end.
struct ScreenVec {
  float x, y;
};

ScreenVec Rotated(ScreenVec v, float degrees) {
  float r = degrees * kPi / 180.0f;
  float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

ScreenVec Down(float degrees) { return Rotated({0, 1}, degrees); }
ScreenVec Right(float degrees) { return Rotated({1, 0}, degrees); }

Point ToDesign(ScreenVec screenPixels) {
  return {screenPixels.x - kDesignWidth / 2, kDesignHeight / 2 - screenPixels.y};
}

Point DesignDirection(ScreenVec v) { return {v.x, -v.y}; }

float NormalisedDegrees(float d) {
  while (d > 180) d -= 360;
  while (d <= -180) d += 360;
  return d;
}

// Board centre on screen: the upper part, with a row of seat panels above and below the board.
constexpr ScreenVec kBoardCentre{540, 940};
constexpr float kTopPanelRow = 310;
constexpr float kBottomPanelRow = 1565;

}  // namespace

BoardLayout BoardLayout::For(BoardKind kind) {
  BoardLayout b;
  b.kind_ = kind;
  b.centre_ = ToDesign(kBoardCentre);
  if (kind == BoardKind::FourSeat) {
    b.seats_ = 4;
    b.cell_ = 66;
    b.apothem_ = 1.5f;                        // half the 3x3 centre
    b.armAngle0_ = 0;                         // arm 0 points straight down
    b.yardDistance_ = 4.5f * std::sqrt(2.0f);  // the 6x6 corner square's centre
    b.yardSize_ = 6 * b.cell_;
    b.slotOffset_ = 1.15f;
    b.width_ = b.height_ = 15 * b.cell_ + 2 * 16;  // the 15x15 cross and its frame
  } else {
    b.seats_ = 6;
    b.cell_ = 52;
    b.apothem_ = 1.5f * std::sqrt(3.0f);  // hexagon of side 3
    b.armAngle0_ = -30;                   // so that yard 0 lies straight down
    b.yardDistance_ = 7.6f;
    b.yardSize_ = 2 * 2.3f * b.cell_;  // a disc touching both neighbouring arms
    b.slotOffset_ = 0.95f;
    float halfW = 0, halfH = 0;
    for (int s = 0; s < b.seats_; ++s) {
      for (int along : {0, 5}) {
        for (int across : {-1, 1}) {
          Point p = b.ArmSquare(s, across, along);
          halfW = std::max(halfW, std::abs(p.x - b.centre_.x) + 0.71f * b.cell_);
          halfH = std::max(halfH, std::abs(p.y - b.centre_.y) + 0.71f * b.cell_);
        }
      }
      Point y = b.YardCentre(s);
      halfW = std::max(halfW, std::abs(y.x - b.centre_.x) + b.yardSize_ / 2);
      halfH = std::max(halfH, std::abs(y.y - b.centre_.y) + b.yardSize_ / 2);
    }
    float margin = 0.45f * b.cell_;  // room for the plate's rim
    b.width_ = 2 * (halfW + margin);
    b.height_ = 2 * (halfH + margin);
  }
  return b;
}

Point BoardLayout::ArmOut(int seat) const {
  return DesignDirection(Down(armAngle0_ + 360.0f / seats_ * seat));
}

Point BoardLayout::ArmAcross(int seat) const {
  return DesignDirection(Right(armAngle0_ + 360.0f / seats_ * seat));
}

Point BoardLayout::YardDirection(int seat) const {
  return DesignDirection(Down(armAngle0_ + 360.0f / seats_ * (seat + 0.5f)));
}

float BoardLayout::ArmTilt(int seat) const {
  assert(seat >= 0 && seat < seats_);
  // A clockwise screen angle is a negative design-space rotation.
  return NormalisedDegrees(-(armAngle0_ + 360.0f / seats_ * seat)) + 0.0f;
}

Point BoardLayout::ArmSquare(int arm, int across, int along) const {
  Point out = ArmOut(arm), side = ArmAcross(arm);
  float d = apothem_ + along + 0.5f;
  return {centre_.x + cell_ * (d * out.x + across * side.x),
          centre_.y + cell_ * (d * out.y + across * side.y)};
}

Point BoardLayout::Loop(int loopIndex) const {
  assert(loopIndex >= 0 && loopIndex < loopLength());
  int seat = loopIndex / kSquaresPerSeat, k = loopIndex % kSquaresPerSeat;
  int next = (seat + 1) % seats_;
  if (k <= 4) return ArmSquare(seat, -1, 4 - k);  // inward, beside the seat's own yard
  if (k <= 10) return ArmSquare(next, 1, k - 5);   // outward on the next arm
  if (k == 11) return ArmSquare(next, 0, 5);       // the next arm's tip
  return ArmSquare(next, -1, 5);                   // the corner before the next start square
}

float BoardLayout::LoopTilt(int loopIndex) const {
  assert(loopIndex >= 0 && loopIndex < loopLength());
  int seat = loopIndex / kSquaresPerSeat, k = loopIndex % kSquaresPerSeat;
  return ArmTilt(k <= 4 ? seat : (seat + 1) % seats_);
}

Point BoardLayout::HomeColumn(int seat, int step) const {
  assert(seat >= 0 && seat < seats_ && step >= 0 && step < kHomeColumnLength);
  return ArmSquare(seat, 0, 4 - step);
}

Point BoardLayout::Home(int seat) const {
  assert(seat >= 0 && seat < seats_);
  // Centroid of the centre's triangle that faces the seat's arm.
  Point out = ArmOut(seat);
  float d = apothem_ * 2.0f / 3.0f;
  return {centre_.x + cell_ * d * out.x, centre_.y + cell_ * d * out.y};
}

Point BoardLayout::At(const rules::Square& square) const {
  switch (square.kind) {
    case rules::Square::Kind::Loop:
      return Loop(square.index);
    case rules::Square::Kind::HomeColumn:
      return HomeColumn(square.position, square.index);
    case rules::Square::Kind::Home:
      return Home(square.position);
    case rules::Square::Kind::None:
      break;
  }
  return centre_;
}

Point BoardLayout::YardCentre(int seat) const {
  assert(seat >= 0 && seat < seats_);
  Point dir = YardDirection(seat);
  return {centre_.x + cell_ * yardDistance_ * dir.x, centre_.y + cell_ * yardDistance_ * dir.y};
}

Point BoardLayout::YardSlot(int seat, int slot) const {
  assert(slot >= 0 && slot < kPawnsPerSeat);
  Point c = YardCentre(seat);
  float o = slotOffset_ * cell_;
  float dx = (slot % 2 == 0) ? -o : o;
  float dy = (slot < 2) ? o : -o;  // slots 0 and 1 on the upper row
  return {c.x + dx, c.y + dy};
}

int BoardLayout::RouteLoopIndex(int seat, int routeIndex) const {
  assert(seat >= 0 && seat < seats_ && routeIndex >= 0 && routeIndex < routeLength());
  if (routeIndex > loopLength() - 2) return -1;
  return (StartLoopIndex(seat) + routeIndex) % loopLength();
}

Point BoardLayout::Route(int seat, int routeIndex) const {
  int loop = RouteLoopIndex(seat, routeIndex);
  if (loop >= 0) return Loop(loop);
  int step = routeIndex - (loopLength() - 1);
  if (step < kHomeColumnLength) return HomeColumn(seat, step);
  return Home(seat);
}

bool BoardLayout::IsSafeLoopIndex(int loopIndex) const {
  int k = loopIndex % kSquaresPerSeat;
  return k == 0 || k == 8;
}

int BoardLayout::StartSeatOfLoopIndex(int loopIndex) const {
  return loopIndex % kSquaresPerSeat == 0 ? loopIndex / kSquaresPerSeat : -1;
}

Point BoardLayout::SeatPanel(int seat) const {
  assert(seat >= 0 && seat < seats_);
  float left = kSeatPanelWidth / 2 + 20, right = kDesignWidth - left;
  ScreenVec s{};
  if (seats_ == 4) {
    static constexpr bool kTop[4] = {false, true, true, false};
    static constexpr bool kLeft[4] = {true, true, false, false};
    s = {kLeft[seat] ? left : right, kTop[seat] ? kTopPanelRow : kBottomPanelRow};
  } else {
    static constexpr int kColumn[6] = {1, 0, 0, 1, 2, 2};
    static constexpr bool kTop[6] = {false, false, true, true, true, false};
    float x = kColumn[seat] == 0 ? left : kColumn[seat] == 1 ? kDesignWidth / 2 : right;
    s = {x, kTop[seat] ? kTopPanelRow : kBottomPanelRow};
  }
  return ToDesign(s);
}

}  // namespace scenes
