// Synthesized clips, the sound player following the scene's sound players, and the command line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "FrontendFixture.h"
#include "appstate/GameManager.h"
#include "engine/Audio.h"
#include "engine/SceneManager.h"
#include "frontend/AppStart.h"
#include "frontend/LaunchOptions.h"
#include "frontend/SoundPlayer.h"
#include "frontend/Synth.h"

namespace {

// Checks the sound side of the front end, from the generated samples up to what the player decides
// to play, and then the command line. The synth and option tests call plain functions, while the
// SoundPlayerTest cases run frames, because the player looks at the audio sources, the scene and
// the GameManager's settings as frames pass. A change to a setting or a request for a clip
// therefore needs at least one frame before its effect can be checked.
TEST(SynthTest, EveryClipIsShortAudibleAndBounded) {
  for (const std::string& name : frontend::SynthClipNames()) {
    frontend::SoundClip c = frontend::Synthesize(name, 22050);
    EXPECT_GT(c.seconds(), 0.02f) << name;
    EXPECT_LT(c.seconds(), 1.5f) << name;
    int peak = 0;
    // Widened to int before taking the magnitude, since 32768, the size of the lowest sample, does
    // not fit in 16 bits.
    for (int16_t s : c.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 8000) << name << " is too quiet";
    EXPECT_LE(peak, 32000) << name;
  }
  EXPECT_TRUE(frontend::Synthesize("timer_warning").loopable);
}

TEST(SynthTest, MusicLoopsQuietlyWithoutClippingOrASeam) {
  for (const std::string& name : frontend::MusicTrackNames()) {
    frontend::SoundClip c = frontend::SynthesizeMusic(name, 22050);
    EXPECT_TRUE(c.loopable) << name;
    EXPECT_GT(c.seconds(), 8.0f) << name;
    EXPECT_LT(c.seconds(), 30.0f) << name;
    int peak = 0, atCap = 0;
    for (int16_t s : c.samples) {
      peak = std::max(peak, std::abs(int(s)));
      atCap += std::abs(int(s)) >= 32000;
    }
    EXPECT_GT(peak, 4000) << name << " is too quiet to hear";
    // Music peaks below half of the 32000 allowed to the clips, so the sounds stand out over it.
    EXPECT_LT(peak, 16000) << name << " is not quiet beside the sounds";
    EXPECT_EQ(atCap, 0) << name;
    // The loop's seam: the tune ends and starts near silence.
    ASSERT_GE(c.samples.size(), 2u);
    // When the tune loops, its last sample is followed by its first. With both under 300 in size
    // the jump is less than 600, too small to be heard as a loud click.
    EXPECT_LT(std::abs(int(c.samples.front())), 300) << name;
    EXPECT_LT(std::abs(int(c.samples.back())), 300) << name;
  }
  EXPECT_NE(frontend::SynthesizeMusic("music_menu", 22050).samples,
            frontend::SynthesizeMusic("music_match", 22050).samples);
  // An unknown tune gives an empty clip; it does not fall back to another one as sound names do.
  EXPECT_TRUE(frontend::SynthesizeMusic("music_lobby").samples.empty());
}

TEST(MusicChoiceTest, EachSceneHasItsTrackOnlyWhileMusicIsOn) {
  struct Case {
    const char* scene;
    bool musicOn;
    const char* track;
  };
  for (const Case& c : {Case{"MenuScene", true, "music_menu"}, Case{"GameScene", true, "music_match"},
                        Case{"MenuScene", false, ""}, Case{"GameScene", false, ""}, Case{"", true, ""},
                        Case{"LoadingScene", true, ""}})
    EXPECT_EQ(frontend::SoundPlayer::MusicFor(c.scene, c.musicOn), c.track) << c.scene << " " << c.musicOn;
}

TEST(SynthTest, UnknownNamesPlayTheNearestKind) {
  // A known name stays as it is. Others go to a related clip, as dice_roll_2 goes to dice_roll,
  // and a name with nothing in common ends at click.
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
  // Counts are compared with this starting value, so anything played earlier does not matter.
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

TEST_F(SoundPlayerTest, MusicFollowsTheSceneAndStopsAndStartsWithTheSetting) {
  engine::SceneManager::Register("MenuScene", [] {
    // The GameManager can outlive a scene, so the loader makes one only when there is none yet.
    if (!GameManager::Instance()) engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
  });
  engine::SceneManager::Register("GameScene", [] {});
  engine::SceneManager::Load("MenuScene");
  frontend::SoundPlayer& sound = Fe().sound();
  Frames(2);
  GameManager* gm = GameManager::Instance();
  ASSERT_TRUE(gm);
  gm->settingData.music = true;
  Frames(1);
  // music() gives the track chosen for the scene and setting, not proof that it is sounding;
  // musicPlaying() tells that.
  EXPECT_EQ(sound.music(), "music_menu");
  gm->settingData.music = false;
  Frames(1);
  EXPECT_EQ(sound.music(), "");
  engine::SceneManager::Load("GameScene");
  Frames(2);
  EXPECT_EQ(sound.music(), "");  // still off in the match
  gm->settingData.music = true;
  Frames(1);
  EXPECT_EQ(sound.music(), "music_match");
  gm->settingData.sound = false;  // the sounds' setting leaves the music alone
  Frames(1);
  EXPECT_EQ(sound.music(), "music_match");
}

TEST_F(SoundPlayerTest, TheTuneIsMadeOffTheMainThreadAndStartsOnceMade) {
  engine::SceneManager::Register("MenuScene", [] {
    if (!GameManager::Instance()) engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
  });
  engine::SceneManager::Register("GameScene", [] {});
  engine::SceneManager::Load("MenuScene");
  frontend::SoundPlayer& sound = Fe().sound();
  // Without a device nothing can start to sound, and the wait below would run to its end and fail.
  if (!sound.available()) GTEST_SKIP() << "no audio device";
  Frames(2);
  GameManager::Instance()->settingData.music = true;
  // Frames of no game time while the tune is made, with a generous cap of real time.
  auto playsWithin = [&](double seconds) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
      // A step of zero lets the player see that the tune is ready while game time stands still.
      // The 5 ms sleep between tries leaves the processor to the thread making the tune.
      Fe().Frame(0, false);
      if (sound.musicPlaying()) return true;
    }
    return false;
  };
  EXPECT_TRUE(playsWithin(20));
  EXPECT_EQ(sound.music(), "music_menu");
  // Once the tune sounds, nothing may be left waiting to be made.
  EXPECT_FALSE(sound.musicPending());
  // Another scene: its tune replaces the menu's once made.
  engine::SceneManager::Load("GameScene");
  Fe().Frame(0, false);
  // The choice changes with the first frame in the new scene, before its tune has to be ready.
  EXPECT_EQ(sound.music(), "music_match");
  EXPECT_TRUE(playsWithin(20));
  EXPECT_EQ(sound.music(), "music_match");
}

TEST_F(SoundPlayerTest, MuteSilencesSoundsAndMusicInEveryScene) {
  engine::SceneManager::Register("MenuScene", [] {
    GameManager* gm = GameManager::Instance();
    if (!gm) gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
    // Each load turns both settings on again, so muting once before the load would not last.
    gm->settingData.music = gm->settingData.sound = true;  // as the stored settings say
  });
  frontend::LaunchOptions o;
  o.mute = true;
  // A GameManager must exist after this call, as the next line reads its settings before any scene
  // is loaded.
  frontend::ApplyScriptedMatch(o);
  EXPECT_FALSE(GameManager::Instance()->settingData.music);
  engine::SceneManager::Load("MenuScene");
  for (int i = 0; i < 3; ++i) {
    Fe().Frame(1.0f / 60, false);
    // Called after every frame, as this is where mute is put back over the settings that the scene
    // load turned on.
    frontend::AfterFrame(o);
  }
  EXPECT_FALSE(GameManager::Instance()->settingData.sound);
  EXPECT_FALSE(GameManager::Instance()->settingData.music);
  EXPECT_EQ(Fe().sound().music(), "");
}

TEST(LaunchOptionsTest, ParsesTheModesOfRunning) {
  std::string error;
  auto o = frontend::ParseLaunchOptions({"--headless", "--frames", "10"}, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->video, frontend::LaunchOptions::Video::Headless);
  EXPECT_EQ(o->frames, 10);
  // A headless run advances by a fixed step, so the same number of frames gives the same game time
  // on any machine.
  EXPECT_TRUE(o->fixedStep());
  o = frontend::ParseLaunchOptions({"--screenshot", "a.png", "--frames", "5", "--scene", "game", "--seats", "6",
                                    "--mode", "arrow", "--play", "offline", "--difficulty", "HARD", "--colour",
                                    "red", "--names", "A,B", "--seed", "9", "--size", "270x480", "--server",
                                    "ws://10.0.0.5:8470"},
                                   error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->screenshot, "a.png");
  EXPECT_EQ(o->seats, 6);
  // The value is accepted in any of the cases tried here and stored in one spelling: HARD becomes
  // Hard.
  EXPECT_EQ(o->difficulty, "Hard");
  EXPECT_EQ(o->names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(o->seed, 9u);
  EXPECT_EQ(o->width, 270);
  EXPECT_EQ(o->server, "ws://10.0.0.5:8470");
  o = frontend::ParseLaunchOptions({"--panel", "WalletScreen"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->panel, "WalletScreen");
  o = frontend::ParseLaunchOptions({}, error);
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->fixedStep());  // a window paced by the display
  // Covers a value that is no number, a value left out, one outside its range, an unknown word or
  // option, a zero time scale, a server address that is not a ws one, and an empty panel name.
  for (auto bad : std::vector<std::vector<std::string>>{{"--frames", "many"}, {"--frames"}, {"--seats", "7"},
                                                         {"--mode", "blitz"}, {"--size", "10x10"}, {"--what"},
                                                         {"--timescale", "0"}, {"--server"},
                                                         {"--server", "http://10.0.0.5"}, {"--panel"}, {"--panel", ""}}) {
    EXPECT_FALSE(frontend::ParseLaunchOptions(bad, error)) << bad[0];
    EXPECT_FALSE(error.empty());
  }
}

// Every option of ludo that the README shows (its commands and its prose) is in the --help text;
// the lines about ludo-server and ludo-sim are those programs' own.
TEST(LaunchOptionsTest, HelpListsEveryOptionTheReadmeUses) {
  const std::filesystem::path readme = std::filesystem::path(LUDO_SOURCE_DIR) / "README.md";
  std::ifstream in(readme);
  ASSERT_TRUE(in) << readme;
  const std::regex option("--[a-z][a-z-]*");
  std::set<std::string> used;
  for (std::string line; std::getline(in, line);) {
    // The whole line is left out when it names either program, so an option of ludo shown only on
    // such a line is not checked.
    if (line.find("ludo-server") != std::string::npos || line.find("ludo-sim") != std::string::npos) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) used.insert(it->str());
  }
  // Guards the search itself: if the pattern or the line filter stopped finding options, the loop
  // below would have nothing to check and would pass.
  for (const char* expected : {"--server", "--phone", "--register", "--password", "--table", "--autoplay", "--scene",
                               "--seats", "--mode", "--play", "--screenshot", "--frames", "--headless"})
    EXPECT_TRUE(used.count(expected)) << expected << " is no longer in the README: keep this list in step";
  const std::string usage = frontend::LaunchUsage();
  for (const std::string& o : used) {
    // The option must end where its name ends, so --play is not taken as listed just because a
    // longer name such as --player is.
    const std::regex listed(o + "([^a-z-]|$)");
    EXPECT_TRUE(std::regex_search(usage, listed)) << o << " is missing from ludo --help";
  }
  std::string error;
  auto help = frontend::ParseLaunchOptions({"--help"}, error);
  ASSERT_TRUE(help);
  // Asking for help is a successful parse with a flag set, not an error.
  EXPECT_TRUE(help->help);
}

}  // namespace
