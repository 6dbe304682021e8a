// Difficulty of the computer player and how its stored text is read.
#pragma once

#include <cstdint>
#include <string_view>

namespace rules {

enum class BotMode : std::uint8_t { Easy, Medium, Hard };

inline constexpr BotMode kDefaultBotMode = BotMode::Medium;

// Read a difficulty text: trimmed, every double-quote removed, lower case; empty gives Medium,
// text starting with "e" Easy, with "h" Hard, anything else Medium ("  \"HARD\" " is Hard,
// "expert" is Easy).
BotMode ParseBotMode(std::string_view text);

// "Easy", "Medium" or "Hard".
std::string_view BotModeName(BotMode mode);

}  // namespace rules
