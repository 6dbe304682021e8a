// Stored settings and the saved password: the password never reaches the plain store or the log.
#include "AppStateFixture.h"
#include "appstate/AppPrefs.h"
#include "appstate/GameManager.h"

namespace {

// Each test looks for the secret in two places, the plain settings held in memory and the captured
// log, on a platform made new for that test by the base class.
class AppPrefsTest : public AppStateTest {
 protected:
  // Matches part of a key or value, so a password wrapped inside longer text is found too.
  bool PlainStoreHolds(const std::string& text) {
    for (const auto& [key, value] : platform->memorySettings().values())
      if (key.find(text) != std::string::npos || value.find(text) != std::string::npos) return true;
    return false;
  }
  bool LogHolds(const std::string& text) { return log.Contains(text); }
};

TEST_F(AppPrefsTest, PhoneSignInKeepsThePasswordOnlyInTheCredentialStore) {
  AppPrefs::StoreSignIn(LOGIN_MODE::phone, "3001234567", "hunter22!", "");
  EXPECT_EQ(AppPrefs::Get(AppPrefs::LoginType), "Phone");
  EXPECT_EQ(AppPrefs::Get(AppPrefs::UserPhone), "3001234567");
  EXPECT_EQ(AppPrefs::GetStoredPassword(), "hunter22!");
  // Has looks past the credential store: the password was read back one line earlier, yet its key
  // counts as absent.
  EXPECT_FALSE(AppPrefs::Has(AppPrefs::UserPassword));
  EXPECT_FALSE(PlainStoreHolds("hunter22!"));
  EXPECT_FALSE(LogHolds("hunter22!"));
}

TEST_F(AppPrefsTest, GoogleSignInKeepsTheAccountIdAndNoPassword) {
  AppPrefs::StoreSignIn(LOGIN_MODE::google, "", "", "g-account-1");
  EXPECT_EQ(AppPrefs::Get(AppPrefs::LoginType), "Google");
  EXPECT_EQ(AppPrefs::Get(AppPrefs::GoogleID), "g-account-1");
  EXPECT_FALSE(AppPrefs::GetStoredPassword().has_value());
  // Mode none leaves the stored sign-in alone, even with non-empty arguments, so the login type
  // stays Google.
  AppPrefs::StoreSignIn(LOGIN_MODE::none, "x", "y", "z");
  EXPECT_EQ(AppPrefs::Get(AppPrefs::LoginType), "Google");
}

TEST_F(AppPrefsTest, ThePlainStoreRefusesThePasswordKey) {
  AppPrefs::Set(AppPrefs::UserPassword, "hunter22!");
  EXPECT_FALSE(AppPrefs::Has(AppPrefs::UserPassword));
  EXPECT_FALSE(PlainStoreHolds("hunter22!"));
  EXPECT_FALSE(LogHolds("hunter22!"));
  EXPECT_TRUE(LogHolds("Refused to keep the password"));
}

TEST_F(AppPrefsTest, APasswordLeftInThePlainStoreMovesToTheCredentialStore) {
  // Written straight to the platform, because AppPrefs::Set refuses this key. It must be there
  // before GameManager is made, since the move is checked without running a frame.
  platform->settings().SetString("UserPassword", "old-secret-9");
  Make<GameManager>("GameManager");
  EXPECT_FALSE(platform->settings().HasKey("UserPassword"));
  EXPECT_EQ(platform->credentials().Get("UserPassword"), "old-secret-9");
  EXPECT_FALSE(LogHolds("old-secret-9"));
}

TEST_F(AppPrefsTest, FlagsAndLogOutClearEverything) {
  AppPrefs::SetFlag(AppPrefs::Music, true);
  AppPrefs::SetFlag(AppPrefs::Sound, false);
  EXPECT_EQ(AppPrefs::Get(AppPrefs::Music), "True");
  // The fallback passed is the opposite of the stored flag, so an answer taken from the fallback
  // would fail.
  EXPECT_TRUE(AppPrefs::GetFlag(AppPrefs::Music, false));
  EXPECT_FALSE(AppPrefs::GetFlag(AppPrefs::Sound, true));
  EXPECT_TRUE(AppPrefs::GetFlag(AppPrefs::Vibrate, true));  // missing: the fallback
  AppPrefs::StoreSignIn(LOGIN_MODE::phone, "3001234567", "hunter22!", "");

  AppPrefs::ClearAll();
  EXPECT_FALSE(AppPrefs::Has(AppPrefs::Music));
  EXPECT_FALSE(AppPrefs::Has(AppPrefs::LoginType));
  // ClearAll has to reach the credential store as well as the plain settings.
  EXPECT_FALSE(AppPrefs::GetStoredPassword().has_value());
}

}  // namespace
