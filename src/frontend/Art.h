// Art: the game's pictures, drawn in code, looked up by sprite name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontend/Canvas.h"

namespace frontend {

// One drawn picture. Its size in design units is what a widget of size 0 shows; `border` (design
// units, left/top/right/bottom) marks a nine-slice picture whose edges keep their size when it is
// stretched.
struct SpriteArt {
  Canvas canvas{1, 1};
  float designWidth = 0, designHeight = 0;
  float border[4] = {0, 0, 0, 0};
  bool nineSlice() const { return border[0] + border[1] + border[2] + border[3] > 0; }
};

// Draws the sprite `name` at `scale` pixels per design unit; nullopt for a name no painter knows.
// Animated sprites have frames named "<name>#<i>" (see SpriteFrameCount).
//
// Names (colour = blue, red, green, yellow, purple, orange):
//   boards     "board" (four seats, blue/red/green/yellow from position 0), "board4p_<colour>"
//              (colours in order from <colour>), "board6p" / "board6p_<colour>", the arrow-mode
//              layers "board_arrow", "board6p_arrow"
//   pieces     "<colour>", "pawn_<colour>", "pawnBg_<colour>", "pawn_highlight", "Dice1".."Dice6",
//              "DiceInit", "diceRoll" (animated), "TurnMark_<colour>", "timer_circle_<colour>",
//              "turn_glow"
//   people     avatars "10".."21", "default", "avatar_default", "bot_marker"
//   marks      "chance_mark", "chance_empty", "coin", "coin_stack", "badge_1".."badge_4", "crown",
//              "trophy", "firework" (animated), "spark", "star", "arrow"
//   ui         "white", "circle", "ring", "rounded", "panel", "popup_bg", "seat_panel", "header",
//              "screen_bg", "button_<green|blue|red|orange|yellow|purple|grey>", "input_bg",
//              "toggle_on", "toggle_off", "check_on", "check_off", "dim", "icon_<name>" (back,
//              settings, close, sound, mute, chat, emoji, exit, help, plus, minus, left, right,
//              robot, person, clock, check, dice, refresh)
std::optional<SpriteArt> DrawSprite(std::string_view name, float scale);
// Frames of an animated sprite (0 for a still one).
int SpriteFrameCount(std::string_view name);

// Seat colours by name or by player-type number (1 blue .. 6 orange); unknown names give grey.
struct SeatColour {
  Rgba base, light, dark;
};
SeatColour ColourByName(std::string_view name);
SeatColour ColourByNumber(int playerType);
std::string_view ColourName(int playerType);  // "blue" .. "orange"; "" when out of range

// Painters of the groups above (ArtBoard.cpp, ArtPieces.cpp, ArtPeople.cpp, ArtUi.cpp), and of
// the game screen's own names (bars, trays, markers, effects; the squares' tap targets are clear).
std::optional<SpriteArt> DrawBoardSprite(std::string_view name, float scale);
std::optional<SpriteArt> DrawPieceSprite(std::string_view name, float scale);
std::optional<SpriteArt> DrawPeopleSprite(std::string_view name, float scale);
std::optional<SpriteArt> DrawUiSprite(std::string_view name, float scale);
std::optional<SpriteArt> DrawGameSprite(std::string_view name, float scale);  // ArtGame.cpp

// A blank picture of a design size at a scale (at least one pixel each way).
SpriteArt BlankArt(float designWidth, float designHeight, float scale);

}  // namespace frontend
