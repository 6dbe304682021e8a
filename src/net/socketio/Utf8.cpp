// Strict UTF-8 validation.
#include "net/socketio/Utf8.h"

#include <cstdint>
#include <cstring>

namespace net::socketio {

// Walks the text once, skipping ASCII in eight-byte words and decoding each longer sequence to a
// code point for range checks. Empty text is valid.
bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // Game traffic is mostly ASCII: skip it eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t word;
      // memcpy reads the word without requiring p to be aligned.
      std::memcpy(&word, p, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
      p += 8;
    }
    if (p == end) break;
    const std::uint8_t c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int length = 0;
    std::uint32_t low = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      low = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      low = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      low = 0x10000;
    } else {
      return false;
    }
    if (end - p < length) return false;
    // The shift keeps the lead byte's payload bits: masks 0x1F, 0x0F and 0x07 for lengths 2, 3 and
    // 4.
    std::uint32_t code = c & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    // The bytes C0 80 decode to 0, below the two-byte minimum 0x80, so that overlong form is
    // refused.
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

}  // namespace net::socketio
