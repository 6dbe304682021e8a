// What the engine says about the frames ahead between ticks: whether anything moves now, when time
// next brings work, and that posted work calls the post hook from the posting thread.
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "engine/Animator.h"
#include "engine/Routine.h"
#include "engine/Tween.h"

using namespace engine;

namespace stillness {

// Checks what SecondsUntilDue reports between ticks, the figure a main loop can use to decide how
// long to sleep. Zero means that the next frame is needed now, a positive number is the time until
// scheduled work, and infinity means that nothing is scheduled. The tests start from a tree at
// rest, add one source of work such as a wait, tween or posted call, and read the figure before
// and after it runs. Posting from another thread is covered too, with the hook it triggers.
class Host : public Component {};

constexpr double kNever = std::numeric_limits<double>::infinity();

double Due() { return Engine::Get().SecondsUntilDue(); }

Routine Scaled(float s) { co_await WaitSeconds(s); }
Routine Real(float s) { co_await WaitRealSeconds(s); }
Routine Frame() {
  for (;;) co_await NextFrame();
}
// The engine cannot know when a condition will change, so such a routine needs a look in each
// frame and reports 0.
Routine Polls() {
  auto never = [] { return false; };
  co_await WaitUntil(never);
}

class StillnessTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    host = GameObject::Create("Host")->AddComponent<Host>();
    // A component that has not started counts as work due now, so this frame is what brings the
    // tree to rest.
    Tick();  // Start has run
  }
  Host* host = nullptr;
};

TEST_F(StillnessTest, AStillTreeWaitsForInputOnly) {
  EXPECT_EQ(Due(), kNever);
  GameObject::Create("Fresh")->AddComponent<Host>();
  EXPECT_EQ(Due(), 0) << "a component not started yet needs the next frame";
  Tick();
  EXPECT_EQ(Due(), kNever);
}

TEST_F(StillnessTest, TimedWorkIsDueWhenItsTimeComes) {
  struct Case {
    const char* what;
    std::function<void(Host*)> start;
    float timeScale;
    // Measured in real seconds, whatever clock the work itself runs on.
    double due;
  };
  // For scaled waits the expected value is the duration divided by the time scale: 2 / 0.5 = 4,
  // and never at scale 0. The real wait keeps its 1.5 s at half speed.
  const std::vector<Case> cases = {
      {"scaled wait", [](Host* h) { h->StartRoutine(Scaled(2)); }, 1, 2},
      {"scaled wait at half speed", [](Host* h) { h->StartRoutine(Scaled(2)); }, 0.5f, 4},
      {"scaled wait with time stopped", [](Host* h) { h->StartRoutine(Scaled(2)); }, 0, kNever},
      {"real wait", [](Host* h) { h->StartRoutine(Real(1.5f)); }, 0.5f, 1.5},
      {"delayed call", [](Host* h) { h->Invoke([] {}, 3); }, 1, 3},
      {"engine timer", [](Host*) { Engine::Get().RunAfter(0.5f, [] {}); }, 1, 0.5},
      {"routine a frame at a time", [](Host* h) { h->StartRoutine(Frame()); }, 1, 0},
      {"routine on a condition", [](Host* h) { h->StartRoutine(Polls()); }, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Time::timeScale = c.timeScale;
    c.start(host);
    // Infinity is compared directly, because the difference of two infinities is not a number and
    // cannot be checked against a tolerance.
    if (std::isinf(c.due)) EXPECT_EQ(Due(), kNever);
    else EXPECT_NEAR(Due(), c.due, 1e-3);
    host->StopAllRoutines();
    host->CancelInvoke();
    Engine::Get().Reset();
    // The reset removed the old host, so a new one is made and ticked to rest for the next case.
    host = GameObject::Create("Host")->AddComponent<Host>();
    Tick();
  }
}

TEST_F(StillnessTest, ALongFrameRunsWhatFellDueInIt) {
  bool ran = false;
  Engine::Get().RunAfter(2, [&] { ran = true; });
  auto h = host->StartRoutine(Scaled(2));
  Tick(3);  // the loop slept through the due time
  EXPECT_TRUE(ran);
  // The extra 1/60 s is the default frame that SetUp ran.
  EXPECT_NEAR(Time::unscaledTime(), 3 + 1.0 / 60, 1e-4);
  EXPECT_EQ(Due(), kNever);
}

TEST_F(StillnessTest, PlayingTweensAndAnimationsMove) {
  auto* tween = host->gameObject()->AddComponent<TweenAlpha>();
  tween->duration = 0.5f;
  Tick();
  EXPECT_EQ(Due(), kNever);
  tween->PlayForward();
  EXPECT_EQ(Due(), 0);
  // Forty default frames last about 0.67 s, longer than the 0.5 s duration.
  Frames(40);
  EXPECT_FALSE(tween->playing());
  EXPECT_EQ(Due(), kNever);

  auto* anim = host->gameObject()->AddComponent<Animator>();
  anim->AddState({"Open", 0.5f, false, ""});
  anim->AddState({"Spin", 0.5f, true, ""});
  Tick();
  EXPECT_EQ(Due(), kNever) << "no state played";
  anim->Play("Open");
  EXPECT_EQ(Due(), 0);
  Frames(40);
  EXPECT_EQ(Due(), kNever) << "the state ended on its last frame";
  anim->Play("Spin");
  Frames(40);
  EXPECT_EQ(Due(), 0) << "a looping state never ends";
}

TEST_F(StillnessTest, PostedWorkIsDueAndCallsTheHookOnThePostingThread) {
  std::atomic<int> hooked{0};
  std::thread::id hookThread;
  Engine::Get().SetPostHook([&] {
    hookThread = std::this_thread::get_id();
    ++hooked;
  });
  bool ran = false;
  std::thread::id poster;
  std::thread io([&] {
    poster = std::this_thread::get_id();
    Engine::Get().Post([&] { ran = true; });
  });
  // Joining first makes the plain variables written on the other thread readable here without a
  // lock.
  io.join();
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(hookThread, poster);
  EXPECT_EQ(Due(), 0);
  Tick();
  // The work ran in the tick on this thread; posting only queued it and called the hook.
  EXPECT_TRUE(ran);
  EXPECT_EQ(Due(), kNever);
  // The hook refers to locals of this test, so it is removed before they go out of scope. The next
  // Post then leaves the count at 1.
  Engine::Get().SetPostHook({});
  Engine::Get().Post([] {});
  EXPECT_EQ(hooked, 1);
}

}  // namespace stillness
