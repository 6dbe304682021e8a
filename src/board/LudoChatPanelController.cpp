// ChatPanelController: sending, the send pause, receiving and the 2 s display at the aimed seat.
#include "board/LudoChatPanelController.h"

#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "board/EmojiButton.h"
#include "board/LudoPlayerController.h"
#include "board/RoundControllerBase.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "net/SocketIOClient.h"

namespace {

// The object's own Label is preferred; its descendants are searched only when it has none.
engine::Label* FirstLabel(engine::GameObject* o) {
  if (!o) return nullptr;
  if (auto* l = o->GetComponent<engine::Label>()) return l;
  return o->GetComponentInChildren<engine::Label>();
}

// Whole decimal index text ("3"); -1 for anything else.
int IndexOf(const std::string& text) {
  // At most four digits keeps the value at 9999 or below, so the sum cannot overflow. "12" becomes
  // 1, then 12; "3." and "-1" both give -1.
  if (text.empty() || text.size() > 4) return -1;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

void ChatPanelController::Start() {
  if (!RoundController) RoundController = RoundControllerBase::Instance();
  if (!socket)
    if (SocketManager* sm = SocketManager::Instance()) socket = sm->GetSocketIOComponent();
  // The flag keeps a repeated Start from registering a second handler, which would show each
  // message twice, and tells OnDestroy whether there is one to remove.
  if (socket && !registered_) {
    handlerId_ = socket->On("REQ_CHAT_RESULT", [h = engine::Handle<ChatPanelController>(this)](const net::Json& evt) {
      if (h) h->OnGetChatResult(evt);
    });
    registered_ = true;
  }
  BindButtons();
}

void ChatPanelController::OnEnable() { BindButtons(); }

void ChatPanelController::OnDestroy() {
  if (socket && registered_) socket->Off("REQ_CHAT_RESULT", handlerId_);
  registered_ = false;
}

// Each showing binds every message and emoji button to its index. The lists are set, not added
// to, so a panel shown many times still sends once per tap.
void ChatPanelController::BindButtons() {
  engine::Handle<ChatPanelController> self(this);
  // One binder serves both grids; the member pointer selects SendMsg or SendEmoji, and the child's
  // position becomes its argument.
  auto bind = [&](engine::GameObject* grid, void (ChatPanelController::*send)(int)) {
    if (!grid) return;
    const auto& buttons = grid->children();
    for (size_t i = 0; i < buttons.size(); ++i) {
      auto* b = buttons[i]->GetComponent<engine::Button>();
      if (!b) continue;
      // Removes every click action on the button, including any attached elsewhere, so other
      // actions for these buttons must be added after this runs.
      b->onClick.clear();
      b->AddOnClick([self, send, i] {
        if (self) (self.get()->*send)(static_cast<int>(i));
      });
    }
  };
  bind(MessageGrid, &ChatPanelController::SendMsg);
  bind(EmojiGrid, &ChatPanelController::SendEmoji);
}

void ChatPanelController::SendMsg(int i) {
  if (!isSend || !MessageGrid || i < 0 || i >= static_cast<int>(MessageGrid->children().size())) return;
  engine::GameObject* button = MessageGrid->children()[i];
  // The message is taken from the first child; a button without children is searched for a Label
  // on itself.
  engine::Label* label = button->children().empty() ? FirstLabel(button) : FirstLabel(button->children().front());
  if (!label) return;
  Chat(label->text, -1);
  StartSendPause();
}

void ChatPanelController::SendEmoji(int i) {
  if (!isSend || !EmojiGrid || i < 0 || i >= static_cast<int>(EmojiGrid->children().size())) return;
  auto* price = EmojiGrid->children()[i]->GetComponent<EmojiButton>();
  // Refusing returns before the send pause starts, so the player can pick another emoji at once.
  // An emoji without an EmojiButton is sent with no balance test and no charge.
  if (price && !price->IsPointsAvailable()) {
    engine::Log("not send emoji");
    price->RefuseForBalance();
    return;
  }
  Chat("", i);
  // With computer opponents nothing goes to the server, so nothing is charged there either.
  if (price && !GameManager::Instance()->Online_Bot_Mode) price->Charge();
  StartSendPause();
}

void ChatPanelController::Chat(const std::string& message, int emoji) {
  GameManager& gm = *GameManager::Instance();
  JsonRequest request;
  request.Add("roomid", gm.RoomID).Add("username", _userNameToSend);
  // The added period marks the message as text for ShowAtSeat: "Hello" goes out as "Hello." and
  // emoji 3 as "3". Without it a text made only of digits would be shown as an emoji.
  request.Add("message", emoji < 0 ? message + "." : std::to_string(emoji));
  if (gm.Online_Bot_Mode) {
    // Shown locally without the added period; ShowAtSeat therefore has a separate rule for this
    // mode.
    ShowAtSeat(_userNameToSend, emoji < 0 ? message : std::to_string(emoji));
    return;
  }
  if (socket) socket->Emit("REQ_CHAT", request.json());
}

void ChatPanelController::StartSendPause() {
  if (closePanel) closePanel();
  // Blocks both SendMsg and SendEmoji until SendPause sets it back, so messages and emoji share
  // one pause.
  isSend = false;
  StartRoutine(SendPause(engine::Handle<ChatPanelController>(this)));
}

engine::Routine ChatPanelController::SendPause(engine::Handle<ChatPanelController> self) {
  co_await engine::WaitSeconds(self->sendPauseSeconds);
  // The panel may have been destroyed during the wait, so the handle is tested again before the
  // flag is written.
  if (self) self->isSend = true;
}

void ChatPanelController::OnGetChatResult(const net::Json& evt) {
  if (net::JsonToString(evt, "result") != "success") return;
  const std::string username = net::JsonToString(evt, "username");
  const std::string message = net::JsonToString(evt, "message");
  if (!ShowAtSeat(username, message)) engine::Log("[CHAT] dropped a message for " + username);
}

// UserDetails and PlayerControllers are parallel lists, and the loop stops at the shorter one.
// With duplicate names the first seat wins. index is written only on a match, and the returned
// pointer can be null even then if that seat has no controller.
LudoPlayerController* ChatPanelController::SeatOfName(const std::string& username, int& index) const {
  if (!RoundController) return nullptr;
  const auto& details = RoundController->UserDetails;
  for (size_t i = 0; i < details.size() && i < RoundController->PlayerControllers.size(); ++i) {
    if (details[i].username != username) continue;
    index = static_cast<int>(i);
    return RoundController->PlayerControllers[i];
  }
  return nullptr;
}

bool ChatPanelController::ShowAtSeat(const std::string& username, const std::string& message) {
  int index = -1;
  LudoPlayerController* seat = SeatOfName(username, index);
  // Child 0 of Chat is the text bubble and child 1 the emoji sprite; both must exist before either
  // is touched.
  if (!seat || !seat->Chat || seat->Chat->children().size() < 2) return false;
  engine::GameObject* bubble = seat->Chat->children()[0];
  engine::GameObject* emoji = seat->Chat->children()[1];
  engine::GameObject* shown = nullptr;
  // "Hi." is text in both modes and "3" is emoji 3. "Good luck" without a period is text only with
  // computer opponents; online it falls to the emoji branch, has no valid index and is dropped.
  const bool text = message.find('.') != std::string::npos || (GameManager::Instance()->Online_Bot_Mode && IndexOf(message) < 0);
  if (text) {
    if (engine::Label* label = FirstLabel(bubble)) label->text = message;
    emoji->SetActive(false);
    bubble->SetActive(true);
    shown = bubble;
  } else {
    const int i = IndexOf(message);
    // Leaves before anything is switched or the serial moves, so whatever the seat is showing
    // stays and keeps its own timer.
    if (!EmojiGrid || i < 0 || i >= static_cast<int>(EmojiGrid->children().size())) return false;
    auto* source = EmojiGrid->children()[i]->GetComponent<engine::Sprite>();
    // The picture comes from this client's own grid, so the index means the same emoji for all
    // players only if their grids have the same order.
    if (auto* sprite = emoji->GetComponent<engine::Sprite>(); sprite && source) sprite->spriteName = source->spriteName;
    bubble->SetActive(false);
    emoji->SetActive(false);  // shown afresh, so the flight starts from the beginning
    emoji->SetActive(true);
    shown = emoji;
  }
  // Grows on demand to cover the seat; new entries start at 0, so a seat's first display has
  // serial 1.
  if (static_cast<int>(shownSerial_.size()) <= index) shownSerial_.resize(index + 1, 0);
  // Each display at a seat outdates the timers before it. A message at 0 s gets serial 1 and
  // another at 1 s serial 2; the first timer fires at 2 s, finds 2 and does nothing, and the
  // second hides its message at 3 s.
  const int serial = ++shownSerial_[index];
  StartRoutine(HideLater(engine::Handle<engine::GameObject>(shown), engine::Handle<ChatPanelController>(this), index,
                         serial, showSeconds));
  return true;
}

// Hides what a seat shows after the display time, unless something newer is showing there now.
engine::Routine ChatPanelController::HideLater(engine::Handle<engine::GameObject> shown,
                                               engine::Handle<ChatPanelController> self, int seat, int serial,
                                               float seconds) {
  co_await engine::WaitSeconds(seconds);
  // The panel and the shown object can each disappear during the wait, so both are tested before
  // the serial is read.
  if (!self || !shown) co_return;
  if (self->shownSerial_[seat] == serial) shown->SetActive(false);
}
