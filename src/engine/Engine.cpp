// The frame loop and the main-thread queue.
#include "engine/Engine.h"

#include <algorithm>
#include <limits>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace engine {
namespace {

// Drives the game one frame at a time. Tick takes one snapshot of the active components and passes
// it to the Start, FixedUpdate, Update and LateUpdate passes, with delayed calls, routines and
// timers run in between. The snapshot holds plain pointers, which is why queued destroys are
// flushed only after the last pass. Work from other threads enters through Post, whose queue has
// its own lock. SecondsUntilDue looks at the same queues between frames to tell how long a loop
// may sleep.
constexpr double kTimeSlack = 1e-6;
constexpr int kMaxFixedSteps = 8;

std::vector<Component*> ActiveComponents() {
  std::vector<Component*> out;
  out.reserve(256);
  GameObject::Internals::CollectActive(out);
  return out;
}

void RunPosted(World& w) {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(w.postMutex);
    // Takes the whole queue under the lock and runs it after release, so posted work can call Post
    // itself; what it adds waits for the next frame.
    work.swap(w.posted);
  }
  for (auto& fn : work) SafeCall("posted work", nullptr, fn);
}

// Calls the earliest due entry first; entries added during the pass wait for the next frame.
template <class Entry, class Due, class Call>
void RunDue(std::vector<Entry>& list, Due isDue, Call call) {
  const int frame = Time::frameCount();
  for (;;) {
    auto best = list.end();
    for (auto it = list.begin(); it != list.end(); ++it) {
      // An entry made in this frame is skipped even when due, so a call that queues itself again
      // with no delay cannot keep the loop going.
      if (it->setFrame >= frame || !isDue(*it)) continue;
      if (best == list.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq)) best = it;
    }
    if (best == list.end()) return;
    // Moved out and erased before the call, because the call may add entries and invalidate
    // iterators. The search then starts over.
    Entry entry = std::move(*best);
    list.erase(best);
    call(entry);
  }
}

void RunInvokes(World& w) {
  // Drops calls whose owner is gone. The owner is tested again below, since an earlier call in the
  // pass may remove it.
  std::erase_if(w.invokes, [](const PendingInvoke& p) { return !p.owner; });
  // The slack absorbs rounding in summed frame times: a call due at 1.0 runs when the clock says
  // 0.9999995 rather than a frame late.
  RunDue(
      w.invokes, [](const PendingInvoke& p) { return p.owner && Time::scaledTime() + kTimeSlack >= p.due; },
      [](PendingInvoke& p) {
        if (Component* c = p.owner.get()) SafeCall("Invoke", c, p.fn);
      });
}

void RunTimers(World& w) {
  RunDue(
      w.timers, [](const EngineTimer& t) { return Time::unscaledTime() + kTimeSlack >= t.due; },
      [](EngineTimer& t) { SafeCall("an engine timer", nullptr, t.fn); });
}

void RunRoutines(World& w) {
  const size_t count = w.tasks.size();  // routines started during the pass wait for the next frame
  for (size_t i = 0; i < count; ++i) {
    // A copy, not a reference: Step may start routines, and a growing vector would move its
    // elements.
    auto task = w.tasks[i];
    bool ready = false;
    SafeCall("a routine's wait", task->owner, [&] { ready = task->ready(); });
    if (ready) task->Step();
  }
  // Finished routines leave only after the loop, which keeps its indexes valid.
  std::erase_if(w.tasks, [](const auto& t) {
    if (!t->done && !t->cancelled) return false;
    if (t->owner) t->owner->Forget(t);
    return true;
  });
}

}  // namespace

Engine::Engine() : world_(std::make_unique<World>()) {}
Engine::~Engine() = default;

Engine& Engine::Get() {
  static Engine* engine = new Engine;  // never destroyed: objects may outlive static teardown
  return *engine;
}

World& Engine::world() { return *world_; }

void Engine::Tick(float dt) {
  inFrame_ = true;
  Time::Advance(dt);
  // Shifts the key press by one frame: a press made before or during a Tick shows for the whole of
  // the next one, then clears.
  backKeyNow_ = backKeyNext_;
  backKeyNext_ = false;
  World& w = *world_;
  RunPosted(w);
  // Taken after the posted work, so objects which that work creates get their Start in this frame.
  std::vector<Component*> active = ActiveComponents();
  RunStarts(active);
  RunFixedUpdates(active);
  RunUpdates(active);
  RunInvokes(w);
  RunRoutines(w);
  RunTimers(w);
  RunLateUpdates(active);
  GameObject::Internals::FlushDestroys();
  // Destroys queued by the load are carried out now, not a frame later.
  if (SceneManager::RunPendingLoad()) GameObject::Internals::FlushDestroys();
  inFrame_ = false;
}

// With 0.05 seconds and a step of 0.02 this ticks 0.02, 0.02 and 0.01. Rests of a microsecond or
// less are dropped as rounding.
void Engine::TickFor(float seconds, float step) {
  if (step <= 0) step = 1.0f / 60.0f;
  while (seconds > 1e-6f) {
    float dt = std::min(step, seconds);
    Tick(dt);
    seconds -= dt;
  }
}

void Engine::RunStarts(const std::vector<Component*>& active) {
  for (Component* c : active) {
    auto& s = c->state();
    if (s.started || !s.awoken || s.destroyPending || !c->isActiveAndEnabled()) continue;
    // Set before the call, so Start is not tried again if it fails.
    s.started = true;
    SafeCall("Start", c, [c] { c->Start(); });
  }
}

// With a step of 0.02, a frame of 0.05 runs two passes and carries 0.01 over. A frame of 0.5 stops
// after eight passes and drops the other 0.34.
void Engine::RunFixedUpdates(const std::vector<Component*>& active) {
  fixedAccumulator_ += Time::deltaTime();
  const float step = Time::fixedDeltaTime > 0 ? Time::fixedDeltaTime : 0.02f;
  int steps = 0;
  while (fixedAccumulator_ + kTimeSlack >= step && steps < kMaxFixedSteps) {
    fixedAccumulator_ -= step;
    ++steps;
    for (Component* c : active)
      if (c->state().started && c->isActiveAndEnabled()) SafeCall("FixedUpdate", c, [c] { c->FixedUpdate(); });
  }
  if (steps == kMaxFixedSteps) fixedAccumulator_ = 0;  // a long frame does not owe steps forever
}

void Engine::RunUpdates(const std::vector<Component*>& active) {
  // State is read again for each component, since an earlier Update may have disabled a later one.
  for (Component* c : active)
    if (c->state().started && c->isActiveAndEnabled()) SafeCall("Update", c, [c] { c->Update(); });
}

void Engine::RunLateUpdates(const std::vector<Component*>& active) {
  for (Component* c : active)
    if (c->state().started && c->isActiveAndEnabled()) SafeCall("LateUpdate", c, [c] { c->LateUpdate(); });
}

void Engine::Post(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard lock(world_->postMutex);
  world_->posted.push_back(std::move(fn));
  // Runs under the queue's lock, so SetPostHook on another thread cannot replace the hook during
  // the call.
  if (postHook_) postHook_();
}

void Engine::SetPostHook(std::function<void()> hook) {
  std::lock_guard lock(world_->postMutex);
  postHook_ = std::move(hook);
}

double Engine::SecondsUntilDue() {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  World& w = *world_;
  {
    std::lock_guard lock(w.postMutex);
    if (!w.posted.empty()) return 0;
  }
  if (SceneManager::HasPendingLoad() || !w.destroyObjects.empty() || !w.destroyComponents.empty()) return 0;
  const double now = Time::unscaledTime(), scaledNow = Time::scaledTime();
  const float scale = Time::timeScale;
  // Scaled seconds to unscaled ones; paused scaled time never comes.
  auto unscaled = [&](double scaledSeconds) { return scale > 0 ? std::max(0.0, scaledSeconds) / scale : kNever; };
  double due = kNever;
  for (const auto& t : w.tasks) {
    if (t->done || t->cancelled) continue;
    switch (t->wait) {
      case detail::WaitKind::ScaledTime: due = std::min(due, unscaled(t->until - scaledNow)); break;
      case detail::WaitKind::RealTime: due = std::min(due, std::max(0.0, t->until - now)); break;
      default: return 0;  // the next frame, or a condition checked every frame
    }
  }
  for (const PendingInvoke& p : w.invokes)
    if (p.owner) due = std::min(due, unscaled(p.due - scaledNow));
  for (const EngineTimer& t : w.timers) due = std::min(due, std::max(0.0, t.due - now));
  if (due == 0) return 0;
  // The walk over the components costs most, so it comes last, after every check that could
  // already answer 0.
  for (Component* c : ActiveComponents()) {
    const auto& st = c->state();
    if (!st.started && st.awoken && !st.destroyPending) return 0;  // Start runs next frame
    if (c->Animating()) return 0;
  }
  return due;
}

// A negative delay counts as 0. The sequence number keeps calls with the same due time in the
// order they were made.
void Engine::RunAfter(float seconds, std::function<void()> fn) {
  if (!fn) return;
  world_->timers.push_back({Time::unscaledTime() + std::max(seconds, 0.0f), Time::frameCount(),
                            world_->nextSeq++, std::move(fn)});
}

void Engine::SetApplicationPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  std::vector<Component*> awake;
  GameObject::Internals::CollectAwake(awake);
  for (Component* c : awake) SafeCall("OnApplicationPause", c, [c, paused] { c->OnApplicationPause(paused); });
}

void Engine::Quit() {
  if (quitRequested_) return;
  quitRequested_ = true;
  std::vector<Component*> awake;
  GameObject::Internals::CollectAwake(awake);
  for (Component* c : awake) SafeCall("OnApplicationQuit", c, [c] { c->OnApplicationQuit(); });
}

void Engine::Reset() {
  World& w = *world_;
  // OnDestroy may create new roots, so this repeats; ten rounds at most, so that it ends.
  for (int round = 0; round < 10 && !w.roots.empty(); ++round) {
    auto roots = w.roots;
    for (GameObject* r : roots) GameObject::Internals::DestroyNow(r);
  }
  w.destroyObjects.clear();
  w.destroyComponents.clear();
  // The queues are emptied after the objects are destroyed, which also drops what their last calls
  // added.
  for (auto& t : w.tasks) t->Cancel();
  w.tasks.clear();
  w.invokes.clear();
  w.timers.clear();
  {
    std::lock_guard lock(w.postMutex);
    w.posted.clear();
  }
  SceneManager::ForgetPending();
  Time::ResetClock();
  fixedAccumulator_ = 0;
  paused_ = false;
  quitRequested_ = false;
  backKeyNow_ = backKeyNext_ = false;
  targetFrameRate = 60;
  runInBackground = false;
}

}  // namespace engine
