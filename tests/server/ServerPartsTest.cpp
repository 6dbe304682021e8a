// Settings file, picture checks, sign-in limiter, Google verifier and session binding.
#include <gtest/gtest.h>

#include "ServerTestKit.h"
#include "server/ImageCheck.h"
#include "server/PayloadReader.h"
#include "server/Secrets.h"
#include "server/ServerClock.h"
#include "server/Session.h"
#include "server/SignInLimiter.h"

using namespace server;

namespace {

TEST(ServerSettings, EveryKeyIsOptionalAndDefaultsSuitLocalPlay) {
  auto config = ParseConfig("{}");
  ASSERT_TRUE(config) << config.reason();
  EXPECT_EQ(config->host, "127.0.0.1");
  EXPECT_EQ(config->googleVerifier, "none");
  EXPECT_EQ(config->withdrawalMethod, 1);
  EXPECT_TRUE(config->easypaisa.enabled);
  EXPECT_FALSE(config->easypaisa.number.empty());
}

// Nested objects are merged key by key: switching sadapay off leaves jazzcash at its default,
// enabled. The offers list holds just the one entry given in the file.
TEST(ServerSettings, FileKeysOverlayTheDefaults) {
  auto config = ParseConfig(R"({"game": {"commission": 15, "maintainance_mode": 1},
    "payment_methods": {"sadapay": {"enabled": false}}, "offers": [{"bid_value": 300, "extra_amount": 30}],
    "password_hash": {"opslimit": 1, "memlimit": 8192}})");
  ASSERT_TRUE(config) << config.reason();
  EXPECT_EQ(config->commission, 15);
  EXPECT_EQ(config->maintainanceMode, 1);
  EXPECT_FALSE(config->sadapay.enabled);
  EXPECT_TRUE(config->jazzcash.enabled);
  ASSERT_EQ(config->offers.size(), 1u);
  EXPECT_EQ(config->offers[0].bidValue, 300);
}

// Each case pairs a settings text with a fragment the reason must contain. They cover a misspelled
// key, a number given as a string, a value out of range, two keys that contradict each other (a
// minimum of 500 over a maximum of 100), a root that is not an object, and text that is not JSON.
TEST(ServerSettings, MistakesAreRefusedNamingTheKey) {
  struct Case {
    const char* text;
    const char* names;
  } cases[] = {
      {R"({"game": {"comission": 5}})", "game.comission"},
      {R"({"game": {"commission": "5"}})", "game.commission"},
      {R"({"game": {"commission": 101}})", "game.commission"},
      {R"({"game": {"min_withdraw": 500, "max_withdraw": 100}})", "min_withdraw"},
      {R"({"google": {"verifier": "test", "test_secret": "short"}})", "test_secret"},
      {R"({"google": {"verifier": "bare-id"}})", "google.verifier"},
      {R"({"max_upload_bytes": 6000000})", "max_upload_bytes"},
      {R"({"password_hash": {"memlimit": 100}})", "memlimit"},
      {R"([1, 2])", "the file"},
      {"{not json", "not valid JSON"},
  };
  for (const Case& c : cases) {
    auto config = ParseConfig(c.text);
    // ASSERT, because the next line reads reason(), which only makes sense for a refused text.
    ASSERT_FALSE(config) << c.text;
    EXPECT_NE(config.reason().find(c.names), std::string::npos) << c.text << " -> " << config.reason();
  }
}

TEST(PictureCheck, AcceptsRealPngAndJpegOnly) {
  auto png = CheckImage(servertest::MakePng(16, 8));
  ASSERT_TRUE(png) << png.reason();
  EXPECT_EQ(png->mime, "image/png");
  EXPECT_EQ(png->width, 16);
  auto jpeg = CheckImage(servertest::MakeJpeg(8, 8));
  ASSERT_TRUE(jpeg) << jpeg.reason();
  EXPECT_EQ(jpeg->mime, "image/jpeg");

  std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  std::vector<unsigned char> text(100, 'A');
  std::vector<unsigned char> truncated = servertest::MakePng(16, 8);
  // A PNG starts with an 8-byte signature and a 25-byte header chunk, so 40 bytes keep the size
  // fields but cut off the picture data: a readable header is not enough.
  truncated.resize(40);
  std::vector<unsigned char> signatureOnly = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0};
  for (const auto& bad : {gif, text, truncated, signatureOnly, std::vector<unsigned char>{}})
    EXPECT_FALSE(CheckImage(bad));
}

// The bound applies to the decoded size, not to the text: 300 bytes become 400 base64 characters
// and still pass a limit of 300, while a limit of 299 refuses them.
TEST(PictureCheck, Base64IsCheckedAndBoundedBeforeDecoding) {
  std::vector<unsigned char> bytes(300, 7);
  auto back = DecodeBase64(EncodeBase64(bytes), 300);
  ASSERT_TRUE(back);
  EXPECT_EQ(back.value(), bytes);
  EXPECT_FALSE(DecodeBase64(EncodeBase64(bytes), 299));
  EXPECT_FALSE(DecodeBase64("not base64 at all!", 1000));
  // 8 MiB of characters would decode to 6 MiB, which is over the 5 MiB limit.
  std::string huge(8 * 1024 * 1024, 'A');
  auto refused = DecodeBase64(huge, 5 * 1024 * 1024);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.reason(), "Image must be 5MB or less.");
}

TEST(SignInLimit, LocksAKeyOutAfterTooManyFailuresUntilTheLockoutEnds) {
  // Three failures within 60 seconds lock a key for 120 seconds. The failures at 1000, 1001 and
  // 1002 lock phone:1 until 1122, so RetryAfter gives 120 at 1002 and 0 at 1122. Keys are counted
  // separately, so phone:2 stays free.
  SignInLimiter limiter({3, 60, 120});
  EpochSeconds t = 1000;
  limiter.RecordFailure("phone:1", t);
  limiter.RecordFailure("phone:1", t + 1);
  EXPECT_EQ(limiter.RetryAfter("phone:1", t + 2), 0);
  limiter.RecordFailure("phone:1", t + 2);
  EXPECT_EQ(limiter.RetryAfter("phone:1", t + 2), 120);
  EXPECT_EQ(limiter.RetryAfter("phone:2", t + 2), 0);
  EXPECT_EQ(limiter.RetryAfter("phone:1", t + 122), 0);
  // Failures spread wider than the window never add up to a lockout.
  limiter.RecordFailure("phone:3", t);
  limiter.RecordFailure("phone:3", t + 61);
  limiter.RecordFailure("phone:3", t + 122);
  EXPECT_EQ(limiter.RetryAfter("phone:3", t + 122), 0);
  limiter.RecordSuccess("phone:3");
  // Three keys have been named by now; at most two may still be held, so the table does not simply
  // grow with every key it has seen.
  EXPECT_LE(limiter.TrackedKeys(), 2u);
}

// Verify gives back the user id inside a credential and nothing for a refused one. The refusals
// cover a bare id, a credential signed with a different secret and one whose first character was
// overwritten; the verifier for "none" refuses even a well-signed credential.
TEST(GoogleIdentity, OnlyACredentialSignedWithTheSecretIsAccepted) {
  ASSERT_TRUE(InitSecrets());
  auto none = MakeNoGoogleVerifier();
  std::string good = SignTestGoogleCredential(servertest::kGoogleSecret, "user-42");
  EXPECT_FALSE(none->Verify(good));
  EXPECT_FALSE(none->Verify("user-42"));
  auto verifier = MakeTestGoogleVerifier(servertest::kGoogleSecret);
  EXPECT_EQ(verifier->Verify(good), "user-42");
  EXPECT_FALSE(verifier->Verify("user-42"));
  EXPECT_FALSE(verifier->Verify(SignTestGoogleCredential("another-secret-0123456789", "user-42")));
  std::string forged = good;
  forged[0] = 'x';
  EXPECT_FALSE(verifier->Verify(forged));
}

TEST(Passwords, Argon2idHashesVerifyAndAreSalted) {
  ASSERT_TRUE(InitSecrets());
  PasswordHasher hasher(1, 8192);
  auto a = hasher.Hash("secret123");
  auto b = hasher.Hash("secret123");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->rfind("$argon2id$", 0), 0u);
  // The same password hashed twice gives different strings because each hash carries its own
  // random salt; so a password is checked with Verify and not by comparing hashes.
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(hasher.Verify(*a, "secret123"));
  EXPECT_FALSE(hasher.Verify(*a, "secret124"));
  EXPECT_FALSE(hasher.NeedsRehash(*a));
  // The cost settings are stored inside the hash: one made with an opslimit of 1 is out of date
  // for a hasher that asks for 2.
  EXPECT_TRUE(PasswordHasher(2, 8192).NeedsRehash(*a));
}

TEST(Sessions, AnAccountActsThroughOneConnectionAtATime) {
  SessionRegistry sessions;
  sessions.Open(1, "127.0.0.1:5000", 0);
  sessions.Open(2, "127.0.0.1:5001", 0);
  // Bind returns the connection that loses the account, if there is one. The first Bind displaces
  // nobody; the second moves the account from connection 1 to 2 and returns 1. Connection 1 stays
  // open but has no account, and closing 2 leaves the account without a connection.
  EXPECT_FALSE(sessions.Bind(1, 100001).has_value());
  EXPECT_EQ(sessions.Bind(2, 100001), 1u);
  EXPECT_FALSE(sessions.Find(1)->account.has_value());
  EXPECT_EQ(sessions.ConnectionOf(100001), 2u);
  sessions.Close(2);
  EXPECT_FALSE(sessions.ConnectionOf(100001).has_value());
}

TEST(Checks, PhoneNumbersAndBirthDates) {
  EXPECT_TRUE(IsPhoneNumber("0300123456"));
  EXPECT_TRUE(IsPhoneNumber("+923001234567"));
  // Nine digits are too few and seventeen too many; a dash, an empty text and a lone plus are
  // refused as well.
  for (const char* bad : {"030012345", "03001234567890123", "0300-123456", "", "+"}) EXPECT_FALSE(IsPhoneNumber(bad)) << bad;
  EXPECT_TRUE(IsBirthDate("1990-05-07", 2025));
  EXPECT_TRUE(IsBirthDate("2000-02-29", 2025));
  // The second argument is the current year, so 2030 lies in the future. 2001 has no 29 February
  // while 2000, accepted above, does; the form must be exactly YYYY-MM-DD with nothing after it.
  for (const char* bad : {"1990-5-7", "07-05-1990", "1990-05-07x", "2001-02-29", "1990-13-01", "2030-01-01", "1899-12-31"})
    EXPECT_FALSE(IsBirthDate(bad, 2025)) << bad;
}

TEST(Dates, WalletAndContestForms) {
  EpochSeconds t = 1736337600;  // Wednesday 2025-01-08 12:00 UTC
  EXPECT_EQ(WalletDateText(t), "Wednesday 08 January 2025 12:00");
  EXPECT_EQ(GameDateText(t), "Wednesday January 8th 2025 12:00");
  EXPECT_EQ(PlainDateText(t), "2025-01-08 12:00:00");
  // Noon minus 12 * 3600 seconds: 1736337600 - 43200 = 1736294400.
  EXPECT_EQ(StartOfDay(t), 1736294400);
  EXPECT_EQ(StartOfWeek(t), 1736294400 - 2 * 86400);  // Monday the 6th
  EXPECT_EQ(StartOfMonth(t), 1735689600);            // 2025-01-01
}

}  // namespace
