// ArtPeople: the avatar portraits ("10" to "21"), the default avatar and the computer marker.
#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/Art.h"

namespace frontend {
namespace {

// Turns a sprite name into a round picture: DrawPeopleSprite picks a row of kPeople for Portrait,
// or calls DefaultAvatar or BotMarker. Each painter starts from BlankArt and lays shapes from back
// to front, so a later call covers an earlier one and the order of calls matters. Positions are
// mostly fractions of the side in pixels, so a picture keeps its proportions when the scale s
// changes. A name that matches nothing here yields nullopt instead of an empty picture.
struct Look {
  // The shirt colour also paints the cap of hair style 4, so changing it recolours both.
  uint32_t background, skin, hair, shirt;
  int hairStyle;  // 0 short, 1 long, 2 bun, 3 spiky, 4 cap, 5 curly
  bool glasses, beard;
};

// Twelve people, one per avatar name "10".."21".
constexpr Look kPeople[12] = {
    {0x4F8CFF, 0xF2C7A5, 0x3B2A20, 0xFF6B4A, 0, false, false},
    {0xFF7FA8, 0xE8B48E, 0x1E1A18, 0x7C4DFF, 1, false, false},
    {0x3FCF8E, 0xC98E62, 0x24160F, 0xFFC83D, 3, false, false},
    {0xFFB547, 0xF5D0B5, 0xC9692B, 0x2F9BFF, 2, true, false},
    {0x9A6BFF, 0x8D5A3B, 0x141010, 0x35C46A, 5, false, false},
    {0x31C6D4, 0xF0C09A, 0x6B4A2B, 0xE8455A, 4, false, false},
    {0xFF6961, 0xD9A07A, 0x2B1D14, 0x3E5BD6, 0, true, true},
    {0x6CD05F, 0xF4CBB0, 0xE3B04B, 0x9B59D0, 1, false, false},
    {0x5B7CFA, 0xA8714E, 0x1A1412, 0xFF9F1C, 3, false, true},
    {0xF28FD0, 0xF7D6BF, 0x8A3B1E, 0x22B8A8, 2, false, false},
    {0xFFCF40, 0xC48660, 0x2A2A2A, 0xD6336C, 4, true, false},
    {0x45B7FF, 0xEDBD99, 0x4A3426, 0x58C470, 5, false, false},
};

// P scales a point and L a length from fractions of the side to pixels. Long hair goes down before
// the shirt, neck and face so that it stays behind them; front hair, beard, eyes and mouth follow
// the face.
SpriteArt Portrait(const Look& p, float s) {
  SpriteArt art = BlankArt(200, 200, s);
  Canvas& cv = art.canvas;
  float n = cv.width();
  auto P = [&](float x, float y) { return Vec2{x * n, y * n}; };
  auto L = [&](float v) { return v * n; };
  Rgba skin = Hex(p.skin), hair = Hex(p.hair), shade = Darker(skin, 0.12f);
  cv.Circle(P(0.5f, 0.5f), L(0.5f), Paint::Radial(P(0.5f, 0.35f), L(0.62f), Lighter(Hex(p.background), 0.3f), Darker(Hex(p.background), 0.2f)));
  if (p.hairStyle == 1) cv.RoundRect(L(0.27f), L(0.26f), L(0.46f), L(0.56f), L(0.2f), hair);
  cv.Ellipse(P(0.5f, 1.04f), L(0.38f), L(0.3f), Paint::Linear(P(0, 0.75f), Lighter(Hex(p.shirt), 0.15f), P(0, 1), Darker(Hex(p.shirt), 0.15f)));
  cv.RoundRect(L(0.44f), L(0.62f), L(0.12f), L(0.14f), L(0.04f), shade);
  cv.Circle(P(0.29f, 0.5f), L(0.045f), shade);
  cv.Circle(P(0.71f, 0.5f), L(0.045f), shade);
  cv.Ellipse(P(0.5f, 0.47f), L(0.205f), L(0.235f), Paint::Radial(P(0.45f, 0.4f), L(0.3f), Lighter(skin, 0.12f), skin));
  // Hair on top of the face.
  Vec2 top = P(0.5f, 0.35f);
  switch (p.hairStyle) {
    case 0:
    case 1:
    case 2:
      // max() intersects a circle with the area above a slanted line. The line is at 0.37 of the
      // height in the middle, 0.32 at x = 0.3 and 0.42 at x = 0.7, which gives a fringe swept to
      // one side.
      cv.Fill(0, 0, n, n, [&](float x, float y) {
        return std::max(SdCircle({x, y}, top, L(0.22f)), y - L(0.37f) - (x - L(0.5f)) * 0.25f);
      }, hair);
      if (p.hairStyle == 2) cv.Circle(P(0.5f, 0.15f), L(0.085f), hair);
      break;
    case 3: {
      std::vector<Vec2> spikes{P(0.28f, 0.42f)};
      for (int i = 0; i <= 6; ++i) {
        float x = 0.28f + i * 0.44f / 6;
        // Even points sit in the valleys at 0.27; the odd ones are tips at 0.15, 0.12 and 0.18 for
        // i = 1, 3 and 5, so the middle spike is the tallest.
        spikes.push_back(P(x, i % 2 ? 0.12f + 0.03f * (i % 3) : 0.27f));
      }
      spikes.push_back(P(0.72f, 0.42f));
      // This last point pulls the lower edge up in the middle and keeps the forehead clear.
      spikes.push_back(P(0.5f, 0.32f));
      cv.Polygon(spikes, hair);
      break;
    }
    case 4:
      cv.Fill(0, 0, n, n, [&](float x, float y) {
        return std::max(SdCircle({x, y}, P(0.5f, 0.36f), L(0.225f)), y - L(0.33f));
      }, Hex(p.shirt));
      // The brim runs from 0.30 to 0.78, past the cap's right edge at 0.725, so the cap points to
      // the right.
      cv.RoundRect(L(0.3f), L(0.3f), L(0.48f), L(0.06f), L(0.03f), Darker(Hex(p.shirt), 0.2f));
      break;
    default:
      for (int i = 0; i < 9; ++i) {
        // The angles run from 0.95 to 2.05 pi. With y growing downwards, i = 4 gives 1.5 pi, the
        // top of the head.
        float a = 3.14159f * (0.95f + i * 1.1f / 8);
        cv.Circle({top.x + std::cos(a) * L(0.19f), top.y + std::sin(a) * L(0.15f) + L(0.03f)}, L(0.075f), hair);
      }
      cv.Circle(P(0.5f, 0.25f), L(0.1f), hair);
      break;
  }
  if (p.beard)
    cv.Fill(0, 0, n, n, [&](float x, float y) {
      // Keeps the part of the circle below 0.55. The mouth is drawn later, so it stays visible on
      // the beard.
      return std::max(SdCircle({x, y}, P(0.5f, 0.5f), L(0.2f)), L(0.55f) - y);
    }, hair);
  Rgba ink = Hex(0x2A1E1A);
  for (float ex : {0.42f, 0.58f}) {
    cv.Ellipse(P(ex, 0.48f), L(0.024f), L(0.032f), ink);
    cv.Circle(P(ex + 0.008f, 0.47f), L(0.009f), Hex(0xFFFFFF));
    cv.Line(P(ex - 0.03f, 0.41f), P(ex + 0.03f, 0.405f), L(0.014f), Darker(hair, 0.1f));
  }
  cv.Ellipse(P(0.36f, 0.56f), L(0.035f), L(0.02f), Rgba{1, 0.45f, 0.45f, 0.35f});
  cv.Ellipse(P(0.64f, 0.56f), L(0.035f), L(0.02f), Rgba{1, 0.45f, 0.45f, 0.35f});
  cv.Fill(0, 0, n, n, [&](float x, float y) {
    // A thin ring cut off above 0.55 leaves its lower arc, which reads as a smile.
    return std::max(std::abs(SdCircle({x, y}, P(0.5f, 0.52f), L(0.075f))) - L(0.011f), L(0.55f) - y);
  }, Hex(0x8A2E2E));
  if (p.glasses) {
    for (float ex : {0.42f, 0.58f}) cv.Ring(P(ex, 0.48f), L(0.055f), L(0.012f), Hex(0x1C1C28));
    cv.Line(P(0.475f, 0.475f), P(0.525f, 0.475f), L(0.012f), Hex(0x1C1C28));
  }
  // Trims the shirt, which reaches beyond the disc. The radius is half a pixel short, so the value
  // falls from 1 to 0 over the last pixel and hits 0 exactly at n / 2.
  cv.MaskAlpha([&](float x, float y) { return 0.5f - SdCircle({x, y}, P(0.5f, 0.5f), L(0.5f) - 0.5f); });
  cv.Ring(P(0.5f, 0.5f), L(0.485f), L(0.015f), Rgba{1, 1, 1, 0.35f});
  return art;
}

SpriteArt DefaultAvatar(float s) {
  SpriteArt art = BlankArt(200, 200, s);
  Canvas& cv = art.canvas;
  float n = cv.width();
  cv.Circle({n / 2, n / 2}, n / 2, Paint::Linear({0, 0}, Hex(0xC9D2E3), {0, n}, Hex(0x8D98B3)));
  cv.Circle({n / 2, n * 0.4f}, n * 0.17f, Hex(0xF4F6FA));
  cv.Ellipse({n / 2, n * 0.95f}, n * 0.33f, n * 0.28f, Hex(0xF4F6FA));
  cv.MaskAlpha([&](float x, float y) { return 0.5f - SdCircle({x, y}, {n / 2, n / 2}, n / 2 - 0.5f); });
  return art;
}

// A round blue badge; the scene writes "BOT" on it (the robot is "icon_robot").
SpriteArt BotMarker(float s) {
  SpriteArt art = BlankArt(48, 48, s);
  Canvas& cv = art.canvas;
  float n = cv.width();
  // The radius is one unit less than half the side, so this shadow, moved down by one unit, still
  // ends at the bottom edge.
  cv.Circle({n / 2, n / 2 + s}, n / 2 - s, Rgba{0, 0, 0, 0.3f});
  cv.Circle({n / 2, n / 2}, n / 2 - s, Hex(0xFFFFFF));
  cv.Circle({n / 2, n / 2}, n / 2 - 3.5f * s, Paint::Linear({0, 0}, Hex(0x45B8FF), {0, n}, Hex(0x1659C9)));
  return art;
}

}  // namespace

std::optional<SpriteArt> DrawPeopleSprite(std::string_view name, float s) {
  if (name == "default" || name == "avatar_default") return DefaultAvatar(s);
  if (name == "bot_marker") return BotMarker(s);
  // This test also lets "22" to "29" through; the range check below rejects them before they can
  // index past the twelve rows.
  if (name.size() == 2 && name[0] >= '1' && name[0] <= '2' && name[1] >= '0' && name[1] <= '9') {
    int k = (name[0] - '0') * 10 + (name[1] - '0');
    if (k >= 10 && k <= 21) return Portrait(kPeople[k - 10], s);
  }
  return std::nullopt;
}

}  // namespace frontend
