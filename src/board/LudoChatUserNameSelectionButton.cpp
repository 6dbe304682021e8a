// ChatUserNameSelectionButton: aiming the chat panel at a seat.
#include "board/LudoChatUserNameSelectionButton.h"

#include "appstate/GameManager.h"
#include "board/LudoChatPanelController.h"
#include "board/LudoChatPanelModeChanger.h"
#include "board/LudoPlayerController.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"

// Turns a click on a seat's name into an open chat panel aimed at that seat, with the view chosen
// before the panel opens.
void ChatUserNameSelectionButton::Awake() {
  if (auto* b = gameObject()->GetComponent<engine::Button>())
    b->AddOnClick([h = engine::Handle<ChatUserNameSelectionButton>(this)] {
      if (h) h->OnClick();
    });
}

void ChatUserNameSelectionButton::OnClick() {
  // The seat's name wins over the label's text; with neither set the name is empty and the click
  // does nothing.
  const std::string name = seat ? seat->nickName() : userNameText ? userNameText->text : std::string();
  if (name.empty()) return;
  const bool mine = name == GameManager::Instance()->UserName;
  if (modeChanger) {
    modeChanger->SetChatMode(mine);
    modeChanger->ShowChatView();
  }
  if (openPanel) openPanel();
  if (chatPanel) chatPanel->SetSendUserName(name);
}
