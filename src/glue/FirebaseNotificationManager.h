// FirebaseNotificationManager: the push service's channel, permission, topic and tokens, and a
// local notification for each push message that arrives while the app runs.
#pragma once

#include <string>

#include "engine/PushService.h"
#include "engine/Singleton.h"

class FirebaseNotificationManager : public engine::Singleton<FirebaseNotificationManager> {
 public:
  static constexpr const char* kChannelId = "default_channel";
  static constexpr const char* kTopic = "allUsers";
  static constexpr float kRegisterDelaySeconds = 0.25f;
  static constexpr float kNotificationDelaySeconds = 1;

  // Made once for the whole run (kept across scene loads); later calls find it.
  static FirebaseNotificationManager& Ensure();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void RegisterToken();
  void OnTokenReceived(const std::string& token);
  void OnMessageReceived(const engine::PushMessage& message);
  // The push service's local notification and, 1 s later, the desktop's one (or the toast).
  void ShowNotification(const std::string& title, const std::string& text);
  void SubscribeToTopic();

  bool permissionGranted = false;
  bool appReady = false;  // the service's dependencies are available

 private:
  int tokenSub_ = 0, messageSub_ = 0;
  bool claimed_ = false;
};
