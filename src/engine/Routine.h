// Timed routines as C++20 coroutines, resumed by the engine once per frame on the main thread.
//
//   Routine Blink(Handle<Sprite> s) {
//     while (s) { s->SetAlpha(1 - s->alpha()); co_await WaitSeconds(0.5f); }
//   }
//   StartRoutine(Blink(GetComponent<Sprite>()));
//
// GCC 12 destroys a lambda (or any aggregate) written inside a co_await expression twice. A lambda
// given to WaitUntil/WaitWhile there may capture only trivially destructible things (handles, plain
// values, pointers); anything else (a std::string, a shared_ptr) is refused at compile time: name the
// lambda on its own line first and pass it by name. The same holds for a lambda or aggregate
// written as an argument of a sub-routine inside `co_await Sub(...)`.
//
// A routine is started by Component::StartRoutine and belongs to that component. It runs at once up to
// its first wait; each wait then lasts at least until the next frame's routine pass. Take parameters
// by value and hold handles, not pointers or references, across a co_await: the frame is destroyed
// mid-wait when the routine is stopped.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Component;

namespace detail {

enum class WaitKind { Frame, ScaledTime, RealTime, Until, While };

// The running state of one started routine (and of every sub-routine it awaits).
struct RoutineTask {
  std::coroutine_handle<> root;     // owns the whole chain of frames
  std::coroutine_handle<> leaf;     // the innermost frame, resumed when the wait ends
  WaitKind wait = WaitKind::Frame;
  double until = 0;                 // for the timed waits
  std::function<bool()> predicate;  // for WaitUntil / WaitWhile
  int setFrame = 0;                 // frame on which the wait began
  Component* owner = nullptr;
  bool done = false;
  bool cancelled = false;
  bool resuming = false;

  // The wait is over (never in the frame it began).
  bool ready() const;
  // Resumes the innermost frame up to its next wait or its end; reports an exception that escaped.
  void Step();
  // Ends the routine now, or right after its current step when it is running.
  void Cancel();
  void DestroyFrames();
};

}  // namespace detail

// The return type of a routine. Owns its coroutine frame until started or awaited.
class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using CoHandle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(CoHandle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::RoutineTask* task = nullptr;
    std::coroutine_handle<> continuation;  // the awaiting routine, for a sub-routine
    std::exception_ptr error;

    Routine get_return_object() { return Routine(CoHandle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };

  Routine() = default;
  explicit Routine(CoHandle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool valid() const { return static_cast<bool>(h_); }
  // Hands the frame over (to the scheduler).
  CoHandle Release() {
    CoHandle h = h_;
    h_ = {};
    return h;
  }

  // `co_await Sub()` inside a routine runs Sub to its end; an exception in Sub comes out here.
  struct SubAwaiter {
    CoHandle sub;
    bool await_ready() const noexcept { return !sub || sub.done(); }
    std::coroutine_handle<> await_suspend(CoHandle parent) noexcept;
    void await_resume() const;
  };
  SubAwaiter operator co_await() & noexcept { return SubAwaiter{h_}; }
  SubAwaiter operator co_await() && noexcept { return SubAwaiter{h_}; }

 private:
  CoHandle h_;
};

// Base of the wait awaitables below; usable only inside a Routine.
struct WaitAwaiter {
  detail::WaitKind kind;
  float seconds = 0;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::CoHandle h);
  void await_resume() const noexcept {}
};

// Scaled seconds (Time::deltaTime): stretches with Time::timeScale, stops at 0.
WaitAwaiter WaitSeconds(float seconds);
// Unscaled seconds (Time::unscaledDeltaTime).
WaitAwaiter WaitRealSeconds(float seconds);
// Resumes in the next frame's routine pass.
WaitAwaiter NextFrame();
WaitAwaiter MakePredicateWait(detail::WaitKind kind, std::function<bool()> predicate);

template <class F>
constexpr bool kSafeInCoAwait = !std::is_rvalue_reference_v<F&&> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;

// Checked once per frame (from the next frame on); resumes when the predicate holds.
template <class F>
WaitAwaiter WaitUntil(F&& predicate) {
  static_assert(kSafeInCoAwait<F>, "name this predicate before the co_await (GCC 12 destroys it twice)");
  return MakePredicateWait(detail::WaitKind::Until, std::function<bool()>(std::forward<F>(predicate)));
}
// Resumes when the predicate stops holding.
template <class F>
WaitAwaiter WaitWhile(F&& predicate) {
  static_assert(kSafeInCoAwait<F>, "name this predicate before the co_await (GCC 12 destroys it twice)");
  return MakePredicateWait(detail::WaitKind::While, std::function<bool()>(std::forward<F>(predicate)));
}

// What StartRoutine gives back; StopRoutine with it cancels the routine.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineTask> task) : task_(std::move(task)) {}
  // True until the routine finishes or is stopped.
  bool running() const;
  void Stop();
  void reset() { task_.reset(); }

 private:
  std::weak_ptr<detail::RoutineTask> task_;
};

}  // namespace engine
