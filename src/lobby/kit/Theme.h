// Theme: the one look of the menu's widgets: button styles, text styles, colours and sizes.
#pragma once

#include <string>

#include "engine/Widgets.h"

namespace kit {

// A button's role; the theme turns it into a look.
enum class Style { Primary, Secondary, Danger, Neutral, Accent, Special };
// A text's role.
enum class TextStyle { Title, Heading, Body, Caption, Value };

struct TextLook {
  int fontSize = 32;
  engine::Color colour;
  bool bold = false;
  bool outline = false;
};

struct Theme {
  engine::Color white{1, 1, 1, 1};
  engine::Color gold{1, 0.84f, 0.35f, 1};
  engine::Color dark{0.1f, 0.12f, 0.3f, 1};
  engine::Color muted{1, 1, 1, 0.7f};
  // Outline of text drawn on buttons and titles.
  engine::Color outline{0.08f, 0.06f, 0.2f, 1};
  // The dark veil behind a modal.
  engine::Color veil{0, 0, 0, 0.62f};

  float buttonWidth = 420, buttonHeight = 110;
  int buttonFontSize = 40;
  // Share of a button's width its label may fill.
  float buttonTextShare = 0.88f;
  float fieldWidth = 720, fieldHeight = 100;
  float rowWidth = 960, rowHeight = 120;
  float headerHeight = 150;
  // The menu's bottom tabs, across the foot of the design screen.
  float footerHeight = 180;
  // Design screen (world units, origin at its centre, y up).
  float screenWidth = 1080, screenHeight = 1920;

  // Anchors on the design screen: the y of a centre `inset` below the top edge or above the
  // bottom one, the x of one `inset` right of the left edge or left of the right one.
  float Top(float inset) const { return screenHeight / 2 - inset; }
  float Bottom(float inset) const { return -screenHeight / 2 + inset; }
  float Left(float inset) const { return -screenWidth / 2 + inset; }
  float Right(float inset) const { return screenWidth / 2 - inset; }

  // The sprite of a button of this style.
  std::string ButtonSprite(Style style) const;
  TextLook Text(TextStyle style) const;
  // Line height of a text of this size, as layouts count it.
  static float LineHeight(int fontSize) { return fontSize * 1.2f; }
};

// The menu's theme.
const Theme& theme();

}  // namespace kit
