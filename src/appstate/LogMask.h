// Shortened forms of identifiers that may appear in log lines without giving the identifier away.
#pragma once

#include <string>
#include <string_view>

// The first 6 characters and the length ("dQw4w9…(152 chars)"); "***" for 8 characters or fewer.
inline std::string MaskToken(std::string_view token) {
  if (token.size() <= 8) return "***";
  return std::string(token.substr(0, 6)) + "…(" + std::to_string(token.size()) + " chars)";
}
