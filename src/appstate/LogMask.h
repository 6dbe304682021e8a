// Shortened forms of identifiers that may appear in log lines without giving the identifier away.
#pragma once

#include <string>
#include <string_view>

// The first 6 characters and the length ("dQw4w9…(152 chars)"); "***" for 8 characters or fewer.
inline std::string MaskToken(std::string_view token) {
  if (token.size() <= 8) return "***";
  return std::string(token.substr(0, 6)) + "…(" + std::to_string(token.size()) + " chars)";
}

// Something the player typed (a phone number, a name): nothing of it but its length ("***(11 chars)").
inline std::string MaskTyped(std::string_view text) {
  return "***(" + std::to_string(text.size()) + " chars)";
}
