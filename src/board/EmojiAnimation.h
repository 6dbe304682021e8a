// EmojiAnimation: the flight of an emoji shown at a seat, from its start to its end position.
#pragma once

#include "engine/Component.h"
#include "engine/Transform.h"

// On a seat's emoji sprite (child 1 of the seat's "Chat"); each time the sprite is shown its
// position tween is set from `from` to `to` and played from the start.
class EmojiAnimation : public engine::Component {
 public:
  engine::Vec3 from, to;  // the seat's emojiStartPosition and emojiEndPosition (local)
  float duration = 0.6f;

  void OnEnable() override;
};
