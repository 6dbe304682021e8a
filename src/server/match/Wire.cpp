// Payload readers.
#include "server/match/Wire.h"

namespace server::match {

// Turns untyped payload values into checked optionals. WholeField takes the value as text through
// TextField and lets ParseWhole judge the digits, so "42" and 42 both give 42, and a failure in
// either step gives nullopt.
std::optional<std::string> TextField(const net::Json& payload, std::string_view key, std::size_t maxLength) {
  if (!payload.is_object()) return std::nullopt;
  auto it = payload.find(key);
  if (it == payload.end()) return std::nullopt;
  std::string text;
  if (it->is_string()) text = it->get<std::string>();
  else if (it->is_number_integer()) text = std::to_string(it->get<std::int64_t>());
  else return std::nullopt;
  if (text.size() > maxLength) return std::nullopt;
  return text;
}

std::optional<std::int64_t> ParseWhole(std::string_view text) {
  // At most fifteen digits, so the value stays below 10^15 and the loop can't overflow. "007"
  // gives 7; "-5" is refused at its sign.
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<std::int64_t> WholeField(const net::Json& payload, std::string_view key) {
  auto text = TextField(payload, key, 20);
  if (!text) return std::nullopt;
  return ParseWhole(*text);
}

net::Json Failed(std::string_view message) {
  net::Json answer = net::Json::object();
  answer["result"] = "failed";
  answer["message"] = std::string(message);
  return answer;
}

}  // namespace server::match
