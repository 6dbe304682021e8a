// Synthesized clips, the sound player following the scene's sound players, and the command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "FrontendFixture.h"
#include "appstate/GameManager.h"
#include "engine/Audio.h"
#include "frontend/LaunchOptions.h"
#include "frontend/SoundPlayer.h"
#include "frontend/Synth.h"

namespace {

TEST(SynthTest, EveryClipIsShortAudibleAndBounded) {
  for (const std::string& name : frontend::SynthClipNames()) {
    frontend::SoundClip c = frontend::Synthesize(name, 22050);
    EXPECT_GT(c.seconds(), 0.02f) << name;
    EXPECT_LT(c.seconds(), 1.5f) << name;
    int peak = 0;
    for (int16_t s : c.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 8000) << name << " is too quiet";
    EXPECT_LE(peak, 32000) << name;
  }
  EXPECT_TRUE(frontend::Synthesize("timer_warning").loopable);
}

TEST(SynthTest, UnknownNamesPlayTheNearestKind) {
  EXPECT_EQ(frontend::ResolveClipName("token_cut"), "token_cut");
  EXPECT_EQ(frontend::ResolveClipName("pawn_capture"), "token_cut");
  EXPECT_EQ(frontend::ResolveClipName("dice_roll_2"), "dice_roll");
  EXPECT_EQ(frontend::ResolveClipName("coins_add"), "coins");
  EXPECT_EQ(frontend::ResolveClipName("whatever"), "click");
}

class SoundPlayerTest : public FrontendTest {};

TEST_F(SoundPlayerTest, PlaysWhatSourcesAskForWhileTheSettingIsOn) {
  auto* gmObject = engine::GameObject::Create("GameManager");
  GameManager* gm = gmObject->AddComponent<GameManager>();
  gm->settingData.sound = true;
  auto* src = engine::GameObject::Create("Speaker")->AddComponent<engine::AudioSource>();
  frontend::SoundPlayer& sound = Fe().sound();
  Frames(1);
  int before = sound.playedCount();
  src->PlayOneShot("token_walk");
  Frames(1);
  EXPECT_EQ(sound.playedCount(), before + 1);
  Frames(3);  // nothing new asked: nothing new played
  EXPECT_EQ(sound.playedCount(), before + 1);
  src->PlayOneShot("token_walk");  // the same clip again is a new request
  Frames(1);
  EXPECT_EQ(sound.playedCount(), before + 2);
  gm->settingData.sound = false;
  src->PlayOneShot("token_cut");
  Frames(1);
  EXPECT_EQ(sound.playedCount(), before + 2);
  EXPECT_FALSE(src->isPlaying());  // a silenced one-shot is over at once
}

TEST(LaunchOptionsTest, ParsesTheModesOfRunning) {
  std::string error;
  auto o = frontend::ParseLaunchOptions({"--headless", "--frames", "10"}, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->video, frontend::LaunchOptions::Video::Headless);
  EXPECT_EQ(o->frames, 10);
  EXPECT_TRUE(o->fixedStep());
  o = frontend::ParseLaunchOptions({"--screenshot", "a.png", "--frames", "5", "--scene", "game", "--seats", "6",
                                    "--mode", "arrow", "--play", "offline", "--difficulty", "HARD", "--colour",
                                    "red", "--names", "A,B", "--seed", "9", "--size", "270x480"},
                                   error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->screenshot, "a.png");
  EXPECT_EQ(o->seats, 6);
  EXPECT_EQ(o->difficulty, "Hard");
  EXPECT_EQ(o->names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(o->seed, 9u);
  EXPECT_EQ(o->width, 270);
  o = frontend::ParseLaunchOptions({}, error);
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->fixedStep());  // a window paced by the display
  for (auto bad : std::vector<std::vector<std::string>>{{"--frames", "many"}, {"--frames"}, {"--seats", "7"},
                                                         {"--mode", "blitz"}, {"--size", "10x10"}, {"--what"},
                                                         {"--timescale", "0"}}) {
    EXPECT_FALSE(frontend::ParseLaunchOptions(bad, error)) << bad[0];
    EXPECT_FALSE(error.empty());
  }
}

// Every option of ludo that the README shows (its commands and its prose) is in the --help text;
// the lines about ludo-server are that program's own.
TEST(LaunchOptionsTest, HelpListsEveryOptionTheReadmeUses) {
  const std::filesystem::path readme = std::filesystem::path(LUDO_SOURCE_DIR) / "README.md";
  std::ifstream in(readme);
  ASSERT_TRUE(in) << readme;
  const std::regex option("--[a-z][a-z-]*");
  std::set<std::string> used;
  for (std::string line; std::getline(in, line);) {
    if (line.find("ludo-server") != std::string::npos) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) used.insert(it->str());
  }
  for (const char* expected : {"--server", "--phone", "--register", "--password", "--table", "--autoplay", "--scene",
                               "--seats", "--mode", "--play", "--screenshot", "--frames", "--headless"})
    EXPECT_TRUE(used.count(expected)) << expected << " is no longer in the README: keep this list in step";
  const std::string usage = frontend::LaunchUsage();
  for (const std::string& o : used) {
    const std::regex listed(o + "([^a-z-]|$)");
    EXPECT_TRUE(std::regex_search(usage, listed)) << o << " is missing from ludo --help";
  }
  std::string error;
  auto help = frontend::ParseLaunchOptions({"--help"}, error);
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->help);
}

}  // namespace
