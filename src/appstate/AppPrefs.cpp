// Stored settings and the saved password.
#include "appstate/AppPrefs.h"

#include "engine/Log.h"
#include "engine/Platform.h"

namespace AppPrefs {
namespace {

// Both stores are looked up through the platform on every call, so no reference to either is held
// between calls.
engine::StoredSettings& Store() { return engine::Platform::Get().settings(); }
engine::CredentialStore& Secrets() { return engine::Platform::Get().credentials(); }

}  // namespace

std::optional<std::string> Get(std::string_view key) { return Store().GetString(key); }

void Set(std::string_view key, std::string value) {
  if (key == UserPassword) {
    engine::LogError("[STATE] Refused to keep the password in the plain stored settings");
    return;
  }
  Store().SetString(key, std::move(value));
  // Each write is saved at once, so a phone sign-in, which sets two keys, saves twice.
  Store().Save();
}

void Delete(std::string_view key) {
  Store().DeleteKey(key);
  Store().Save();
}

bool Has(std::string_view key) { return Store().HasKey(key); }

bool GetFlag(std::string_view key, bool fallback) {
  auto value = Get(key);
  // A missing key is an empty optional, which equals neither text and so reaches the fallback. The
  // match is case-sensitive: "true" also gives the fallback.
  if (value == "True") return true;
  if (value == "False") return false;
  return fallback;
}

// Writes the exact spellings GetFlag accepts, and goes through Set, so the password key is refused
// here too.
void SetFlag(std::string_view key, bool on) { Set(key, on ? "True" : "False"); }

bool SetStoredPassword(std::string_view password) { return Secrets().Set(UserPassword, password); }

std::optional<std::string> GetStoredPassword() { return Secrets().Get(UserPassword); }

void ForgetStoredPassword() { Secrets().Remove(UserPassword); }

void StoreSignIn(LOGIN_MODE mode, std::string_view phone, std::string_view password, std::string_view googleId) {
  switch (mode) {
    case LOGIN_MODE::phone:
      Set(LoginType, "Phone");
      Set(UserPhone, std::string(phone));
      SetStoredPassword(password);
      break;
    case LOGIN_MODE::google:
      Set(LoginType, "Google");
      Set(GoogleID, std::string(googleId));
      break;
    case LOGIN_MODE::none:
      break;
  }
}

void ClearAll() {
  Store().DeleteAll();
  Store().Save();
  // The secrets sit in a separate store that DeleteAll does not reach.
  Secrets().Clear();
}

void MovePlainPasswordToCredentials() {
  auto plain = Store().GetString(UserPassword);
  // With no plain entry nothing is written or logged, so running this at every start is harmless.
  if (!plain) return;
  // A password already in the credential store wins over the plain one.
  if (!Secrets().Get(UserPassword)) SetStoredPassword(*plain);
  Store().DeleteKey(UserPassword);
  Store().Save();
  engine::LogWarning("[STATE] Moved a saved password out of the plain stored settings");
}

}  // namespace AppPrefs
