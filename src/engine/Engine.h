// The frame loop: one Tick is one frame of the whole scene tree, on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace engine {

struct World;
class Component;

// Everything but Post runs on the main thread only; game code never sees another thread.
class Engine {
 public:
  static Engine& Get();

  // One frame of dt unscaled seconds, in this order: advance time, run posted work, Start, FixedUpdate
  // (fixed steps of Time::fixedDeltaTime), Update, delayed calls, routines, engine timers, LateUpdate,
  // destroys, a requested scene load.
  void Tick(float dt);
  // Ticks in steps of `step` until `seconds` have passed (the last step may be shorter). For tests.
  void TickFor(float seconds, float step = 1.0f / 60.0f);

  // Thread-safe: fn runs on the main thread at the start of the next frame, in posting order.
  void Post(std::function<void()> fn);
  // Called (on the posting thread) after each Post, e.g. to wake a main loop that sleeps on its
  // events; empty to stop. Set and cleared by the main thread's owner of that loop.
  void SetPostHook(std::function<void()> hook);

  // Between frames: unscaled seconds until a frame has work that time brings. 0 when something
  // moves now (posted work, a routine waiting a frame or on a condition, an animating component, a
  // scene load), else the first due timed wait, delayed call or engine timer, or infinity when only
  // input or posted work can change anything.
  double SecondsUntilDue();
  // Main thread: fn runs after `seconds` of unscaled time (at the earliest next frame), owned by no
  // object. Platform stand-ins use this to answer later.
  void RunAfter(float seconds, std::function<void()> fn);

  // Sends OnApplicationPause(paused) to every awake component on an active object.
  void SetApplicationPaused(bool paused);
  bool applicationPaused() const { return paused_; }
  // Sends OnApplicationQuit to every awake component and raises quitRequested.
  void Quit();
  bool quitRequested() const { return quitRequested_; }

  // For tests: destroys every object (kept ones too) with their OnDisable/OnDestroy, drops routines,
  // timers and posted work, sets time back to 0 and timeScale to 1. Registered scenes stay.
  // Call between frames, never from inside one.
  void Reset();

  int targetFrameRate = 60;
  bool runInBackground = false;

  // True during the frame after PressBackKey.
  bool backKeyPressed() const { return backKeyNow_; }
  void PressBackKey() { backKeyNext_ = true; }

  // True while a Tick runs.
  bool inFrame() const { return inFrame_; }

  World& world();

 private:
  Engine();
  ~Engine();
  void RunStarts(const std::vector<Component*>& active);
  void RunFixedUpdates(const std::vector<Component*>& active);
  void RunUpdates(const std::vector<Component*>& active);
  void RunLateUpdates(const std::vector<Component*>& active);

  std::unique_ptr<World> world_;
  std::function<void()> postHook_;  // guarded by the post queue's lock
  double fixedAccumulator_ = 0;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool backKeyNow_ = false;
  bool backKeyNext_ = false;
  bool inFrame_ = false;
};

}  // namespace engine
