// The app state's start-up, push-token handling and small shared operations.
#include "appstate/GameManager.h"

#include <cfenv>
#include <cmath>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "appstate/AppPrefs.h"
#include "appstate/LogMask.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/StoredSettings.h"
#include "engine/Time.h"

namespace {

constexpr const char* kStubToken = "StubToken";

// Outcome of one push-service request, shared between its callback and the waiting routine.
struct TokenAnswer {
  bool done = false;
  std::optional<std::string> token;
  std::string error;
};

std::shared_ptr<TokenAnswer> RequestPushToken() {
  auto answer = std::make_shared<TokenAnswer>();
  engine::Platform::Get().push().RequestToken([answer](std::optional<std::string> token, std::string error) {
    answer->token = std::move(token);
    answer->error = std::move(error);
    answer->done = true;
  });
  return answer;
}

}  // namespace

SelectedPlayTimeProperty& SelectedPlayTimeProperty::operator=(int value) {
  engine::Log("selectedPlayTime changed from " + std::to_string(value_) + " to " + std::to_string(value));
  value_ = value;
  return *this;
}

void GameManager::Awake() {
  auto& engine = engine::Engine::Get();
  engine.targetFrameRate = 60;
  engine.runInBackground = true;
  if (!ClaimSingleton()) return;
  claimed_ = true;
  AppPrefs::MovePlainPasswordToCredentials();
}

void GameManager::Start() { StartRoutine(PushTokenStartup(engine::Handle<GameManager>(this))); }

void GameManager::Update() {
  if (!engine::Engine::Get().backKeyPressed()) return;
  // The menu's navigator owns the back key in its scene: a step back on the sign-in panels is not
  // also an exit question.
  if (engine::GameObject::Find("UI Root/Camera/MenuManager")) return;
  if (auto* exitPanel = engine::GameObject::Find("UI Root/Camera/ExitPanel")) exitPanel->SetActive(true);
}

void GameManager::OnDestroy() {
  if (!claimed_ || tokenSubscription_ == 0) return;
  try {
    engine::Platform::Get().push().UnsubscribeTokenReceived(tokenSubscription_);
  } catch (...) {
    // The push service may already be gone at shutdown; nothing is left to undo then.
  }
  tokenSubscription_ = 0;
}

void GameManager::OnTokenReceived(const std::string& token) {
  engine::Log("🔄 Token Refreshed: " + MaskToken(token));
  IsFirebaseReady = true;
  FCMToken = token;
  OnFcmTokenRefreshed.Invoke(token);
}

void GameManager::UseDeviceIdAsToken() {
  IsFirebaseReady = false;
  FCMToken = engine::Platform::Get().deviceUniqueId();
}

engine::Routine GameManager::PushTokenStartup(engine::Handle<GameManager> self) {
  self->tokenSubscription_ = engine::Platform::Get().push().SubscribeTokenReceived([self](const std::string& token) {
    if (GameManager* gm = self.get()) gm->OnTokenReceived(token);
  });

  engine::Log("🔥 Initializing Firebase...");
  struct Check {
    bool done = false;
    engine::PushAvailability availability = engine::PushAvailability::UnavailableOther;
    std::optional<std::string> error;
  };
  auto check = std::make_shared<Check>();
  engine::Platform::Get().push().CheckDependencies([check](engine::PushAvailability a, std::optional<std::string> e) {
    check->availability = a;
    check->error = std::move(e);
    check->done = true;
  });
  auto checked = [check] { return check->done; };
  co_await engine::WaitUntil(checked);
  if (!self) co_return;

  if (check->error) {
    engine::LogError("❌ Firebase error: " + *check->error);
    self->UseDeviceIdAsToken();
  } else if (check->availability != engine::PushAvailability::Available) {
    engine::LogError("❌ Firebase not available: " + std::string(engine::ToString(check->availability)));
    self->UseDeviceIdAsToken();
  } else {
    engine::Log("✅ Firebase ready");
    engine::Platform::Get().push().SetTokenRegistrationOnInitEnabled(true);
    auto answer = RequestPushToken();
    auto answered = [answer] { return answer->done; };
    co_await engine::WaitUntil(answered);
    if (!self) co_return;
    if (!answer->token) {
      engine::LogError("❌ Token error: " + answer->error);
      self->UseDeviceIdAsToken();
    } else {
      self->FCMToken = *answer->token;
      engine::Log("✅ FCM Token: " + MaskToken(*answer->token));
      self->IsFirebaseReady = true;
    }
  }
  self->fcmStartupComplete_ = true;
}

engine::Routine GameManager::WaitForFcmToken(float timeoutSeconds) {
  return WaitForFcmTokenRoutine(engine::Handle<GameManager>(this), timeoutSeconds);
}

// Runs as a sub-routine of the caller's component, so the app state may vanish mid-wait: every
// step re-checks the handle. Time-outs count unscaled frame time so that a paused game (timeScale
// 0) cannot hold sign-in forever.
engine::Routine GameManager::WaitForFcmTokenRoutine(engine::Handle<GameManager> self, float timeoutSeconds) {
  float elapsed = 0;
  while (self && !self->fcmStartupComplete_ && elapsed < timeoutSeconds) {
    co_await engine::NextFrame();
    elapsed += engine::Time::unscaledDeltaTime();
  }
  if (!self || self->HasFcmToken()) co_return;

  engine::Platform::Get().push().SetTokenRegistrationOnInitEnabled(true);
  auto answer = RequestPushToken();
  // The retry shares one window with the wait that follows it: a push service that never answers
  // must not keep sign-in waiting for ever.
  elapsed = 0;
  while (self && !answer->done && elapsed < timeoutSeconds) {
    co_await engine::NextFrame();
    elapsed += engine::Time::unscaledDeltaTime();
  }
  if (!self) co_return;
  if (answer->done && answer->token && !answer->token->empty()) {
    self->FCMToken = *answer->token;
    self->IsFirebaseReady = true;
    engine::Log("✅ FCM Token (retry): " + MaskToken(*answer->token));
  }
  while (self && !self->HasFcmToken() && elapsed < timeoutSeconds) {
    co_await engine::NextFrame();
    elapsed += engine::Time::unscaledDeltaTime();
  }
}

bool GameManager::HasFcmToken() const {
  return !FCMToken.empty() && FCMToken != kStubToken && FCMToken != engine::Platform::Get().deviceUniqueId();
}

std::string GameManager::GetDeviceToken() const {
  if (!FCMToken.empty() && FCMToken != kStubToken) return FCMToken;
  engine::LogWarning("⚠️ Using device ID as fallback");
  return engine::Platform::Get().deviceUniqueId();
}

void GameManager::Vibrating() {
  if (AppPrefs::Get(AppPrefs::Vibrate) != "True") return;
  engine::Platform::Get().Vibrate();
  engine::Log("Vibratation is working successfully");
}

bool GameManager::WriteSettingData() const {
  nlohmann::ordered_json json;
  json["music"] = settingData.music;
  json["sound"] = settingData.sound;
  json["vibration"] = settingData.vibration;
  json["notification"] = settingData.notification;
  const auto& folder = engine::Platform::Get().dataFolder();
  std::string error = folder.empty() ? "no data folder"
                                     : engine::WriteFileAtomically(folder / "setting.json", json.dump(4));
  if (!error.empty()) {
    engine::LogError("[STATE] Could not write setting.json: " + error);
    return false;
  }
  return true;
}

std::string GameManager::GetNormalizedKycStatus() const {
  std::string_view s = KYCStatus;
  constexpr std::string_view space = " \t\r\n\v\f";
  auto first = s.find_first_not_of(space);
  if (first == std::string_view::npos) return "";
  s = s.substr(first, s.find_last_not_of(space) - first + 1);
  auto from = s.find_first_not_of('"');
  if (from == std::string_view::npos) return "";
  return std::string(s.substr(from, s.find_last_not_of('"') - from + 1));
}

bool GameManager::CanOpenKycPanel() const {
  std::string status = GetNormalizedKycStatus();
  return status != "0" && status != "1";
}

float GameManager::ConvertToDecimal(float amount) {
  const int savedMode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  // The volatile steps keep the arithmetic inside the round-to-nearest window.
  volatile float input = amount;
  volatile float cents = std::nearbyint(input * 100.0f);  // halves go to the even neighbour
  // Dividing gives the float nearest to the two-decimal value (2.68); multiplying by 0.01f would
  // give 2.6799998, which then travels to the server as that text.
  volatile float result = cents / 100.0f;
  std::fesetround(savedMode);
  return result;
}

void GameManager::TurnOnProfilePanel() { StartRoutine(ProfilePanelRoutine(engine::Handle<GameManager>(this))); }

engine::Routine GameManager::ProfilePanelRoutine(engine::Handle<GameManager> self) {
  co_await engine::WaitSeconds(2);
  if (!self) co_return;
  if (self->showAvatarOnPicker) self->showAvatarOnPicker(self->AvatarImage);
  co_await engine::WaitSeconds(5);
  if (!self) co_return;
  if (self->openProfilePanel) self->openProfilePanel();
}
