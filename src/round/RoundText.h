// RoundText: the number texts of the game screen (thousands separators, the client's float text).
#pragma once

#include <string>
#include <string_view>

// Whole part of `amount` with thousands separators: 12345.6 -> "12,346" (rounded), -5 -> "-5".
std::string ThousandsNoDecimals(float amount);
// The float's shortest round-trip text: 12.5 -> "12.5", 100 -> "100".
std::string FloatText(float amount);
// "1st", "2nd", "3rd", "4th" for places 0..3; later places keep "4th".
std::string RankWord(int place);
// What the player reads when the server refuses a request of theirs: `event` is the request
// ("REQ_ROLL_DICE", "REQ_MOVE_TOKEN"), `reason` the server's message.
std::string RefusalWords(std::string_view event, std::string_view reason);
