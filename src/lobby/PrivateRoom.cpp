// PrivateRoom: room codes, fee checks, prizes, the share text and the room data.
#include "lobby/PrivateRoom.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <random>

#include "appstate/GameManager.h"

namespace private_room {
namespace {

// A text of digits only, as a whole number that fits an int; nullopt otherwise.
std::optional<int> Digits(const std::string& text) {
  // The largest int, 2147483647, has ten digits. Stopping longer texts here keeps stoll within its
  // range.
  if (text.empty() || text.size() > 10) return std::nullopt;
  // Signs, points and inner blanks are refused. The unsigned char matters because isdigit is
  // undefined for negative values.
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return std::nullopt;
  const long long value = std::stoll(text);
  // Ten digits can still be too many: "3000000000" gets this far and is refused.
  if (value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  // For " 25 " the first kept position is 1 and the last is 2, which gives "25".
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::optional<int> RoomIdOfCode(const std::string& code) {
  if (code.size() <= kDrawnDigits) return std::nullopt;
  // "12345670042" leaves "0042", which reads as room 42.
  std::optional<int> id = Digits(code.substr(kDrawnDigits));
  if (!id || *id == 0) return std::nullopt;
  return id;
}

std::string FeeRefusal(const std::string& typed, float points) {
  const std::string fee = Trim(typed);
  if (fee.empty()) return "Please Enter Entry Fee";
  std::optional<int> value = Digits(fee);
  if (!value) return "The entry fee must be a whole number of PKR.";
  if (*value < kMinimumFee) return "Minimum Entry Fee 10 PKR";
  // A fee equal to the points passes: 50 points are enough for a fee of 50.
  if (points < static_cast<float>(*value)) return "Not having enough coins.";
  return "";
}

Prizes PrizesFor(int fee, GamePlayType seats, int commission) {
  Prizes p;
  const long long f = fee;
  // Multiplied in long long so that a large fee does not overflow, and divided last so that only
  // the final result is cut to a whole number: fee 11 at commission 5 gives 2090 / 100 = 20.
  p.win = static_cast<int>(f * (100 - commission) * 2 / 100);
  // The four-seat prizes are fixed at 2 and 1.2 times the fee, and the commission plays no part in
  // them.
  if (seats != GamePlayType::two) {
    p.fourFirst = static_cast<int>(f * 2);
    p.fourSecond = static_cast<int>(f * 120 / 100);
  }
  return p;
}

void ApplyCreateChoice(GameManager& gm, int fee) {
  const Prizes p = PrizesFor(fee, gm._GamePlayType, gm.Commission);
  gm.RoomStakeMoney = fee;
  gm.RoomWinMoney = static_cast<float>(p.win);
  // Only the amounts of the chosen seat count are written; those of the other keep their earlier
  // values.
  if (gm._GamePlayType == GamePlayType::two) {
    gm.WinAmt_2 = static_cast<float>(p.win);
  } else {
    gm.WinAmt_4_1 = static_cast<float>(p.fourFirst);
    gm.WinAmt_4_2 = static_cast<float>(p.fourSecond);
  }
}

std::string DrawRoomDigits() {
  static std::mt19937 random{std::random_device{}()};
  // Both bounds are inclusive, hence the - 1. Every draw has exactly seven digits, the length
  // RoomIdOfCode cuts off.
  return std::to_string(std::uniform_int_distribution<int>(kDrawnLow, kDrawnEnd - 1)(random));
}

RoomInfo ReadRoomInfo(kit::AnswerReader& r) {
  RoomInfo info;
  info.seatLimit = r.Int("seatlimit");
  // Without a seat limit the other fields are not read and keep their defaults.
  if (!r.ok() || info.seatLimit == 0) return info;
  info.gameMode = r.Loose("gamemode");
  info.stake = r.Int("stakemoney");
  info.win = r.Int("winmoney");
  return info;
}

bool ApplyRoomInfo(GameManager& gm, const RoomInfo& info) {
  // Cleared first, so that the flag of an earlier quick match does not last into this room; only
  // "quick" sets it again.
  gm.speedMode = false;
  if (info.seatLimit == 0) return false;
  if (info.gameMode == "classic") gm._GameMode = GameMode::classic;
  else if (info.gameMode == "arrow") gm._GameMode = GameMode::arrow;
  else if (info.gameMode == "quick") {
    gm._GameMode = GameMode::quick;
    gm.speedMode = true;
  }
  gm.RoomStakeMoney = info.stake;
  gm.RoomWinMoney = static_cast<float>(info.win);
  // Any other seat limit leaves _GamePlayType as it was, and an unknown mode text likewise leaves
  // _GameMode.
  if (info.seatLimit == 2) gm._GamePlayType = GamePlayType::two;
  else if (info.seatLimit == 4) gm._GamePlayType = GamePlayType::four;
  return true;
}

// Does not touch the room's stake and prize; ApplyCreateChoice or ApplyRoomInfo writes them later.
void ResetForPrivateRoom(GameManager& gm) {
  gm._Wifi = WIFI::privateRoom;
  gm._GamePlayType = GamePlayType::two;
  gm.Online_Bot_Mode = false;
  gm.isPracticeMode = false;
  gm.JackpotID = -1;
}

}  // namespace private_room
