// Picture checks with stb_image (compiled here with internal linkage, PNG and JPEG only).
#include "server/ImageCheck.h"

#include <sodium.h>

#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace server {

namespace {

bool StartsWith(const std::vector<unsigned char>& bytes, const char* signature, std::size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
}

}  // namespace

Result<CheckedImage> CheckImage(const std::vector<unsigned char>& bytes) {
  CheckedImage image;
  // The length is passed because the signatures are raw bytes, not text: 8 for PNG, 3 for JPEG.
  // Shorter input matches neither and is refused.
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) {
    image.mime = "image/png";
    image.extension = ".png";
  } else if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) {
    image.mime = "image/jpeg";
    image.extension = ".jpg";
  } else {
    return Status::Refuse("Only PNG or JPEG pictures are accepted");
  }
  int w = 0, h = 0, channels = 0;
  int length = static_cast<int>(bytes.size());
  // Reads only the header, so the size is known before memory for the pixels is needed.
  if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels) || w <= 0 || h <= 0)
    return Status::Refuse("The picture is damaged");
  // Widened first, since w * h could overflow an int. 4096 x 4096 is exactly the limit and passes;
  // 4097 x 4096 is refused.
  if (static_cast<long long>(w) * h > kMaxImagePixels) return Status::Refuse("The picture has too many pixels");
  // The decode only shows that the picture data can be read; the pixels are freed at once.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 0);
  if (!pixels) return Status::Refuse("The picture is damaged");
  stbi_image_free(pixels);
  image.width = w;
  image.height = h;
  return image;
}

Result<std::vector<unsigned char>> DecodeBase64(std::string_view text, std::size_t maxBytes) {
  // Four characters carry three bytes; allow some line breaks on top.
  std::size_t longest = (maxBytes + 2) / 3 * 4;
  // The extra 1/38 covers a CRLF after every 76 characters. For maxBytes 300, longest is 400 and
  // up to 400 + 10 + 4 = 414 characters pass.
  if (text.size() > longest + longest / 38 + 4) return Status::Refuse("Image must be 5MB or less.");
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t written = 0;
  const char* end = nullptr;
  // With an end pointer given, sodium stops at the first foreign character and still returns 0, so
  // only the comparison with the end of the text catches trailing junk.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \r\n\t", &written, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return Status::Refuse("The picture is not valid Base64 text");
  // The allowance for line breaks can be filled with data: at maxBytes 300, 412 unbroken
  // characters pass the first check but decode to 309 bytes.
  if (written > maxBytes) return Status::Refuse("Image must be 5MB or less.");
  out.resize(written);
  return out;
}

std::string EncodeBase64(const std::vector<unsigned char>& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

}  // namespace server
