// The app state: defaults, push-token start-up and wait, tokens, KYC status, rounding, singleton rule,
// back key, vibration, settings file and the play-time log.
#include <cfenv>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "AppStateFixture.h"
#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "engine/SceneManager.h"

namespace {

using engine::GameObject;

// Calls WaitForFcmToken from its own routine, as sign-in does, and notes when it returns.
class TokenWaiter : public engine::Component {
 public:
  bool finished = false;
  double finishedAt = -1;
  void Run(float timeout) { StartRoutine(Wait(engine::Handle<TokenWaiter>(this), timeout)); }

 private:
  // Static and given a handle instead of using this, because the component may be destroyed while
  // the routine is suspended.
  static engine::Routine Wait(engine::Handle<TokenWaiter> self, float timeout) {
    co_await GameManager::Instance()->WaitForFcmToken(timeout);
    // The handle turns false once the component is gone. Writing the results without this check
    // would touch a dead object.
    if (!self) co_return;
    self->finished = true;
    self->finishedAt = engine::Time::unscaledTime();
  }
};

class GameManagerTest : public AppStateTest {
 protected:
  GameManager* MakeGameManager() { return Make<GameManager>("GameManager"); }
  // Ticks 0.1 s frames until `seconds` of engine time have passed since now.
  void RunFor(float seconds) { engine::Engine::Get().TickFor(seconds, 0.1f); }
  // Asks the current platform on each call, so it stays right in tests that replace the platform
  // between cases.
  engine::TestPushService& push() { return platform->testPush(); }
};

TEST_F(GameManagerTest, FreshObjectHoldsTheDocumentedDefaults) {
  GameManager* gm = MakeGameManager();
  EXPECT_EQ(gm->_Login_Mode, LOGIN_MODE::phone);
  EXPECT_EQ(gm->_Wifi, WIFI::offline);
  EXPECT_EQ(gm->_GameMode, GameMode::classic);
  EXPECT_EQ(gm->_GamePlayType, GamePlayType::two);
  EXPECT_EQ(gm->_PlayerType, PlayerType::blue);
  EXPECT_EQ(gm->playerColors, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(gm->JackpotID, -1);
  EXPECT_EQ(gm->withdrawalMethod, 1);
  EXPECT_TRUE(gm->EasypaisaEnabled && gm->JazzcashEnabled && gm->SadapayEnabled && gm->BankEnabled);
  EXPECT_EQ(gm->NotAllowedsteps1, 100);
  EXPECT_EQ(gm->NotAllowedsteps4, 100);
  EXPECT_EQ(int(gm->selectedPlayTime), 0);
  EXPECT_TRUE(gm->Users.empty());
  // No frame has run yet, so the push start-up has not delivered a token. After some frames this
  // field holds either a token or the device id.
  EXPECT_EQ(gm->FCMToken, "");
  EXPECT_FALSE(gm->IsFirebaseReady);
  EXPECT_EQ(gm->Points, 0.0f);
  EXPECT_EQ(gm->Online_Multiplayer.played, 0);
  EXPECT_FALSE(gm->settingData.music);
  EXPECT_EQ(engine::Engine::Get().targetFrameRate, 60);
  EXPECT_TRUE(engine::Engine::Get().runInBackground);
  EXPECT_EQ(GameManager::Instance(), gm);
}

// Pins the numbers one by one, so reordering or inserting an enumerator shows up here.
// LoginModeName gives lower-case names, unlike the stored login type, which is written as "Phone"
// or "Google".
TEST_F(GameManagerTest, EnumerationsKeepTheirWireValues) {
  EXPECT_EQ(int(WIFI::jackpot), 4);
  EXPECT_EQ(int(WIFI::vsComputer), 2);
  EXPECT_EQ(int(GameMode::arrow), 2);
  EXPECT_EQ(int(GamePlayType::six), 6);
  EXPECT_EQ(int(PlayerType::blue), 1);
  EXPECT_EQ(int(PlayerType::orange), 6);
  EXPECT_EQ(int(LOGIN_MODE::phone), 2);
  EXPECT_EQ(LoginModeName(LOGIN_MODE::none), "none");
  EXPECT_EQ(LoginModeName(LOGIN_MODE::google), "google");
  EXPECT_EQ(LoginModeName(LOGIN_MODE::phone), "phone");
}

TEST_F(GameManagerTest, StubTokenAndDeviceIdCountAsNoToken) {
  push().neverAnswerDependencies = true;  // keep the start-up from touching FCMToken
  GameManager* gm = MakeGameManager();
  const std::string device = platform->deviceId;
  struct Case {
    std::string token;
    bool has;
    std::string deviceToken;
    bool warns;
  };
  // Three values count as no token: empty, the stub text and the device id itself. The first two
  // make GetDeviceToken fall back to the device id with a warning; when the field already holds
  // that id, the same text comes back without one.
  const Case cases[] = {
      {"", false, device, true},
      {"StubToken", false, device, true},
      {device, false, device, false},
      {"real-push-token-1", true, "real-push-token-1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    gm->FCMToken = c.token;
    // Cleared for each row, otherwise the warning from the first row would still be found in the
    // rows that expect none.
    log.Clear();
    EXPECT_EQ(gm->HasFcmToken(), c.has);
    EXPECT_EQ(gm->GetDeviceToken(), c.deviceToken);
    EXPECT_EQ(log.Contains("⚠️ Using device ID as fallback"), c.warns);
  }
}

TEST_F(GameManagerTest, StartupTakesThePushTokenWithoutLoggingItWhole) {
  // Scripted before the object exists, so start-up finds this token whenever it asks.
  push().token = "push-token-0123456789";
  GameManager* gm = MakeGameManager();
  Frames(10);
  EXPECT_TRUE(gm->fcmStartupComplete());
  EXPECT_EQ(gm->FCMToken, "push-token-0123456789");
  EXPECT_TRUE(gm->IsFirebaseReady);
  EXPECT_TRUE(gm->HasFcmToken());
  EXPECT_TRUE(push().registrationOnInit);
  EXPECT_TRUE(log.Contains("🔥 Initializing Firebase..."));
  EXPECT_TRUE(log.Contains("✅ Firebase ready"));
  EXPECT_TRUE(log.Contains("✅ FCM Token: "));
  // The "FCM Token" line is present but must not carry the full token, so this searches for the
  // whole text.
  EXPECT_FALSE(log.Contains("push-token-0123456789"));
}

TEST_F(GameManagerTest, EveryStartupFailureFallsBackToTheDeviceId) {
  struct Case {
    const char* name;
    // Sets one fault on the push service. It is applied before GameManager is made, so start-up
    // meets it on its first attempt.
    std::function<void(engine::TestPushService&)> script;
    const char* line;
  };
  const Case cases[] = {
      {"check error", [](auto& p) { p.dependencyError = "play services missing"; },
       "❌ Firebase error: play services missing"},
      {"unavailable", [](auto& p) { p.availability = engine::PushAvailability::UnavailableMissing; },
       "❌ Firebase not available: UnavailableMissing"},
      {"token error", [](auto& p) { p.tokenError = "permission denied"; }, "❌ Token error: permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row needs a new engine and platform: a GameManager left from the row before would
    // remain the single instance, and its scripted fault would still be set on the push service.
    engine::Engine::Get().Reset();
    platform = &engine::Platform::UseTestPlatform();
    c.script(push());
    log.Clear();
    GameManager* gm = MakeGameManager();
    Frames(10);
    EXPECT_TRUE(gm->fcmStartupComplete());
    // The fallback puts the device id into FCMToken itself. HasFcmToken compares against that id,
    // which is why it still answers false below.
    EXPECT_EQ(gm->FCMToken, platform->deviceId);
    EXPECT_FALSE(gm->IsFirebaseReady);
    EXPECT_FALSE(gm->HasFcmToken());
    EXPECT_TRUE(log.Contains(c.line));
  }
}

TEST_F(GameManagerTest, RefreshedTokenIsTakenAndAnnounced) {
  GameManager* gm = MakeGameManager();
  // Lets start-up finish and subscribe to token notices before one is sent.
  Frames(3);
  std::vector<std::string> seen;
  gm->OnFcmTokenRefreshed.Subscribe([&](const std::string& token) { seen.push_back(token); });
  push().RefreshToken("fresh-token-abcdef");
  Frames(2);
  EXPECT_EQ(seen, std::vector<std::string>{"fresh-token-abcdef"});
  EXPECT_EQ(gm->FCMToken, "fresh-token-abcdef");
  EXPECT_TRUE(gm->IsFirebaseReady);
  EXPECT_TRUE(log.Contains("🔄 Token Refreshed: "));
  EXPECT_FALSE(log.Contains("fresh-token-abcdef"));
}

TEST_F(GameManagerTest, WaitReturnsAtOnceWhenATokenIsHeld) {
  GameManager* gm = MakeGameManager();
  Frames(10);
  ASSERT_TRUE(gm->fcmStartupComplete());
  auto* waiter = Make<TokenWaiter>("Login");
  waiter->Run(10);
  // No frame runs between Run and this check, so the wait has to complete within the starting
  // call, without suspending.
  EXPECT_TRUE(waiter->finished);
  // The one request counted is start-up's own.
  EXPECT_EQ(push().tokenRequests, 1);  // no retry
}

TEST_F(GameManagerTest, WaitWithoutStartupWaitsTimeoutThenRetriesThenTimeoutAgain) {
  // Start-up stalls at the dependency check and never asks for a token, so tokenRequests counts
  // the retry alone.
  push().neverAnswerDependencies = true;
  push().tokenError = "no token";
  GameManager* gm = MakeGameManager();
  auto* waiter = Make<TokenWaiter>("Login");
  waiter->Run(10);
  // With a timeout of 10 the wait has two halves. At 9.8 s nothing has been asked; at 10.3 s the
  // retry has been made and refused; at 19.7 s the second half is still running; by 20.3 s it is
  // over.
  RunFor(9.8f);
  EXPECT_EQ(push().tokenRequests, 0);
  RunFor(0.5f);
  EXPECT_EQ(push().tokenRequests, 1);
  RunFor(9.4f);
  EXPECT_FALSE(waiter->finished);
  RunFor(0.6f);
  EXPECT_TRUE(waiter->finished);
  // Frames are 0.1 s long, so the end lands on a frame near 20 s and not exactly on it. The
  // tolerance covers that.
  EXPECT_NEAR(waiter->finishedAt, 20.0, 0.35);
  EXPECT_FALSE(gm->HasFcmToken());
}

TEST_F(GameManagerTest, RetryTokenEndsTheWait) {
  push().neverAnswerDependencies = true;
  // Start-up is stuck but a token can be had, so the retry at about 10 s succeeds and the wait
  // ends by 10.5 s instead of running on to 20 s.
  push().token = "retry-token-0123456";
  GameManager* gm = MakeGameManager();
  auto* waiter = Make<TokenWaiter>("Login");
  waiter->Run(10);
  RunFor(10.5f);
  EXPECT_TRUE(waiter->finished);
  EXPECT_EQ(gm->FCMToken, "retry-token-0123456");
  EXPECT_TRUE(gm->IsFirebaseReady);
  EXPECT_TRUE(log.Contains("✅ FCM Token (retry): "));
  EXPECT_FALSE(log.Contains("retry-token-0123456"));
}

TEST_F(GameManagerTest, TokenNoticeDuringTheSecondWaitEndsIt) {
  push().neverAnswerDependencies = true;
  push().tokenError = "no token";
  MakeGameManager();
  auto* waiter = Make<TokenWaiter>("Login");
  waiter->Run(10);
  // 15 s lies inside the second half of the wait, after the refused retry at 10 s and before the
  // limit at 20 s.
  RunFor(15);
  EXPECT_FALSE(waiter->finished);
  // The notice alone has to wake the waiter, as no further token request is made to succeed.
  push().RefreshToken("late-token-0123456");
  RunFor(0.5f);
  EXPECT_TRUE(waiter->finished);
  EXPECT_NEAR(waiter->finishedAt, 15.0, 0.35);
}

// A push service that never answers the retry must not hold sign-in for ever.
TEST_F(GameManagerTest, UnansweredRetryIsBoundedByTheTimeout) {
  push().neverAnswerDependencies = true;
  push().neverAnswerToken = true;
  MakeGameManager();
  auto* waiter = Make<TokenWaiter>("Login");
  waiter->Run(10);
  // The retry goes out at about 10 s and gets no answer, so the limit falls near 20 s: still
  // waiting at 19.5 s, finished by 20.5 s.
  RunFor(19.5f);
  EXPECT_FALSE(waiter->finished);
  RunFor(1);
  EXPECT_TRUE(waiter->finished);
}

TEST_F(GameManagerTest, KycStatusIsNormalisedBeforeTheGateDecides) {
  GameManager* gm = MakeGameManager();
  struct Case {
    std::string raw, normalised;
    bool canOpen;
  };
  // Outer spaces, line ends and quotes are stripped, even doubled quotes, before the status is
  // compared. Only "0" and "1" close the panel in these rows; an empty status, "2" and other text
  // such as "pending" leave it open.
  const Case cases[] = {
      {"", "", true},          {"\"1\"", "1", false},  {"1", "1", false},      {" \"0\" \n", "0", false},
      {"\"2\"", "2", true},    {"\"\"", "", true},     {"  pending ", "pending", true},
      {"\"\"1\"\"", "1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    gm->KYCStatus = c.raw;
    EXPECT_EQ(gm->GetNormalizedKycStatus(), c.normalised);
    EXPECT_EQ(gm->CanOpenKycPanel(), c.canOpen);
  }
}

TEST_F(GameManagerTest, ConvertToDecimalRoundsHalvesToEvenInFloat) {
  struct Case {
    float in, out;
    const char* text;
  };
  // The halves depend on float arithmetic. 2.675f times 100 is 267.5 in float and goes to the even
  // 268, giving 2.68; in double it would fall just below the half and give 2.67. Likewise 1.005f
  // gives 100.5, which goes down to 100, and 0.125f gives 12.5, which goes to 12.
  const Case cases[] = {
      {2.675f, 2.68f, "2.68"},  {1.005f, 1.0f, "1"},         {0.125f, 0.12f, "0.12"},
      {0.015f, 0.02f, "0.02"},  {0.1f, 0.1f, "0.1"},         {19.99f, 19.99f, "19.99"},
      {-2.675f, -2.68f, "-2.68"}, {1234.565f, 1234.56f, "1234.56"}, {100.0f, 100.0f, "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    float rounded = GameManager::ConvertToDecimal(c.in);
    EXPECT_EQ(rounded, c.out);
    EXPECT_EQ(JsonRequest::FloatText(rounded), c.text);
  }
  // The caller's rounding mode neither changes the result nor is lost.
  std::fesetround(FE_UPWARD);
  // Rounding upward would turn 12.5 into 13 and give 0.13, so this fails if the caller's mode
  // leaks into the calculation.
  EXPECT_EQ(GameManager::ConvertToDecimal(0.125f), 0.12f);
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  // The rounding mode belongs to the thread, not to the test, so it is put back before other tests
  // do float work.
  std::fesetround(FE_TONEAREST);
}

TEST_F(GameManagerTest, SecondInstanceFromASceneReloadIsDestroyedAndTheFirstKeepsItsFields) {
  // The builder runs on each load, so the second load makes another GameManager while the first is
  // still alive.
  engine::SceneManager::Register("MenuScene", [] {
    GameObject::Create("GameManager")->AddComponent<GameManager>();
    GameObject::Create("UI Root");
  });
  engine::SceneManager::Load("MenuScene");
  // The load is given frames to take effect before the instance is read.
  Frames(2);
  GameManager* first = GameManager::Instance();
  ASSERT_NE(first, nullptr);
  first->UserName = "alice";
  first->Points = 12.5f;
  first->Online_Multiplayer.played = 3;

  engine::SceneManager::Load("MenuScene");
  Frames(3);
  EXPECT_EQ(GameManager::Instance(), first);
  int count = 0;
  // Walks every root with its children, since a surplus copy could sit anywhere and Instance()
  // alone would not reveal it.
  for (GameObject* root : GameObject::Roots())
    count += static_cast<int>(root->GetComponentsInChildren<GameManager>().size());
  EXPECT_EQ(count, 1);
  EXPECT_EQ(first->UserName, "alice");
  EXPECT_EQ(first->Points, 12.5f);
  EXPECT_EQ(first->Online_Multiplayer.played, 3);
}

TEST_F(GameManagerTest, BackKeyShowsTheExitPanelWhenThereIsOne) {
  MakeGameManager();
  Frames(1);
  engine::Engine::Get().PressBackKey();
  Frames(2);  // no panel: nothing happens

  // Builds the path UI Root, Camera, ExitPanel only after the first key press, so the panel has to
  // be looked up later than GameManager's creation.
  GameObject* camera = GameObject::Create("Camera", GameObject::Create("UI Root"));
  GameObject* exitPanel = GameObject::Create("ExitPanel", camera);
  exitPanel->SetActive(false);
  // These frames pass without a key press, which shows that the earlier press was not kept and
  // played back once a panel appeared.
  Frames(2);
  EXPECT_FALSE(exitPanel->activeSelf());
  engine::Engine::Get().PressBackKey();
  Frames(2);
  EXPECT_TRUE(exitPanel->activeSelf());
}

TEST_F(GameManagerTest, VibratesOnlyWhenTheStoredSettingSaysTrue) {
  GameManager* gm = MakeGameManager();
  // Nothing is stored yet, and a missing setting counts as off here. The stored text must be
  // "True" for the device to vibrate.
  gm->Vibrating();
  platform->settings().SetString("Vibrate", "False");
  gm->Vibrating();
  EXPECT_EQ(platform->vibrations, 0);
  platform->settings().SetString("Vibrate", "True");
  gm->Vibrating();
  EXPECT_EQ(platform->vibrations, 1);
  EXPECT_TRUE(log.Contains("Vibratation is working successfully"));
}

TEST_F(GameManagerTest, SettingFileIsIndentedJsonAndReplacedEachTime) {
  GameManager* gm = MakeGameManager();
  auto file = platform->dataFolder() / "setting.json";
  gm->settingData = Setting{true, false, true, false};
  ASSERT_TRUE(gm->WriteSettingData());
  // Changing false to true makes the new text one character shorter, so a file overwritten in
  // place without being cut would keep a stray character at its end, and an appended one would
  // hold two objects.
  gm->settingData.sound = true;
  ASSERT_TRUE(gm->WriteSettingData());
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "{\n    \"music\": true,\n    \"sound\": true,\n    \"vibration\": true,\n"
                        "    \"notification\": false\n}");
}

TEST_F(GameManagerTest, UnwritableSettingFileIsOneErrorLineNotACrash) {
  GameManager* gm = MakeGameManager();
  // Puts a folder where the file belongs, and one with something in it, so that it can be neither
  // opened for writing nor removed as if it were empty.
  std::filesystem::create_directories(platform->dataFolder() / "setting.json" / "blocker");
  EXPECT_FALSE(gm->WriteSettingData());
  EXPECT_EQ(log.Count("setting.json"), 1);
}

TEST_F(GameManagerTest, SelectedPlayTimeWritesAreLoggedAsOneLineEach) {
  GameManager* gm = MakeGameManager();
  // The field is a type of its own that logs the old and new value on assignment, hence the int
  // conversion when it is read below.
  gm->selectedPlayTime = 300;
  gm->selectedPlayTime = 480;
  EXPECT_EQ(int(gm->selectedPlayTime), 480);
  // A routine settings change is a line of the log, not a call stack.
  EXPECT_EQ(log.Count("selectedPlayTime changed from"), 2);
  // A call stack would spread over several lines, so each line that names the field is checked for
  // an embedded line break.
  for (const std::string& line : log.Lines()) {
    if (line.find("selectedPlayTime") != std::string::npos) {
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(log.Contains("selectedPlayTime changed from 0 to 300"));
  EXPECT_TRUE(log.Contains("selectedPlayTime changed from 300 to 480"));
}

TEST_F(GameManagerTest, ProfilePanelOpensThroughTheHooksOnTime) {
  GameManager* gm = MakeGameManager();
  gm->AvatarImage = std::make_shared<engine::Image>(engine::MakeImage(2, 2));
  std::shared_ptr<engine::Image> shown;
  bool opened = false;
  // The hooks record what the manager asks for, so the test needs no real picker or profile panel.
  gm->showAvatarOnPicker = [&](std::shared_ptr<engine::Image> image) { shown = std::move(image); };
  gm->openProfilePanel = [&] { opened = true; };
  gm->TurnOnProfilePanel();
  // The running times are 1.9 s, 2.2 s, 6.8 s and 7.2 s. The avatar is therefore handed over at
  // about 2 s and the panel opened at about 7 s, both counted from TurnOnProfilePanel.
  RunFor(1.9f);
  EXPECT_EQ(shown, nullptr);
  RunFor(0.3f);
  // Compares pointers: the picker receives the same shared image, not a copy.
  EXPECT_EQ(shown, gm->AvatarImage);
  EXPECT_FALSE(opened);
  RunFor(4.6f);
  EXPECT_FALSE(opened);
  RunFor(0.4f);
  EXPECT_TRUE(opened);
}

TEST_F(GameManagerTest, DestroyUnsubscribesAndSwallowsAFailure) {
  GameManager* gm = MakeGameManager();
  Frames(2);
  EXPECT_EQ(push().tokenSubscribers(), 1);
  GameObject::Destroy(gm->gameObject());
  // Destroy takes effect during the next frame, so the subscriber count is read only after one has
  // run.
  Frames(1);
  EXPECT_EQ(push().tokenSubscribers(), 0);
  EXPECT_EQ(GameManager::Instance(), nullptr);

  GameManager* again = MakeGameManager();
  Frames(2);
  // Set once the subscription exists, so the failure strikes in the clean-up and not in start-up.
  push().failUnsubscribe = true;
  GameObject::Destroy(again->gameObject());
  // The clean-up runs inside this frame, so an exception escaping from it would surface here.
  EXPECT_NO_THROW(Frames(1));
}

}  // namespace
