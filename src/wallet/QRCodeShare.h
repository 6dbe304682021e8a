// QRCodeShare: a text drawn as a QR code picture (libqrencode) at a chosen size with padding round
// it, and a QR code read back out of a picture (libzbar).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Image.h"

namespace wallet {

// A colour of 8-bit red, green, blue and alpha.
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Color32&, const Color32&) = default;
  std::string ToString() const;  // "RGBA(0, 0, 0, 255)"
};

inline constexpr Color32 kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

// The drawing's size and the padding round it, in pixels, and its three colours. Sizes that cannot
// be drawn are refused with std::invalid_argument carrying the reason; a shape harder to scan (one
// edge more than 1.5 times the other) is only warned about in the log.
class QRImageProperties {
 public:
  // All sizes 0; black on white, white padding.
  QRImageProperties() = default;
  // One margin on all four sides.
  QRImageProperties(int width, int height, int margin);
  QRImageProperties(int width, int height, int topMargin, int bottomMargin, int leftMargin, int rightMargin,
                    Color32 foreground, Color32 background, Color32 padding);

  int width() const { return width_; }
  int height() const { return height_; }
  int topMargin() const { return top_; }
  int bottomMargin() const { return bottom_; }
  int leftMargin() const { return left_; }
  int rightMargin() const { return right_; }
  Color32 foregroundColor() const { return foreground_; }
  Color32 backgroundColor() const { return background_; }
  Color32 paddingColor() const { return padding_; }
  int outerWidth() const { return left_ + width_ + right_; }
  int outerHeight() const { return bottom_ + height_ + top_; }
  // The code's centre on the outer picture, from its lower-left corner.
  int centreX() const { return left_ + width_ / 2; }
  int centreY() const { return bottom_ + height_ / 2; }

  void SetWidth(int width);    // positive
  void SetHeight(int height);  // positive
  void SetTopMargin(int m);    // not negative (each margin)
  void SetBottomMargin(int m);
  void SetLeftMargin(int m);
  void SetRightMargin(int m);
  // The outer size: the drawing is what remains inside the two margins across it.
  void SetOuterWidth(int outer);
  void SetOuterHeight(int outer);
  void SetUniformMargin(int m);
  void SetAllMargins(int top, int bottom, int left, int right);
  void SetAllColors(Color32 foreground, Color32 background, Color32 padding);

  std::string ToString() const;

 private:
  void WarnIfStretched() const;

  int width_ = 0, height_ = 0, top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
  Color32 foreground_ = kBlack, background_ = kWhite, padding_ = kWhite;
};

// The smallest QR code of the text, one pixel per module and no quiet zone, black on white;
// nullopt (logged) when the text does not fit in a QR code.
std::optional<engine::Image> CreateQRCodeImage(const std::string& text);
// The code drawn at the properties' size in their colours with their padding (see the .cpp for how
// the size is reached); a size below the code's minimum falls back to the minimum, with a warning.
std::optional<engine::Image> CreateQRCodeImage(const std::string& text, const QRImageProperties& properties);
// The modules across the smallest QR code of the text (0 when it does not fit in one).
int QRCodeMinimumSize(const std::string& text);
// The text of the first QR code found in the picture; nullopt (logged) for an empty picture or none found.
std::optional<std::string> ReadQRCodeImage(const engine::Image* image);

// A copy of the picture at another size, sampled bilinearly.
engine::Image ResizeTexture(const engine::Image& source, int width, int height);
// The picture on a larger one filled with the colour, with the given room on each side.
engine::Image AddPadding(const engine::Image& source, int top, int bottom, int left, int right, Color32 colour);

// The fixed drawing of payment addresses: 400 x 400, 40 pixels of white all round, black on white.
std::optional<engine::Image> PolaroidQRCode(const std::string& text);

}  // namespace wallet
