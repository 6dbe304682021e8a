// The window's sleep between frames: posted work from another thread wakes it with an SDL event,
// a still picture lets it sleep until the engine's next due time, and slept time counts in dt.
#include <limits>
#include <thread>

#include "FrontendFixture.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/Widgets.h"

namespace idleloop {

using IdleLoopTest = FrontendTest;

TEST_F(IdleLoopTest, PostedWorkFromAnotherThreadPushesAWakeEvent) {
  frontend::FrontEnd& fe = Fe();
  fe.Frame(1.0f / 60);
  ASSERT_NE(fe.wakeEventType(), 0u);
  bool ran = false;
  std::thread io([&] { engine::Engine::Get().Post([&] { ran = true; }); });
  io.join();
  SDL_Event e{};
  bool woke = false;
  // Generous cap: the event is already queued when the thread has joined.
  while (!woke && SDL_WaitEventTimeout(&e, 2000)) woke = e.type == fe.wakeEventType();
  EXPECT_TRUE(woke);
  EXPECT_FALSE(ran) << "the job runs on the main thread, in the next tick";
  fe.Frame(1.0f / 60);
  EXPECT_TRUE(ran);
}

TEST_F(IdleLoopTest, AStillPictureWaitsForTheNextDueTimeAndAnimationKeepsFramesComing) {
  frontend::FrontEnd& fe = Fe();
  engine::GameObject* go = engine::GameObject::Create("Panel");
  auto* label = go->AddComponent<engine::Label>();
  label->text = "Hello";
  for (int i = 0; i < 5; ++i) fe.Frame(1.0f / 60);
  EXPECT_EQ(fe.SecondsUntilDue(), std::numeric_limits<double>::infinity());

  engine::Engine::Get().RunAfter(2, [] {});
  EXPECT_NEAR(fe.SecondsUntilDue(), 2, 1e-3);

  label->text = "Changed";  // a new picture: a few frames before sleeping again
  fe.Frame(1.0f / 60);
  EXPECT_EQ(fe.SecondsUntilDue(), 0);
  for (int i = 0; i < 3; ++i) fe.Frame(1.0f / 60);
  EXPECT_GT(fe.SecondsUntilDue(), 1.9);

  auto* fade = go->AddComponent<engine::TweenAlpha>();
  fade->from = 1;
  fade->to = 0.2f;
  fade->duration = 1;
  fade->PlayForward();
  for (int i = 0; i < 10; ++i) {
    fe.Frame(1.0f / 60);
    EXPECT_EQ(fe.SecondsUntilDue(), 0) << "frame " << i;
  }
}

TEST_F(IdleLoopTest, AFocusedFieldWakesForItsCaretsBlink) {
  frontend::FrontEnd& fe = Fe();
  auto* field = engine::GameObject::Create("Name")->AddComponent<engine::Input>();
  field->width = 400;
  field->height = 80;
  field->value = "Ann";
  for (int i = 0; i < 5; ++i) fe.Frame(1.0f / 60);
  EXPECT_EQ(fe.SecondsUntilDue(), std::numeric_limits<double>::infinity());
  field->selected = true;
  // The caret shows 0.55 s of each second: at most that long until it turns.
  for (int i = 0; i < 60; ++i) {
    fe.Frame(1.0f / 60);
    EXPECT_LE(fe.SecondsUntilDue(), 0.55) << "frame " << i;
  }
}

TEST_F(IdleLoopTest, SleptTimeCountsInFullAHitchOnlyATenth) {
  struct Case {
    double elapsed, slept, dt;
  } cases[] = {
      {1.0 / 60, 0, 1.0 / 60},
      {0.5, 0, 0.1},       // a long frame does not make animations jump
      {3.01, 3.0, 3.01},   // three seconds asleep are three seconds of game time
      {1.02, 1.0, 1.02},
      {-0.01, 0, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(frontend::FrameSeconds(c.elapsed, c.slept), c.dt, 1e-6) << c.elapsed;
  // A clock counting the frames' time then reads what passed.
  frontend::FrontEnd& fe = Fe();
  double before = engine::Time::unscaledTime();
  fe.Frame(frontend::FrameSeconds(3.0, 2.99));
  EXPECT_NEAR(engine::Time::unscaledTime() - before, 3.0, 1e-4);
}

}  // namespace idleloop
