// Frame time, driven only by Engine::Tick: tests step it, nothing reads the wall clock.
#pragma once

namespace engine {

struct Time {
  // Seconds of the current frame after timeScale.
  static float deltaTime();
  // Seconds of the current frame as handed to Tick.
  static float unscaledDeltaTime();
  // Scaled seconds since the engine started (or was Reset).
  static float time();
  static double scaledTime();
  // Unscaled seconds since start; the same as realtimeSinceStartup (the clock is virtual).
  static double unscaledTime();
  static float realtimeSinceStartup();
  // Frames begun since start; 1 during the first Tick.
  static int frameCount();
  // Fixed step of FixedUpdate, in scaled seconds.
  static float fixedDeltaTime;
  // Multiplies deltaTime; 0 pauses scaled waits and tweens, not real-time ones.
  static float timeScale;

  // Called by Engine only.
  static void Advance(float dt);
  static void ResetClock();
};

}  // namespace engine
