// Routines and delayed calls on a stepped clock: waits, sub-routines, cancellation.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Log.h"
#include "engine/Routine.h"

using namespace engine;

namespace {

// Drives coroutines and delayed calls frame by frame and checks exactly when each one resumes,
// ends or is cancelled. Small routines record their progress through shared pointers or handles,
// which the coroutine frame holds by value. A test starts them on a component, steps the engine by
// known amounts and compares the record after each step. Time scale, deactivation and destruction
// are varied to show which kinds of work they affect.
class Host : public Component {};

class RoutineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    go = GameObject::Create("Host");
    host = go->AddComponent<Host>();
  }

 public:
  // Public because the stop functions in the cancellation test reach these members through a
  // RoutineTest reference, which protected access would not allow from a derived test class.
  GameObject* go = nullptr;
  Host* host = nullptr;
};

// Appends marks to a shared log so tests can read progress.
using Marks = std::shared_ptr<std::vector<std::string>>;

// One scaled wait followed by one real wait, with a mark after each. The second wait starts
// counting when the first has ended, not when the routine was started.
Routine Timed(Marks m, float scaled, float real) {
  m->push_back("begin");
  co_await WaitSeconds(scaled);
  m->push_back("scaled");
  co_await WaitRealSeconds(real);
  m->push_back("real");
}

TEST_F(RoutineTest, ScaledWaitStretchesWithTimeScaleRealWaitDoesNot) {
  auto m = std::make_shared<std::vector<std::string>>();
  // At half speed a frame of 0.1 s adds 0.05 s of scaled time, so the 1 s scaled wait takes 20
  // frames.
  Time::timeScale = 0.5f;
  auto h = host->StartRoutine(Timed(m, 1.0f, 1.0f));
  EXPECT_EQ(*m, (std::vector<std::string>{"begin"}));  // runs at once to its first wait
  Frames(19, 0.1f);                                      // 1.9 s real = 0.95 s scaled
  EXPECT_EQ(m->size(), 1u);
  Tick(0.1f);  // 1.0 s scaled
  EXPECT_EQ(m->back(), "scaled");
  Frames(9, 0.1f);
  EXPECT_EQ(m->back(), "scaled");
  Tick(0.1f);  // 1.0 s real since the second wait began
  EXPECT_EQ(m->back(), "real");
  EXPECT_FALSE(h.running());
}

TEST_F(RoutineTest, TimeScaleZeroHoldsScaledWaitsOnly) {
  auto m = std::make_shared<std::vector<std::string>>();
  Time::timeScale = 0;
  // The routine stays at its first, scaled wait, so the mark count remains 1. That real time runs
  // on is shown by the real clock, which reaches 100 x 0.1 = 10 s.
  host->StartRoutine(Timed(m, 0.5f, 0.5f));
  Frames(100, 0.1f);
  EXPECT_EQ(m->size(), 1u);
  EXPECT_EQ(Time::time(), 0.0f);
  EXPECT_NEAR(Time::realtimeSinceStartup(), 10.0f, 1e-3);
}

// Counts before it waits, so the value is 1 straight after the start and 1 plus the number of
// frames later.
Routine CountFrames(std::shared_ptr<int> n) {
  for (;;) {
    ++*n;
    co_await NextFrame();
  }
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrameAndZeroSecondsWaitsAFrame) {
  auto n = std::make_shared<int>(0);
  host->StartRoutine(CountFrames(n));
  EXPECT_EQ(*n, 1);
  Frames(5);
  EXPECT_EQ(*n, 6);

  auto m = std::make_shared<std::vector<std::string>>();
  // A wait of zero seconds still gives up the frame. Two such waits therefore need two ticks, and
  // the marks grow 1, 2, 3 instead of arriving together.
  host->StartRoutine(Timed(m, 0, 0));
  EXPECT_EQ(m->size(), 1u);
  Tick();
  EXPECT_EQ(m->size(), 2u);
  Tick();
  EXPECT_EQ(m->size(), 3u);
}

// Needs the flag up and then down again: stage 1 follows the first condition, stage 2 the second.
Routine Gate(std::shared_ptr<bool> flag, std::shared_ptr<int> stage) {
  auto isSet = [flag] { return *flag; };  // owns a shared_ptr: named, not written in the co_await
  co_await WaitUntil(isSet);
  *stage = 1;
  co_await WaitWhile(isSet);
  *stage = 2;
}

class Flag : public Component {
 public:
  bool up = false;
};

// The condition also ends the wait when the handle has gone null; without that test the predicate
// would dereference a missing object. The handle is tested again after the wait to tell the two
// outcomes apart: 1 for raised, -1 for gone.
Routine WaitForFlag(Handle<Flag> flag, std::shared_ptr<int> stage) {
  co_await WaitUntil([flag] { return !flag || flag->up; });  // captures only a handle: fine inline
  *stage = flag ? 1 : -1;
}

TEST_F(RoutineTest, WaitUntilAndWaitWhileCheckEachFrame) {
  auto flag = std::make_shared<bool>(true);  // already true: still resumes only on the next frame
  auto stage = std::make_shared<int>(0);
  host->StartRoutine(Gate(flag, stage));
  EXPECT_EQ(*stage, 0);
  Tick();
  EXPECT_EQ(*stage, 1);
  // The flag is still up, so the second condition keeps the routine waiting however many frames
  // pass.
  Frames(3);
  EXPECT_EQ(*stage, 1);
  *flag = false;
  Tick();
  EXPECT_EQ(*stage, 2);
}

TEST_F(RoutineTest, PredicateCapturingAHandleSeesItsObjectGo) {
  auto* flag = GameObject::Create("Flag")->AddComponent<Flag>();
  auto up = std::make_shared<int>(0), gone = std::make_shared<int>(0);
  host->StartRoutine(WaitForFlag(flag, up));
  Frames(2);
  flag->up = true;
  Tick();
  EXPECT_EQ(*up, 1);

  auto* doomed = GameObject::Create("Doomed")->AddComponent<Flag>();
  // The routine runs on the host and not on the doomed object, so destroying the latter ends the
  // wait without cancelling the routine.
  host->StartRoutine(WaitForFlag(doomed, gone));
  GameObject::Destroy(doomed->gameObject());
  Frames(2);
  EXPECT_EQ(*gone, -1);
}

Routine Child(Marks m, float s) {
  m->push_back("child-begin");
  co_await WaitSeconds(s);
  m->push_back("child-end");
}

// Awaiting a Child suspends the parent until that child has finished, so the two run one after the
// other and never side by side.
Routine Parent(Marks m) {
  m->push_back("parent-begin");
  co_await Child(m, 1.0f);
  co_await Child(m, 0.5f);
  m->push_back("parent-end");
}

TEST_F(RoutineTest, SubRoutinesRunToTheirEndInsideTheParent) {
  auto m = std::make_shared<std::vector<std::string>>();
  auto h = host->StartRoutine(Parent(m));
  EXPECT_EQ(*m, (std::vector<std::string>{"parent-begin", "child-begin"}));
  // Ten frames of 0.1 s complete the first child. The parent resumes in that same frame and starts
  // the second, which is why "child-begin" already follows "child-end".
  Frames(10, 0.1f);
  EXPECT_EQ(*m, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "child-begin"}));
  Frames(5, 0.1f);
  EXPECT_EQ(m->back(), "parent-end");
  EXPECT_FALSE(h.running());
}

// Waits a frame before throwing, so the exception arises inside a tick and not inside the
// StartRoutine call.
Routine Thrower() {
  co_await NextFrame();
  throw std::runtime_error("bad payload");
}

Routine Catcher(Marks m) {
  try {
    // The exception leaves the sub-routine and is thrown again at this co_await, so an ordinary
    // try block around it works.
    co_await Thrower();
  } catch (const std::exception& e) {
    m->push_back(e.what());
  }
}

TEST_F(RoutineTest, ExceptionsReachTheAwaitingRoutineOrTheLog) {
  auto m = std::make_shared<std::vector<std::string>>();
  host->StartRoutine(Catcher(m));
  Tick();
  EXPECT_EQ(*m, (std::vector<std::string>{"bad payload"}));

  LogCapture cap;
  // Nobody awaits this one, so the engine takes the exception: the routine ends, the log names its
  // object, and Tick returns normally.
  auto h = host->StartRoutine(Thrower());
  Tick();
  EXPECT_FALSE(h.running());
  EXPECT_TRUE(cap.Contains("[ENGINE] Exception in a routine of \"Host\": bad payload"));
}

// Notes when its frame is destroyed, proving cancellation frees the coroutine.
struct DropMark {
  std::shared_ptr<int> drops;
  ~DropMark() { ++*drops; }
};

// The loop has no exit, so the mark's destructor can run only when the suspended frame itself is
// destroyed.
Routine Forever(std::shared_ptr<int> ticks, std::shared_ptr<int> drops) {
  DropMark mark{drops};
  for (;;) {
    co_await WaitSeconds(0.1f);
    ++*ticks;
  }
}

// Adds a second frame with its own mark around Forever. Cancelling has to release both, hence the
// expected count of 2.
Routine Nested(std::shared_ptr<int> ticks, std::shared_ptr<int> drops) {
  DropMark mark{drops};
  co_await Forever(ticks, drops);
}

TEST_F(RoutineTest, CancellationByHandleDestroyAndDeactivate) {
  struct Case {
    const char* name;
    std::function<void(RoutineTest&, RoutineHandle&)> stop;
    int framesToStop;  // frames that pass between the request and the end
  };
  // Stopping and deactivating take effect within the call, so they need 0 frames. Destroying is
  // deferred, so those cases are given one frame to complete.
  const std::vector<Case> cases = {
      {"StopRoutine", [](RoutineTest& t, RoutineHandle& h) { t.host->StopRoutine(h); }, 0},
      {"StopAllRoutines", [](RoutineTest& t, RoutineHandle&) { t.host->StopAllRoutines(); }, 0},
      {"handle.Stop", [](RoutineTest&, RoutineHandle& h) { h.Stop(); }, 0},
      {"deactivate object", [](RoutineTest& t, RoutineHandle&) { t.go->SetActive(false); }, 0},
      {"deactivate parent", [](RoutineTest& t, RoutineHandle&) { t.go->parent()->SetActive(false); }, 0},
      {"destroy component", [](RoutineTest& t, RoutineHandle&) { Component::Destroy(t.host); }, 1},
      {"destroy object", [](RoutineTest& t, RoutineHandle&) { GameObject::Destroy(t.go); }, 1},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty engine, because the previous one may have destroyed or
    // deactivated the host. The parent object exists for the case that deactivates it.
    Engine::Get().Reset();
    auto* parent = GameObject::Create("Parent");
    go = GameObject::Create("Host", parent);
    host = go->AddComponent<Host>();
    auto ticks = std::make_shared<int>(0);
    auto drops = std::make_shared<int>(0);
    RoutineHandle h = host->StartRoutine(Nested(ticks, drops));
    Frames(3, 0.1f);
    ASSERT_EQ(*ticks, 3) << c.name;
    c.stop(*this, h);
    Frames(c.framesToStop, 0.1f);
    // Sampled after the stopping frames, since a routine may still advance in the frame that
    // carries out a destroy. From here on the count must not move.
    int at = *ticks;
    EXPECT_EQ(*drops, 2) << c.name << ": both frames freed";
    EXPECT_FALSE(h.running()) << c.name;
    Frames(5, 0.1f);
    EXPECT_EQ(*ticks, at) << c.name;
  }
}

// A coroutine cannot be destroyed while its own body is executing, so the stop takes hold when it
// next suspends. The first increment happens and the second does not.
Routine StopsItself(Handle<Host> host, std::shared_ptr<int> after) {
  co_await NextFrame();
  host->StopAllRoutines();
  ++*after;  // the body goes on to its next wait, then ends
  co_await NextFrame();
  ++*after;
}

TEST_F(RoutineTest, RoutineStoppingItselfEndsAtItsNextWait) {
  auto after = std::make_shared<int>(0);
  auto h = host->StartRoutine(StopsItself(host, after));
  Frames(3);
  EXPECT_EQ(*after, 1);
  EXPECT_FALSE(h.running());
}

TEST_F(RoutineTest, DisablingTheComponentAloneKeepsRoutinesRunning) {
  auto n = std::make_shared<int>(0);
  auto h = host->StartRoutine(CountFrames(n));
  host->SetEnabled(false);
  Frames(2);
  // One count at the start plus one for each of the two frames. Disabling a component differs here
  // from deactivating its object, which ends the routine.
  EXPECT_EQ(*n, 3);
  EXPECT_TRUE(h.running());
}

TEST_F(RoutineTest, StartOnInactiveObjectDoesNotRun) {
  LogCapture cap;
  go->SetActive(false);
  auto n = std::make_shared<int>(0);
  auto h = host->StartRoutine(CountFrames(n));
  // CountFrames would have counted immediately, so 0 shows that its body was never entered.
  EXPECT_EQ(*n, 0);
  EXPECT_FALSE(h.running());
  EXPECT_TRUE(cap.Contains("Routine not started"));
}

Routine WatchHandle(Handle<Host> host, std::shared_ptr<bool> sawNull) {
  co_await NextFrame();
  co_await NextFrame();
  *sawNull = !host;
}

TEST_F(RoutineTest, HandleGoesNullWhenItsObjectIsDeleted) {
  auto* other = GameObject::Create("Other")->AddComponent<Host>();
  auto sawNull = std::make_shared<bool>(false);
  // Runs on another object, because a routine on the host would be cancelled along with it and
  // could never report the null handle.
  other->StartRoutine(WatchHandle(host, sawNull));
  GameObject::Destroy(go);
  Frames(3);
  EXPECT_TRUE(*sawNull);
}

TEST_F(RoutineTest, InvokeUsesScaledTimeAndCancels) {
  int fired = 0;
  Time::timeScale = 2;
  host->Invoke([&] { ++fired; }, 1.0f);
  EXPECT_TRUE(host->IsInvoking());
  // At double speed each 0.1 s frame adds 0.2 s of scaled time, so the call is due on the fifth
  // frame.
  Frames(4, 0.1f);  // 0.8 s scaled
  EXPECT_EQ(fired, 0);
  Tick(0.1f);  // 1.0 s scaled
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(host->IsInvoking());

  host->Invoke([&] { ++fired; }, 0.2f);
  host->Invoke([&] { ++fired; }, 0.4f);
  // Drops both pending calls. The ten frames after it cover 2 s of scaled time, well past either
  // due time.
  host->CancelInvoke();
  Frames(10, 0.1f);
  EXPECT_EQ(fired, 1);
}

TEST_F(RoutineTest, InvokesFireInDueOrderSurviveDeactivationAndEndWithTheComponent) {
  std::vector<int> order;
  // Queued in the reverse of their due order, so the result 0, 1, 2 cannot come from queue order.
  host->Invoke([&] { order.push_back(2); }, 0.2f);
  host->Invoke([&] { order.push_back(1); }, 0.1f);
  host->Invoke([&] { order.push_back(0); }, 0);  // next frame, not now
  EXPECT_TRUE(order.empty());
  go->SetActive(false);
  // One long frame passes all three due times, and the calls still run sorted by due time.
  // Deactivating the object beforehand did not cancel them, unlike routines.
  Tick(1.0f);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

  host->Invoke([&] { order.push_back(9); }, 0.5f);
  // Destroying the component drops its pending call, so 9 is never added.
  Component::Destroy(host);
  Frames(10, 0.1f);
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(RoutineTest, EngineTimerRunsOnUnscaledTime) {
  int fired = 0;
  Time::timeScale = 0;
  Engine::Get().RunAfter(0.5f, [&] { ++fired; });
  // Scaled time stands still, yet the timer is due on the fifth 0.1 s frame.
  Frames(4, 0.1f);
  EXPECT_EQ(fired, 0);
  Tick(0.1f);
  EXPECT_EQ(fired, 1);
}

}  // namespace
