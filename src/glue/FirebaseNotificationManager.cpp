// FirebaseNotificationManager: start-up order, token hand-over (REQ_UPDATE_TOKEN) and messages.
#include "glue/FirebaseNotificationManager.h"

#include "appstate/GameManager.h"
#include "appstate/SocketManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "glue/DesktopNotifier.h"
#include "net/Json.h"

namespace {
// A token in logs: its start only.
std::string Masked(const std::string& token) { return token.size() <= 8 ? "…" : token.substr(0, 8) + "…"; }
}  // namespace

// Looks for the living instance first, so callers may use it at any time without making a second
// object.
FirebaseNotificationManager& FirebaseNotificationManager::Ensure() {
  if (FirebaseNotificationManager* m = Instance()) return *m;
  return *engine::GameObject::Create("FirebaseNotificationManager")->AddComponent<FirebaseNotificationManager>();
}

void FirebaseNotificationManager::Awake() {
  // A duplicate fails to claim the singleton and keeps claimed_ false, which makes its Start and
  // OnDestroy do nothing.
  claimed_ = ClaimSingleton(true);
  if (!claimed_) return;
  // The answer may come after this object is gone, so the callback holds a handle and tests it
  // instead of capturing a bare pointer.
  engine::Platform::Get().push().RequestPermission([self = engine::Handle<FirebaseNotificationManager>(this)](bool ok) {
    if (self) self->permissionGranted = ok;
  });
}

void FirebaseNotificationManager::Start() {
  if (!claimed_) return;
  engine::Platform::Get().push().CreateNotificationChannel(kChannelId, "Default Channel", "Generic notifications");
  // Registration waits kRegisterDelaySeconds, so the subscriptions and the dependency check run
  // after the channel has been requested.
  Invoke([self = engine::Handle<FirebaseNotificationManager>(this)] {
    if (self) self->RegisterToken();
  }, kRegisterDelaySeconds);
}

void FirebaseNotificationManager::OnDestroy() {
  if (!claimed_) return;
  try {
    // An id of 0 means not subscribed, as when the object goes away before the delayed
    // RegisterToken has run.
    if (tokenSub_) engine::Platform::Get().push().UnsubscribeTokenReceived(tokenSub_);
    if (messageSub_) engine::Platform::Get().push().UnsubscribeMessageReceived(messageSub_);
  } catch (...) {
    // The push service may be gone at shutdown; nothing is left to undo then.
  }
  // Back to 0, the value RegisterToken reads as "not subscribed".
  tokenSub_ = messageSub_ = 0;
}

// May be called again: the ids keep the two subscriptions from doubling, while the dependency
// check and the topic request are repeated. The lambdas share one handle, tested at each use.
void FirebaseNotificationManager::RegisterToken() {
  engine::PushService& push = engine::Platform::Get().push();
  engine::Handle<FirebaseNotificationManager> self(this);
  if (!tokenSub_)
    tokenSub_ = push.SubscribeTokenReceived([self](const std::string& token) {
      if (self) self->OnTokenReceived(token);
    });
  if (!messageSub_)
    messageSub_ = push.SubscribeMessageReceived([self](const engine::PushMessage& message) {
      if (self) self->OnMessageReceived(message);
    });
  // An error text counts as a failure even when the status says Available. Either outcome goes on
  // to the topic request; only appReady depends on the result.
  push.CheckDependencies([self](engine::PushAvailability status, std::optional<std::string> error) {
    if (!self) return;
    if (error || status != engine::PushAvailability::Available)
      engine::LogError("Could not resolve all Firebase dependencies: " +
                       (error ? *error : std::string(engine::ToString(status))));
    else
      self->appReady = true;
    self->SubscribeToTopic();
  });
}

void FirebaseNotificationManager::OnTokenReceived(const std::string& token) {
  engine::Log("<color=yellow> Firebase Token Received </color>" + Masked(token));
  engine::Log("Firebase Token Received " + Masked(token));
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // Stored before the sign-in test, so a token that arrives before the player signs in is still
  // kept in GameManager.
  gm->FCMToken = token;
  // A signed-in player's new token reaches the server at once.
  if (!gm->isLogin || gm->UserID.empty()) return;
  // The manager, its client and an open connection are needed in turn; if one is missing, nothing
  // is sent and the token stays in FCMToken alone.
  if (SocketManager* sockets = SocketManager::Instance())
    if (auto client = sockets->GetSocketIOComponent(); client && client->IsConnected())
      client->Emit("REQ_UPDATE_TOKEN", net::Json{{"userid", gm->UserID}, {"device_token", token}});
}

void FirebaseNotificationManager::OnMessageReceived(const engine::PushMessage& message) {
  // The app is open: the message shows in its window, about a second later as a local one would.
  engine::Platform::Get().push().PostLocalNotification({.channelId = kChannelId, .title = message.title,
                                                        .body = message.body,
                                                        .delaySeconds = kNotificationDelaySeconds});
  // Title and body are copied into the job, since `message` is a reference that need not live
  // until the delay ends. This path goes straight to the toast and does not try the desktop
  // service, unlike ShowNotification.
  engine::Engine::Get().RunAfter(kNotificationDelaySeconds, [title = message.title, body = message.body] {
    ShowToast(title, body);
  });
}

void FirebaseNotificationManager::ShowNotification(const std::string& title, const std::string& text) {
  engine::Platform::Get().push().PostLocalNotification(
      {.channelId = kChannelId, .title = title, .body = text, .delaySeconds = kNotificationDelaySeconds});
  // Waits as long as the posted notification's own delay, then tries the desktop service and falls
  // back to the toast. The strings are captured by value because the job outlives this call.
  engine::Engine::Get().RunAfter(kNotificationDelaySeconds, [title, text] { ShowLocalNotification(title, text); });
}

void FirebaseNotificationManager::SubscribeToTopic() {
  // Needs no handle: the callback touches nothing but the class constant kTopic.
  engine::Platform::Get().push().SubscribeTopic(kTopic, [](bool, std::string) {
    engine::Log(std::string("Subscribed to topic: ") + kTopic);
  });
}
