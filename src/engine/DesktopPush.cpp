// The desktop push stand-in. Answers arrive on the next frame, as a real service's would, later.
#include "engine/DesktopPush.h"

#include "engine/DesktopPlatform.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

// Plays the push service locally. Requests that have an answer queue it through Engine::RunAfter,
// so a callback does not run inside the call that asked for it; the rest only writes log lines.
// The token is "local-" plus the device id kept in the token file, made on first use and then held
// in memory.
const std::string& DesktopPushService::Token() {
  if (token_.empty()) token_ = "local-" + LoadOrCreateDeviceId(tokenFile_);
  return token_;
}

void DesktopPushService::CheckDependencies(DependencyDone done) {
  Engine::Get().RunAfter(0, [done = std::move(done)] {
    if (done) done(PushAvailability::Available, std::nullopt);
  });
}

void DesktopPushService::RequestToken(TokenDone done) {
  std::string token = Token();
  // The queued call keeps this, so the service must still exist when the timer runs. Two requests
  // made before that frame both get their answer, but only the first one notifies the subscribers.
  Engine::Get().RunAfter(0, [this, token, done = std::move(done)] {
    if (done) done(token, "");
    if (!announced_) {  // the first token also comes as a token notice, like a real service's
      announced_ = true;
      // Walks a copy, because a handler may subscribe or unsubscribe during the loop; one removed
      // meanwhile still gets this notice.
      auto subs = tokenSubs_;
      for (auto& [id, fn] : subs)
        if (fn) fn(token);
    }
  });
}

int DesktopPushService::SubscribeTokenReceived(std::function<void(const std::string&)> fn) {
  int id = nextId_++;
  tokenSubs_[id] = std::move(fn);
  return id;
}

int DesktopPushService::SubscribeMessageReceived(std::function<void(const PushMessage&)> fn) {
  int id = nextId_++;
  messageSubs_[id] = std::move(fn);
  return id;
}

void DesktopPushService::SubscribeTopic(std::string_view topic, std::function<void(bool, std::string)> done) {
  Log("[PUSH] Subscribed to topic " + std::string(topic));
  Engine::Get().RunAfter(0, [done = std::move(done)] {
    if (done) done(true, "");
  });
}

void DesktopPushService::UnsubscribeTopic(std::string_view topic) {
  Log("[PUSH] Unsubscribed from topic " + std::string(topic));
}

void DesktopPushService::RequestPermission(std::function<void(bool)> done) {
  Engine::Get().RunAfter(0, [done = std::move(done)] {
    if (done) done(true);
  });
}

void DesktopPushService::CreateNotificationChannel(std::string_view id, std::string_view name, std::string_view) {
  Log("[PUSH] Notification channel " + std::string(id) + " (" + std::string(name) + ")");
}

void DesktopPushService::PostLocalNotification(const LocalNotification& n) {
  // The line is built now, as the caller's notification may be gone when the delay ends.
  std::string line = "[PUSH] Notification: " + n.title + " - " + n.body;
  Engine::Get().RunAfter(n.delaySeconds, [line] { Log(line); });
}

}  // namespace engine
