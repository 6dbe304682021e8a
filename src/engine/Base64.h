// Standard Base64 (RFC 4648, with '=' padding).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

std::string Base64Encode(std::span<const uint8_t> bytes);
std::string Base64Encode(std::string_view bytes);
// Accepts missing padding and ignores ASCII white space; nullopt on any other character outside the
// alphabet, misplaced padding or an impossible length.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace engine
