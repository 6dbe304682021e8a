// Match replay: a match played by the rules core, written as a record, replayed by the model and
// on the replay scene (speeds, pause, the end), and the --replay argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SceneManager.h"
#include "engine/Widgets.h"
#include "round/MatchReplay.h"
#include "rules/Autoplay.h"
#include "rules/RandomSource.h"
#include "scenes/BoardLayout.h"
#include "scenes/ReplayScene.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A whole two-seat match of random legal moves, and its record as the server writes one (no seed:
// its dice come from a test generator).
struct PlayedMatch {
  // The position the autoplay stopped in. Each replay is measured against it, so it has to come
  // from the same run as the record.
  rules::MatchState final;
  net::Json record;
};

// Steps the rules autoplay one turn at a time and writes each turn down as events while it is
// played. The setup, the config and the generator made from `seed` are the only inputs, so a test
// can name a match by its seed and seat count.
PlayedMatch Play(std::uint32_t seed, int players) {
  rules::SeededRandom random(seed);
  rules::MatchSetup setup;
  setup.players = players;
  setup.killPoint = 10;
  setup.homePoint = 20;
  rules::AutoplayConfig config;
  config.policy.fill(rules::SeatPolicy::RandomLegal);
  config.maxTurns = 300;
  rules::Autoplay play(rules::NewMatch(setup), config, random);
  net::Json events = net::Json::array(), seats = net::Json::array();
  for (int s = 0; s < players; ++s) seats.push_back({{"userid", std::to_string(100 + s)}, {"name", "P" + std::to_string(s)}, {"client_seed", ""}});
  std::int64_t t = 0;
  while (!play.Over()) {
    const rules::TurnRecord turn = play.PlayTurn();
    // `t += 700` advances the clock and yields the new time, so event times only rise. The first
    // turn is stamped 700, its roll 1000 and its move 1500; the next turn then starts at 2200, or
    // at 1700 if the roll allowed no move.
    events.push_back({{"time_ms", t += 700}, {"kind", "turn"}, {"seat", turn.seat}, {"value", turn.die}, {"detail", ""}});
    events.push_back({{"time_ms", t += 300}, {"kind", "roll"}, {"seat", turn.seat}, {"value", turn.die}, {"detail", ""}});
    // A roll that moves no pawn leaves no move event, so a turn is two or three events long and
    // the replay cannot count on a fixed number.
    if (turn.move)
      events.push_back({{"time_ms", t += 500}, {"kind", "move"}, {"seat", turn.seat}, {"value", turn.move->pawn}, {"detail", ""}});
  }
  // Seat -1 because the end belongs to no seat.
  events.push_back({{"time_ms", t += 100}, {"kind", "end"}, {"seat", -1}, {"value", 0}, {"detail", ""}});
  // The rules here repeat the kill and home points of the setup above. Change both together:
  // scores are compared after the replay, and different points would give different scores from
  // the same moves.
  net::Json record = {{"match", 42}, {"status", "finished"}, {"pair_rule", true},
                      {"rules", {{"mode", "classic"}, {"yardStart", false}, {"killPoint", 10}, {"homePoint", 20}}},
                      {"seats", seats}, {"commitment", ""}, {"server_seed", ""}, {"dice", net::Json::array()},
                      {"events", events}};
  return {play.State(), record};
}

// The seat counts are asserted first because the loop indexes both states by the count of `a`. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectSamePositions(const rules::MatchState& a, const rules::MatchState& b) {
  ASSERT_EQ(a.seatCount, b.seatCount);
  for (int s = 0; s < a.seatCount; ++s) {
    EXPECT_EQ(a.seats[s].route, b.seats[s].route) << "seat " << s;
    EXPECT_EQ(a.seats[s].score, b.seats[s].score) << "seat " << s;
  }
  EXPECT_EQ(a.finishedCount, b.finishedCount);
}

TEST(MatchReplayModelTest, AReplayedRecordEndsWhereTheMatchEnded) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    for (int players : {2, 4}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(players) + " seats");
      const PlayedMatch m = Play(seed, players);
      MatchReplayModel model;
      std::string error;
      ASSERT_TRUE(model.Load(m.record, error)) << error;
      // Next() plays one step and returns false when it can go no further. That alone is not taken
      // as success: failure() must be empty as well, and its text is printed if it is not.
      while (model.Next()) {
      }
      EXPECT_TRUE(model.failure().empty()) << model.failure();
      ExpectSamePositions(model.state(), m.final);
    }
  }
}

TEST(MatchReplayModelTest, ARecordThatIsNoMatchIsRefusedWithAReason) {
  // The error texts are matched word for word, so rewording a message means changing it here too.
  // The one-seat record carries an empty events array so that it gets past the check for missing
  // parts and is refused for its seat count.
  const struct {
    const char* name;
    net::Json record;
    const char* error;
  } cases[] = {
      {"not an object", net::Json::array(), "the record has no seats or events"},
      {"no events", {{"seats", net::Json::array({{{"userid", "1"}}, {{"userid", "2"}}})}}, "the record has no seats or events"},
      {"one seat", {{"seats", net::Json::array({{{"userid", "1"}}})}, {"events", net::Json::array()}}, "the record has 1 seats"},
  };
  for (const auto& c : cases) {
    MatchReplayModel model;
    std::string error;
    EXPECT_FALSE(model.Load(c.record, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

class ReplaySceneTest : public ::testing::Test {
 protected:
  // The engine is one instance shared by all tests in the process, so it is reset before and after
  // each of them. The menu scene is an empty builder: the Back button needs somewhere to go, and
  // only the scene's name is read.
  void SetUp() override {
    engine::Engine::Get().Reset();
    engine::Platform::UseTestPlatform();
    engine::SetLogToStderr(false);
    engine::SceneManager::Register("MenuScene", [] {});
    scenes::RegisterReplayScene();
  }
  void TearDown() override { engine::Engine::Get().Reset(); }
  static void Tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Tick(kDt);
  }
  // Looks the object up afresh on every call and gives null while the replay scene is not up, so
  // callers assert the pointer before using it.
  static scenes::MatchReplayer* Replayer() {
    engine::GameObject* o = engine::GameObject::Find("UI Root/Camera/Replayer");
    return o ? o->GetComponent<scenes::MatchReplayer>() : nullptr;
  }
  // A missing button fails the test by name, but the ASSERT returns from Tap only; the test
  // continues without the click.
  static void Tap(const std::string& name) {
    engine::GameObject* o = engine::GameObject::Find(std::string(scenes::kReplayControlsPath) + "/" + name);
    ASSERT_NE(o, nullptr) << name;
    o->GetComponent<engine::Button>()->Click();
  }
  // A missing object reads as "(none)", which shows up as a plain text mismatch instead of a null
  // dereference.
  static std::string Text(const char* path) {
    engine::GameObject* o = engine::GameObject::Find(path);
    return o ? o->GetComponent<engine::Label>()->text : "(none)";
  }
};

TEST_F(ReplaySceneTest, TheBoardPlaysTheRecordAtTheChosenSpeedPausesAndEndsOnTheFinalPosition) {
  const PlayedMatch m = Play(7, 2);
  OpenRecordReplay(m.record);
  // The scene is not expected to be active right after the call; two frames are given for the
  // change.
  Tick(2);
  ASSERT_EQ(engine::SceneManager::ActiveSceneName(), "ReplayScene");
  scenes::MatchReplayer* r = Replayer();
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->loaded());
  EXPECT_EQ(Text("UI Root/Camera/Header/Title"), "REPLAY \u00b7 MATCH 42");
  // Its dice cannot be checked: the record reveals no seed, and the line says so.
  EXPECT_EQ(Text("UI Root/Camera/Header/DiceCheck"), "\u274C Dice not verified: the server seed is not revealed");

  // 1x: the recorded gaps (0.3 to 0.7 s here), so ten seconds of game time play a few dozen steps.
  Tick(600);
  // A turn with a move is three events in 1.5 s and one without is two in 1 s, so either way the
  // record runs at about two events a second. Ten seconds give about 20 steps, and the bounds
  // leave room on both sides.
  const std::size_t atOne = r->model().stepIndex();
  EXPECT_GT(atOne, 10u);
  EXPECT_LT(atOne, 40u);
  Tap("Speed4");
  EXPECT_EQ(r->speed(), 4);
  Tick(600);
  const std::size_t atFour = r->model().stepIndex();
  // At four times the speed ten seconds should play about 80 steps. With 20 steps at 1x the check
  // asks for more than 57, which leaves slack for uneven gaps but still fails at 2x or 3x.
  EXPECT_GT(atFour - atOne, 3 * (atOne - 1));
  Tap("Pause");
  ASSERT_TRUE(r->paused());
  // Five seconds at 4x would be some 40 steps if the pause did not hold.
  Tick(300);
  EXPECT_EQ(r->model().stepIndex(), atFour);
  // The same button resumes. Without this second tap the loop below would run out with the model
  // still short of its end.
  Tap("Pause");
  Tap("Speed16");
  // Runs in slices of one second and gives up after 200. The record has at most 300 turns of 1.5
  // s, 450 s in all, which takes about 28 s at 16x.
  for (int i = 0; i < 200 && !r->model().AtEnd(); ++i) Tick(60);
  ASSERT_TRUE(r->model().AtEnd());
  Tick(120);  // the pawns finish their last walk
  EXPECT_EQ(Text("UI Root/Camera/Status"), "The match is over: the final position.");
  ExpectSamePositions(r->model().state(), m.final);
  // Every pawn stands where the final position puts it.
  const scenes::BoardLayout layout = scenes::BoardLayout::For(rules::BoardKind::FourSeat);
  for (int s = 0; s < 2; ++s) {
    const rules::SeatState& seat = m.final.seats[s];
    for (int p = 0; p < 4; ++p) {
      const int route = seat.route[p];
      // A pawn in the yard is on no route square, so there is no point to compare it with.
      if (route == rules::kYard) continue;
      int before = 0;
      // Pawns of one seat on the same square are drawn fanned out, each shifted by the number of
      // lower-numbered pawns there. With pawns 0, 2 and 3 on route 12, `before` is 0, 1 and 2, and
      // the shifts are 0, 0.22 and 0.44 of a square on both axes.
      for (int q = 0; q < p; ++q) before += seat.route[q] == route ? 1 : 0;
      // Routes past home are capped to the home square before the lookup.
      const scenes::Point want = layout.At(rules::SquareAt(rules::BoardKind::FourSeat, seat.position, std::min(route, m.final.Home())));
      engine::GameObject* pawn = engine::GameObject::Find("UI Root/Camera/Game/ReplayPawns/Seat" + std::to_string(s) + "Pawn" + std::to_string(p));
      ASSERT_NE(pawn, nullptr);
      EXPECT_NEAR(pawn->transform().localPosition.x, want.x + before * layout.squareSize() * 0.22f, 0.5f) << s << "/" << p;
      EXPECT_NEAR(pawn->transform().localPosition.y, want.y + before * layout.squareSize() * 0.22f, 0.5f) << s << "/" << p;
    }
  }
  Tap("Back");
  Tick(2);
  EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "MenuScene");
}

// TakeReplayArgs removes what it consumes and leaves the other arguments in order. A bare
// `--replay` stays in the list, while one with an unusable value is removed together with that
// value.
TEST_F(ReplaySceneTest, TheReplayArgumentTakesAMatchIdOrARecordFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ludo-replay-args";
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before an argument names it.
  std::ofstream(dir / "record.json") << Play(3, 2).record.dump();
  std::ofstream(dir / "broken.json") << "{not json";
  const struct {
    std::vector<std::string> args;
    bool ok;
    std::string error;
    std::vector<std::string> left;
  } cases[] = {
      {{"--headless"}, true, "", {"--headless"}},
      {{"--replay", "12", "--mute"}, true, "", {"--mute"}},
      {{"--replay", (dir / "record.json").string()}, true, "", {}},
      {{"--replay"}, false, "--replay needs a match id or a record file", {"--replay"}},
      {{"--replay", (dir / "broken.json").string()}, false,
       "--replay: " + (dir / "broken.json").string() + " is neither a match id nor a readable record (JSON)", {}},
      {{"--replay", "-3"}, false, "--replay: -3 is neither a match id nor a readable record (JSON)", {}},
  };
  for (const auto& c : cases) {
    // A copy, because the call edits the list in place and the table is const.
    std::vector<std::string> args = c.args;
    std::string error;
    EXPECT_EQ(TakeReplayArgs(args, error), c.ok) << c.args.size();
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(args, c.left);
  }
  // The record file opens the replay once the app runs.
  std::vector<std::string> args{"--replay", (dir / "record.json").string()};
  std::string error;
  ASSERT_TRUE(TakeReplayArgs(args, error));
  Tick(3);
  EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "ReplayScene");
  ASSERT_NE(Replayer(), nullptr);
  EXPECT_TRUE(Replayer()->loaded());
  std::filesystem::remove_all(dir);
}

}  // namespace
