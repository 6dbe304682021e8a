// Registration and sign-in.
#include "server/Accounts.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "net/Log.h"
#include "server/PayloadReader.h"

namespace server {

namespace {

// Checks registration and sign-in requests against the store, and keeps the failure counters that
// slow or refuse password guessing. Registration goes from RefuseRegistration to Create, which
// runs CreateAccount in a single money transaction, so the account row and its bonuses are written
// together. A phone sign-in goes from StartSignIn through CheckPassword to FinishSignIn, while a
// Google sign-in is answered within StartSignIn. Both kinds of successful sign-in end in
// RememberDevice. The two limiters are shared by StartSignIn, which reads them, and FinishSignIn,
// which updates them, so a checked verdict must be handed to FinishSignIn to count.
constexpr int kReferralAttempts = 16;

bool IsWebAddress(const std::string& s) { return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0; }

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold for bytes outside ASCII.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::string PhoneKey(const std::string& phone) { return "phone:" + phone; }
std::string AddressKey(const std::string& ip) { return "addr:" + ip; }

// The audit target that records a device's sign-up bonus: a digest, so the token is not kept.
std::string DeviceTarget(const std::string& deviceToken) { return "device:" + DigestHex(deviceToken); }

// A device (as the client names it: its push token or its own id) earns one sign-up bonus; a
// registration that names none earns none.
bool BonusDeviceFree(StoreTxn& txn, const std::string& deviceToken) {
  // A registration without a usable token is turned down here, before the audit lookup; otherwise
  // such registrations would share one target and count as the same device.
  if (deviceToken.empty() || deviceToken == "StubToken") return false;
  return txn.AuditOf(DeviceTarget(deviceToken)).empty();
}

std::string RetryText(EpochSeconds seconds) {
  return "Too many sign-in attempts. Try again in " + std::to_string(seconds) + " seconds.";
}

}  // namespace

// Examples: "host:80" gives "host", and "[v6]:80" gives "v6", since the closing bracket is at
// index 3 and two characters are taken from index 1. Text that fits neither form comes back whole.
std::string IpOf(const std::string& remoteAddress) {
  if (!remoteAddress.empty() && remoteAddress.front() == '[') {
    auto close = remoteAddress.find(']');
    return close == std::string::npos ? remoteAddress : remoteAddress.substr(1, close - 1);
  }
  auto colon = remoteAddress.rfind(':');
  // A first colon that differs from the last one means a bare IPv6 address without a port, so
  // cutting at the last colon would lose part of the address.
  if (colon == std::string::npos || remoteAddress.find(':') != colon) return remoteAddress;
  return remoteAddress.substr(0, colon);
}

// The config, store and verifier are held by reference and must outlive this object. The address
// limiter gets the largest int as its failure limit, so it serves as a windowed counter; the
// threshold that matters for addresses is signinAddressMaxFailures, compared in StartSignIn.
Accounts::Accounts(const ServerConfig& config, Store& store, Clock clock, const GoogleVerifier& google)
    : config_(config),
      store_(store),
      clock_(std::move(clock)),
      google_(google),
      hasher_(config.passwordOpslimit, config.passwordMemlimit),
      phoneLimiter_({config.signinMaxFailures, config.signinWindowSeconds, config.signinLockoutSeconds}),
      addressFailures_({std::numeric_limits<int>::max(), config.signinWindowSeconds, config.signinLockoutSeconds}) {}

// The empty reason doubles as the "still acceptable" flag: each check that fails fills it, and
// nullopt is returned if it is still empty at the end. googleSubject is written only after a
// successful verification, and the caller passes it on to Create.
std::optional<RegisterOutcome> Accounts::RefuseRegistration(const RegistrationForm& form,
                                                            std::string& googleSubject) const {
  RegisterOutcome refused;
  refused.kind = RegisterOutcome::Kind::Refused;
  if (form.username.empty()) {
    refused.reason = "Please enter a name";
  } else if (form.loginMode == "phone") {
    if (!IsPhoneNumber(form.phone)) refused.reason = "Please enter a valid phone number";
    else if (form.password.size() < kMinPasswordLength) refused.reason = "Password must have at least 6 characters";
    else if (form.password.size() > kMaxPasswordLength) refused.reason = "Password is too long";
  } else if (form.loginMode == "google") {
    auto subject = google_.Verify(form.googleCredential);
    if (!subject) refused.reason = "Google sign-in could not be verified";
    else googleSubject = *subject;
  } else {
    refused.reason = "Unknown sign-in kind";
  }
  // Only the length is tested here, so "ABC" fails at once as BadReferral. Whether a six-character
  // code belongs to an account is looked up later by CreateAccount, inside the transaction.
  if (refused.reason.empty() && !form.referral.empty() && form.referral.size() != kReferralLength) {
    refused.kind = RegisterOutcome::Kind::BadReferral;
    refused.reason = "Inavlid Refer Code";
  }
  if (refused.reason.empty()) return std::nullopt;
  return refused;
}

// Expects a form that RefuseRegistration has let through. The outcome starts as Refused, so an
// early return needs to set only the reason.
RegisterOutcome Accounts::Create(const RegistrationForm& form, const std::string& googleSubject,
                                 const std::optional<std::string>& passwordHash) {
  RegisterOutcome outcome;
  bool google = form.loginMode == "google";
  Account account;
  account.username = form.username;
  account.phone = google ? "" : form.phone;
  account.googleSubject = googleSubject;
  account.email = form.email;
  // A photo that is not a web address is dropped silently instead of failing the registration.
  account.photoUrl = IsWebAddress(form.photo) ? form.photo : "";
  account.state = form.state;
  account.deviceToken = form.deviceToken;
  account.createdAt = clock_();
  if (!google) {
    if (!passwordHash) {
      outcome.reason = "Server is busy, please try again";
      return outcome;
    }
    account.passwordHash = *passwordHash;
  }
  // The callback takes account by reference and fills in its id, referral code and referrer, which
  // is why the outcome can copy it afterwards. The referral is upper-cased first because codes are
  // drawn from capitals and digits, so "abc234" finds "ABC234".
  Status written = WriteMoney(store_, [&](StoreTxn& txn, LedgerWriter& ledger) {
    return CreateAccount(txn, ledger, account, Upper(form.referral), outcome);
  });
  // The callback marks the outcome Registered before the transaction has finished, so a write that
  // fails afterwards must turn it back to Refused. The next line then supplies the store's reason
  // if none was set.
  if (outcome.kind == RegisterOutcome::Kind::Registered && !written) outcome.kind = RegisterOutcome::Kind::Refused;
  if (outcome.kind == RegisterOutcome::Kind::Refused && outcome.reason.empty()) outcome.reason = written.reason();
  if (outcome.kind == RegisterOutcome::Kind::Registered) {
    outcome.account = account;
    net::Log("[ACCOUNT] registered " + std::to_string(account.id) + (google ? " (google)" : " (phone)"));
  }
  return outcome;
}

// Runs inside Create's transaction. Each refusal returns a failed Status, and the ones the player
// should read also set the outcome's kind or reason; a failed ledger post leaves the reason empty
// for Create to fill.
Status Accounts::CreateAccount(StoreTxn& txn, LedgerWriter& ledger, Account& account, const std::string& referral,
                               RegisterOutcome& outcome) {
  // A Google account is matched by its subject and has no phone number, so the phone lookup is
  // used only when the subject is empty.
  bool taken = !account.googleSubject.empty() ? txn.AccountByGoogle(account.googleSubject).has_value()
                                         : txn.AccountByPhone(account.phone).has_value();
  if (taken) {
    outcome.kind = RegisterOutcome::Kind::AlreadyRegistered;
    outcome.reason = "This account is already registered";
    return Status::Refuse(outcome.reason);
  }
  std::optional<Account> referrer;
  if (!referral.empty()) {
    referrer = txn.AccountByReferralCode(referral);
    if (!referrer) {
      outcome.kind = RegisterOutcome::Kind::BadReferral;
      outcome.reason = "Inavlid Refer Code";
      return Status::Refuse(outcome.reason);
    }
    // Set before InsertAccount so that the link to the referrer is part of the inserted row.
    account.referredBy = referrer->id;
    outcome.referralGiven = true;
  }
  std::optional<AccountId> id;
  // The alphabet has 32 characters, so six of them give 32^6 = 1,073,741,824 codes and a clash is
  // rare. A taken code or an insert that yields no id leads to a fresh draw, up to 16 in total,
  // which keeps the loop from running forever.
  for (int attempt = 0; attempt < kReferralAttempts && !id; ++attempt) {
    account.referralCode = RandomText(kReferralLength, kReferralAlphabet);
    if (!txn.ReferralCodeTaken(account.referralCode)) id = txn.InsertAccount(account);
  }
  if (!id) {
    outcome.reason = "Server is busy, please try again";
    return Status::Refuse(outcome.reason);
  }
  // The bonus postings below need the id, as it goes into their account, reference and key.
  account.id = *id;
  EpochSeconds now = clock_();
  std::string reference = "account:" + std::to_string(account.id);
  if (config_.signupBonus > 0 && BonusDeviceFree(txn, account.deviceToken)) {
    // The configured bonus is in rupees and is converted to paisa for the ledger. The key carries
    // the new account's id, so account 42 posts under "signup_bonus:42".
    auto posted = ledger.Post({0, account.id, BalanceKind::Bonus, config_.signupBonus * kPaisaPerRupee, "signup_bonus",
                               reference, "signup_bonus:" + std::to_string(account.id), now});
    if (!posted) return posted.status();
    // This row is what BonusDeviceFree looks for, so it has to be written along with the bonus;
    // without it the same device would earn the bonus again.
    txn.AppendAudit({0, "server", "signup_bonus", DeviceTarget(account.deviceToken), reference, now});
  }
  if (referrer && config_.referBonus > 0) {
    // The money goes to the referrer, but the key and reference name the new account. A referrer
    // who brings in accounts 42 and 43 therefore gets two separate postings.
    auto posted = ledger.Post({0, referrer->id, BalanceKind::Bonus, config_.referBonus * kPaisaPerRupee,
                               "referral_bonus", reference, "referral_bonus:" + std::to_string(account.id), now});
    if (!posted) return posted.status();
  }
  // Set last, so that none of the earlier returns can leave the outcome marked as Registered.
  outcome.kind = RegisterOutcome::Kind::Registered;
  return Status::Ok();
}

// A filled answer ends the sign-in; otherwise the caller checks the password against account's
// hash and calls FinishSignIn. The caller applies delayMs in either case, as it may be set
// together with an answer.
Accounts::SignInStart Accounts::StartSignIn(const SignInForm& form, const std::string& remoteAddress) {
  SignInStart start;
  if (form.loginType == "Google") {
    start.answer = SignInByGoogle(form);
    return start;
  }
  SignInOutcome outcome;
  if (form.loginType != "Phone") {
    outcome.reason = "Unknown sign-in kind";
    start.answer = outcome;
    return start;
  }
  const std::string ip = IpOf(remoteAddress);
  EpochSeconds now = clock_();
  if (addressFailures_.Failures(AddressKey(ip), now) >= config_.signinAddressMaxFailures)
    start.delayMs = std::int64_t{config_.signinAddressDelaySeconds} * 1000;
  // The lockout is tested before the store is read or a password is hashed, so a locked number
  // costs little to refuse.
  EpochSeconds wait = phoneLimiter_.RetryAfter(PhoneKey(form.phone), now);
  if (wait > 0) {
    outcome.kind = SignInOutcome::Kind::RateLimited;
    outcome.reason = RetryText(wait);
    start.answer = outcome;
    return start;
  }
  std::optional<Account> account;
  store_.Read([&](StoreTxn& txn) {
    account = txn.AccountByPhone(form.phone);
    return Status::Ok();
  });
  // No hash is computed for an unknown number or an overlong password. The default verdict is
  // unverified, so FinishSignIn still records the failure against the phone and the address.
  if (!account || form.password.size() > kMaxPasswordLength) {
    start.answer = FinishSignIn(form, remoteAddress, account.value_or(Account{}), PasswordVerdict{});
    return start;
  }
  start.account = *account;
  return start;
}

// Static and free of the limiters and the store, so it can run on another thread. A new hash is
// made only after a match, since hashing a wrong password would replace the right one.
PasswordVerdict Accounts::CheckPassword(const PasswordHasher& hasher, const std::string& hash,
                                        const std::string& password) {
  PasswordVerdict verdict;
  verdict.verified = hasher.Verify(hash, password);
  if (verdict.verified && hasher.NeedsRehash(hash)) verdict.rehash = hasher.Hash(password);
  return verdict;
}

SignInOutcome Accounts::FinishSignIn(const SignInForm& form, const std::string& remoteAddress, Account account,
                                     const PasswordVerdict& verdict) {
  SignInOutcome outcome;
  const std::string ip = IpOf(remoteAddress);
  EpochSeconds now = clock_();
  if (!verdict.verified) {
    phoneLimiter_.RecordFailure(PhoneKey(form.phone), now);
    addressFailures_.RecordFailure(AddressKey(ip), now);
    // Compared with == so that the warning is logged when the count lands on the limit, not again
    // for each failure beyond it.
    if (addressFailures_.Failures(AddressKey(ip), now) == config_.signinAddressMaxFailures)
      net::LogWarning("[AUTH] failed sign-ins from " + ip + " reached " + std::to_string(config_.signinAddressMaxFailures) +
                      "; its sign-ins are slowed down");
    // StartSignIn passes a default Account for an unknown number, so id 0 tells that case apart
    // from a wrong password.
    const bool known = account.id != 0;
    outcome.kind = known ? SignInOutcome::Kind::WrongPassword : SignInOutcome::Kind::UnknownAccount;
    outcome.reason = known ? "Invalid password" : "This phone number is not registered";
    return outcome;
  }
  // Success is reported to the phone limiter alone; the address count is left as it was, because
  // other numbers may have failed from the same address.
  phoneLimiter_.RecordSuccess(PhoneKey(form.phone));
  // The renewed hash must be in account before RememberDevice runs, as that call writes the hash
  // and the device token together.
  if (verdict.rehash) account.passwordHash = *verdict.rehash;
  RememberDevice(account, form.deviceToken);
  outcome.kind = SignInOutcome::Kind::SignedIn;
  outcome.account = account;
  return outcome;
}

SignInOutcome Accounts::SignInByGoogle(const SignInForm& form) {
  SignInOutcome outcome;
  auto subject = google_.Verify(form.googleCredential);
  if (!subject) {
    outcome.reason = "Google sign-in could not be verified";
    return outcome;
  }
  std::optional<Account> account;
  store_.Read([&](StoreTxn& txn) {
    account = txn.AccountByGoogle(*subject);
    return Status::Ok();
  });
  if (!account) {
    outcome.kind = SignInOutcome::Kind::UnknownAccount;
    outcome.reason = "This Google account is not registered";
    return outcome;
  }
  RememberDevice(*account, form.deviceToken);
  outcome.kind = SignInOutcome::Kind::SignedIn;
  outcome.account = *account;
  return outcome;
}

// Stores the device's push token and a renewed password hash, if either changed.
void Accounts::RememberDevice(Account& account, const std::string& deviceToken) {
  // An empty token keeps the one already on the account, so a client that sends none does not
  // erase it.
  if (!deviceToken.empty()) account.deviceToken = deviceToken;
  store_.Write([&](StoreTxn& txn) {
    // The row is read again inside the write transaction so that changes made to its other fields
    // since the sign-in began, such as a ban, are kept. The caller's account is then refreshed
    // from that row.
    auto current = txn.AccountById(account.id);
    if (!current) return Status::Refuse("gone");
    current->deviceToken = account.deviceToken;
    current->passwordHash = account.passwordHash;
    txn.UpdateAccount(*current);
    account = *current;
    return Status::Ok();
  });
}

}  // namespace server
