// LudoChatScene: the game scene's chat content: message list, priced emoji grid, seat name buttons.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

class ChatPanelController;
class LudoPlayerController;
namespace engine {
class GameObject;
}

// The ready-made messages and the emoji (sprite name, price in hundredths) of the scene. The
// server charges its own price per emoji index; the reference server's defaults match these.
inline constexpr std::array<std::string_view, 8> kChatMessages = {
    "Hello", "Good luck", "Well played", "Hurry up", "Nice move", "Oops", "Thanks", "Bye"};
inline constexpr int kEmojiCount = 8;
inline constexpr int kEmojiPriceHundredths = 150;

// Builds, under `chatPanel`, the message list and the emoji grid with their views and the "No
// Enough Coins" panel; under `camera`, the always-active "ChatController" that owns the panel's
// sending and the seats' display (so its timers and its result handler run while the panel is
// hidden); and a chat name button on the name of every seat. `openPanel` / `closePanel` slide
// the panel in and out.
ChatPanelController* BuildChat(engine::GameObject* camera, engine::GameObject* chatPanel,
                               const std::vector<LudoPlayerController*>& seats, std::function<void()> openPanel,
                               std::function<void()> closePanel);
