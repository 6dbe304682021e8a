// FirebaseNotificationManager on the test platform's push service: start-up order, tokens, and the
// local notification of each push message as a toast in the window.
#include <gtest/gtest.h>

#include <cstdlib>

#include "appstate/GameManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "engine/Widgets.h"
#include "glue/DesktopNotifier.h"
#include "glue/FirebaseNotificationManager.h"

namespace {

// Drives the notification manager through the engine's frame loop and checks what reaches the test
// push service, the app state and the window. The fixture resets the engine around each test,
// installs the test platform and builds a camera under a UI root. A test then creates the manager
// with Ensure and steps time, because the dependency check and the delayed toast need frames to
// come through. Toasts are found by object name under the camera, so that name is part of what is
// tested.
constexpr float kFrame = 1.0f / 60.0f;

class NotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");  // no notification service: the toast
    engine::Engine::Get().Reset();
    platform = &engine::Platform::UseTestPlatform();
    // The inner call runs first, so UI Root exists before the camera is placed under it;
    // NoWindowNoToast reaches that root through camera->parent().
    camera = engine::GameObject::Create("Camera", engine::GameObject::Create("UI Root"));
  }
  void TearDown() override { engine::Engine::Get().Reset(); }
  static void Step(float seconds) { engine::Engine::Get().TickFor(seconds, kFrame); }
  // Gives "" both when no toast exists and when it is hidden, so an empty result means only that
  // nothing is visible. A visible toast must have the named child with a Label, as neither is
  // checked for null.
  std::string Toast(const char* part) const {
    engine::GameObject* toast = camera->child("NotificationToast");
    if (!toast || !toast->activeInHierarchy()) return "";
    return toast->child(part)->GetComponent<engine::Label>()->text;
  }

  engine::TestPlatform* platform = nullptr;
  engine::GameObject* camera = nullptr;
  engine::LogCapture log;
};

TEST_F(NotificationsTest, StartsUpInOrder) {
  FirebaseNotificationManager& m = FirebaseNotificationManager::Ensure();
  engine::Engine::Get().Tick(kFrame);
  EXPECT_TRUE(m.permissionGranted || platform->testPush().permissionGranted);
  EXPECT_EQ(platform->testPush().channels, std::vector<std::string>{"default_channel"});
  EXPECT_TRUE(platform->testPush().topics.empty()) << "the topic waits for the dependency check";
  Step(0.3f);
  EXPECT_EQ(platform->testPush().topics, std::vector<std::string>{"allUsers"});
  EXPECT_TRUE(m.appReady);
  EXPECT_TRUE(log.Contains("Subscribed to topic: allUsers"));
  EXPECT_EQ(&FirebaseNotificationManager::Ensure(), &m) << "one for the whole run";
}

TEST_F(NotificationsTest, UnavailableDependenciesAreLoggedAndTheTopicStillFollows) {
  // Set before Ensure, because the dependency check belongs to the start-up that Ensure begins.
  platform->testPush().availability = engine::PushAvailability::UnavailableMissing;
  FirebaseNotificationManager& m = FirebaseNotificationManager::Ensure();
  Step(0.5f);
  EXPECT_FALSE(m.appReady);
  EXPECT_TRUE(log.Contains("Could not resolve all Firebase dependencies: UnavailableMissing"));
  EXPECT_EQ(platform->testPush().topics, std::vector<std::string>{"allUsers"});
}

TEST_F(NotificationsTest, ATokenReachesTheAppStateOnlyWhenItExists) {
  FirebaseNotificationManager::Ensure();
  Step(0.5f);
  // No GameManager exists yet, so the log line is the only trace that this token was handled.
  platform->testPush().RefreshToken("token-before-app-state");
  Step(0.1f);
  EXPECT_TRUE(log.Contains("Firebase Token Received "));
  auto* gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
  Step(0.1f);
  platform->testPush().RefreshToken("token-with-app-state");
  Step(0.1f);
  EXPECT_EQ(gm->FCMToken, "token-with-app-state");
  EXPECT_FALSE(log.Contains("token-with-app-state")) << "tokens are never logged whole";
}

TEST_F(NotificationsTest, APushMessageShowsAsAToastAboutASecondLater) {
  FirebaseNotificationManager::Ensure();
  Step(0.5f);
  platform->testPush().DeliverMessage({.from = "", .title = "Tournament", .body = "Starts in 5 minutes", .data = {}});
  Step(0.5f);
  EXPECT_EQ(Toast("Title"), "");
  ASSERT_EQ(platform->testPush().notifications.size(), 1u);
  EXPECT_EQ(platform->testPush().notifications[0].channelId, "default_channel");
  // About 1.1 s have now passed since delivery (0.5 + 0.6), enough for the toast, which was still
  // absent at 0.5 s.
  Step(0.6f);
  EXPECT_EQ(Toast("Title"), "Tournament");
  EXPECT_EQ(Toast("Body"), "Starts in 5 minutes");
  Step(kToastSeconds + 0.1f);
  EXPECT_EQ(Toast("Title"), "");
}

TEST_F(NotificationsTest, WithoutANotificationServiceALocalNotificationIsAToast) {
  EXPECT_FALSE(ShowDesktopNotification("Hello", "there"));
  FirebaseNotificationManager::Ensure().ShowNotification("Deposit", "Your deposit was approved.");
  Step(1.1f);
  EXPECT_EQ(Toast("Title"), "Deposit");
  ShowToast("Newer", "one");
  engine::Engine::Get().Tick(kFrame);
  EXPECT_EQ(Toast("Title"), "Newer");
  int toasts = 0;
  // Each comparison adds 0 or 1, so the sum counts toasts by name; 1 means the newer one replaced
  // the older.
  for (engine::GameObject* child : camera->children()) toasts += child->name() == "NotificationToast";
  EXPECT_EQ(toasts, 1);
}

TEST_F(NotificationsTest, NoWindowNoToast) {
  // The camera goes with its root, so the fixture's camera pointer, and Toast with it, must not be
  // used after this.
  engine::GameObject::Destroy(camera->parent());
  engine::Engine::Get().Tick(kFrame);
  EXPECT_FALSE(ShowToast("Nobody", "sees this"));
}

}  // namespace
