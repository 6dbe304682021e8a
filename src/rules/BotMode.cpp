// Difficulty of the computer player and how its stored text is read.
#include "rules/BotMode.h"

#include <cctype>
#include <string>

namespace rules {

// Turns stored text into a difficulty and back; parsing decides on the first character left after
// trimming and quote removal, so each name BotModeName gives reads back as its own mode.
BotMode ParseBotMode(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return BotMode::Medium;
    const auto last = text.find_last_not_of(kSpace);
    std::string clean;
    for (char c : text.substr(first, last - first + 1)) {
        if (c != '"') clean += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Text of nothing but quotes passes the blank test above yet leaves no characters here, and
    // front() on an empty string is undefined.
    if (clean.empty()) return BotMode::Medium;
    if (clean.front() == 'e') return BotMode::Easy;
    if (clean.front() == 'h') return BotMode::Hard;
    return BotMode::Medium;
}

std::string_view BotModeName(BotMode mode) {
    switch (mode) {
        case BotMode::Easy: return "Easy";
        case BotMode::Medium: return "Medium";
        case BotMode::Hard: return "Hard";
    }
    return "Medium";
}

}  // namespace rules
