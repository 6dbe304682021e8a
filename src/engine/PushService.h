// The push-notification service (a local stand-in on the desktop) and local notifications.
// Every callback runs on the main thread during a frame, never inside the call that asked.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class PushAvailability {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdating,
  UnavailableUpdaterequired,
  UnavailableOther,
};
// The status name: "Available", "UnavailableOther", ...
std::string_view ToString(PushAvailability availability);

struct PushMessage {
  std::string from;
  std::string title, body;
  std::map<std::string, std::string> data;
};

struct LocalNotification {
  std::string channelId;
  std::string title, body;
  float delaySeconds = 0;
};

struct PushService {
  virtual ~PushService() = default;

  // The check's result: the availability, or an error text when the check itself failed.
  using DependencyDone = std::function<void(PushAvailability, std::optional<std::string> error)>;
  virtual void CheckDependencies(DependencyDone done) = 0;
  virtual void SetTokenRegistrationOnInitEnabled(bool enabled) = 0;
  // The token, or nullopt with an error text.
  using TokenDone = std::function<void(std::optional<std::string> token, std::string error)>;
  virtual void RequestToken(TokenDone done) = 0;

  // Token notices: called whenever the service hands out a (new) token. Returns an id to unsubscribe.
  virtual int SubscribeTokenReceived(std::function<void(const std::string& token)> fn) = 0;
  // May throw when the service is gone; callers that tear down swallow it.
  virtual void UnsubscribeTokenReceived(int id) = 0;
  virtual int SubscribeMessageReceived(std::function<void(const PushMessage&)> fn) = 0;
  virtual void UnsubscribeMessageReceived(int id) = 0;

  virtual void SubscribeTopic(std::string_view topic, std::function<void(bool ok, std::string error)> done = {}) = 0;
  virtual void UnsubscribeTopic(std::string_view topic) = 0;
  virtual void RequestPermission(std::function<void(bool granted)> done) = 0;
  virtual void CreateNotificationChannel(std::string_view id, std::string_view name,
                                         std::string_view description) = 0;
  // Desktop: a log line "[PUSH] Notification: <title> - <body>" after its delay.
  virtual void PostLocalNotification(const LocalNotification& notification) = 0;
};

}  // namespace engine
