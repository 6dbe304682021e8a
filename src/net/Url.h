// Parsing of the ws/wss/http/https addresses the transports are given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace net {

struct Url {
  bool secure = false;  // wss or https
  std::string host;     // without brackets for IPv6
  std::string port;     // always set: the scheme's default when absent
  std::string target;   // path and query, "/" when absent
};

// Accepts ws://, wss://, http://, https:// (case-insensitive scheme); nullopt otherwise.
std::optional<Url> ParseUrl(std::string_view text);

}  // namespace net
