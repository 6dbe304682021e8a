// Image decode/encode round trips and Base64.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Base64.h"
#include "engine/Image.h"

using namespace engine;

namespace {

// Checks that pictures and Base64 text survive encoding and decoding, and that malformed input
// gives an empty result. The synthetic picture built here feeds the image tests: it passes through
// an encoder and DecodeImage, and the outcome is compared with the source. PNG must match byte for
// byte, while JPEG is held to a tolerance. Both sides must be at least 2 pixels, because the
// colour ramps divide by w - 1 and h - 1.
Image Gradient(int w, int h) {
  Image img = MakeImage(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &img.rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
      p[2] = 128;
      p[3] = static_cast<uint8_t>((x + y) % 256);
    }
  return img;
}

TEST(ImageTest, PngRoundTripIsExact) {
  Image img = Gradient(37, 21);
  auto png = EncodePNG(img);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(SniffImageFormat(png), ImageFormat::PNG);
  auto back = DecodeImage(png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 37);
  EXPECT_EQ(back->height, 21);
  EXPECT_EQ(back->rgba, img.rgba);
}

TEST(ImageTest, JpegRoundTripIsCloseAndQualityMatters) {
  Image img = Gradient(64, 48);
  auto low = EncodeJPEG(img, 25);
  auto high = EncodeJPEG(img, 95);
  ASSERT_FALSE(low.empty());
  EXPECT_EQ(SniffImageFormat(low), ImageFormat::JPEG);
  EXPECT_LT(low.size(), high.size());
  auto back = DecodeImage(high);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->width, 64);
  ASSERT_EQ(back->height, 48);
  long worst = 0;
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    // Keeps the largest error over red, green and blue. Alpha is left out because the source ramp
    // there cannot survive JPEG.
    for (int c = 0; c < 3; ++c) worst = std::max<long>(worst, std::labs(long(img.rgba[i + c]) - back->rgba[i + c]));
    EXPECT_EQ(back->rgba[i + 3], 255);  // JPEG has no alpha
  }
  EXPECT_LT(worst, 24);
}

TEST(ImageTest, BadInputGivesNothing) {
  std::vector<uint8_t> empty;
  std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  auto png = EncodePNG(Gradient(8, 8));
  std::vector<uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
  // A PNG header claiming 100000 x 100000 pixels must be refused before any allocation.
  std::vector<uint8_t> huge(png.begin(), png.begin() + 33);
  // Writes a 32-bit value high byte first, as PNG stores it: 100000 becomes 00 01 86 A0. The width
  // sits at offset 16 and the height at 20.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  put32(16, 100000);
  put32(20, 100000);
  for (const auto& bytes : {empty, text, truncated, huge}) EXPECT_FALSE(DecodeImage(bytes));
  EXPECT_TRUE(EncodePNG(Image{}).empty());
  // Four by four RGBA pixels need 64 bytes, but this buffer holds 3.
  Image inconsistent{4, 4, std::vector<uint8_t>(3)};
  EXPECT_TRUE(EncodeJPEG(inconsistent, 50).empty());
}

TEST(Base64Test, KnownVectorsBothWays) {
  // The last plain value contains a zero byte, so its length is given explicitly; a bare literal
  // would end after two bytes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00\x01", 4), "//4AAQ=="}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    auto back = Base64Decode(encoded);
    ASSERT_TRUE(back) << encoded;
    EXPECT_EQ(std::string(back->begin(), back->end()), plain);
  }
}

TEST(Base64Test, ToleratesWhitespaceAndMissingPaddingRejectsGarbage) {
  auto spaced = Base64Decode("Zm9v\r\nYmFy\n");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(std::string(spaced->begin(), spaced->end()), "foobar");
  auto unpadded = Base64Decode("Zm8");
  ASSERT_TRUE(unpadded);
  EXPECT_EQ(std::string(unpadded->begin(), unpadded->end()), "fo");
  // "Z" carries 6 bits, too few for a byte. "Zh==" leaves nonzero spare bits after its one byte,
  // where "Zg==" leaves zeros. "-_" belongs to the URL alphabet.
  for (const char* bad : {"Zm9v!", "Z", "Zm=v", "Zm8==", "=", "Zh==", "Zm9v-_"}) EXPECT_FALSE(Base64Decode(bad)) << bad;
}

TEST(Base64Test, ImageSurvivesTheTrip) {
  auto jpeg = EncodeJPEG(Gradient(16, 16), 25);
  auto text = Base64Encode(jpeg);
  auto bytes = Base64Decode(text);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, jpeg);
  EXPECT_TRUE(DecodeImage(*bytes));
}

}  // namespace
