// Display: SDL window/renderer set-up and the off-screen software target.
#include "frontend/Display.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/Log.h"

namespace frontend {
namespace {

// A render node: a GPU the GL renderer could draw with. Without one, Mesa draws GL in software
// (llvmpipe, a thread per processor), which costs several times SDL's own software renderer.
bool HasGpuDevice() {
  for (int i = 128; i < 136; ++i)
    if (access(("/dev/dri/renderD" + std::to_string(i)).c_str(), F_OK) == 0) return true;
  return false;
}

// The GL renderer is drawn by a software rasteriser (a display without a GPU, such as Xvfb).
bool RasterisesInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string(info.name).rfind("opengl", 0) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get ? get(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name) return false;
  std::string n(reinterpret_cast<const char*>(name));
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (n.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace

std::unique_ptr<Display> Display::OpenWindow(int width, int height, std::string& error) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("video: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  std::unique_ptr<Display> d(new Display());
  d->window_ = SDL_CreateWindow("Ludo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!d->window_) {
    error = std::string("window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(d->window_, 180, 320);
  // SDL_RENDER_DRIVER, when set, chooses; else a GPU renderer only where a GPU draws it.
  const char* chosen = std::getenv("SDL_RENDER_DRIVER");
  if (!chosen && HasGpuDevice()) {
    d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (d->renderer_ && RasterisesInSoftware(d->renderer_)) {
      SDL_DestroyRenderer(d->renderer_);
      d->renderer_ = nullptr;
    }
  } else if (chosen && std::string(chosen) != "software") {
    d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_PRESENTVSYNC);
  }
  if (!d->renderer_) {
    // The window's pixels then go straight to the display, not through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!d->renderer_) {
    error = std::string("renderer: ") + SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(d->renderer_, &info);
  d->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  engine::Log(std::string("[FRONTEND] window ") + std::to_string(width) + "x" + std::to_string(height) +
              ", renderer " + (info.name ? info.name : "?") + (d->vsync_ ? ", vsync" : ""));
  return d;
}

std::unique_ptr<Display> Display::OpenHeadless(int width, int height, std::string& error) {
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (!SDL_WasInit(SDL_INIT_EVENTS)) SDL_InitSubSystem(SDL_INIT_EVENTS);
  std::unique_ptr<Display> d(new Display());
  d->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!d->surface_) {
    error = std::string("surface: ") + SDL_GetError();
    return nullptr;
  }
  d->renderer_ = SDL_CreateSoftwareRenderer(d->surface_);
  if (!d->renderer_) {
    error = std::string("software renderer: ") + SDL_GetError();
    return nullptr;
  }
  return d;
}

Display::~Display() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
}

void Display::OutputSize(int& width, int& height) const { SDL_GetRendererOutputSize(renderer_, &width, &height); }

void Display::Present() {
  if (window_) SDL_RenderPresent(renderer_);
}

std::optional<engine::Image> Display::ReadPixels() const {
  int w = 0, h = 0;
  OutputSize(w, h);
  if (w <= 0 || h <= 0) return std::nullopt;
  engine::Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t(w) * h * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), w * 4) != 0) return std::nullopt;
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // the screen is opaque
  return img;
}

}  // namespace frontend
