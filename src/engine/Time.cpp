// Virtual frame time, advanced only by Engine::Tick.
#include "engine/Time.h"

#include <algorithm>

namespace engine {
namespace {
// Holds one clock for the whole program, which Advance moves once per frame and the getters read.
// Totals are doubles so that small steps still add up after a long run; time() and
// realtimeSinceStartup() narrow them to float.
struct Clock {
  float delta = 0;
  float unscaledDelta = 0;
  double scaled = 0;
  double unscaled = 0;
  int frames = 0;
};
Clock clock_;
}  // namespace

float Time::fixedDeltaTime = 0.02f;
float Time::timeScale = 1;

float Time::deltaTime() { return clock_.delta; }
float Time::unscaledDeltaTime() { return clock_.unscaledDelta; }
float Time::time() { return static_cast<float>(clock_.scaled); }
double Time::scaledTime() { return clock_.scaled; }
double Time::unscaledTime() { return clock_.unscaled; }
float Time::realtimeSinceStartup() { return static_cast<float>(clock_.unscaled); }
int Time::frameCount() { return clock_.frames; }

void Time::Advance(float dt) {
  dt = std::max(dt, 0.0f);
  // A negative scale counts as 0, so scaled time never runs back. With dt 0.02 and scale 0.5,
  // scaled time gains 0.01 and unscaled 0.02.
  float scale = std::max(timeScale, 0.0f);
  clock_.frames += 1;
  clock_.unscaledDelta = dt;
  clock_.delta = dt * scale;
  clock_.scaled += clock_.delta;
  clock_.unscaled += dt;
}

void Time::ResetClock() {
  // fixedDeltaTime keeps its value across a reset.
  clock_ = Clock{};
  timeScale = 1;
}

}  // namespace engine
