// LudoChatScene: builds the chat panel's content and wires the seats' name buttons to it.
#include "board/LudoChatScene.h"

#include <string>

#include "board/EmojiAnimation.h"
#include "board/EmojiButton.h"
#include "board/LudoChatPanelController.h"
#include "board/LudoChatPanelModeChanger.h"
#include "board/LudoChatUserNameSelectionButton.h"
#include "board/LudoPlayerController.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"

namespace {

using engine::GameObject;

// Creates the chat panel's nodes and connects them through plain pointers. The grids are filled
// and laid out first, then the mode changer gets the objects it toggles, then the controller gets
// the two grids, and last each seat's name object gets a component pointing at both. That order
// matters, because each stage uses pointers made by the one before.
GameObject* Node(const std::string& name, GameObject* parent, float x = 0, float y = 0) {
  GameObject* o = GameObject::Create(name, parent);
  o->transform().localPosition = {x, y, 0};
  return o;
}

engine::Label* AddLabel(GameObject* o, const std::string& text, int size) {
  auto* l = o->AddComponent<engine::Label>();
  l->text = text;
  l->fontSize = size;
  return l;
}

engine::Sprite* AddSprite(GameObject* o, const std::string& name, float w, float h) {
  auto* s = o->AddComponent<engine::Sprite>();
  s->spriteName = name;
  s->width = w;
  s->height = h;
  return s;
}

engine::Grid* AddGrid(GameObject* o, int columns, float w, float h) {
  auto* g = o->AddComponent<engine::Grid>();
  g->columns = columns;
  g->cellWidth = w;
  g->cellHeight = h;
  return g;
}

void BuildMessages(GameObject* grid) {
  for (size_t i = 0; i < kChatMessages.size(); ++i) {
    // The row is named after its index in kChatMessages, so the first message is "0" and the last
    // "7".
    GameObject* row = Node(std::to_string(i), grid);
    AddSprite(row, "chat_row", 260, 70);
    auto* b = row->AddComponent<engine::Button>();
    b->width = 260;
    b->height = 70;
    AddLabel(Node("Text", row), std::string(kChatMessages[i]), 28);
  }
}

void BuildEmoji(GameObject* grid, GameObject* refusal) {
  for (int i = 0; i < kEmojiCount; ++i) {
    GameObject* cell = Node(std::to_string(i), grid);
    // Cell name and sprite name share the index: cell "3" shows "emoji_3".
    AddSprite(cell, "emoji_" + std::to_string(i), 120, 120);
    auto* b = cell->AddComponent<engine::Button>();
    b->width = b->height = 120;
    auto* price = cell->AddComponent<EmojiButton>();
    price->emojiPrice = kEmojiPriceHundredths;
    // The label is created empty; the amount travels separately as a number of hundredths, so 150
    // stands for 1.50.
    price->emojiPriceText = AddLabel(Node("Price", cell, 0, -70), "", 22);
    // All cells share the one refusal panel created by BuildChat.
    price->messagePanel = refusal;
  }
}

}  // namespace

ChatPanelController* BuildChat(GameObject* camera, GameObject* chatPanel, const std::vector<LudoPlayerController*>& seats,
                               std::function<void()> openPanel, std::function<void()> closePanel) {
  // The view switch moves the scroll panel and the emoji grid by fixed offsets (the opponent view
  // 205 + 192 to the left); this holder shifts both views so that each sits centred in the panel.
  constexpr float kViewShift = 157;
  GameObject* holder = Node("ChatContent", chatPanel, kViewShift, 0);
  GameObject* view = Node("ScrollPanel", holder, 0, 0);
  auto* rect = view->AddComponent<engine::Widget>();
  rect->width = 282;
  rect->height = 688;
  GameObject* messages = Node("MessageList", view);
  // The -157 cancels the holder's shift, which puts the message column at x = 0 of the panel while
  // the scroll panel is at 0.
  GameObject* messageGrid = Node("MessageGrid", messages, -kViewShift, 305);
  AddGrid(messageGrid, 1, 270, 80);
  GameObject* messageBar = Node("MessageScrollBar", chatPanel, 150, 0);
  GameObject* emojiList = Node("EmojiList", view);
  // In the opponent view the grid's origin ends up at 157 - 205 - 192 = -240 from the panel's
  // origin, which is one and a half cells of 160 to the left.
  GameObject* emojiGrid = Node("EmojiGrid", emojiList, -192, 305);
  AddGrid(emojiGrid, 4, 160, 170);
  GameObject* emojiBar = Node("EmojiScrollBar", chatPanel, 360, 0);
  GameObject* refusal = Node("NoEnoughCoins", camera, 0, 0);
  refusal->transform().depth = 60;
  AddSprite(refusal, "panel_window", 600, 200);
  AddLabel(Node("Text", refusal), "No Enough Coins", 36);
  refusal->SetActive(false);
  BuildMessages(messageGrid);
  BuildEmoji(emojiGrid, refusal);
  // Both layouts wait until the cells exist, since these calls can only place what is already in
  // the grid.
  messageGrid->GetComponent<engine::Grid>()->Reposition();
  emojiGrid->GetComponent<engine::Grid>()->Reposition();

  auto* modes = chatPanel->AddComponent<ChatPanelModeChanger>();
  modes->messageList = messages;
  modes->messageScrollBar = messageBar;
  modes->emojiList = emojiList;
  modes->emojiScrollBar = emojiBar;
  modes->scrollPanel = view;
  modes->emojiGrid = emojiGrid;

  auto* chat = Node("ChatController", camera)->AddComponent<ChatPanelController>();
  chat->MessageGrid = messageGrid;
  chat->EmojiGrid = emojiGrid;
  chat->closePanel = std::move(closePanel);

  for (LudoPlayerController* seat : seats) {
    if (!seat) continue;
    GameObject* name = seat->gameObject()->child("Nickname");
    if (!name) continue;
    // A button already on the name is reused, and its existing click handlers are left in place.
    auto* b = name->GetComponent<engine::Button>();
    if (!b) b = name->AddComponent<engine::Button>();
    b->width = 220;
    b->height = 44;
    auto* aim = name->AddComponent<ChatUserNameSelectionButton>();
    // Null when the name object has no Label; the click handler checks for that.
    aim->userNameText = name->GetComponent<engine::Label>();
    aim->seat = seat;
    aim->chatPanel = chat;
    aim->modeChanger = modes;
    aim->openPanel = openPanel;
    // The seat's own Chat pointer wins and the child of that name is the fallback. Two children
    // are required because the flight goes on the second one, index 1.
    GameObject* chatChild = seat->Chat ? seat->Chat : seat->gameObject()->child("Chat");
    if (chatChild && chatChild->children().size() >= 2) {
      // The seat's positions are in the seat's space; the emoji moves inside "Chat".
      const engine::Vec3 at = chatChild->transform().localPosition;
      auto* flight = chatChild->children()[1]->AddComponent<EmojiAnimation>();
      // A start x of 100 with "Chat" at x = 30 gives 70. Only the position is subtracted, so this
      // relies on "Chat" having no scale or rotation of its own.
      flight->from = {seat->emojiStartPosition.x - at.x, seat->emojiStartPosition.y - at.y, 0};
      flight->to = {seat->emojiEndPosition.x - at.x, seat->emojiEndPosition.y - at.y, 0};
    }
  }
  return chat;
}
