// Reading the values of incoming payloads (the client sends every value as text) and the common
// shapes of answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/Json.h"

namespace server::match {

// The text of `key`: a JSON string, or a whole JSON number written as decimal digits. nullopt
// when the payload is no object, the key is missing, the value has another type or is longer
// than `maxLength`.
std::optional<std::string> TextField(const net::Json& payload, std::string_view key, std::size_t maxLength = 200);

// A whole number from 0 to 10^15 written as plain decimal digits (or a JSON whole number).
std::optional<std::int64_t> WholeField(const net::Json& payload, std::string_view key);
std::optional<std::int64_t> ParseWhole(std::string_view text);

// The join's answer to a client seed that is not 32 hex characters.
inline constexpr std::string_view kBadClientSeed = "The client seed must be 32 hex characters (16 bytes).";

// {"result": "failed", "message": message}
net::Json Failed(std::string_view message);

}  // namespace server::match
