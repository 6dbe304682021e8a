// RoundText: the number texts of the game screen (thousands separators, the client's float text).
#pragma once

#include <string>
#include <string_view>

// Whole part of `amount` with thousands separators: 12345.6 -> "12,346" (rounded), -5 -> "-5".
std::string ThousandsNoDecimals(float amount);
// The float's shortest round-trip text: 12.5 -> "12.5", 100 -> "100".
std::string FloatText(float amount);
// An amount of money as the menu writes it: "PKR 18", "PKR 12.5", "PKR 0".
std::string PrizeText(float amount);
// The ordinal of a place counted from 0: "1st", "2nd", "3rd", "4th", "5th", "6th", ... "11th", "21st".
std::string RankWord(int place);
// The sentence that tells the local player how the match ended, from their place (counted from
// 0), the seat count, whether that place wins, and its prize (said only when above 0):
// "You won PKR 18", "You won!", "You lost this match." at two seats; "You finished 2nd and won
// PKR 10", "You finished 3rd", "You finished 4th. You lost this match." at more.
std::string ResultLine(int place, int playerCount, bool won, float prize);
// What the player reads when the server refuses a request of theirs: `event` is the request
// ("REQ_ROLL_DICE", "REQ_MOVE_TOKEN"), `reason` the server's message.
std::string RefusalWords(std::string_view event, std::string_view reason);
