// FrontEnd: one display, renderer, input and sound around the engine's frame loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Image.h"
#include "frontend/Display.h"
#include "frontend/InputRouter.h"
#include "frontend/LaunchOptions.h"
#include "frontend/Renderer.h"
#include "frontend/SoundPlayer.h"

namespace frontend {

class FrontEnd {
 public:
  // Opens the display (window or off-screen) and the audio; nullptr with `error` when it cannot.
  static std::unique_ptr<FrontEnd> Create(LaunchOptions::Video video, int width, int height, std::string& error);
  ~FrontEnd();

  // One frame: window events, an engine tick of dt seconds, sounds, drawing (when `draw`) and
  // presenting. Returns false once the program should end (window closed or quit requested).
  bool Frame(float dt, bool draw = true);
  // Draws the current scene now, whatever changed.
  void Redraw();
  // Real seconds the loop may wait on events before the next frame has something to do: 0 while
  // the picture changed in the last frames or anything moves, else the engine's next due time or
  // the picture's own next change (infinity when only input and posted work can change anything).
  double SecondsUntilDue();
  // Sleeps until a window event, posted work (the engine's Post pushes an event of wakeEventType)
  // or `seconds` pass; returns the seconds slept.
  double WaitForEvents(double seconds);
  uint32_t wakeEventType() const { return wakeEvent_; }
  // The picture of the last drawn frame.
  std::optional<engine::Image> Capture() const { return display_->ReadPixels(); }

  Display& display() { return *display_; }
  Renderer& renderer() { return *renderer_; }
  InputRouter& input() { return *input_; }
  SoundPlayer& sound() { return *sound_; }

 private:
  FrontEnd() = default;
  void PumpEvents();
  void Resized();

  std::unique_ptr<Display> display_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<InputRouter> input_;
  std::unique_ptr<SoundPlayer> sound_;
  uint32_t wakeEvent_ = 0;
  std::atomic<bool> wakePending_{false};  // a wake event is in SDL's queue
  int stillFrames_ = 0;                   // frames in a row that drew nothing new
  std::string copied_;                    // the game's clipboard text last handed to the desktop
  bool closed_ = false;
  bool exposed_ = true;
  bool minimized_ = false;
};

// The program: parses nothing, runs `options` to the end and returns the exit code. `startApp`
// builds the app's first objects and loads its first scene (called once the display is open).
// afterFrame (may be empty) runs after every frame's tick.
int RunFrontEnd(const LaunchOptions& options, const std::function<bool(const LaunchOptions&)>& startApp,
                const std::function<void(const LaunchOptions&)>& afterFrame = {});

// Whether `e` sends the application to the background (true) or brings it back (false): on the
// desktop the window being minimised or hidden, and restored or shown; on a phone the system's own
// notices. Nullopt for every other event, keyboard focus included: a desktop player often has two
// windows open, and the one without focus is still in front of them.
std::optional<bool> BackgroundChange(const SDL_Event& e);

// The dt of a frame begun `elapsed` real seconds after the last one: a hitch counts at most a tenth
// of a second (animations do not jump), but time slept on events counts in full (clocks stay true).
float FrameSeconds(double elapsed, double slept);

// Writes the picture as PNG; false (after a log line) when it cannot.
bool WritePng(const engine::Image& image, const std::string& path);

}  // namespace frontend
