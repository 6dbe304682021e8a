// ChatPanelModeChanger: switches the chat panel between the ready-made messages and the emoji grid.
#pragma once

#include "engine/Component.h"

namespace engine {
class GameObject;
}

// On the chat panel. Aimed at the player's own seat the panel offers the messages; aimed at an
// opponent, the emoji grid.
class ChatPanelModeChanger : public engine::Component {
 public:
  bool isMineChat = false;
  engine::GameObject* messageList = nullptr;
  engine::GameObject* messageScrollBar = nullptr;
  engine::GameObject* emojiList = nullptr;
  engine::GameObject* emojiScrollBar = nullptr;
  engine::GameObject* scrollPanel = nullptr;  // its Widget takes the view's rectangle
  engine::GameObject* emojiGrid = nullptr;    // its Grid takes the columns

  void SetChatMode(bool isMine) { isMineChat = isMine; }
  // Own seat: messages shown, emoji hidden, view (0, 0, 282 x 688), emoji grid 2 a row at
  // (0, 305). Opponent: the reverse, view (-205, 0, 692 x 688), emoji grid 4 a row at (-192, 305).
  // The emoji grid is laid out again.
  void ShowChatView();
};
