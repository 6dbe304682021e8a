// Keys in an online match against a scripted loopback server: a key that cannot act sends
// nothing, and one that can sends exactly the request a tap would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../round/online_Fixture.h"
#include "frontend/FrontEnd.h"
#include "frontend/MatchKeys.h"

namespace {

class KeyboardOnlineTest : public OnlineRoundTest {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    OnlineRoundTest::SetUp();
    std::string error;
    fe_ = frontend::FrontEnd::Create(frontend::LaunchOptions::Video::Headless, 540, 960, error);
    ASSERT_TRUE(fe_) << error;
  }
  void TearDown() override {
    OnlineRoundTest::TearDown();
    fe_.reset();
  }
  void Press(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    fe_->input().Handle(e);
  }
  // Zero-length frames (they deliver what arrived, game time stands) until `done`, within a
  // generous real-time cap.
  template <class F>
  static bool Await(F done, double realSeconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine::Engine::Get().Tick(0);
    }
    return true;
  }
  // Pushes a message and waits until the client has handled it (a marker follows in order).
  void Deliver(std::string_view event, const net::Json& payload) {
    peer.Push(event, payload);
    int seen = 0;
    auto id = Socket()->On("TEST_MARK", [&seen](const net::Json&) { ++seen; });
    peer.Push("TEST_MARK", net::Json::object());
    const bool ok = Await([&] { return seen > 0; });
    Socket()->Off("TEST_MARK", id);
    ASSERT_TRUE(ok) << "no answer to " << event;
  }
  // Gives anything sent the time to reach the peer, with game time standing.
  static void LetSendsArrive() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    Await([&] { return std::chrono::steady_clock::now() >= until; });
  }
  bool AwaitRequest(std::string_view event, size_t before) {
    return Await([&] { return peer.Events(event).size() > before; });
  }
  size_t Requests() { return peer.Events("REQ_ROLL_DICE").size() + peer.Events("REQ_MOVE_TOKEN").size(); }
  std::unique_ptr<frontend::FrontEnd> fe_;
};

TEST_F(KeyboardOnlineTest, KeysSendOnlyWhatATapAtThatMomentWould) {
  StartMatch();
  ASSERT_TRUE(AwaitRequest("REQ_TURNUSER", 0));
  TickSeconds(3);  // the loading cover lifts
  // The opponent's turn: no key sends anything.
  Deliver("REQ_TURNUSER_RESULT", Announcement(kIds[1], 4));
  for (SDL_Keycode key : {SDLK_SPACE, SDLK_RETURN, SDLK_1, SDLK_RIGHT, SDLK_RETURN}) Press(key);
  LetSendsArrive();
  EXPECT_EQ(Requests(), 0u);

  // The local turn: Space asks for the roll once, however often it is pressed.
  Deliver("REQ_TURNUSER_RESULT", Announcement(kIds[0], 3));
  ASSERT_NE(frontend::RollTarget(), nullptr);
  Press(SDLK_SPACE);
  ASSERT_TRUE(AwaitRequest("REQ_ROLL_DICE", 0));
  Press(SDLK_SPACE);
  Press(SDLK_RETURN);
  LetSendsArrive();
  EXPECT_EQ(peer.Events("REQ_ROLL_DICE").size(), 1u);
  EXPECT_EQ(peer.Last("REQ_ROLL_DICE")->payload["roller"], kIds[0]);

  // The server's die: every pawn waits lit on the start square, one place: number key 2 has
  // nothing to choose, 1 sends the move once, and the keys then wait for the echo like a tap.
  Deliver("REQ_ROLL_DICE_RESULT", Object({{"result", "success"}, {"roller", kIds[0]}, {"dice", "3"}}));
  TickSeconds(1.0f);
  ASSERT_EQ(frontend::LitChoices().size(), 1u);
  Press(SDLK_2);
  LetSendsArrive();
  EXPECT_EQ(peer.Events("REQ_MOVE_TOKEN").size(), 0u);
  Press(SDLK_1);
  ASSERT_TRUE(AwaitRequest("REQ_MOVE_TOKEN", 0));
  Press(SDLK_1);
  Press(SDLK_RIGHT);
  Press(SDLK_RETURN);
  Press(SDLK_SPACE);
  LetSendsArrive();
  EXPECT_EQ(peer.Events("REQ_MOVE_TOKEN").size(), 1u);
  EXPECT_EQ(peer.Events("REQ_ROLL_DICE").size(), 1u);
  EXPECT_EQ(peer.Last("REQ_MOVE_TOKEN")->payload["mover"], kIds[0]);
}

}  // namespace
