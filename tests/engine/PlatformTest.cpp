// Stored settings files, credential files, device id and the push stand-ins.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "engine/Clock.h"
#include "engine/DesktopPlatform.h"
#include "engine/Log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Exercises the desktop platform layer against real files, and the scripted test platform beside
// it. Each test works in its own "case" folder under the platform's data folder, and many write
// through one object and then read through a second one, so that the check rests on what reached
// the disk. Push answers and delays need engine frames, so those tests tick the engine between a
// request and its check. Log output is captured where a message, or the absence of one, is part of
// the contract.
class PlatformTest : public EngineTest {
 protected:
  // The base SetUp comes first, and only then is the platform asked for its data folder.
  void SetUp() override {
    EngineTest::SetUp();
    dir = Platform::Get().dataFolder() / "case";
    fs::create_directories(dir);
  }
  // Clears the epoch source, so the fixed time set by the corrupt-file test does not carry over
  // into later tests.
  void TearDown() override {
    SetEpochSource({});
    EngineTest::TearDown();
  }
  // Reads the raw bytes of the file. One that cannot be opened gives an empty string, not an
  // error.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The temporary stream is closed at the end of the statement, so the text is in the file when
  // this returns. Existing content is truncated.
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // Directory iteration has no fixed order, so the names are sorted to let tests compare the
  // complete listing with an exact vector.
  std::vector<fs::path> Listing() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir;
};

TEST_F(PlatformTest, SettingsPersistEveryChangeAtomicallyAndDeleteAll) {
  fs::path file = dir / "settings.json";
  {
    JsonFileSettings s(file);
    s.SetString("LoginType", "Phone");
    s.SetString("Music", "True");
    s.DeleteKey("Music");
    EXPECT_TRUE(s.healthy());
  }
  EXPECT_EQ(nlohmann::json::parse(Read(file)), (nlohmann::json{{"LoginType", "Phone"}}));
  EXPECT_EQ(Listing(), (std::vector<fs::path>{"settings.json"}));  // no temp file left behind
  // A second object on the same path has just the file to go by, so these values prove what was
  // stored.
  JsonFileSettings again(file);
  EXPECT_EQ(again.GetString("LoginType"), "Phone");
  EXPECT_FALSE(again.HasKey("Music"));
  EXPECT_EQ(again.GetString("Missing", "dflt"), "dflt");
  again.DeleteAll();
  EXPECT_EQ(nlohmann::json::parse(Read(file)), nlohmann::json::object());
  // Another fresh object reads the file while "again" is still alive, so the deletion must have
  // been written by the call itself, not by a destructor.
  EXPECT_FALSE(JsonFileSettings(file).HasKey("LoginType"));
}

TEST_F(PlatformTest, AtomicWriteReplacesWholeFileAndKeepsModeOwnerOnly) {
  fs::path file = dir / "x.json";
  // The old content is far longer than the new. Overwriting in place without truncation would
  // leave 9997 old bytes behind "new".
  Write(file, std::string(10000, 'o'));
  // An empty string means success; the mode argument must hold even though the file already
  // existed with the mode Write gave it.
  ASSERT_EQ(WriteFileAtomically(file, "new", 0600), "");
  EXPECT_EQ(Read(file), "new");
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the nine permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PlatformTest, CorruptSettingsFileIsMovedAsideWithATimestamp) {
  SetEpochSource([] { return int64_t{1700000000000}; });  // 2023-11-14 22:13:20 UTC
  fs::path file = dir / "settings.json";
  // The first text breaks off inside a string and does not parse. The second is valid JSON, but
  // its root is an array where settings need an object.
  for (const char* bad : {"{\"LoginType\": \"Pho", "[1, 2, 3]"}) {
    // The clock is fixed, so both rounds produce the same aside name. Emptying the folder keeps
    // the first round's file out of the second listing.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Write(file, bad);
    LogCapture cap;
    JsonFileSettings s(file);
    EXPECT_FALSE(s.HasKey("LoginType")) << bad;
    EXPECT_EQ(Listing(), (std::vector<fs::path>{"settings.json.corrupt-20231114T221320Z"})) << bad;
    EXPECT_EQ(Read(dir / "settings.json.corrupt-20231114T221320Z"), bad);
    EXPECT_TRUE(cap.Contains("could not be read")) << bad;
    s.SetString("Sound", "False");  // starts afresh
    // Reading through a new object shows that saving works again at the original path after the
    // bad file was moved.
    EXPECT_EQ(JsonFileSettings(file).GetString("Sound"), "False");
  }
}

TEST_F(PlatformTest, UnwritableFolderLogsOneErrorAndKeepsValuesInMemory) {
  Write(dir / "not-a-folder", "x");  // a file where the folder should be: fails even for root
  LogCapture cap;
  JsonFileSettings s(dir / "not-a-folder" / "ludo" / "settings.json");
  s.SetString("a", "1");
  s.SetString("b", "2");
  EXPECT_FALSE(s.healthy());
  EXPECT_EQ(s.GetString("b"), "2");
  // Two changes failed to save, yet the message appears once, so a broken folder does not fill the
  // log.
  EXPECT_EQ(cap.Count("[SETTINGS] Cannot save stored settings"), 1);
}

TEST_F(PlatformTest, CredentialFileIsOwnerOnlyAndSecretsNeverReachTheLog) {
  LogCapture cap;
  fs::path file = dir / "credentials.json";
  {
    FileCredentialStore store(file);
    EXPECT_TRUE(store.Set("UserPassword", "s3cret-pass"));
  }
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::chmod(file.c_str(), 0644);  // someone loosened it
  // Opening the store is enough to bring the mode back from 0644 to 0600: the file is examined
  // again before Get or Set is called.
  FileCredentialStore again(file);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(again.Get("UserPassword"), "s3cret-pass");
  again.Clear();
  // A new store on the same file finds no password, so Clear reached the disk and not just the
  // memory of "again".
  EXPECT_FALSE(FileCredentialStore(file).Get("UserPassword"));
  // The capture began before the first store was opened, so this covers saving, reopening, reading
  // and clearing.
  for (const auto& line : cap.Lines()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST_F(PlatformTest, DesktopPlatformKeepsPasswordOutOfStoredSettingsAndDeviceIdStable) {
  fs::path config = dir / "config", data = dir / "data";
  std::string id;
  {
    DesktopPlatform p(config, data, /*openLog=*/false);
    p.credentials().Set("UserPassword", "hunter2");
    p.settings().SetString("UserPhone", "0300");
    // The id is kept beyond the block that destroys this platform, to be compared with what a
    // second platform on the same folders reports.
    id = p.deviceUniqueId();
    EXPECT_EQ(id.size(), 32u);
  }
  EXPECT_EQ(Read(config / "settings.json").find("hunter2"), std::string::npos);
  DesktopPlatform p(config, data, false);
  EXPECT_EQ(p.deviceUniqueId(), id);
  EXPECT_EQ(p.credentials().Get("UserPassword"), "hunter2");
  struct stat st{};
  ASSERT_EQ(::stat(data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PlatformTest, DesktopPushAnswersOnTheNextFrameWithOneStableToken) {
  DesktopPlatform p(dir / "c", dir / "d", false);
  std::optional<std::string> token, notice;
  // Starts with a value other than the expected one, so Available can come only from the callback.
  PushAvailability status = PushAvailability::UnavailableOther;
  p.push().SubscribeTokenReceived([&](const std::string& t) { notice = t; });
  p.push().CheckDependencies([&](PushAvailability a, std::optional<std::string>) { status = a; });
  p.push().RequestToken([&](std::optional<std::string> t, std::string) { token = t; });
  // The answer must not arrive inside the RequestToken call; callers can finish their own setup
  // before the callback runs.
  EXPECT_FALSE(token);
  Tick();
  EXPECT_EQ(status, PushAvailability::Available);
  ASSERT_TRUE(token);
  // The subscriber is told the same token as the requester.
  EXPECT_EQ(notice, token);
  LogCapture cap;
  p.push().PostLocalNotification({"", "Your turn", "Roll the dice", 2.0f});
  // Two default frames are far shorter than the 2 second delay, so the notification must still be
  // pending. The 2 second tick that follows makes it due.
  Frames(2);
  EXPECT_FALSE(cap.Contains("[PUSH] Notification"));
  Tick(2.0f);
  EXPECT_TRUE(cap.Contains("[PUSH] Notification: Your turn - Roll the dice"));
}

TEST_F(PlatformTest, TheDesktopBrowserForASignInLogsNoQueryAndOpensOnlyWebAddresses) {
  DesktopPlatform p(dir / "c", dir / "d", false);
  LogCapture cap;
  // Not a web address: nothing is started (so no browser opens during the test), and it says so.
  EXPECT_FALSE(p.OpenSystemBrowser("file:///etc/passwd?state=one-time-value#frag"));
  // The logged address stops before the question mark, so neither the query nor the fragment
  // appears in it.
  EXPECT_TRUE(cap.Contains("[DEVICE] Open the browser at file:///etc/passwd"));
  EXPECT_FALSE(cap.Contains("one-time-value"));
  EXPECT_TRUE(cap.Contains("No browser could be started"));
  // The test platform records it and answers as scripted.
  TestPlatform& t = *Platform::Test();
  EXPECT_TRUE(t.OpenSystemBrowser("https://accounts.example.test/auth?state=s"));
  // Makes the next start report failure. The address is still recorded, so openedURLs ends with
  // both entries, queries included.
  t.browserStarts = false;
  EXPECT_FALSE(t.OpenSystemBrowser("https://accounts.example.test/auth?state=t"));
  EXPECT_EQ(t.openedURLs, (std::vector<std::string>{"https://accounts.example.test/auth?state=s",
                                                     "https://accounts.example.test/auth?state=t"}));
}

TEST_F(PlatformTest, TestPushScriptsFailuresAndDelaysInEngineTime) {
  TestPlatform& t = *Platform::Test();
  auto& push = t.testPush();
  push.tokenError = "SERVICE_NOT_AVAILABLE";
  push.tokenDelay = 3.0f;
  std::optional<std::string> token;
  std::string error;
  bool answered = false;
  push.RequestToken([&](std::optional<std::string> tk, std::string e) {
    answered = true;
    token = tk;
    error = e;
  });
  // Steps of 0.1 s reach 2.9 s, just short of the 3 s delay, and the next call goes to 3.1 s.
  // Stopping on either side of 3.0 keeps float rounding from deciding the result.
  Engine::Get().TickFor(2.9f, 0.1f);
  EXPECT_FALSE(answered);
  Engine::Get().TickFor(0.2f, 0.1f);
  EXPECT_TRUE(answered);
  // A failure is an empty token together with the error text.
  EXPECT_FALSE(token);
  EXPECT_EQ(error, "SERVICE_NOT_AVAILABLE");

  std::string refreshed;
  int sub = push.SubscribeTokenReceived([&](const std::string& tk) { refreshed = tk; });
  push.RefreshToken("fresh");
  Tick();
  EXPECT_EQ(refreshed, "fresh");
  // Scripts the unsubscribe call to throw, so callers can be tested against a push service that
  // fails during cleanup.
  push.failUnsubscribe = true;
  EXPECT_THROW(push.UnsubscribeTokenReceived(sub), std::runtime_error);
}

TEST_F(PlatformTest, FoldersFollowXdgVariables) {
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
  std::string saved = oldConfig ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", "/srv/cfg", 1);
  EXPECT_EQ(DefaultConfigFolder(), fs::path("/srv/cfg/ludo"));
  // The XDG rules accept absolute paths only, so a relative value counts as unset and the folder
  // falls back to .config under HOME. HOME must be set for this check.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(DefaultConfigFolder(), fs::path(std::getenv("HOME")) / ".config/ludo");
  // An unset variable is removed again and not left as an empty one, which keeps the environment
  // as it was for later tests.
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PlatformTest, LogFileRotatesAtItsLimit) {
  fs::path file = dir / "logs" / "ludo.log";
  // The limit is 2048 bytes per file with 3 files in total: the current one, .1 and .2.
  ASSERT_TRUE(OpenLogFile(file, 2048, 3));
  SetLogToStderr(false);
  // Each message has 54 to 56 characters, about 11000 in all. That exceeds the 6144 bytes three
  // files can hold, so the oldest lines must be dropped and no .3 may appear.
  for (int i = 0; i < 200; ++i) Log("[TEST] line " + std::to_string(i) + " " + std::string(40, 'x'));
  SetLogToStderr(true);
  // Closed before the checks, so the sizes and text are read from a finished file.
  CloseLogFile();
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(fs::exists(file.string() + ".1"));
  EXPECT_TRUE(fs::exists(file.string() + ".2"));
  EXPECT_FALSE(fs::exists(file.string() + ".3"));
  EXPECT_LE(fs::file_size(file), 2048u);
  EXPECT_NE(Read(file).find("[TEST] line 199"), std::string::npos);
}

}  // namespace
