// The test platform and its scriptable push service.
#include "engine/TestPlatform.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

// Scripts the push service and the device for tests: requests are counted or recorded at once,
// while replies go through Engine::RunAfter and so follow engine time. Queued replies read
// availability, errors, token and permission when they run, so a test may change those fields
// after the request. They also hold a raw pointer to the service, which must outlive them.
// TestPlatform owns that service, the in-memory stores and a temp folder that lives as long as it
// does.
void TestPushService::CheckDependencies(DependencyDone done) {
  ++dependencyChecks;
  if (neverAnswerDependencies) return;
  Engine::Get().RunAfter(dependencyDelay, [this, done = std::move(done)] {
    if (done) done(availability, dependencyError);
  });
}

void TestPushService::RequestToken(TokenDone done) {
  ++tokenRequests;
  if (neverAnswerToken) return;
  Engine::Get().RunAfter(tokenDelay, [this, done = std::move(done)] {
    if (!done) return;
    // An error set in the script wins over the token, which then is not passed on.
    if (tokenError)
      done(std::nullopt, *tokenError);
    else
      done(token, "");
  });
}

void TestPushService::RefreshToken(std::string newToken) {
  // The field changes now but the notice comes later, so a RequestToken reply may carry the new
  // token before subscribers hear of it.
  token = newToken;
  Engine::Get().RunAfter(0, [this, newToken] {
    // The loop runs over a copy so that a handler may subscribe or unsubscribe; one removed during
    // this pass is still called in it.
    auto subs = tokenSubs_;
    for (auto& [id, fn] : subs)
      if (fn) fn(newToken);
  });
}

void TestPushService::DeliverMessage(PushMessage message) {
  Engine::Get().RunAfter(0, [this, message] {
    auto subs = messageSubs_;
    for (auto& [id, fn] : subs)
      if (fn) fn(message);
  });
}

int TestPushService::SubscribeTokenReceived(std::function<void(const std::string&)> fn) {
  // Token and message subscriptions draw from one counter, so an id is not reused across the two
  // maps.
  int id = nextId_++;
  tokenSubs_[id] = std::move(fn);
  return id;
}

void TestPushService::UnsubscribeTokenReceived(int id) {
  // Throws before the erase, so the subscription stays and still counts in tokenSubscribers().
  if (failUnsubscribe) throw std::runtime_error("push service is gone");
  tokenSubs_.erase(id);
}

int TestPushService::SubscribeMessageReceived(std::function<void(const PushMessage&)> fn) {
  int id = nextId_++;
  messageSubs_[id] = std::move(fn);
  return id;
}

void TestPushService::UnsubscribeMessageReceived(int id) { messageSubs_.erase(id); }

void TestPushService::SubscribeTopic(std::string_view topic, std::function<void(bool, std::string)> done) {
  // Duplicates are kept here, and one UnsubscribeTopic removes all copies of the name.
  topics.emplace_back(topic);
  Engine::Get().RunAfter(0, [done = std::move(done)] {
    if (done) done(true, "");
  });
}

void TestPushService::UnsubscribeTopic(std::string_view topic) { std::erase(topics, std::string(topic)); }

void TestPushService::RequestPermission(std::function<void(bool)> done) {
  Engine::Get().RunAfter(0, [this, done = std::move(done)] {
    if (done) done(permissionGranted);
  });
}

void TestPushService::CreateNotificationChannel(std::string_view id, std::string_view, std::string_view) {
  channels.emplace_back(id);
}

void TestPushService::PostLocalNotification(const LocalNotification& notification) {
  notifications.push_back(notification);
}

namespace {
std::filesystem::path MakeTempFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "ludo-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters in place, hence the mutable string.
  if (::mkdtemp(tmpl.data())) return tmpl;
  LogError("[PLATFORM] Cannot make a temp data folder");
  return std::filesystem::temp_directory_path();
}
}  // namespace

TestPlatform::TestPlatform() {
  dataFolder_ = MakeTempFolder();
  settings_ = std::make_unique<MemorySettings>();
  credentials_ = std::make_unique<MemoryCredentialStore>();
  push_ = std::make_unique<TestPushService>();
}

TestPlatform::~TestPlatform() {
  std::error_code ec;
  // The prefix test spares the shared temp directory, which MakeTempFolder returns on failure; ec
  // keeps a file error from throwing out of the destructor.
  if (dataFolder_.filename().string().starts_with("ludo-test-")) std::filesystem::remove_all(dataFolder_, ec);
}

void TestPlatform::Share(std::string_view text, std::string_view subject, std::string_view chooserTitle) {
  shares.push_back({std::string(text), std::string(subject), std::string(chooserTitle)});
  SetClipboard(text);  // as the desktop does
}

void TestPlatform::PickImage(ImagePicked done) {
  std::optional<std::filesystem::path> answer;
  if (!pickedImages.empty()) {
    // The answer is taken at the call, not at the reply, so two calls in one frame get two
    // successive answers.
    answer = pickedImages.front();
    pickedImages.erase(pickedImages.begin());
  }
  Engine::Get().RunAfter(0, [done = std::move(done), answer] {
    if (done) done(answer);
  });
}

}  // namespace engine
