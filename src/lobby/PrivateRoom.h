// PrivateRoom: the rules of private rooms that need no screen: the room code, the entry fee checks,
// the prizes, the share text, and the server's room-data answer and what it sets in the app state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "appstate/Enums.h"
#include "lobby/kit/AnswerReader.h"

class GameManager;

namespace private_room {

// The creator's seven digits come first in a room code; the server's room id follows.
inline constexpr std::size_t kDrawnDigits = 7;
inline constexpr int kDrawnLow = 1000000, kDrawnEnd = 9999999;  // drawn from [low, end)
inline constexpr int kMinimumFee = 10;

// The room id in a typed code: everything after the first seven characters, read as a whole
// number. Nullopt for a code shorter than eight characters, for a tail that is not all digits (or
// too long for a room id) and for a room id of 0.
std::optional<int> RoomIdOfCode(const std::string& code);

// The refusal of a typed entry fee, empty when it passes, checked in this order: empty, not a whole
// number, below the minimum, above the player's points (winnings and bonus do not count).
std::string FeeRefusal(const std::string& typed, float points);

struct Prizes {
  int win = 0;                    // RoomWinMoney (and WinAmt_2 with two seats)
  int fourFirst = 0, fourSecond = 0;  // WinAmt_4_1 and WinAmt_4_2 with four seats
};
// What the room pays as the player's app shows it before the server's room data arrive; the
// server computes the real prizes from its own settings.
Prizes PrizesFor(int fee, GamePlayType seats, int commission);
// Writes the fee and the prizes into the app state (RoomStakeMoney, RoomWinMoney, WinAmt_*).
void ApplyCreateChoice(GameManager& gm, int fee);

// The seven digits a creator's client draws for the room title and the code's start.
std::string DrawRoomDigits();


// REQ_ROOM_INFO_RESULT: "seatlimit" (a number; 0 for no open room), "gamemode", "stakemoney",
// "winmoney" (texts, read when the seat limit is not 0).
struct RoomInfo {
  int seatLimit = 0;
  std::string gameMode;
  int stake = 0, win = 0;
};
RoomInfo ReadRoomInfo(kit::AnswerReader& r);
// The room's data into the app state before the join: speedMode, _GameMode, RoomStakeMoney,
// RoomWinMoney, _GamePlayType. False, with nothing changed but speedMode, for a seat limit of 0.
bool ApplyRoomInfo(GameManager& gm, const RoomInfo& info);

// The app state of a private room's start: _Wifi privateRoom, two seats, classic, no stake yet.
void ResetForPrivateRoom(GameManager& gm);

}  // namespace private_room
