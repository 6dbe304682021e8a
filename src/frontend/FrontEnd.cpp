// FrontEnd: the frame loop (paced by vsync or waiting), scripted screenshots and the run modes.
#include "frontend/FrontEnd.h"

#include <sys/resource.h>

#include <ctime>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Time.h"
#include "frontend/Art.h"

namespace frontend {

namespace {

// The window's icon: the die, drawn like the rest of the art.
void SetWindowIcon(SDL_Window* window) {
  std::optional<SpriteArt> art = DrawSprite("DiceInit", 0.64f);
  if (!art) return;
  std::vector<uint8_t> px = art->canvas.Bytes();
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), art->canvas.width(), art->canvas.height(), 32,
                                                         art->canvas.width() * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

std::unique_ptr<FrontEnd> FrontEnd::Create(LaunchOptions::Video video, int width, int height, std::string& error) {
  std::unique_ptr<FrontEnd> fe(new FrontEnd());
  fe->display_ = video == LaunchOptions::Video::Window ? Display::OpenWindow(width, height, error)
                                                       : Display::OpenHeadless(width, height, error);
  if (!fe->display_) return nullptr;
  fe->renderer_ = std::make_unique<Renderer>(fe->display_->renderer());
  // An off-screen picture keeps its pixels: only what changed is drawn again. A window is drawn
  // whole: a scaled picture drawn in pieces shows seams where the pieces meet.
  fe->renderer_->SetIncremental(fe->display_->headless());
  fe->input_ = std::make_unique<InputRouter>(*fe->renderer_);
  fe->sound_ = std::make_unique<SoundPlayer>();
  fe->Resized();
  fe->wakeEvent_ = SDL_RegisterEvents(1);
  if (fe->wakeEvent_ != uint32_t(-1)) {
    FrontEnd* self = fe.get();
    engine::Engine::Get().SetPostHook([self] {
      if (self->wakePending_.exchange(true)) return;
      SDL_Event e{};
      e.type = self->wakeEvent_;
      if (SDL_PushEvent(&e) != 1) self->wakePending_ = false;
    });
  } else {
    fe->wakeEvent_ = 0;
  }
  if (SDL_Window* win = fe->display_->window()) {
    SetWindowIcon(win);
    engine::Platform::Get().SetClipboardSink([](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
  }
  return fe;
}

FrontEnd::~FrontEnd() {
  engine::Engine::Get().SetPostHook({});
  // Textures belong to the renderer of the display: drop them first.
  sound_.reset();
  input_.reset();
  renderer_.reset();
  display_.reset();
}

void FrontEnd::Resized() {
  int w = 0, h = 0;
  display_->OutputSize(w, h);
  renderer_->SetOutputSize(w, h);
  if (SDL_Window* win = display_->window()) {
    int pw = 0, ph = 0;
    SDL_GetWindowSize(win, &pw, &ph);
    if (pw > 0 && ph > 0) input_->SetPointScale(float(w) / pw, float(h) / ph);
  }
  exposed_ = true;
}

void FrontEnd::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (wakeEvent_ != 0 && e.type == wakeEvent_) {  // posted work: the tick runs it
      wakePending_ = false;
      continue;
    }
    if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Resized();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
          exposed_ = true;
          minimized_ = false;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimized_ = true;
          break;
        default:
          break;
      }
    }
    // Each change is told once: a minimised window is often hidden too, and comes back shown and restored.
    if (std::optional<bool> background = BackgroundChange(e)) engine::Engine::Get().SetApplicationPaused(*background);
    if (!input_->Handle(e)) closed_ = true;
  }
}

bool FrontEnd::Frame(float dt, bool draw) {
  PumpEvents();
  if (closed_) return false;
  wakePending_ = false;  // the tick runs what was posted so far; later work wakes again
  engine::Engine::Get().Tick(dt);
  sound_->Update();
  input_->SyncTextEntry();
  if (draw && !minimized_) {
    bool drew = renderer_->Render(input_->look(), exposed_);
    exposed_ = false;
    if (drew) display_->Present();
    stillFrames_ = drew ? 0 : stillFrames_ + 1;
  } else {
    ++stillFrames_;
  }
  return !closed_ && !engine::Engine::Get().quitRequested();
}

std::optional<bool> BackgroundChange(const SDL_Event& e) {
  switch (e.type) {
    case SDL_APP_WILLENTERBACKGROUND: return true;  // still running: the notices can go out
    case SDL_APP_DIDENTERFOREGROUND: return false;
    case SDL_WINDOWEVENT: break;
    default: return std::nullopt;
  }
  switch (e.window.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: return true;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN: return false;
    default: return std::nullopt;  // keyboard focus among them: another window of the desktop is not the background
  }
}

void FrontEnd::Redraw() { renderer_->Render(input_->look(), true); }

double FrontEnd::SecondsUntilDue() {
  // A few unchanged frames first: what one frame's Update set may show only in the next ones.
  if (stillFrames_ < 3) return 0;
  double due = std::min(engine::Engine::Get().SecondsUntilDue(), renderer_->changesIn());
  return sound_->musicPending() ? std::min(due, 0.05) : due;
}

double FrontEnd::WaitForEvents(double seconds) {
  Uint64 freq = SDL_GetPerformanceFrequency(), begin = SDL_GetPerformanceCounter();
  int ms = int(std::clamp(seconds, 0.0, 86400.0) * 1000);
  if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);  // leaves the event for PumpEvents
  return double(SDL_GetPerformanceCounter() - begin) / freq;
}

float FrameSeconds(double elapsed, double slept) {
  return float(std::clamp(elapsed, 0.0, 0.1 + std::max(0.0, slept)));
}

bool WritePng(const engine::Image& image, const std::string& path) {
  std::vector<uint8_t> png = engine::EncodePNG(image);
  std::ofstream out(path, std::ios::binary);
  if (png.empty() || !out) {
    engine::LogError("[FRONTEND] could not write screenshot " + path);
    return false;
  }
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return bool(out);
}

namespace {

// Watches for the moment a scripted screenshot waits for.
class ShotTrigger {
 public:
  explicit ShotTrigger(const LaunchOptions& o) : o_(o) {}
  bool armed() const { return !o_.whenActive.empty() || !o_.whenSound.empty(); }
  // True on the frame the picture should be taken.
  bool Check() {
    if (!armed()) return false;
    if (fireAt_ < 0 && Seen()) fireAt_ = engine::Time::time() + o_.after;
    return fireAt_ >= 0 && engine::Time::time() >= fireAt_;
  }

 private:
  bool Seen() {
    if (!o_.whenActive.empty()) {
      engine::GameObject* g = engine::GameObject::Find(o_.whenActive);
      if (g && g->activeInHierarchy()) return true;
    }
    if (!o_.whenSound.empty()) {
      for (engine::GameObject* root : engine::GameObject::Roots())
        for (engine::AudioSource* a : root->GetComponentsInChildren<engine::AudioSource>(true)) {
          int& seen = serials_[a->id()];
          bool fresh = a->playSerial() != seen;
          seen = a->playSerial();
          if (fresh && a->isPlaying() && (a->lastClip() == o_.whenSound || a->clip == o_.whenSound)) return true;
        }
    }
    return false;
  }
  const LaunchOptions& o_;
  float fireAt_ = -1;
  std::map<uint64_t, int> serials_;
};

void WaitUntil(Uint64 deadline) {
  Uint64 freq = SDL_GetPerformanceFrequency();
  for (;;) {
    Uint64 now = SDL_GetPerformanceCounter();
    if (now >= deadline) return;
    Uint64 ms = (deadline - now) * 1000 / freq;
    SDL_Delay(Uint32(std::max<Uint64>(1, ms)));
  }
}

}  // namespace

int RunFrontEnd(const LaunchOptions& o, const std::function<bool(const LaunchOptions&)>& startApp,
                const std::function<void(const LaunchOptions&)>& afterFrame) {
  if (o.help) {
    engine::Log(LaunchUsage());
    return 0;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    engine::LogError(std::string("[FRONTEND] SDL failed: ") + SDL_GetError());
    return 1;
  }
  int code = 0;
  {
    std::string error;
    std::unique_ptr<FrontEnd> fe = FrontEnd::Create(o.video, o.width, o.height, error);
    if (!fe) {
      engine::LogError("[FRONTEND] " + error);
      SDL_Quit();
      return 1;
    }
    if (!startApp(o)) {
      SDL_Quit();
      return 1;
    }
    bool fixed = o.fixedStep();
    bool shooting = !o.screenshot.empty();
    ShotTrigger trigger(o);
    // A window sleeps on its events while nothing moves; scripted and off-screen runs never wait.
    bool sleeps = !fixed && fe->display().window();
    Uint64 freq = SDL_GetPerformanceFrequency(), last = SDL_GetPerformanceCounter(), begin = last;
    double slept = 0;
    bool shot = false;
    int frame = 1;
    for (;; ++frame) {
      Uint64 start = SDL_GetPerformanceCounter();
      float dt = fixed ? 1.0f / 60 : FrameSeconds(double(start - last) / freq, slept);
      last = start;
      bool lastFrame = o.frames >= 0 && frame >= o.frames;
      // Scripted pictures draw only the frame they keep; everything else draws every frame.
      bool running = fe->Frame(dt, !shooting);
      if (frame == 1 && fe->display().window()) {
        // The start-up figure of the benchmarks: the system clock when the first frame showed.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        char at[64];
        std::snprintf(at, sizeof at, "[FRONTEND] first frame at %.6f", double(now.tv_sec) + now.tv_nsec / 1e9);
        engine::Log(at);
      }
      if (afterFrame) afterFrame(o);
      if (shooting && (trigger.Check() || lastFrame || !running)) {
        if (trigger.armed() && !trigger.Check()) {
          engine::LogWarning("[FRONTEND] the awaited moment did not come; picture of the last frame");
          code = 2;
        }
        fe->Redraw();
        std::optional<engine::Image> img = fe->Capture();
        if (!img || !WritePng(*img, o.screenshot)) code = 1;
        else engine::Log("[FRONTEND] screenshot " + o.screenshot + " at frame " + std::to_string(frame));
        shot = true;
      }
      bool timeUp = o.quitAfter > 0 && float(SDL_GetPerformanceCounter() - begin) / freq >= o.quitAfter;
      if (shot || !running || lastFrame || timeUp) break;
      if (!fixed) {
        int fps = std::max(1, engine::Engine::Get().targetFrameRate);
        slept = 0;
        double idle = sleeps ? fe->SecondsUntilDue() : 0;
        if (idle > 1.0 / fps) {
          // At most a second: countdowns on the screen count whole seconds.
          double wait = std::min(idle, 1.0);
          if (o.quitAfter > 0) wait = std::min(wait, o.quitAfter - double(SDL_GetPerformanceCounter() - begin) / freq);
          slept = fe->WaitForEvents(wait);
        } else {
          WaitUntil(start + freq / Uint64(fps));
        }
      }
    }
    if (!engine::Engine::Get().quitRequested()) engine::Engine::Get().Quit();
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    double cpu = self.ru_utime.tv_sec + self.ru_utime.tv_usec / 1e6 + self.ru_stime.tv_sec + self.ru_stime.tv_usec / 1e6;
    double wall = double(SDL_GetPerformanceCounter() - begin) / freq;
    char line[160];
    std::snprintf(line, sizeof line, "[FRONTEND] %d frames in %.2f s, processor %.2f s", frame, wall, cpu);
    engine::Log(line);
  }
  SDL_Quit();
  return code;
}

}  // namespace frontend
