// HistoryItems: the records of the deposit, withdrawal and game histories and of the leaderboard,
// their colour rules, and the row components that show them.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "net/Json.h"

namespace wallet {

// The app's status colours.
struct StatusColours {
  engine::Color red{0.86f, 0.16f, 0.16f, 1}, green{0.18f, 0.72f, 0.28f, 1}, yellow{0.98f, 0.78f, 0.12f, 1};
};
const StatusColours& Colours();

// Every field is read as text; a missing one reads as empty, a bare value as its JSON text.
std::string FieldText(const net::Json& record, const char* key);

struct PaymentData {
  std::string transaction_id, amount, payment_method, status, created_at;
};
using WithdrawData = PaymentData;
struct GameHistoryData {
  std::string id, userid, username, creater, seat_limit, type, game_mode, stake_money, game_status, win_money,
      playing_time, created_at;
};
struct LeaderboardData {
  std::string photo, username, points;
};
PaymentData ReadPaymentData(const net::Json& record);
GameHistoryData ReadGameHistoryData(const net::Json& record);
LeaderboardData ReadLeaderboardData(const net::Json& entry);

// Green only for exactly "Approved"; red otherwise.
engine::Color DepositStatusColour(const std::string& status);
// By the status in lower case: "approved" green, "failed" or "rejected" red, anything else yellow.
engine::Color WithdrawStatusColour(const std::string& status);
// Green only for exactly "Win"; red otherwise.
engine::Color GameStatusColour(const std::string& status);

}  // namespace wallet

class DepositHistoryItem : public engine::Component {
 public:
  engine::Handle<engine::Label> transactionIdText, amountText, statusText, dateText;
  void SetData(const wallet::PaymentData& data);
  static engine::GameObject* Make(engine::GameObject* parent);
};

class WithdrawHistoryItem : public engine::Component {
 public:
  engine::Handle<engine::Label> methodNameText, amountText, statusText, dateText;
  void SetData(const wallet::WithdrawData& data);
  static engine::GameObject* Make(engine::GameObject* parent);
};

class GameHistoryItem : public engine::Component {
 public:
  engine::Handle<engine::Label> playerNumberText, entryText, winAmountText, statusText, dateText;
  void SetData(const wallet::GameHistoryData& data);
  static engine::GameObject* Make(engine::GameObject* parent);
};

class LeaderboardItem : public engine::Component {
 public:
  engine::Handle<engine::Label> rankText, userNameText, amountText;
  engine::Handle<engine::Texture> profileImage;
  // Writes rank, name and "PKR" + points, then downloads the picture onto profileImage.
  void SetData(const std::string& rank, const wallet::LeaderboardData& data);
  static engine::GameObject* Make(engine::GameObject* parent, const std::string& name = "LeaderboardItem");
};
