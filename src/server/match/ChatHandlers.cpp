// Chat lines and emoji relayed to the room; an emoji is charged at the server's own price.
#include "net/Log.h"
#include "server/match/MatchService.h"
#include "server/match/Wire.h"

namespace server::match {

namespace {

// The bytes are read as unsigned: with a signed char, the bytes of UTF-8 letters from 0x80 up
// would be negative and count as control characters.
bool HasControlCharacters(std::string_view text) {
  for (unsigned char ch : text) {
    if (ch < 0x20 || ch == 0x7f) return true;
  }
  return false;
}

// Once the room is seated, the referee's seats are the list of players; before that it is
// room.members. RelayToRoom makes the same choice, so the name check and the delivery agree on who
// is in the room.
bool SitsInRoom(const Room& room, std::string_view name) {
  if (room.Seated()) {
    for (int s = 0; s < room.referee->SeatCount(); ++s) {
      if (room.referee->Seat(s).player.name == name) return true;
    }
    return false;
  }
  for (const RoomMember& m : room.members) {
    if (m.player.name == name) return true;
  }
  return false;
}

}  // namespace

void MatchService::RelayToRoom(const Room& room, std::string_view event, const net::Json& payload) {
  if (room.Seated()) {
    room.referee->Broadcast(event, payload);
    return;
  }
  for (const RoomMember& m : room.members) out_.Emit(m.conn, event, payload);
}

// Every check comes before the charge, and the relay comes after it, so a refused line costs
// nothing and an unpaid emoji is not shown.
void MatchService::OnChat(const Context& c, const net::Json& p) {
  const std::string_view event = "REQ_CHAT", answer = "REQ_CHAT_RESULT";
  auto roomId = WholeField(p, "roomid");
  auto mine = roomOf_.find(c.player.account);
  // The room must be known to exist here, because rooms_[...] below would otherwise insert an
  // empty entry and dereference it.
  if (!roomId || mine == roomOf_.end() || mine->second != *roomId || !rooms_.count(*roomId))
    return Refuse(c, event, "not in that room", answer);
  const Room& room = *rooms_[*roomId];
  auto aimed = TextField(p, "username", 60);
  auto message = TextField(p, "message", settings_.maxChatLength);
  if (!aimed || !SitsInRoom(room, *aimed)) return Refuse(c, event, "nobody of that name in the room", answer);
  if (!message || message->empty() || HasControlCharacters(*message)) return Refuse(c, event, "bad message", answer);
  const std::int64_t now = clock_.NowMs();
  if (auto last = lastChatMs_.find(c.player.account); last != lastChatMs_.end() && now - last->second < settings_.chatGapMs)
    return Refuse(c, event, "too many chat lines", answer);
  // A message without a dot must be an index into emojiPrices: "3" is charged as emoji 3 if there
  // is one, and "hi" is refused. A message with a dot is relayed as text, free of charge.
  if (message->find('.') == std::string::npos) {
    auto index = ParseWhole(*message);
    if (!index || *index >= static_cast<std::int64_t>(settings_.emojiPrices.size()))
      return Refuse(c, event, "no such emoji", answer);
    if (Status charged = ChargeEmoji(c, room, static_cast<std::size_t>(*index)); !charged)
      return Refuse(c, event, charged.reason(), answer);
  }
  // Recorded only for a line that is relayed, so refused attempts do not lengthen the wait.
  lastChatMs_[c.player.account] = now;
  net::Json relay = net::Json::object();
  relay["result"] = "success";
  relay["username"] = *aimed;
  relay["message"] = *message;
  RelayToRoom(room, answer, relay);
}

// Taken from points when they exceed the price, otherwise from winnings, as the client shows it.
Status MatchService::ChargeEmoji(const Context& c, const Room& room, std::size_t index) {
  const Paisa price = settings_.emojiPrices[index];
  if (price <= 0) return Status::Ok();
  const AccountId account = c.player.account;
  BalanceKind kind = BalanceKind::Points;
  // Points must exceed the price, while winnings need only reach it: at a price of 500, 501 points
  // pay from points, but exactly 500 turn to winnings. The price is never split between the two.
  if (money_.Balance(account, BalanceKind::Points) <= price) {
    if (money_.Balance(account, BalanceKind::Winnings) < price) return Status::Refuse("No Enough Coins");
    kind = BalanceKind::Winnings;
  }
  // The counter gives each charge a key of its own, so sending the same emoji twice posts two
  // charges; bootMs_ sets the keys of this run apart from another's.
  const std::string key = "emoji:" + std::to_string(bootMs_) + ":" + std::to_string(++emojiSeq_) + ":" +
                          std::to_string(account);
  MoneyOutcome outcome = money_.Post({account, kind, -price, "emoji", "room:" + std::to_string(room.id), key});
  net::Log("[MONEY] emoji " + std::to_string(index) + " at " + RupeeText(price) + " from account " +
           std::to_string(account) + ": " + std::string(OutcomeName(outcome)));
  // The balances read above only choose the kind; the outcome of the posting decides whether the
  // emoji counts as paid.
  if (outcome != MoneyOutcome::Written) return Status::Refuse("No Enough Coins");
  lastEmojiPrice_[account] = price;
  return Status::Ok();
}

// The client's report of the price it deducted on its own: a claim, compared and logged; the
// charge itself was made when the emoji was relayed.
void MatchService::OnReduceEmojiPrice(const Context& c, const net::Json& p) {
  if (NamesOther(c, p, "userId")) return Refuse(c, "REQ_REDUCEEMOJIPRICE", "the payload names another user");
  auto claimed = TextField(p, "emojiPrice");
  auto charged = lastEmojiPrice_.find(c.player.account);
  std::optional<Paisa> price = claimed ? ParseRupees(*claimed) : std::nullopt;
  // No recorded charge, an unreadable claim and a different price all end in a log line only; no
  // balance changes here.
  if (charged == lastEmojiPrice_.end() || !price || *price != charged->second) {
    net::Log("[MONEY] account " + std::to_string(c.player.account) + " reports an emoji price of " +
             claimed.value_or("?") + "; the server charged " +
             (charged == lastEmojiPrice_.end() ? std::string("nothing") : RupeeText(charged->second)));
  }
}

}  // namespace server::match
