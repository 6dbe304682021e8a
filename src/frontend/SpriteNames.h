// SpriteNames: which picture a sprite shows, where that depends on more than its name.
#pragma once

#include <string>
#include <string_view>

#include "engine/Widgets.h"

namespace frontend {

struct ResolvedSprite {
  std::string art;    // name in the art painters
  std::string emoji;  // non-empty: draw this glyph instead (sprites "emoji_<n>")
};

// "board" is drawn in the match's seat colours (the yards match the pawns); the arrow-mode layer
// follows the board it lies on; a sprite on a toggle shows its "_on"/"_off" look where one exists;
// "emoji_<n>" is the n-th emoji of the chat's list.
ResolvedSprite ResolveSprite(const engine::Sprite& sprite);

// The chat's emoji in order (UTF-8); empty past the end.
std::string_view EmojiGlyph(int index);
int EmojiCount();

}  // namespace frontend
