// Registration and sign-in: phone accounts with Argon2id passwords, Google accounts only through a
// verifier, a unique referral code per account, the sign-up and referral bonuses through the
// ledger, and failed sign-ins rate limited per phone number and per remote address.
#pragma once

#include <string>

#include "server/Ledger.h"
#include "server/Secrets.h"
#include "server/ServerClock.h"
#include "server/ServerConfig.h"
#include "server/SignInLimiter.h"

namespace server {

struct RegistrationForm {
  std::string username, loginMode, googleCredential, phone, referral, email, photo, deviceToken, state, password;
};

struct RegisterOutcome {
  enum class Kind { Registered, BadReferral, AlreadyRegistered, Refused };
  Kind kind = Kind::Refused;
  Account account;
  bool referralGiven = false;  // a referral code was given and found
  std::string reason;
};

struct SignInForm {
  std::string loginType;  // "Phone" or "Google"
  std::string phone, password, googleCredential, deviceToken;
};

struct SignInOutcome {
  enum class Kind { SignedIn, WrongPassword, UnknownAccount, RateLimited, Refused };
  Kind kind = Kind::Refused;
  Account account;
  std::string reason;
};

// Characters of referral codes: capitals and digits without the easily confused O, 0, I, 1.
inline constexpr std::string_view kReferralAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t kReferralLength = 6;
inline constexpr std::size_t kMinPasswordLength = 6;
inline constexpr std::size_t kMaxPasswordLength = 128;

class Accounts {
 public:
  Accounts(const ServerConfig& config, Store& store, Clock clock, const GoogleVerifier& google);

  RegisterOutcome Register(const RegistrationForm& form);
  // `remoteAddress` is "ip:port"; the address limit counts per ip.
  SignInOutcome SignIn(const SignInForm& form, const std::string& remoteAddress);

  const PasswordHasher& hasher() const { return hasher_; }

 private:
  RegisterOutcome CheckForm(const RegistrationForm& form, std::string& googleSubject) const;
  SignInOutcome SignInByPhone(const SignInForm& form, const std::string& ip);
  SignInOutcome SignInByGoogle(const SignInForm& form);
  Status CreateAccount(StoreTxn& txn, LedgerWriter& ledger, Account& account, const std::string& referral,
                       RegisterOutcome& outcome);
  void RememberDevice(Account& account, const std::string& deviceToken);

  const ServerConfig& config_;
  Store& store_;
  Clock clock_;
  const GoogleVerifier& google_;
  PasswordHasher hasher_;
  SignInLimiter phoneLimiter_;
  SignInLimiter addressLimiter_;
};

// The ip part of "ip:port" (or of "[v6]:port").
std::string IpOf(const std::string& remoteAddress);

}  // namespace server
