// EmojiButton: one emoji of the chat panel's grid: its price, the balance test and the local charge.
#pragma once

#include "engine/Component.h"

namespace engine {
class GameObject;
class Label;
}  // namespace engine

// On each child of the chat panel's EmojiGrid (with the emoji's Sprite and a Button). The server
// charges the price when it relays the emoji; the deduction here only keeps the shown balance in
// step until the next balance report.
class EmojiButton : public engine::Component {
 public:
  int emojiPrice = 150;        // hundredths (scene value)
  float emojiPrice2 = 1.5f;    // emojiPrice / 100, the price charged
  engine::Label* emojiPriceText = nullptr;
  engine::GameObject* messagePanel = nullptr;  // "No Enough Coins"

  // The price is below the larger of WinningAmount and Points.
  bool IsPointsAvailable() const;
  // Takes the price from Points when Points exceed it, else from WinningAmount, and reports the
  // new balances with REQ_REDUCEEMOJIPRICE. Only after the emoji went out.
  void Charge();
  // Logs "No Enough Coins" and shows messagePanel for 3 s.
  void RefuseForBalance();
  void OffMessagePanel();

  void Start() override;
};
