// Registration and sign-in: phone accounts with Argon2id passwords, Google accounts only through a
// verifier, a unique referral code per account, the sign-up and referral bonuses through the
// ledger, and failed sign-ins rate limited per phone number and per remote address.
#pragma once

#include <optional>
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

// The outcome of checking a password against its hash (off the handler thread): whether it
// matched and, when the hash was made with another cost, the hash made again.
struct PasswordVerdict {
  bool verified = false;
  std::optional<std::string> rehash;
};

// Characters of referral codes: capitals and digits without the easily confused O, 0, I, 1.
inline constexpr std::string_view kReferralAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t kReferralLength = 6;
inline constexpr std::size_t kMinPasswordLength = 6;
inline constexpr std::size_t kMaxPasswordLength = 128;

class Accounts {
 public:
  Accounts(const ServerConfig& config, Store& store, Clock clock, const GoogleVerifier& google);

  // Registration in two steps, so that the password hash is made off the handler thread: the
  // form is checked first (a Google credential verified), nullopt meaning it may go ahead; Create
  // then writes the account with the hash made by hasher() (none for a Google account).
  std::optional<RegisterOutcome> RefuseRegistration(const RegistrationForm& form, std::string& googleSubject) const;
  RegisterOutcome Create(const RegistrationForm& form, const std::string& googleSubject,
                         const std::optional<std::string>& passwordHash);

  // Sign-in in two steps likewise. StartSignIn answers what needs no password check (a Google
  // sign-in, a lockout, an unknown number) in `answer`; otherwise `account`'s hash is to be
  // checked with CheckPassword off the handler thread, and FinishSignIn records the verdict.
  // Failures lock out the phone number; failures from one address (`remoteAddress` "ip:port",
  // counted per ip) only slow its sign-ins down: each is answered after `delayMs`.
  struct SignInStart {
    std::optional<SignInOutcome> answer;
    Account account;
    std::int64_t delayMs = 0;
  };
  SignInStart StartSignIn(const SignInForm& form, const std::string& remoteAddress);
  static PasswordVerdict CheckPassword(const PasswordHasher& hasher, const std::string& hash,
                                       const std::string& password);
  SignInOutcome FinishSignIn(const SignInForm& form, const std::string& remoteAddress, Account account,
                             const PasswordVerdict& verdict);

  const PasswordHasher& hasher() const { return hasher_; }

 private:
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
  SignInLimiter addressFailures_;  // never locks out: counts for the slow-down
};

// The ip part of "ip:port" (or of "[v6]:port").
std::string IpOf(const std::string& remoteAddress);

}  // namespace server
