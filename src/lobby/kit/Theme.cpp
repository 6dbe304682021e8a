// Theme: the menu's one look.
#include "lobby/kit/Theme.h"

namespace kit {

// Turns the roles of buttons and texts into concrete looks: a sprite name, or a font size with a
// colour, weight and outline. Callers reach both mappings through one shared theme object.
std::string Theme::ButtonSprite(Style style) const {
  switch (style) {
    case Style::Primary: return "button_green";
    case Style::Secondary: return "button_blue";
    case Style::Danger: return "button_red";
    case Style::Neutral: return "button_grey";
    case Style::Accent: return "button_orange";
    case Style::Special: return "button_purple";
  }
  // Reached only by a value outside the enum, which then looks like Neutral.
  return "button_grey";
}

TextLook Theme::Text(TextStyle style) const {
  switch (style) {
    case TextStyle::Title: return {54, gold, true, true};
    case TextStyle::Heading: return {34, gold, true, false};
    case TextStyle::Body: return {44, white, true, false};
    case TextStyle::Caption: return {30, muted, true, false};
    case TextStyle::Value: return {40, white, true, false};
  }
  return {};
}

// Built on the first call and const, so references to it stay valid until the program exits.
const Theme& theme() {
  static const Theme t;
  return t;
}

}  // namespace kit
