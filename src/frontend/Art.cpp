// Art: the colour palette and the dispatch of sprite names to their painters.
#include "frontend/Art.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace frontend {
namespace {

// Holds the seat palette, makes blank canvases and finds the painter for a sprite name. Colours
// are looked up by name or by number in one table, and sprite names are offered to each painter
// group in turn until one returns art.
struct NamedColour {
  std::string_view name;
  uint32_t base, light, dark;
};

constexpr std::array<NamedColour, 6> kSeatColours{{
    {"blue", 0x2B7BF2, 0x74B4FF, 0x1447A8},
    {"red", 0xEE3B36, 0xFF8079, 0xA61C18},
    {"green", 0x25B254, 0x6FE394, 0x13793A},
    {"yellow", 0xFFC21A, 0xFFE27A, 0xC08700},
    {"purple", 0x9747DD, 0xC792FF, 0x62209E},
    {"orange", 0xFF7B17, 0xFFB063, 0xBF500A},
}};

SeatColour Make(const NamedColour& c) { return {Hex(c.base), Hex(c.light), Hex(c.dark)}; }

}  // namespace

SeatColour ColourByName(std::string_view name) {
  for (const auto& c : kSeatColours)
    if (c.name == name) return Make(c);
  // A neutral grey for names outside the table; ColourByNumber passes "" to get it for numbers out
  // of range.
  return {Hex(0x9AA3AF), Hex(0xCBD2DB), Hex(0x5B6472)};
}

SeatColour ColourByNumber(int playerType) {
  if (playerType < 1 || playerType > 6) return ColourByName("");
  // Numbers start at 1 and follow the table's order, so reordering rows would change which colour
  // a number means.
  return Make(kSeatColours[playerType - 1]);
}

std::string_view ColourName(int playerType) {
  if (playerType < 1 || playerType > 6) return "";
  return kSeatColours[playerType - 1].name;
}

SpriteArt BlankArt(float designWidth, float designHeight, float scale) {
  // Rounds up so no edge is cut, and keeps at least one pixel: width 10.5 at scale 1.5 gives 16.
  // The art keeps the unscaled design size.
  int w = std::max(1, int(std::ceil(designWidth * scale)));
  int h = std::max(1, int(std::ceil(designHeight * scale)));
  SpriteArt art{Canvas(w, h), designWidth, designHeight, {0, 0, 0, 0}};
  return art;
}

std::optional<SpriteArt> DrawSprite(std::string_view name, float scale) {
  if (name.empty()) return std::nullopt;
  if (auto a = DrawBoardSprite(name, scale)) return a;
  if (auto a = DrawGameSprite(name, scale)) return a;
  if (auto a = DrawPieceSprite(name, scale)) return a;
  if (auto a = DrawPeopleSprite(name, scale)) return a;
  if (auto a = DrawUiSprite(name, scale)) return a;
  return std::nullopt;
}

int SpriteFrameCount(std::string_view name) {
  if (name == "diceRoll" || name == "dice_roll") return 8;
  if (name == "particle_arrive" || name == "particle_capture") return 8;
  if (name == "firework") return 12;
  return 0;
}

}  // namespace frontend
