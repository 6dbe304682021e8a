// QRCodeShare: encoding with libqrencode, decoding with libzbar, and the picture helpers.
#include "wallet/QRCodeShare.h"

#include <qrencode.h>
#include <zbar.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "engine/Log.h"

namespace wallet {
namespace {

// Draws texts as QR pictures and reads QR text back out of pictures. Drawing runs as a chain: the
// encoder gives a grid of modules, the grid is painted at a whole number of pixels per module,
// resampled to the asked size, then set on a larger padded picture. The size properties check
// their numbers by throwing, while texts that cannot be encoded and pictures that cannot be read
// are logged and come back as nullopt. Reading flattens the picture to grey over white before
// scanning. Nothing is kept between calls, so the drawing and reading functions can be called in
// any order.
constexpr const char* kStretched =
    "One edge of the QR Code would be greater than 1.5 times the other edge. it is not recommended because it may "
    "cause problems when scanning.";

// The setters call this before they assign, so a refused value leaves the old one in place.
void Require(bool ok, const char* message) {
  if (!ok) throw std::invalid_argument(message);
}

// Lets the smart pointer release the code through the library's own free function, so the early
// returns in the callers need no cleanup.
struct QrFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrCode = std::unique_ptr<QRcode, QrFree>;

// Low error correction, eight-bit text (UTF-8 passes through unchanged), the smallest version.
QrCode Encode(const std::string& text) {
  // Version 0 lets the library pick the smallest version that holds the text, and the last
  // argument keeps letter case. A failed encode gives a null pointer, which each caller tests
  // before use.
  return QrCode(QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1));
}

// Pixels lie row by row, four bytes each. There is no bounds check, so the caller must keep x and
// y inside the picture; the index is widened to size_t before multiplying.
void Put(engine::Image& image, int x, int y, Color32 c) {
  uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
  p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

// The code with `scale` pixels per module and no quiet zone.
engine::Image Draw(const QRcode& code, int scale, Color32 foreground, Color32 background) {
  const int side = code.width * scale;
  engine::Image image = engine::MakeImage(side, side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Integer division maps a pixel to its module: at scale 14, pixel 30 falls in module 2. Only
      // the lowest bit tells dark from light; libqrencode uses the other bits of the byte for its
      // own marks.
      const bool dark = code.data[(y / scale) * code.width + x / scale] & 1;
      Put(image, x, y, dark ? foreground : background);
    }
  return image;
}

}  // namespace

// std::to_string takes the 8-bit channels as integers, so they print as numbers and not as
// characters.
std::string Color32::ToString() const {
  return "RGBA(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ", " +
         std::to_string(a) + ")";
}

// ---- Properties

QRImageProperties::QRImageProperties(int width, int height, int margin)
    : QRImageProperties(width, height, margin, margin, margin, margin, kBlack, kWhite, kWhite) {}

QRImageProperties::QRImageProperties(int width, int height, int topMargin, int bottomMargin, int leftMargin,
                                     int rightMargin, Color32 foreground, Color32 background, Color32 padding) {
  // Zero is accepted here for width and height, although SetWidth and SetHeight refuse it. The
  // test comes before the assignments.
  Require(width >= 0 && height >= 0 && topMargin >= 0 && bottomMargin >= 0 && leftMargin >= 0 && rightMargin >= 0,
          "All dimensions and margins must be non-negative.");
  width_ = width, height_ = height;
  top_ = topMargin, bottom_ = bottomMargin, left_ = leftMargin, right_ = rightMargin;
  foreground_ = foreground, background_ = background, padding_ = padding;
  WarnIfStretched();
}

void QRImageProperties::WarnIfStretched() const {
  // The comparison is strict: 600 x 400 passes silently, while 601 x 400 warns. 0 x 0 is silent
  // too.
  if (width_ * 1.5 < height_ || height_ * 1.5 < width_) engine::LogWarning(kStretched);
}

// The shape is checked after each single change, so going from 100 x 100 to 400 x 400 warns once
// on the way, when the width is 400 and the height still 100.
void QRImageProperties::SetWidth(int width) {
  Require(width > 0, "Width must be positive");
  width_ = width;
  WarnIfStretched();
}

void QRImageProperties::SetHeight(int height) {
  Require(height > 0, "Height must be positive");
  height_ = height;
  WarnIfStretched();
}

void QRImageProperties::SetTopMargin(int m) {
  Require(m >= 0, "TopMargin cannot be negative");
  top_ = m;
}

void QRImageProperties::SetBottomMargin(int m) {
  Require(m >= 0, "BottomMargin cannot be negative");
  bottom_ = m;
}

void QRImageProperties::SetLeftMargin(int m) {
  Require(m >= 0, "LeftMargin cannot be negative");
  left_ = m;
}

void QRImageProperties::SetRightMargin(int m) {
  Require(m >= 0, "RightMargin cannot be negative");
  right_ = m;
}

// Uses the margins as they stand, so set those first: an outer width of 480 with margins of 40 and
// 40 leaves 400. A later margin change alters the outer width, not the drawing. A remainder of 0
// is accepted, and the shape is not checked.
void QRImageProperties::SetOuterWidth(int outer) {
  Require(outer - left_ - right_ >= 0, "Width cannot be negative");
  width_ = outer - left_ - right_;
}

void QRImageProperties::SetOuterHeight(int outer) {
  Require(outer - top_ - bottom_ >= 0, "Height cannot be negative");
  height_ = outer - top_ - bottom_;
}

void QRImageProperties::SetUniformMargin(int m) { SetAllMargins(m, m, m, m); }

// The margins are applied one after another, so a negative left margin throws after the top and
// bottom have already changed.
void QRImageProperties::SetAllMargins(int top, int bottom, int left, int right) {
  SetTopMargin(top);
  SetBottomMargin(bottom);
  SetLeftMargin(left);
  SetRightMargin(right);
}

void QRImageProperties::SetAllColors(Color32 foreground, Color32 background, Color32 padding) {
  foreground_ = foreground, background_ = background, padding_ = padding;
}

std::string QRImageProperties::ToString() const {
  auto n = [](int v) { return std::to_string(v); };
  return "Width: " + n(width_) + ", Height: " + n(height_) + ", " + "Top Margin: " + n(top_) +
         ", Bottom Margin: " + n(bottom_) + ", Left Margin: " + n(left_) + ", Right Margin: " + n(right_) + ", " +
         "Outer Width: " + n(outerWidth()) + ", Outer Height: " + n(outerHeight()) + "Foreground Color: " +
         foreground_.ToString() + ", Background Color: " + background_.ToString() + ", Padding Color: " +
         padding_.ToString();
}

// ---- Drawing

int QRCodeMinimumSize(const std::string& text) {
  QrCode code = Encode(text);
  return code ? code->width : 0;
}

std::optional<engine::Image> CreateQRCodeImage(const std::string& text) {
  QrCode code = Encode(text);
  if (!code) {
    engine::LogError("[QR] The text does not fit in a QR code (" + std::to_string(text.size()) + " bytes)");
    return std::nullopt;
  }
  return Draw(*code, 1, kBlack, kWhite);
}

// The encoder draws whole pixels per module: the first multiple of the module grid above the
// asked width is drawn, then scaled down to the asked size, then padded.
std::optional<engine::Image> CreateQRCodeImage(const std::string& text, const QRImageProperties& p) {
  QrCode code = Encode(text);
  if (!code) {
    engine::LogError("[QR] The text does not fit in a QR code (" + std::to_string(text.size()) + " bytes)");
    return std::nullopt;
  }
  const int m = code->width;
  // The shorter side decides, because below one pixel per module the grid cannot be drawn whole.
  // Both asked sizes are then dropped, and the result is m x m plus padding.
  const bool fallback = std::min(p.width(), p.height()) < m;
  if (fallback)
    engine::LogWarning(
        "Width or height is smaller than minimum QR Code Size. Size Setting ignored. Fallback to Min Size QR Code.");
  // For a width of 400 and 29 modules this gives 400 / 29 + 1 = 14, so 406 pixels are drawn and
  // shrunk to 400. An exact multiple still goes one step up: 406 gives 15. The scale follows the
  // width alone; the resize brings the height to its own value.
  const int scale = fallback ? 1 : p.width() / m + 1;
  engine::Image image = Draw(*code, scale, p.foregroundColor(), p.backgroundColor());
  if (!fallback) image = ResizeTexture(image, p.width(), p.height());
  return AddPadding(image, p.topMargin(), p.bottomMargin(), p.leftMargin(), p.rightMargin(), p.paddingColor());
}

std::optional<engine::Image> PolaroidQRCode(const std::string& text) {
  return CreateQRCodeImage(text, QRImageProperties(400, 400, 40, 40, 40, 40, kBlack, kWhite, kWhite));
}

// ---- Reading

std::optional<std::string> ReadQRCodeImage(const engine::Image* image) {
  // The byte count must match the dimensions, since the loop below indexes four bytes for each
  // pixel. The null test has to stay first.
  if (!image || image->empty() || image->rgba.size() != static_cast<size_t>(image->width) * image->height * 4) {
    engine::LogError("Invalid Image for extraction!");
    return std::nullopt;
  }
  using namespace zbar;  // its C interface, declared in this namespace for C++
  // zbar reads grey levels ("Y800"), one byte a pixel; transparent pixels count as white.
  const size_t pixels = static_cast<size_t>(image->width) * image->height;
  // Allocated with malloc because zbar_image_free_data releases it with free. Ownership passes to
  // the zbar image at zbar_image_set_data.
  auto* grey = static_cast<unsigned char*>(std::malloc(pixels));
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = &image->rgba[i * 4];
    const float luma = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    const float alpha = p[3] / 255.0f;
    // Blends over white: opaque black gives 0, black at alpha 128 about 127, and alpha 0 gives 255
    // whatever the colour.
    grey[i] = static_cast<unsigned char>(std::lround(luma * alpha + 255 * (1 - alpha)));
  }
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  // ZBAR_NONE addresses all symbologies at once, so this must precede the line that switches QR
  // codes back on.
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* z = zbar_image_create();
  zbar_image_set_format(z, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(z, image->width, image->height);
  zbar_image_set_data(z, grey, pixels, zbar_image_free_data);
  std::optional<std::string> text;
  if (zbar_scan_image(scanner, z) > 0)
    for (const zbar_symbol_t* s = zbar_image_first_symbol(z); s; s = zbar_symbol_next(s))
      if (zbar_symbol_get_type(s) == ZBAR_QRCODE) {
        // Copied by length into our own string, because the symbol's data belongs to the image
        // destroyed below.
        text = std::string(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
        break;
      }
  zbar_image_destroy(z);
  zbar_image_scanner_destroy(scanner);
  if (!text) engine::LogError("No Result Extracted from Image!");
  return text;
}

// ---- Picture helpers

engine::Image ResizeTexture(const engine::Image& source, int width, int height) {
  // Negative sizes become 0. An empty source or target returns here, which keeps the divisions and
  // clamps below valid.
  engine::Image out = engine::MakeImage(std::max(0, width), std::max(0, height));
  if (source.empty() || out.empty()) return out;
  // Samples at the rim reach outside the source, so coordinates are clamped and the edge pixels
  // repeat.
  auto at = [&](int x, int y, int c) {
    x = std::clamp(x, 0, source.width - 1);
    y = std::clamp(y, 0, source.height - 1);
    return static_cast<float>(source.rgba[(static_cast<size_t>(y) * source.width + x) * 4 + c]);
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The source's point at (x / width, y / height), between the centres of its pixels.
      const float sx = static_cast<float>(x) / width * source.width - 0.5f + 0.5f * source.width / width;
      const float sy = static_cast<float>(y) / height * source.height - 0.5f + 0.5f * source.height / height;
      // Floor, not a plain cast, because positions can be negative: enlarging 2 pixels to 4 puts
      // the first sample at -0.25, which needs x0 = -1 and fx = 0.75. A cast would give 0 and a
      // negative weight.
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const float fx = sx - x0, fy = sy - y0;
      for (int c = 0; c < 4; ++c) {
        const float top = at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx;
        const float bottom = at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx;
        out.rgba[(static_cast<size_t>(y) * width + x) * 4 + c] =
            static_cast<uint8_t>(std::lround(std::clamp(top * (1 - fy) + bottom * fy, 0.0f, 255.0f)));
      }
    }
  return out;
}

engine::Image AddPadding(const engine::Image& source, int top, int bottom, int left, int right, Color32 colour) {
  // The whole picture starts in the padding colour and the source rows are copied over it,
  // replacing pixels without blending. A 400 x 400 source with 40 on each side becomes 480 x 480.
  engine::Image out = engine::MakeImage(source.width + left + right, source.height + top + bottom, colour.r, colour.g,
                                        colour.b, colour.a);
  // Rows run top to bottom here: the source's lower-left corner at (left, bottom) puts its top row
  // `top` rows down.
  for (int y = 0; y < source.height; ++y)
    std::copy_n(&source.rgba[static_cast<size_t>(y) * source.width * 4], static_cast<size_t>(source.width) * 4,
                &out.rgba[(static_cast<size_t>(y + top) * out.width + left) * 4]);
  return out;
}

}  // namespace wallet
