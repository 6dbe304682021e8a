// The application's background state follows the window through SDL's own event queue: minimised
// or hidden is the background, restored or shown is the return, keyboard focus is neither.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontendFixture.h"
#include "engine/Component.h"

namespace {

// Sends window and app events through SDL's queue and records which pause notices reach a
// component. The probe keeps the notices in order, so a missing, doubled or swapped one shows up
// in the comparison. Each table row is a list of events with the notices it should cause, and each
// event gets a frame of its own. A separate test asks the translation function directly about
// single events.
class PauseProbe : public engine::Component {
 public:
  void OnApplicationPause(bool paused) override { notices.push_back(paused ? "pause" : "resume"); }
  std::vector<std::string> notices;
};

SDL_Event WindowEvent(Uint8 which) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = which;
  return e;
}

SDL_Event AppEvent(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

struct BackgroundCase {
  const char* name;
  std::vector<SDL_Event> events;  // each goes through SDL's queue and one frame
  std::vector<std::string> notices;
};

class BackgroundTest : public FrontendTest, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundTest, EveryPauseIsFollowedByItsResumeWhenTheWindowIsBack) {
  // Opens the front end before the first event is pushed. Frames would otherwise open it on first
  // use, after the event had been sent.
  Fe();
  auto* probe = engine::GameObject::Create("Probe")->AddComponent<PauseProbe>();
  for (const SDL_Event& e : GetParam().events) {
    // SDL_PushEvent takes a pointer to a non-const event, and the parameters are const. It returns
    // 1 only when the event was queued; 0 means a filter dropped it.
    SDL_Event copy = e;
    ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
    Frames(1);
  }
  // Compares the whole list, so a second pause for a window that is both hidden and minimised
  // would fail.
  EXPECT_EQ(probe->notices, GetParam().notices);
  EXPECT_FALSE(engine::Engine::Get().applicationPaused());
}

// Several rows hold more events than notices on purpose. Minimising sends focus loss, hidden and
// minimised but counts as one pause, and the way back counts as one resume. A window may also come
// back maximised without a restored event.
const BackgroundCase kCases[] = {
    {"FocusMovesToAnotherWindowAndBack",
     {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
     {}},
    {"MinimisedThenRestored",
     {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_HIDDEN), WindowEvent(SDL_WINDOWEVENT_MINIMIZED),
      WindowEvent(SDL_WINDOWEVENT_SHOWN), WindowEvent(SDL_WINDOWEVENT_RESTORED), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
     {"pause", "resume"}},
    {"HiddenThenShownTwice",
     {WindowEvent(SDL_WINDOWEVENT_HIDDEN), WindowEvent(SDL_WINDOWEVENT_SHOWN), WindowEvent(SDL_WINDOWEVENT_HIDDEN),
      WindowEvent(SDL_WINDOWEVENT_SHOWN)},
     {"pause", "resume", "pause", "resume"}},
    {"MinimisedWhileUnfocusedThenBackMaximised",
     {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_MINIMIZED),
      WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), WindowEvent(SDL_WINDOWEVENT_MAXIMIZED)},
     {"pause", "resume"}},
    {"PhoneAppToTheBackgroundAndBack",
     {AppEvent(SDL_APP_WILLENTERBACKGROUND), AppEvent(SDL_APP_DIDENTERBACKGROUND), AppEvent(SDL_APP_WILLENTERFOREGROUND),
      AppEvent(SDL_APP_DIDENTERFOREGROUND)},
     {"pause", "resume"}},
};

// The row's name becomes part of the test name, so it may hold only letters, digits and
// underscores, and no two rows may share one.
INSTANTIATE_TEST_SUITE_P(Window, BackgroundTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BackgroundCase>& info) { return std::string(info.param.name); });

TEST(BackgroundChangeTest, KeyboardFocusAndOtherWindowEventsChangeNothing) {
  for (Uint8 which : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_ENTER,
                      SDL_WINDOWEVENT_LEAVE, SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED})
    EXPECT_FALSE(frontend::BackgroundChange(WindowEvent(which)).has_value()) << int(which);
  // The answer has three cases: true for going to the background, false for coming back, and no
  // value for an event that is neither. That is why the checks for no change ask has_value instead
  // of comparing with false.
  EXPECT_EQ(frontend::BackgroundChange(WindowEvent(SDL_WINDOWEVENT_MINIMIZED)), true);
  EXPECT_EQ(frontend::BackgroundChange(WindowEvent(SDL_WINDOWEVENT_RESTORED)), false);
  EXPECT_FALSE(frontend::BackgroundChange(AppEvent(SDL_KEYDOWN)).has_value());
}

}  // namespace
