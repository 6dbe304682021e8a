// Decoded RGBA images; PNG/JPEG decoding, PNG and JPEG encoding.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace engine {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width*height*4 bytes, rows top to bottom
  bool empty() const { return width <= 0 || height <= 0; }
};

// A blank image filled with one colour.
Image MakeImage(int width, int height, uint8_t r = 0, uint8_t g = 0, uint8_t b = 0, uint8_t a = 255);

enum class ImageFormat { Unknown, PNG, JPEG };
// By content (signature bytes), not by name.
ImageFormat SniffImageFormat(std::span<const uint8_t> bytes);

// Largest side accepted by the decoder; larger pictures are refused rather than allocated.
inline constexpr int kMaxImageSide = 8192;

// PNG or JPEG; nullopt for anything else, a broken file or one too large.
std::optional<Image> DecodeImage(std::span<const uint8_t> bytes);
std::optional<Image> LoadImageFile(const std::filesystem::path& path);
// Empty on failure (an empty or inconsistent image).
std::vector<uint8_t> EncodePNG(const Image& image);
// quality 1..100 (clamped); alpha is dropped.
std::vector<uint8_t> EncodeJPEG(const Image& image, int quality);

}  // namespace engine
