// SpriteNames: context-dependent picture names.
#include "frontend/SpriteNames.h"

#include <array>
#include <cstdlib>

#include "appstate/GameManager.h"
#include "engine/GameObject.h"
#include "frontend/Art.h"

namespace frontend {
namespace {

constexpr std::array<std::string_view, 16> kEmoji{
    "\U0001F600", "\U0001F602", "\U0001F60D", "\U0001F60E", "\U0001F621", "\U0001F62D", "\U0001F44D", "\U0001F44F",
    "\U0001F389", "\u2764\uFE0F", "\U0001F525", "\U0001F64F", "\U0001F62E", "\U0001F914", "\U0001F634", "\U0001F973"};

// Sprites with an on and an off look when they sit on a toggle.
bool HasToggleLooks(std::string_view name) { return name == "auto_toggle"; }

}  // namespace

std::string_view EmojiGlyph(int index) {
  // Both ends are checked, so a negative index or one past the last entry gives an empty view,
  // which ResolveSprite takes as no such emoji.
  return index >= 0 && index < int(kEmoji.size()) ? kEmoji[index] : std::string_view();
}

int EmojiCount() { return int(kEmoji.size()); }

ResolvedSprite ResolveSprite(const engine::Sprite& sprite) {
  const std::string& name = sprite.spriteName;
  ResolvedSprite r{name, ""};
  if (name.starts_with("emoji_")) {
    // The number starts after the six characters of the prefix, so "emoji_3" gives index 3. A
    // suffix without digits reads as 0, the first emoji.
    r.emoji = std::string(EmojiGlyph(std::atoi(name.c_str() + 6)));
    // An index outside the list falls back to the first glyph, because an empty emoji field would
    // tell the caller to draw art instead.
    if (r.emoji.empty()) r.emoji = std::string(EmojiGlyph(0));
    return r;
  }
  if (name == "board") {
    if (GameManager* gm = GameManager::Instance()) {
      int first = gm->playerColors[0];
      // Just 2, 3 and 4 select a recoloured board. With another first colour, or no GameManager,
      // art stays "board".
      if (first >= 2 && first <= 4) r.art = "board4p_" + std::string(ColourName(first));
    }
    return r;
  }
  if (name == "arrow_overlay") {
    const engine::GameObject* parent = sprite.gameObject()->parent();
    const auto* board = parent ? parent->GetComponent<engine::Sprite>() : nullptr;
    // An overlay with no parent, or a parent without a Sprite, gets the four-player arrows.
    r.art = board && board->spriteName.starts_with("board6p") ? "board6p_arrow" : "board_arrow";
    return r;
  }
  if (HasToggleLooks(name))
    if (const auto* t = sprite.gameObject()->GetComponent<engine::Toggle>()) r.art = name + (t->value ? "_on" : "_off");
  return r;
}

}  // namespace frontend
