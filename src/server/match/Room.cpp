// Room helpers.
#include "server/match/Room.h"

namespace server::match {

// Gives rooms their text names and finds a member's seat; a value outside the enums falls back to
// "online" or "classic".
std::string_view WifiName(RoomKind kind) {
  switch (kind) {
    case RoomKind::Table: return "online";
    case RoomKind::Private: return "privateRoom";
    case RoomKind::Jackpot: return "jackpot";
  }
  return "online";
}

std::string_view ModeName(rules::GameMode mode) {
  switch (mode) {
    case rules::GameMode::classic: return "classic";
    case rules::GameMode::quick: return "quick";
    case rules::GameMode::arrow: return "arrow";
  }
  return "classic";
}

// Members stand in seat order, so the index is the seat; -1 when the account is not in the room.
int Room::MemberIndex(AccountId account) const {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].player.account == account) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace server::match
