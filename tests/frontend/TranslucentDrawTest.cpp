// See-through widgets over opaque art: the colour's and the widgets' alpha blend with what lies below.
#include <gtest/gtest.h>

#include <array>

#include "FrontendFixture.h"
#include "engine/Widgets.h"
#include "scenes/MenuSceneWidgets.h"

namespace {

using engine::GameObject;
namespace ui = scenes::ui;

// The backdrop every case draws over: opaque art tinted to a colour with distinct channels.
constexpr engine::Color kBackdrop{1, 0.5f, 0.25f, 1};
constexpr std::array<int, 3> kBackdropPixel{255, 128, 64};

class TranslucentDrawTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    root_ = GameObject::Create("UI Root");
    ui::AddSprite(ui::Node("Back", root_), "white", 1080, 1920, kBackdrop);
  }
  // Takes design coordinates, which the viewport maps to a pixel. Rows follow one another at four
  // bytes a pixel, and the alpha byte is left out. The point must fall inside the picture.
  std::array<int, 3> PixelAt(const engine::Image& img, float x, float y) {
    SDL_FPoint p = Fe().renderer().viewport().ToScreen(x, y);
    const uint8_t* px = &img.rgba[(size_t(p.y) * img.width + size_t(p.x)) * 4];
    return {px[0], px[1], px[2]};
  }
  // The margin of 3 leaves room for rounding in the blend, yet stays far below the smallest gap
  // between two expected looks, 32 in the blue channel.
  static void ExpectNear(std::array<int, 3> got, std::array<int, 3> want, const std::string& what) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 3) << what << ", channel " << c;
  }
  GameObject* root_ = nullptr;
};

TEST_F(TranslucentDrawTest, HalfTransparentQuadsBlendWithTheBackdrop) {
  // Black at half alpha keeps half of the backdrop, so 255, 128, 64 becomes about 128, 64, 32.
  const std::array<int, 3> half{128, 64, 32}, black{0, 0, 0};
  struct Case {
    const char* what;
    float colourAlpha, parentAlpha;
    engine::Sprite::Fill fill;
    std::array<int, 3> want;
  } cases[] = {
      {"colour alpha", 0.5f, 1, engine::Sprite::Fill::None, half},
      {"parent panel alpha", 1, 0.5f, engine::Sprite::Fill::None, half},
      {"radial fill", 0.5f, 1, engine::Sprite::Fill::Radial360, half},
      {"fully opaque", 1, 1, engine::Sprite::Fill::None, black},
  };
  for (const Case& c : cases) {
    GameObject* panel = ui::Node("Panel", root_);
    // The panel's alpha multiplies into its child's, so 1 * 0.5 must look the same as 0.5 * 1.
    panel->AddComponent<engine::Widget>()->SetAlpha(c.parentAlpha);
    engine::Sprite* dim = ui::AddSprite(ui::Node("Dim", panel), "dim", 600, 600, {0, 0, 0, c.colourAlpha});
    dim->fill = c.fill;
    if (c.fill != engine::Sprite::Fill::None) dim->SetFill(0.5f);  // the right half, clockwise from the top
    engine::Image img = Shot();
    // The quad spans -300 to 300, so x = 150 lies in the half that the radial fill covers too,
    // while x = 400 lies outside the quad.
    ExpectNear(PixelAt(img, 150, 0), c.want, c.what);
    ExpectNear(PixelAt(img, 400, 0), kBackdropPixel, std::string(c.what) + ", beside the quad");
    // Hidden, or the next case would blend with this quad instead of the plain backdrop.
    panel->SetActive(false);
  }
}

TEST_F(TranslucentDrawTest, FadingInPlaceBlendsOverTheBackdropNotTheOldPicture) {
  engine::Sprite* die = ui::AddSprite(ui::Node("Die", root_, 0, 200), "dim", 200, 200);
  ui::AddSprite(ui::Node("Other", root_, 0, -600), "white", 100, 100);
  Fe().Frame(1.0f / 60, true);
  ExpectNear(PixelAt(*Fe().Capture(), 0, 200), {0, 0, 0}, "opaque");
  die->SetAlpha(0.5f);
  Fe().Frame(1.0f / 60, true);
  EXPECT_GT(Fe().renderer().stats().regions, 0);  // only the die's square was redrawn
  // Half-transparent black over the old black square would still read 0, so 128 shows that the
  // backdrop was drawn again first.
  ExpectNear(PixelAt(*Fe().Capture(), 0, 200), {128, 64, 32}, "faded to half");
  die->SetAlpha(1);
  Fe().Frame(1.0f / 60, true);
  ExpectNear(PixelAt(*Fe().Capture(), 0, 200), {0, 0, 0}, "opaque again");
}

}  // namespace
