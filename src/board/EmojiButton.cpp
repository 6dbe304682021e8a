// EmojiButton: price text, balance test and the shown deduction of one emoji.
#include "board/EmojiButton.h"

#include <algorithm>

#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "net/SocketIOClient.h"

void EmojiButton::Start() {
  // Dividing by a float keeps the fraction: 150 gives 1.5, where integer division would give 1.
  emojiPrice2 = static_cast<float>(emojiPrice) / 100.0f;
  if (emojiPriceText) emojiPriceText->text = JsonRequest::FloatText(emojiPrice2);
}

bool EmojiButton::IsPointsAvailable() const {
  const GameManager& gm = *GameManager::Instance();
  // The test is strict and does not add the balances: a price of 1.5 is refused with 1.5 in each,
  // and also with 1.0 in each.
  return emojiPrice2 < std::max(gm.WinningAmount, gm.Points);
}

void EmojiButton::Charge() {
  GameManager& gm = *GameManager::Instance();
  // Relies on IsPointsAvailable having passed: if Points do not exceed the price, WinningAmount
  // does, so neither balance drops below zero.
  if (gm.Points > emojiPrice2) gm.Points -= emojiPrice2;
  else gm.WinningAmount -= emojiPrice2;
  JsonRequest request;
  request.Add("userId", gm.UserID).Add("points", gm.Points).Add("winAmount", gm.WinningAmount).Add("emojiPrice", emojiPrice2);
  if (SocketManager* sm = SocketManager::Instance())
    if (auto socket = sm->GetSocketIOComponent()) socket->Emit("REQ_REDUCEEMOJIPRICE", request.json());
}

void EmojiButton::RefuseForBalance() {
  engine::Log("No Enough Coins");
  if (!messagePanel) return;
  messagePanel->SetActive(true);
  // Drops the hide still pending from an earlier refusal; otherwise a second refusal 2 s after the
  // first would be hidden after 1 s.
  CancelInvoke();
  Invoke([h = engine::Handle<EmojiButton>(this)] {
    if (h) h->OffMessagePanel();
  }, 3.0f);
}

void EmojiButton::OffMessagePanel() {
  if (messagePanel) messagePanel->SetActive(false);
}
