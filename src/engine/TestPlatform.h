// The platform for tests: everything in memory or in a temp folder, every call recorded, the push
// service scriptable (answers, failures, delays in engine time).
#pragma once

#include <string>
#include <vector>

#include "engine/Platform.h"

namespace engine {

class TestPushService : public PushService {
 public:
  // Scripted answers. Delays are unscaled engine seconds; a never* flag leaves the caller waiting.
  PushAvailability availability = PushAvailability::Available;
  std::optional<std::string> dependencyError;
  float dependencyDelay = 0;
  bool neverAnswerDependencies = false;
  std::string token = "test-push-token";
  std::optional<std::string> tokenError;
  float tokenDelay = 0;
  bool neverAnswerToken = false;
  bool failUnsubscribe = false;
  bool permissionGranted = true;

  // What was asked.
  int dependencyChecks = 0;
  int tokenRequests = 0;
  bool registrationOnInit = false;
  std::vector<std::string> topics;
  std::vector<LocalNotification> notifications;
  std::vector<std::string> channels;

  // Raises the token notice with a new token (on the next frame).
  void RefreshToken(std::string newToken);
  void DeliverMessage(PushMessage message);
  int tokenSubscribers() const { return static_cast<int>(tokenSubs_.size()); }

  void CheckDependencies(DependencyDone done) override;
  void SetTokenRegistrationOnInitEnabled(bool enabled) override { registrationOnInit = enabled; }
  void RequestToken(TokenDone done) override;
  int SubscribeTokenReceived(std::function<void(const std::string&)> fn) override;
  void UnsubscribeTokenReceived(int id) override;
  int SubscribeMessageReceived(std::function<void(const PushMessage&)> fn) override;
  void UnsubscribeMessageReceived(int id) override;
  void SubscribeTopic(std::string_view topic, std::function<void(bool, std::string)> done) override;
  void UnsubscribeTopic(std::string_view topic) override;
  void RequestPermission(std::function<void(bool)> done) override;
  void CreateNotificationChannel(std::string_view id, std::string_view name, std::string_view description) override;
  void PostLocalNotification(const LocalNotification& notification) override;

 private:
  int nextId_ = 1;
  std::map<int, std::function<void(const std::string&)>> tokenSubs_;
  std::map<int, std::function<void(const PushMessage&)>> messageSubs_;
};

class TestPlatform : public Platform {
 public:
  TestPlatform();
  ~TestPlatform() override;

  std::string deviceId = "test-device-id";
  int vibrations = 0;
  std::vector<std::string> openedURLs;  // OpenURL and OpenSystemBrowser alike
  bool browserStarts = true;             // what OpenSystemBrowser answers
  struct Shared { std::string text, subject, chooserTitle; };
  std::vector<Shared> shares;
  // Answers of PickImage, taken in order; empty = cancelled. A chooser installed with
  // SetImagePicker answers instead.
  std::vector<std::optional<std::filesystem::path>> pickedImages;

  TestPushService& testPush() { return static_cast<TestPushService&>(push()); }
  MemorySettings& memorySettings() { return static_cast<MemorySettings&>(settings()); }

  std::string deviceUniqueId() override { return deviceId; }
  void Vibrate() override { ++vibrations; }
  void OpenURL(std::string_view url) override { openedURLs.emplace_back(url); }
  bool OpenSystemBrowser(std::string_view url) override {
    openedURLs.emplace_back(url);
    return browserStarts;
  }
  void Share(std::string_view text, std::string_view subject, std::string_view chooserTitle) override;
  void PickImage(ImagePicked done) override;
};

}  // namespace engine
