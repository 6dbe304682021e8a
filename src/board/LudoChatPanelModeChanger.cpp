// ChatPanelModeChanger: the two views of the chat panel.
#include "board/LudoChatPanelModeChanger.h"

#include "engine/GameObject.h"
#include "engine/Widgets.h"

namespace {

// Shows either the message list or the emoji list of a chat panel, with its scroll bar, from one
// flag that must be set before ShowChatView applies it; objects left unset are skipped.
void Show(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}

}  // namespace

void ChatPanelModeChanger::ShowChatView() {
  Show(messageList, isMineChat);
  Show(messageScrollBar, isMineChat);
  Show(emojiList, !isMineChat);
  Show(emojiScrollBar, !isMineChat);
  if (scrollPanel) {
    scrollPanel->transform().localPosition = {isMineChat ? 0.0f : -205.0f, 0, 0};
    if (auto* view = scrollPanel->GetComponent<engine::Widget>()) {
      view->width = isMineChat ? 282 : 692;
      view->height = 688;
    }
  }
  if (emojiGrid) {
    emojiGrid->transform().localPosition = {isMineChat ? 0.0f : -192.0f, 305, 0};
    if (auto* grid = emojiGrid->GetComponent<engine::Grid>()) {
      grid->columns = isMineChat ? 2 : 4;
      // Runs after the column count is set, so the layout uses the new number.
      grid->Reposition();
    }
  }
}
