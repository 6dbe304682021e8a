// Display: where frames go — a resizable window, or an off-screen picture drawn by SDL's software
// renderer (no video device needed).
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/Image.h"

namespace frontend {

class Display {
 public:
  // A window of that size (the design screen letterboxed into it), paced by vsync when available.
  // Drawn by the GPU where there is one, else by SDL's software renderer (SDL_RENDER_DRIVER chooses).
  static std::unique_ptr<Display> OpenWindow(int width, int height, std::string& error);
  // An off-screen picture of that size; SDL's dummy video driver is chosen when none is set.
  static std::unique_ptr<Display> OpenHeadless(int width, int height, std::string& error);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Window* window() const { return window_; }
  bool headless() const { return window_ == nullptr; }
  bool vsync() const { return vsync_; }
  void OutputSize(int& width, int& height) const;
  void Present();
  // The pixels of what was last drawn (call before Present on a window).
  std::optional<engine::Image> ReadPixels() const;

 private:
  Display() = default;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool vsync_ = false;
};

}  // namespace frontend
