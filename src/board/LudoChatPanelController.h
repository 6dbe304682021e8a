// ChatPanelController: the in-game chat panel: ready-made messages and priced emoji aimed at a seat.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "net/Json.h"

class RoundControllerBase;
class LudoPlayerController;
namespace engine {
class GameObject;
}
namespace net {
class SocketIOClient;
}

// On the game scene's chat panel. Online the choice goes out as REQ_CHAT and every client shows it
// when REQ_CHAT_RESULT comes back; with computer opponents (Online_Bot_Mode) it is shown at once
// and nothing is sent.
class ChatPanelController : public engine::Component {
 public:
  // Scene links: each child of MessageGrid is a button whose first child is a Label with the
  // message; each child of EmojiGrid is an emoji button (Sprite, Button, EmojiButton).
  engine::GameObject* MessageGrid = nullptr;
  engine::GameObject* EmojiGrid = nullptr;
  RoundControllerBase* RoundController = nullptr;  // found at start when unset
  std::shared_ptr<net::SocketIOClient> socket;     // taken from SocketManager at start
  // The game screen closes the panel (its slide-out).
  std::function<void()> closePanel;

  std::string _userNameToSend;
  bool isSend = true;
  float sendPauseSeconds = 2.5f;
  float showSeconds = 2.0f;

  void SendMsg(int i);
  void SendEmoji(int i);
  // A message (emoji -1) or an emoji (message empty).
  void Chat(const std::string& message, int emoji);
  void SetSendUserName(const std::string& name) { _userNameToSend = name; }
  void OnGetChatResult(const net::Json& evt);
  // Shows a text (with "." ) or an emoji index at the seat whose profile names `username`; false
  // when no seat does or the emoji index names no emoji.
  bool ShowAtSeat(const std::string& username, const std::string& message);

  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  static engine::Routine SendPause(engine::Handle<ChatPanelController> self);
  static engine::Routine HideLater(engine::Handle<engine::GameObject> shown, engine::Handle<ChatPanelController> self,
                                   int seat, int serial, float seconds);
  void BindButtons();
  void StartSendPause();
  LudoPlayerController* SeatOfName(const std::string& username, int& index) const;

  std::uint64_t handlerId_ = 0;
  bool registered_ = false;
  std::vector<int> shownSerial_;
};
