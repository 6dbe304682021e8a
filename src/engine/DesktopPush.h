// The desktop push stand-in: a locally made token, topics and notifications as log lines.
#pragma once

#include <filesystem>
#include <map>

#include "engine/PushService.h"

namespace engine {

// Holds the state of the local push service: the cached token and two maps of subscribers by id.
// Subscribing hands out an id, and that id is what the matching unsubscribe call takes; an unknown
// id is ignored.
class DesktopPushService : public PushService {
 public:
  explicit DesktopPushService(std::filesystem::path tokenFile) : tokenFile_(std::move(tokenFile)) {}

  void CheckDependencies(DependencyDone done) override;
  void SetTokenRegistrationOnInitEnabled(bool enabled) override { registrationOnInit_ = enabled; }
  void RequestToken(TokenDone done) override;
  int SubscribeTokenReceived(std::function<void(const std::string&)> fn) override;
  void UnsubscribeTokenReceived(int id) override { tokenSubs_.erase(id); }
  int SubscribeMessageReceived(std::function<void(const PushMessage&)> fn) override;
  void UnsubscribeMessageReceived(int id) override { messageSubs_.erase(id); }
  void SubscribeTopic(std::string_view topic, std::function<void(bool, std::string)> done) override;
  void UnsubscribeTopic(std::string_view topic) override;
  void RequestPermission(std::function<void(bool)> done) override;
  void CreateNotificationChannel(std::string_view id, std::string_view name, std::string_view description) override;
  void PostLocalNotification(const LocalNotification& notification) override;

 private:
  const std::string& Token();
  std::filesystem::path tokenFile_;
  // Empty until Token first runs, then unchanged.
  std::string token_;
  bool registrationOnInit_ = false;
  // Set once the token subscribers have been told, so later token requests answer only their own
  // caller.
  bool announced_ = false;
  // Shared by both subscriber maps and only counted up, so a token and a message subscription
  // never have the same id.
  int nextId_ = 1;
  std::map<int, std::function<void(const std::string&)>> tokenSubs_;
  std::map<int, std::function<void(const PushMessage&)>> messageSubs_;
};

}  // namespace engine
