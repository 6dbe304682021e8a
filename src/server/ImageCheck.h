// Checks that uploaded bytes are a whole PNG or JPEG picture, by their content (the signature,
// the header and a full decode), never by a name or a claimed type.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "server/Result.h"

namespace server {

struct CheckedImage {
  std::string mime;       // "image/png" or "image/jpeg"
  std::string extension;  // ".png" or ".jpg"
  int width = 0, height = 0;
};

// Pictures of more pixels than this are refused before decoding (the decode would need too much
// memory); a phone camera photo of 12 megapixels passes.
inline constexpr long long kMaxImagePixels = 16LL * 1024 * 1024;

Result<CheckedImage> CheckImage(const std::vector<unsigned char>& bytes);

// Decodes standard Base64 (line breaks and blanks ignored). Refuses bad text and results longer
// than `maxBytes` (checked before decoding).
Result<std::vector<unsigned char>> DecodeBase64(std::string_view text, std::size_t maxBytes);
std::string EncodeBase64(const std::vector<unsigned char>& bytes);

}  // namespace server
