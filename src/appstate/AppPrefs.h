// The device's stored settings under their fixed keys, and the saved password's protected place.
//
// Every key below is plain text in the stored settings except the password, which lives only in
// the platform's credential store under the entry name "UserPassword". Set() refuses that key so
// that no caller can put the password into the plain store by mistake.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "appstate/Enums.h"

namespace AppPrefs {

inline constexpr std::string_view LoginType = "LoginType";  // "Phone" or "Google"
inline constexpr std::string_view UserPhone = "UserPhone";
inline constexpr std::string_view GoogleID = "GoogleID";
inline constexpr std::string_view Music = "Music";    // "True" / "False"
inline constexpr std::string_view Sound = "Sound";    // "True" / "False"
inline constexpr std::string_view Vibrate = "Vibrate";  // "True" / "False"
inline constexpr std::string_view KYC_VERFIY = "KYC_VERFIY";  // "PENDING", "REJECTED", "SUCCESS"
inline constexpr std::string_view FirstUser = "FirstUser";    // "true"
// Entry name in the credential store (never a stored-settings key).
inline constexpr std::string_view UserPassword = "UserPassword";

std::optional<std::string> Get(std::string_view key);
// Stores and saves a plain setting. The password key is refused with an error line (the value is
// not logged); use SetStoredPassword.
void Set(std::string_view key, std::string value);
void Delete(std::string_view key);
bool Has(std::string_view key);

// "True" / "False" settings; anything else (or missing) gives fallback.
bool GetFlag(std::string_view key, bool fallback);
void SetFlag(std::string_view key, bool on);

// The saved password, in the credential store only. False when the store could not keep it.
bool SetStoredPassword(std::string_view password);
std::optional<std::string> GetStoredPassword();
void ForgetStoredPassword();

// After a successful sign-in or registration: phone keeps "LoginType" = "Phone", "UserPhone" and
// the password (credential store); google keeps "LoginType" = "Google" and "GoogleID"; none keeps
// nothing.
void StoreSignIn(LOGIN_MODE mode, std::string_view phone, std::string_view password, std::string_view googleId);

// Logging out: deletes every stored setting and every saved secret.
void ClearAll();

// A password found in the plain stored settings (written by an older build) is moved into the
// credential store and deleted from the settings. Runs when the app state is created.
void MovePlainPasswordToCredentials();

}  // namespace AppPrefs
