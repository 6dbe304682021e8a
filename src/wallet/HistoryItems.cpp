// HistoryItems: records, colours and rows.
#include "wallet/HistoryItems.h"

#include <algorithm>
#include <cctype>

#include "lobby/kit/WidgetSpecs.h"
#include "profile/ImageDownload.h"

namespace wallet {

// Built on the first call and shared from then on, so the returned reference stays valid for
// callers to keep.
const StatusColours& Colours() {
  static const StatusColours colours;
  return colours;
}

// Turns any field into text for display, so callers needn't care whether the server sent a number
// or a string: 250 and "250" both give "250". A missing or null field, or a record that is no
// object, gives "". Strings are taken with get, because dump would keep their quotes.
std::string FieldText(const net::Json& record, const char* key) {
  if (!record.is_object()) return "";
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// Values are matched to the struct's fields by position, and all are text, so a changed order
// would compile and show the wrong fields. Missing keys become empty text instead of rejecting the
// record.
PaymentData ReadPaymentData(const net::Json& r) {
  return {FieldText(r, "transaction_id"), FieldText(r, "amount"), FieldText(r, "payment_method"),
          FieldText(r, "status"), FieldText(r, "created_at")};
}

// Filled by position as well; the order here has to follow the struct's declaration.
GameHistoryData ReadGameHistoryData(const net::Json& r) {
  return {FieldText(r, "id"),          FieldText(r, "userid"),      FieldText(r, "username"),
          FieldText(r, "creater"),     FieldText(r, "seat_limit"),  FieldText(r, "type"),
          FieldText(r, "game_mode"),   FieldText(r, "stake_money"), FieldText(r, "game_status"),
          FieldText(r, "win_money"),   FieldText(r, "playing_time"), FieldText(r, "created_at")};
}

// The rank is not among the fields read: the leaderboard derives it from the entry's place in the
// list.
LeaderboardData ReadLeaderboardData(const net::Json& e) {
  return {FieldText(e, "photo"), FieldText(e, "username"), FieldText(e, "points")};
}

// The comparison is exact, capitals included; each status other than "Approved" is red.
engine::Color DepositStatusColour(const std::string& status) {
  return status == "Approved" ? Colours().green : Colours().red;
}

// Compares in lower case, so "Rejected" and "REJECTED" are both red. A status that is neither
// approved, failed nor rejected, an empty one included, is yellow.
engine::Color WithdrawStatusColour(const std::string& status) {
  std::string s = status;
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char can hold for bytes beyond ASCII.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  if (s == "approved") return Colours().green;
  if (s == "failed" || s == "rejected") return Colours().red;
  return Colours().yellow;
}

// Green needs exactly "Win"; each other status is red.
engine::Color GameStatusColour(const std::string& status) {
  return status == "Win" ? Colours().green : Colours().red;
}

}  // namespace wallet

namespace {

using engine::GameObject;
using engine::Handle;

// Must agree with the 960 by 150 cells of the lists in HistoryControllers, which place the rows
// without measuring them.
constexpr float kRowWidth = 960, kRowHeight = 150;

// A row's frame: its size for the grid and its background.
GameObject* RowFrame(GameObject* parent, const std::string& name) {
  GameObject* row = kit::MakeNode(name, parent);
  auto* area = row->AddComponent<engine::Widget>();
  area->width = kRowWidth;
  // The 14 taken off leaves a gap between neighbours: 136 high in a cell of 150.
  area->height = kRowHeight - 14;
  kit::MakeSprite(row, {.name = "Bg", .sprite = "seat_panel", .width = kRowWidth, .height = kRowHeight - 14});
  return row;
}

// Makes a label with no text yet; the SetData of each row type fills it in.
Handle<engine::Label> Text(GameObject* row, const char* name, kit::TextStyle style, int size, float width, float x,
                           float y, engine::Label::Align align) {
  return kit::MakeLabel(row, {.name = name, .style = style, .fontSize = size, .width = width, .x = x, .y = y,
                              .align = align});
}

constexpr auto kLeft = engine::Label::Align::Left, kRight = engine::Label::Align::Right;

}  // namespace

// The amount and the status share one colour, worked out once from the status. Each label is
// checked on its own, so a row lacking one still shows the rest.
void DepositHistoryItem::SetData(const wallet::PaymentData& d) {
  const engine::Color colour = wallet::DepositStatusColour(d.status);
  if (transactionIdText) transactionIdText->text = d.transaction_id;
  if (amountText) {
    amountText->text = "PKR" + d.amount;
    amountText->color = colour;
  }
  if (statusText) {
    statusText->text = d.status;
    statusText->color = colour;
  }
  if (dateText) dateText->text = d.created_at;
}

GameObject* DepositHistoryItem::Make(GameObject* parent) {
  GameObject* row = RowFrame(parent, "DepositHistoryItem");
  auto* item = row->AddComponent<DepositHistoryItem>();
  // With x as a label's centre, the left column, 560 wide at -170, runs from -450 to 110 and the
  // right one, 320 wide at 290, from 130 to 450. Widening either by more than the 20 between them
  // makes them overlap.
  item->transactionIdText = Text(row, "transactionIdText", kit::TextStyle::Body, 34, 560, -170, 30, kLeft);
  item->dateText = Text(row, "dateText", kit::TextStyle::Caption, 28, 560, -170, -30, kLeft);
  item->amountText = Text(row, "amountText", kit::TextStyle::Value, 36, 320, 290, 30, kRight);
  item->statusText = Text(row, "statusText", kit::TextStyle::Caption, 30, 320, 290, -30, kRight);
  return row;
}

// Shows the payment method where a deposit row has its transaction id, and takes the three-colour
// status, so a withdrawal still waiting is told apart from a refused one.
void WithdrawHistoryItem::SetData(const wallet::WithdrawData& d) {
  const engine::Color colour = wallet::WithdrawStatusColour(d.status);
  if (methodNameText) methodNameText->text = d.payment_method;
  if (amountText) {
    amountText->text = "PKR " + d.amount;
    amountText->color = colour;
  }
  if (statusText) {
    statusText->text = d.status;
    statusText->color = colour;
  }
  if (dateText) dateText->text = d.created_at;
}

GameObject* WithdrawHistoryItem::Make(GameObject* parent) {
  GameObject* row = RowFrame(parent, "WithdrawHistoryItem");
  auto* item = row->AddComponent<WithdrawHistoryItem>();
  // Uses the same columns as the deposit row, so changes to one layout should be weighed against
  // the other.
  item->methodNameText = Text(row, "methodNameText", kit::TextStyle::Body, 34, 560, -170, 30, kLeft);
  item->dateText = Text(row, "dateText", kit::TextStyle::Caption, 28, 560, -170, -30, kLeft);
  item->amountText = Text(row, "amountText", kit::TextStyle::Value, 36, 320, 290, 30, kRight);
  item->statusText = Text(row, "statusText", kit::TextStyle::Caption, 30, 320, 290, -30, kRight);
  return row;
}

// The stake is written with a minus sign for each match, won or lost, and stays in its default
// colour; only the winnings and the result are coloured by the outcome.
void GameHistoryItem::SetData(const wallet::GameHistoryData& d) {
  const engine::Color colour = wallet::GameStatusColour(d.game_status);
  if (playerNumberText) playerNumberText->text = d.seat_limit + "Player";
  if (entryText) entryText->text = "-PKR " + d.stake_money;
  if (winAmountText) {
    winAmountText->text = d.win_money;
    winAmountText->color = colour;
  }
  if (statusText) {
    statusText->text = d.game_status;
    statusText->color = colour;
  }
  if (dateText) dateText->text = d.playing_time;
}

GameObject* GameHistoryItem::Make(GameObject* parent) {
  GameObject* row = RowFrame(parent, "GameHistoryItem");
  auto* item = row->AddComponent<GameHistoryItem>();
  item->playerNumberText = Text(row, "playerNumberText", kit::TextStyle::Body, 34, 300, -300, 30, kLeft);
  item->entryText = Text(row, "entryText", kit::TextStyle::Caption, 30, 300, -300, -30, kLeft);
  item->dateText = Text(row, "dateText", kit::TextStyle::Caption, 28, 360, 20, -30, engine::Label::Align::Center);
  item->statusText = Text(row, "statusText", kit::TextStyle::Heading, 34, 260, 20, 30, engine::Label::Align::Center);
  // Stands at height 0, midway between the two lines at 30 and -30, as the only text in its
  // column.
  item->winAmountText = Text(row, "winAmountText", kit::TextStyle::Value, 36, 240, 340, 0, kRight);
  return row;
}

// Used for fixed rows as well as new ones, so it can run many times on one item. The rank comes in
// as text because the record has none.
void LeaderboardItem::SetData(const std::string& rank, const wallet::LeaderboardData& d) {
  if (rankText) rankText->text = rank;
  if (userNameText) userNameText->text = d.username;
  if (amountText) amountText->text = "PKR" + d.points;
  if (!d.photo.empty())
    FetchImage(d.photo, [picture = profileImage](std::shared_ptr<engine::Image> image) {
      if (picture) picture->image = std::move(image);
    });
}

// The name lets the leaderboard tell its fixed rows apart as Top1 to Top3.
GameObject* LeaderboardItem::Make(GameObject* parent, const std::string& name) {
  GameObject* row = RowFrame(parent, name);
  auto* item = row->AddComponent<LeaderboardItem>();
  item->rankText = Text(row, "rankText", kit::TextStyle::Title, 48, 110, -400, 0, engine::Label::Align::Center);
  GameObject* photo = kit::MakeNode("profileImage", row, -270, 0);
  auto* picture = photo->AddComponent<engine::Texture>();
  picture->width = picture->height = 104;
  // Names the picture used while no image has been set, which covers the wait for the download and
  // players without a photo.
  picture->placeholder = "avatar_default";
  item->profileImage = picture;
  item->userNameText = Text(row, "userNameText", kit::TextStyle::Body, 36, 400, 0, 0, kLeft);
  item->amountText = Text(row, "amountText", kit::TextStyle::Value, 38, 260, 330, 0, kRight);
  return row;
}
