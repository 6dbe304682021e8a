// Image decoding and encoding through stb_image / stb_image_write (kept private to this file).
#include "engine/Image.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

// Turns PNG or JPEG bytes into four-channel pixels and back, and builds blank pictures. Decoding
// passes through a chain of refusals (signature, byte count, claimed size) before the pixel
// decoder runs, and loading from disk only reads the bytes and joins that chain. Both encoders
// first check that the sizes and the buffer agree, then collect the library's output through a
// shared callback. Failure is reported by an empty result, not an exception of its own.
Image MakeImage(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Image img;
  if (width <= 0 || height <= 0) return img;
  img.width = width;
  img.height = height;
  // Widened before multiplying: 40000 x 40000 x 4 is 6.4 billion, beyond an int. The side limit is
  // not applied here, but the encoders refuse an image that exceeds it.
  img.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = r;
    img.rgba[i + 1] = g;
    img.rgba[i + 2] = b;
    img.rgba[i + 3] = a;
  }
  return img;
}

ImageFormat SniffImageFormat(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size test must come first, since std::equal reads eight bytes from the start of the span.
  if (bytes.size() >= sizeof kPng && std::equal(std::begin(kPng), std::end(kPng), bytes.begin()))
    return ImageFormat::PNG;
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ImageFormat::JPEG;
  return ImageFormat::Unknown;
}

std::optional<Image> DecodeImage(std::span<const uint8_t> bytes) {
  // stb takes the length as an int, so a longer buffer is refused before the cast below.
  if (SniffImageFormat(bytes) == ImageFormat::Unknown || bytes.size() > static_cast<size_t>(INT32_MAX))
    return std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  // Size first, so a small file claiming a huge picture allocates nothing.
  if (!stbi_info_from_memory(data, len, &w, &h, &channels)) return std::nullopt;
  // With both sides at the 8192 limit the pixels take 8192 * 8192 * 4 = 268,435,456 bytes, the
  // most one decode can return.
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return std::nullopt;
  // The final 4 asks for RGBA whatever the file holds; `channels` still receives the file's own
  // count, so it must not be used to size the copy.
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
  if (!pixels) return std::nullopt;
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return img;
}

std::optional<Image> LoadImageFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodeImage(bytes);
}

namespace {

// stb may deliver the output in several pieces, so each one is added at the end of the vector
// passed as `context`.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

// stb gets a bare pointer and trusts the sizes, so a buffer shorter than width * height * 4 would
// be read past its end.
bool Consistent(const Image& img) {
  return img.width > 0 && img.height > 0 && img.width <= kMaxImageSide && img.height <= kMaxImageSide &&
         img.rgba.size() == static_cast<size_t>(img.width) * img.height * 4;
}

}  // namespace

std::vector<uint8_t> EncodePNG(const Image& image) {
  std::vector<uint8_t> out;
  if (!Consistent(image)) return out;
  // Rows are packed, so the stride is width * 4. On failure the bytes gathered so far are dropped,
  // which keeps empty as the one sign of failure.
  if (!stbi_write_png_to_func(Append, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4))
    out.clear();
  return out;
}

std::vector<uint8_t> EncodeJPEG(const Image& image, int quality) {
  std::vector<uint8_t> out;
  if (!Consistent(image)) return out;
  if (!stbi_write_jpg_to_func(Append, &out, image.width, image.height, 4, image.rgba.data(),
                              std::clamp(quality, 1, 100)))
    out.clear();
  return out;
}

}  // namespace engine
