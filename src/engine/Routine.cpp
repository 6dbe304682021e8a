// Coroutine plumbing of routines: sub-routine chaining, waits, cancellation.
#include "engine/Routine.h"

#include <cassert>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace engine {
namespace detail {
namespace {
// Float frame times summed in double land a hair short of round deadlines.
constexpr double kTimeSlack = 1e-6;
}  // namespace

// Drives a routine as a chain of coroutine frames sharing one RoutineTask. A wait records its kind
// and deadline in the task and suspends; ready() tells when it is over, and Step() then resumes
// the leaf, the innermost frame. Awaiting a sub-routine moves leaf down to it, its end moves leaf
// back up, and the end of the outermost frame sets done. The chain is not destroyed while it is
// running: a cancel made during a step is completed by Step().
bool RoutineTask::ready() const {
  if (done || cancelled || Time::frameCount() <= setFrame) return false;
  switch (wait) {
    case WaitKind::Frame: return true;
    case WaitKind::ScaledTime: return Time::scaledTime() + kTimeSlack >= until;
    case WaitKind::RealTime: return Time::unscaledTime() + kTimeSlack >= until;
    case WaitKind::Until: return predicate && predicate();
    case WaitKind::While: return !predicate || !predicate();
  }
  return true;
}

void RoutineTask::Step() {
  if (done || cancelled || !leaf) return;
  resuming = true;
  // Must come before the resume: the routine may set a new predicate for its next wait, which
  // clearing afterwards would wipe.
  predicate = nullptr;
  leaf.resume();
  resuming = false;
  // Only an exception nobody caught is left in the root's promise; one from a sub-routine was
  // rethrown into its awaiting frame first.
  if (done && root) {
    auto typed = Routine::CoHandle::from_address(root.address());
    if (auto error = typed.promise().error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        ReportException("a routine", owner, e.what());
      } catch (...) {
        ReportException("a routine", owner, "unknown exception");
      }
    }
  }
  if (done || cancelled) DestroyFrames();
}

void RoutineTask::Cancel() {
  cancelled = true;
  owner = nullptr;  // the owner may be on its way out
  // A routine that stops itself is still executing here, so its frame has to outlive this call;
  // Step() destroys it once resume returns.
  if (!resuming) DestroyFrames();
}

void RoutineTask::DestroyFrames() {
  predicate = nullptr;
  if (root) {
    auto frame = root;
    // Cleared before destroy, so a local's destructor that cancels this routine again finds no
    // root and cannot destroy the frame twice.
    root = {};
    leaf = {};
    frame.destroy();  // the awaited sub-routines live in it and go with it
  }
}

}  // namespace detail

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(CoHandle h) noexcept {
  auto& p = h.promise();
  // Returning the handle resumes the awaiting routine within the same step, so the end of a
  // sub-routine costs no extra frame.
  if (p.continuation) return p.continuation;
  if (p.task) p.task->done = true;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::SubAwaiter::await_suspend(CoHandle parent) noexcept {
  auto& p = sub.promise();
  p.task = parent.promise().task;
  p.continuation = parent;
  if (p.task) p.task->leaf = sub;
  return sub;
}

void Routine::SubAwaiter::await_resume() const {
  // An empty Routine skips suspension but still gets here, with no promise to look at.
  if (!sub) return;
  auto& p = sub.promise();
  if (p.task) p.task->leaf = p.continuation;
  if (p.error) std::rethrow_exception(p.error);
}

void WaitAwaiter::await_suspend(Routine::CoHandle h) {
  detail::RoutineTask* task = h.promise().task;
  assert(task && "a wait is only possible inside a routine started with StartRoutine");
  task->leaf = h;
  task->wait = kind;
  // ready() needs a later frame than this one, so even WaitSeconds(0) begun on frame 10 resumes on
  // frame 11 at the earliest.
  task->setFrame = Time::frameCount();
  task->predicate = std::move(predicate);
  if (kind == detail::WaitKind::ScaledTime) task->until = Time::scaledTime() + seconds;
  if (kind == detail::WaitKind::RealTime) task->until = Time::unscaledTime() + seconds;
}

WaitAwaiter WaitSeconds(float seconds) { return {detail::WaitKind::ScaledTime, seconds, {}}; }
WaitAwaiter WaitRealSeconds(float seconds) { return {detail::WaitKind::RealTime, seconds, {}}; }
WaitAwaiter NextFrame() { return {detail::WaitKind::Frame, 0, {}}; }
WaitAwaiter MakePredicateWait(detail::WaitKind kind, std::function<bool()> predicate) {
  return {kind, 0, std::move(predicate)};
}

bool RoutineHandle::running() const {
  auto t = task_.lock();
  return t && !t->done && !t->cancelled;
}

void RoutineHandle::Stop() {
  if (auto t = task_.lock()) t->Cancel();
}

}  // namespace engine
