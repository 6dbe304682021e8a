// A clean engine and an off-screen front end for each test, and picture helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "appstate/SocketManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "frontend/FrontEnd.h"

class FrontendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    engine::Engine::Get().Reset();
    engine::Platform::UseTestPlatform();
    // The menu connects to its server: never to one that may run on this machine.
    SocketManager::OverrideServerUrl("ws://127.0.0.1:9");
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    fe_.reset();
    SocketManager::OverrideServerUrl("");
  }
  // The off-screen front end, opened on first use.
  frontend::FrontEnd& Fe(int w = 540, int h = 960) {
    if (!fe_) {
      std::string error;
      fe_ = frontend::FrontEnd::Create(frontend::LaunchOptions::Video::Headless, w, h, error);
      EXPECT_TRUE(fe_) << error;
    }
    return *fe_;
  }
  void Frames(int n, bool draw = false) {
    for (int i = 0; i < n; ++i) Fe().Frame(1.0f / 60, draw);
  }
  engine::Image Shot() {
    Fe().Redraw();
    auto img = Fe().Capture();
    EXPECT_TRUE(img.has_value());
    return img ? *img : engine::Image{};
  }

  std::unique_ptr<frontend::FrontEnd> fe_;
};

// Picture statistics over a rectangle given in world units (design space, y up).
struct Region {
  double meanLuma = 0, lumaSpread = 0;  // standard deviation of the luma
  int distinctColours = 0;              // coarse (4 bits a channel) colours seen
};

inline Region Measure(const engine::Image& img, const frontend::Viewport& v, float x0, float y0, float x1, float y1) {
  SDL_FPoint a = v.ToScreen(x0, y1), b = v.ToScreen(x1, y0);
  int ix0 = std::max(0, int(a.x)), iy0 = std::max(0, int(a.y));
  int ix1 = std::min(img.width - 1, int(b.x)), iy1 = std::min(img.height - 1, int(b.y));
  double sum = 0, sum2 = 0;
  int n = 0;
  std::vector<bool> seen(4096);
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
      double l = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
      sum += l, sum2 += l * l, ++n;
      seen[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)] = true;
    }
  Region r;
  if (n == 0) return r;
  r.meanLuma = sum / n;
  r.lumaSpread = std::sqrt(std::max(0.0, sum2 / n - r.meanLuma * r.meanLuma));
  for (bool s : seen) r.distinctColours += s;
  return r;
}
