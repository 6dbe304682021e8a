// ChatUserNameSelectionButton: a seat's name button, which aims the chat panel at that seat.
#pragma once

#include <functional>

#include "engine/Component.h"

class ChatPanelController;
class ChatPanelModeChanger;
class LudoPlayerController;
namespace engine {
class Label;
}

// On a seat's name object, beside its Button. The seat's own name (not the label, which shows it
// in capitals) says at whom the panel is aimed.
class ChatUserNameSelectionButton : public engine::Component {
 public:
  engine::Label* userNameText = nullptr;
  LudoPlayerController* seat = nullptr;
  ChatPanelController* chatPanel = nullptr;
  ChatPanelModeChanger* modeChanger = nullptr;
  // The game screen opens the chat panel.
  std::function<void()> openPanel;

  // Own seat: the ready-made messages; an opponent: the emoji grid. Then the panel opens aimed there.
  void OnClick();
  void Awake() override;
};
