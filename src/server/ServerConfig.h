// The server's settings: read from a JSON file, every key optional, with defaults that suit local
// play on one machine (no real money moves without an operator).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "server/Result.h"

namespace server {

// One receiving account for deposits, handed out as the payment accounts block.
struct PaymentMethodConfig {
  bool enabled = true;
  std::string title;
  std::string number;  // mobile or account number
  std::string remarks;
  std::string bankName;  // bank transfer only
  std::string iban;      // bank transfer only
};

struct OfferConfig {
  std::int64_t bidValue = 0;     // deposit amount, whole rupees
  std::int64_t extraAmount = 0;  // bonus paid with an approved deposit of exactly that amount
};

struct AdPictureConfig {
  std::string img;   // picture address
  std::string link;  // address opened when tapped
};

struct ServerConfig {
  // Network
  std::string host = "127.0.0.1";
  // Base of the addresses given out for uploaded pictures; empty means http://HOST:PORT.
  std::string publicUrl;
  // Per connection: answers and pushes that may wait unread before it is dropped as a slow consumer.
  std::size_t sendQueueMaxBytes = 4 * 1024 * 1024;
  std::size_t sendQueueMaxMessages = 4096;

  // Game settings block
  int commission = 10;
  int minWithdraw = 100;
  int maxWithdraw = 10000;
  int referBonus = 10;
  int signupBonus = 20;
  int botStatus = 1;
  std::string botmode = "easy";
  int killpoint = 10;
  int homepoint = 20;
  int appversion = 1;
  int fivemingame = 300;
  int classictime = 480;
  int privatetime = 900;
  int maintainanceMode = 0;
  int withdrawalMethod = 1;
  std::string websiteUrl = "http://127.0.0.1";
  std::string websiteName = "Ludo";
  std::string whatsapp, telegram, instagram, linkedin, pinterest, github, facebook, youtube, twitter;
  std::string primarycontact, secondrycontact, primarymail, supportMail;

  // Support links block (same key names as some game settings, different meaning)
  std::string supportFacebook, supportInstagram, supportWhatsapp, supportYoutube;
  std::string supportWebsiteUrl = "http://127.0.0.1";

  // Payment accounts block
  PaymentMethodConfig easypaisa, jazzcash, sadapay, bank;

  // Money rules
  int minDeposit = 20;
  int maxDeposit = 10000;
  std::vector<OfferConfig> offers;
  std::vector<AdPictureConfig> adPictures;
  int leaderboardSize = 20;

  // Sign-in protection
  int signinMaxFailures = 5;          // per phone number within the window: then that number is locked out
  int signinAddressMaxFailures = 20;  // per remote address within the window: then its sign-ins slow down
  int signinWindowSeconds = 300;
  int signinLockoutSeconds = 300;
  int signinAddressDelaySeconds = 2;  // the slow-down: each sign-in answered no sooner than this
  // Argon2id cost; 0 means libsodium's interactive defaults.
  std::uint64_t passwordOpslimit = 0;
  std::size_t passwordMemlimit = 0;
  // Threads that hash and check passwords (never the handler thread), and the jobs that may wait.
  int passwordWorkers = 2;
  int passwordQueue = 4096;

  // Requests before sign-in: per connection and per remote address (ip), per second and burst.
  int unsignedPerSecond = 5;
  int unsignedBurst = 20;
  int addressUnsignedPerSecond = 50;
  int addressUnsignedBurst = 200;
  // Registration attempts within the window, per connection and per address.
  int registrationsPerConnection = 3;
  int registrationsPerAddress = 20;
  int registrationWindowSeconds = 3600;
  // "none" refuses every Google sign-in; "oidc" checks Google ID tokens (RS256 under the keys of
  // googleJwksFile, else googleJwksUrl; issuer, audience = one of googleClientIds, expiry);
  // "test" accepts credentials "SUBJECT.HMAC" signed with googleTestSecret (HMAC-SHA-256, hex),
  // for tests and local play only.
  std::string googleVerifier = "none";
  std::string googleTestSecret;
  std::vector<std::string> googleClientIds;
  std::vector<std::string> googleIssuers = {"https://accounts.google.com", "accounts.google.com"};
  std::string googleJwksUrl = "https://www.googleapis.com/oauth2/v3/certs";
  std::string googleJwksFile;
  int googleClockSkewSeconds = 60;

  // Largest accepted upload in bytes (never above 5 MiB).
  std::size_t maxUploadBytes = 5 * 1024 * 1024;
};

// The defaults above, with placeholder receiving accounts filled in.
ServerConfig DefaultConfig();
// Defaults overlaid with the file's keys. Unknown keys, wrong types and out-of-range values are
// refused with a reason naming the key.
Result<ServerConfig> LoadConfig(const std::filesystem::path& path);
Result<ServerConfig> ParseConfig(const std::string& text);

}  // namespace server
