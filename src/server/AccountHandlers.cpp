// Handlers of the account events.
#include <optional>
#include <random>

#include "net/Log.h"
#include "server/Handlers.h"
#include "server/PayloadReader.h"

namespace server {

namespace {

using net::Json;

// Answers the client's account events: registration, sign-in and sign-out, profile changes and
// payout details. A handler typically reads its fields through a PayloadReader, checks the reader
// once, works on the store in a transaction and sends one answer. Password hashing and checking go
// to a worker, and the second half of those handlers runs in a completion callback with the
// request handed back to it. Sign-in and registration both end in SignInConnection, which ties the
// connection to the account that later events act for.
constexpr std::size_t kNameLength = 64;
constexpr std::size_t kTokenLength = 1024;
// A Google ID token with the player's name and picture address runs past 1 KiB.
constexpr std::size_t kGoogleCredentialLength = 8192;
constexpr const char* kConfirmAge = "Please confirm that you are 18 or older.";

Json Pair(const char* a, std::int64_t va, const char* b, std::int64_t vb) {
  Json o = Json::object();
  o[a] = va;
  o[b] = vb;
  return o;
}

void PutStats(Json& out, const PlayerStats& s) {
  out["online_multiplayer"] = Pair("played", s.onlinePlayed, "won", s.onlineWon);
  out["friend_multiplayer"] = Pair("played", s.friendPlayed, "won", s.friendWon);
  out["tokens_captured"] = Pair("mine", s.tokensMine, "opponents", s.tokensOpponents);
  out["won_streaks"] = Pair("current", s.streakCurrent, "best", s.streakBest);
}

// The identity-verification status as a bare number: -1 when nothing was submitted.
std::int64_t KycNumber(const std::string& status) { return status.empty() ? -1 : std::stoll(status); }

// What the sign-in and registration answers need beyond the account row itself.
struct LoginFigures {
  Balances balances;
  int referrals = 0;
  Paisa deposited = 0;
};

LoginFigures FiguresOf(const ServerContext& ctx, AccountId id) {
  LoginFigures f;
  // One transaction gathers all three figures, so they describe the same state of the store.
  ctx.store.Read([&](StoreTxn& txn) {
    f.balances = BalancesOf(txn, id);
    f.referrals = txn.CountReferrals(id);
    // Only approved deposits count: 500 approved and 200 still pending give 500.
    for (const Deposit& d : txn.DepositsOf(id))
      if (d.status == request_status::kApproved) f.deposited += d.amount;
    return Status::Ok();
  });
  return f;
}

Json LoginAnswer(const ServerContext& ctx, const Account& a, const std::string& googleCredential) {
  LoginFigures f = FiguresOf(ctx, a.id);
  Json out = ServerContext::Success();
  out["username"] = a.username;
  out["userid"] = std::to_string(a.id);
  // Echoes the credential sent with this sign-in, not a value stored in the account; it is empty
  // after a phone sign-in.
  out["google_id"] = googleCredential;
  out["userphone"] = a.phone;
  out["photo"] = a.photoUrl;
  out["points"] = RupeeText(f.balances.points);
  out["banned"] = a.banned ? 1 : 0;
  out["level"] = a.level;
  out["referral_count"] = f.referrals;
  out["referral_code"] = a.referralCode;
  // The winnings balance travels under the key "ant".
  out["ant"] = RupeeText(f.balances.winnings);
  // Formats differ by field and have to stay as they are for the reader of the answer: the bonus
  // is whole rupees as text, "added" is whole rupees as a number, and points and winnings go
  // through RupeeText.
  out["bonus"] = std::to_string(WholeRupees(f.balances.bonus));
  out["added"] = WholeRupees(f.deposited);
  out["kyc_status"] = KycNumber(a.kycStatus);
  out["bank_id"] = a.payout.bankId;
  out["upi_id"] = a.payout.upiId;
  out["upi_name"] = a.payout.upiName;
  out["acc_number"] = a.payout.accNumber;
  out["bank_name"] = a.payout.bankName;
  out["acc_holder"] = a.payout.accHolder;
  out["ifsc"] = a.payout.ifsc;
  PutStats(out, a.stats);
  return out;
}

// Binds the connection and logs a take-over of the account from another connection.
void SignInConnection(const ServerContext& ctx, const Request& req, AccountId account) {
  // Bind returns the connection that acted for this account until now, if there was one.
  auto previous = ctx.sessions.Bind(req.session.id, account);
  req.session.signedInAt = ctx.clock();
  net::Log("[ACCOUNT] connection " + std::to_string(req.session.id) + " signed in as " + std::to_string(account));
  if (previous)
    net::Log("[ACCOUNT] connection " + std::to_string(*previous) + " no longer acts for " + std::to_string(account));
  // An optional hook, called last so that it finds the session bound and its sign-in time set.
  if (ctx.signedIn) ctx.signedIn(req.session.id, account);
}

// Loads the signed-in account for a change; banned accounts may look but not change.
std::optional<Account> WritableSelf(const ServerContext& ctx, const Request& req, std::string_view key = "userid") {
  auto account = ctx.SelfAccount(req, key);
  // A blocked account is refused here, so callers just return when they get nothing back and must
  // not answer a second time.
  if (account && account->banned) {
    ctx.Refuse(req, "Your account is blocked");
    return std::nullopt;
  }
  return account;
}

Status SaveAccount(const ServerContext& ctx, const Account& changed,
                   const std::function<void(Account&)>& apply) {
  return ctx.store.Write([&](StoreTxn& txn) {
    // The account is read again inside the write transaction and the change applied to that copy.
    // A device token saved after the caller loaded its account therefore survives a change of bank
    // details.
    auto current = txn.AccountById(changed.id);
    // Covers an account that has disappeared between the caller's read and this write.
    if (!current) return Status::Refuse("Unknown account");
    apply(*current);
    txn.UpdateAccount(*current);
    return Status::Ok();
  });
}

void OnValidPhone(const ServerContext& ctx, const Request& req) {
  PayloadReader r(req.payload);
  std::string phone = r.Text("phone", 16, false);
  // The format is checked only when reading succeeded, so the reader's own message is not
  // replaced.
  if (r.ok() && !IsPhoneNumber(phone)) r.Fail("Please enter a valid phone number");
  if (!r.ok()) return ctx.Refuse(req, r.error());
  bool registered = false;
  ctx.store.Read([&](StoreTxn& txn) {
    registered = txn.AccountByPhone(phone).has_value();
    return Status::Ok();
  });
  // Success means the number is still free; a number already in use gets the "failed" answer
  // below.
  if (!registered) return ctx.Reply(req, ServerContext::Success());
  Json out = Json::object();
  out["result"] = "failed";
  out["message"] = "This phone number is registered";
  ctx.Reply(req, out);
}

// The answer to a registration once its account is written (or refused).
void AnswerRegistration(const ServerContext& ctx, const Request& req, const RegistrationForm& form,
                        const RegisterOutcome& outcome) {
  // Starts as a failure, so that each early return sends one; only the path past the outcome check
  // turns it into a success.
  Json answer = Json::object();
  answer["result"] = "failed";
  answer["loginMode"] = form.loginMode;
  // A form with a referral code gets an extra event about the code, sent before the registration
  // answer. Only BadReferral marks the code as failed.
  if (!form.referral.empty()) {
    Json check = Json::object();
    check["result"] = outcome.kind == RegisterOutcome::Kind::BadReferral ? "failed" : "success";
    ctx.outbox.Emit(req.session.id, "REQ_CHECK_REFFERAL_RESULT", check);
  }
  if (outcome.kind != RegisterOutcome::Kind::Registered) {
    net::Log("[REQ] REQ_REGISTER from connection " + std::to_string(req.session.id) + " refused: " + outcome.reason);
    // A bad code puts its own text in "result" in place of "failed", spelled exactly as it is
    // sent.
    if (outcome.kind == RegisterOutcome::Kind::BadReferral) answer["result"] = "Inavlid Refer Code";
    answer["message"] = outcome.reason;
    return ctx.Reply(req, answer);
  }
  const Account& a = outcome.account;
  // Registering also signs the connection in, so the new player needs no separate login.
  SignInConnection(ctx, req, a.id);
  LoginFigures f = FiguresOf(ctx, a.id);
  answer["result"] = "success";
  answer["username"] = a.username;
  answer["userid"] = std::to_string(a.id);
  // Whole rupees as text here, whereas the login answer formats points with RupeeText.
  answer["points"] = std::to_string(WholeRupees(f.balances.points));
  answer["referral_code"] = a.referralCode;
  answer["banned"] = a.banned ? 1 : 0;
  ctx.Reply(req, answer);
}

// The form is checked here; the password is hashed on a worker, and the account written when
// the hash is back.
void OnRegister(const ServerContext& ctx, const Request& req) {
  PayloadReader r(req.payload);
  RegistrationForm form;
  form.username = r.Text("username", kNameLength, false);
  form.loginMode = r.Text("loginMode", 16);
  form.googleCredential = r.Text("google_id", kGoogleCredentialLength);
  form.phone = r.Text("userphone", 16);
  form.referral = r.Text("referral", 16);
  form.email = r.Text("useremail", 254);
  form.photo = r.Text("userphoto", 512);
  form.deviceToken = r.Text("device_token", kTokenLength);
  form.state = r.Text("userState", kNameLength);
  form.password = r.Raw("password", kMaxPasswordLength);
  // Staked play is for adults: the form's second box says so, and nobody registers without it.
  const std::string adult = r.OptionalText("age_confirmed", 8);
  // Only "1" or "true" counts as consent; a missing field or any other value refuses the
  // registration. An earlier reading error keeps its own message.
  if (r.ok() && adult != "1" && adult != "true") r.Fail(kConfirmAge);
  // Answered by hand rather than through Refuse, because this answer also carries the loginMode.
  if (!r.ok()) {
    net::Log("[REQ] REQ_REGISTER from connection " + std::to_string(req.session.id) + " refused: " + r.error());
    Json answer = Json::object();
    answer["result"] = "failed";
    answer["loginMode"] = form.loginMode;
    answer["message"] = r.error();
    return ctx.Reply(req, answer);
  }
  std::string googleSubject;
  // Runs before any hashing, so a form that is refused costs no worker time. It also receives
  // googleSubject, which Create uses on the next line, so the two calls have to keep this order.
  if (auto refused = ctx.accounts.RefuseRegistration(form, googleSubject)) return AnswerRegistration(ctx, req, form, *refused);
  // A Google registration has no password to hash, so the account is created at once with no hash.
  if (form.loginMode == "google") return AnswerRegistration(ctx, req, form, ctx.accounts.Create(form, googleSubject, std::nullopt));
  // Shared by the two callbacks below: the worker writes the hash and the completion reads it.
  // Both can run after this function has returned, so a local variable would not do.
  auto hash = std::make_shared<std::optional<std::string>>();
  ctx.offload.Offload(
      req, [hasher = ctx.accounts.hasher(), password = form.password, hash] { *hash = hasher.Hash(password); },
      [&ctx, form, hash](const Request& done) {
        // Uses the request handed to the completion, not the original reference, which may no
        // longer be valid by then.
        AnswerRegistration(ctx, done, form, ctx.accounts.Create(form, "", *hash));
      });
}

void AnswerSignIn(const ServerContext& ctx, const Request& req, const SignInForm& form, const SignInOutcome& outcome) {
  // The common end of every sign-in path: immediate, delayed or after a password check.
  if (outcome.kind != SignInOutcome::Kind::SignedIn) return ctx.Refuse(req, outcome.reason);
  SignInConnection(ctx, req, outcome.account.id);
  ctx.Reply(req, LoginAnswer(ctx, outcome.account, form.googleCredential));
}

// The lockouts and the account are looked up here; the password is checked on a worker.
void OnLogin(const ServerContext& ctx, const Request& req) {
  PayloadReader r(req.payload);
  SignInForm form;
  form.loginType = r.Text("logintype", 16, false);
  form.deviceToken = r.Text("device_token", kTokenLength);
  // Any other login type leaves the credentials empty, and StartSignIn has to deal with such a
  // form.
  if (form.loginType == "Google") {
    form.googleCredential = r.Text("google_id", kGoogleCredentialLength, false);
  } else if (form.loginType == "Phone") {
    form.phone = r.Text("userphone", 16, false);
    form.password = r.Raw("password", kMaxPasswordLength);
  }
  if (!r.ok()) return ctx.Refuse(req, r.error());
  Accounts::SignInStart start = ctx.accounts.StartSignIn(form, req.session.remoteAddress);
  // StartSignIn leaves three cases: an answer to send now, an answer to send after a delay, or no
  // answer yet because the password still has to be checked.
  if (start.answer && start.delayMs == 0) return AnswerSignIn(ctx, req, form, *start.answer);
  if (start.answer) {
    // The job itself is empty and serves only to carry the delay, so the handler returns at once
    // instead of waiting.
    return ctx.offload.Offload(
        req, [] {}, [&ctx, form, answer = *start.answer](const Request& done) { AnswerSignIn(ctx, done, form, answer); },
        start.delayMs);
  }
  // Written by the worker and read by the completion, so it is shared between them.
  auto verdict = std::make_shared<PasswordVerdict>();
  // The job gets copies of the hasher, the stored hash and the password, and so needs neither the
  // store nor the session. The delay from StartSignIn applies to this path too.
  ctx.offload.Offload(
      req,
      [hasher = ctx.accounts.hasher(), hash = start.account.passwordHash, password = form.password, verdict] {
        *verdict = Accounts::CheckPassword(hasher, hash, password);
      },
      [&ctx, form, account = start.account, verdict](const Request& done) {
        // The verdict is judged back in the completion, together with the account as it was looked
        // up at the start.
        AnswerSignIn(ctx, done, form, ctx.accounts.FinishSignIn(form, done.session.remoteAddress, account, *verdict));
      },
      start.delayMs);
}

void OnUpdateToken(const ServerContext& ctx, const Request& req) {
  auto account = ctx.SelfAccount(req);
  if (!account) return;
  PayloadReader r(req.payload);
  std::string token = r.Text("device_token", kTokenLength);
  if (!r.ok()) return ctx.Refuse(req, r.error());
  Status saved = SaveAccount(ctx, *account, [&](Account& a) { a.deviceToken = token; });
  if (!saved) return ctx.Refuse(req, saved.reason());
  ctx.Reply(req, ServerContext::Success());
}

void OnLogout(const ServerContext& ctx, const Request& req) {
  // Taken before Unbind, since the log line still needs the account and the connection no longer
  // has one afterwards.
  auto id = ctx.Self(req);
  if (!id) return;
  ctx.sessions.Unbind(req.session.id);
  net::Log("[ACCOUNT] connection " + std::to_string(req.session.id) + " signed out of " + std::to_string(*id));
  ctx.Reply(req, ServerContext::Success());
}

// Public profile of any player; another player's balance is not disclosed.
void OnUserInfo(const ServerContext& ctx, const Request& req) {
  auto self = ctx.Self(req, "");
  if (!self) return;
  PayloadReader r(req.payload);
  std::string wanted = r.Text("userid", 32, false);
  if (!r.ok()) return ctx.Refuse(req, r.error());
  std::optional<Account> account;
  Paisa points = 0;
  ctx.store.Read([&](StoreTxn& txn) {
    char* end = nullptr;
    long long id = std::strtoll(wanted.c_str(), &end, 10);
    // The number has to span the whole text: for "12x" parsing stops at the x, no account is
    // looked up and the answer is "Unknown player".
    if (end == wanted.c_str() + wanted.size()) account = txn.AccountById(id);
    // For another player points stays 0, so the answer keeps the same fields for everyone.
    if (account && account->id == *self) points = txn.Balance(account->id, BalanceKind::Points);
    return Status::Ok();
  });
  if (!account) return ctx.Refuse(req, "Unknown player");
  Json out = ServerContext::Success();
  out["username"] = account->username;
  out["userid"] = std::to_string(account->id);
  out["photo"] = account->photoUrl;
  out["points"] = std::to_string(WholeRupees(points));
  out["level"] = account->level;
  int referrals = 0;
  ctx.store.Read([&](StoreTxn& txn) {
    referrals = txn.CountReferrals(account->id);
    return Status::Ok();
  });
  out["referral_count"] = referrals;
  PutStats(out, account->stats);
  ctx.Reply(req, out);
}

// Takes the name and the level. The play counts the client reports are its matches on the device
// (the counts of refereed matches are the server's): kept apart and never shown. The balances it
// reports are claims and are ignored.
// The conversion of winnings to points: the same request with "updatetype" "ConvertToPoints" and
// the winnings field "-N". The server moves N from the winnings it holds; the points the client
// reports are its own display. The answer carries the balances after it.
void OnConvertToPoints(const ServerContext& ctx, const Request& req, const Account& account) {
  PayloadReader r(req.payload);
  std::string winnings = r.Text("winning_amount", 32, false);
  std::string request = r.OptionalText("convert_id", 64);
  std::optional<Paisa> amount;
  // "-250" passes and gives 250 rupees; "-" is too short and "250" lacks the sign. The tests run
  // from left to right, so substr is reached only with something after the minus.
  if (r.ok() && (winnings.size() < 2 || winnings[0] != '-' || !(amount = ParseWholeRupees(winnings.substr(1)))))
    r.Fail("Please enter a valid amount.");
  if (!r.ok()) return ctx.Refuse(req, r.error());
  // Without a convert_id the conversion gets an id made of the clock and a random number, so that
  // two separate requests do not share one.
  if (request.empty()) request = std::to_string(ctx.clock()) + ":" + std::to_string(std::random_device{}());
  auto after = ctx.wallet.ConvertWinnings(account.id, *amount, request);
  if (!after) return ctx.Refuse(req, after.reason());
  Json out = ServerContext::Success();
  out["message"] = "Points Added in Balance.";
  // These are the wallet's balances after the conversion, not figures worked out from the request.
  out["points"] = RupeeText(after->points);
  out["winning_amount"] = RupeeText(after->winnings);
  out["bonus"] = std::to_string(WholeRupees(after->bonus));
  ctx.Reply(req, out);
}

void OnUpdateUserInfo(const ServerContext& ctx, const Request& req) {
  auto account = WritableSelf(ctx, req);
  if (!account) return;
  // The object test comes first because value() works on objects only. This branch lies after
  // WritableSelf, so a blocked account cannot convert either.
  if (req.payload.is_object() && req.payload.value("updatetype", net::Json()) == "ConvertToPoints")
    return OnConvertToPoints(ctx, req, *account);
  PayloadReader r(req.payload);
  constexpr std::int64_t kMaxCount = 1'000'000'000;
  std::string username = r.Text("username", kNameLength, false);
  // Read only for the log line below; the save does not touch any balance.
  std::string points = r.Text("points", 32);
  // The lobby's pre-match report ("updatetype" "BeforePlay") carries no winnings claim.
  std::string winnings = r.OptionalText("winning_amount", 32);
  int level = static_cast<int>(r.Count("level", 0, 1'000'000));
  PlayerStats s;
  s.onlinePlayed = r.Count("online_played", 0, kMaxCount);
  s.onlineWon = r.Count("online_won", 0, kMaxCount);
  s.friendPlayed = r.Count("friend_played", 0, kMaxCount);
  s.friendWon = r.Count("friend_won", 0, kMaxCount);
  s.tokensMine = r.Count("tokenscaptured_mine", 0, kMaxCount);
  s.tokensOpponents = r.Count("tokenscaptured_opponents", 0, kMaxCount);
  s.streakCurrent = r.Count("wonstreaks_current", 0, kMaxCount);
  s.streakBest = r.Count("wonstreaks_best", 0, kMaxCount);
  // A single count outside its range refuses the whole update, so nothing is saved in part.
  if (!r.ok()) return ctx.Refuse(req, r.error());
  net::Log("[MONEY] claim ignored: account " + std::to_string(account->id) + " reported points=" + points.substr(0, 32) +
           " winning_amount=" + winnings.substr(0, 32));
  Status saved = SaveAccount(ctx, *account, [&](Account& a) {
    a.username = username;
    a.level = level;
    a.deviceStats = s;
  });
  if (!saved) return ctx.Refuse(req, saved.reason());
  Json out = ServerContext::Success();
  out["message"] = "Profile updated";
  ctx.Reply(req, out);
}

void OnUploadUserPhoto(const ServerContext& ctx, const Request& req) {
  auto account = WritableSelf(ctx, req);
  if (!account) return;
  PayloadReader r(req.payload);
  // Both tests are needed before the field is used below: the key has to exist, and get_ref throws
  // when the value is not a string.
  if (r.ok() && !(r.Has("photo_data") && req.payload["photo_data"].is_string())) r.Fail("Missing photo_data");
  if (!r.ok()) return ctx.Refuse(req, r.error());
  // The picture is stored first, because the address saved in the account is derived from the
  // stored upload.
  auto upload = ctx.uploads.Keep(account->id, upload_kind::kAvatar, req.payload["photo_data"].get_ref<const std::string&>());
  if (!upload) return ctx.Refuse(req, upload.reason());
  std::string address = ctx.AddressOf(upload.value());
  Status saved = SaveAccount(ctx, *account, [&](Account& a) { a.photoUrl = address; });
  if (!saved) return ctx.Refuse(req, saved.reason());
  net::Log("[ACCOUNT] avatar of " + std::to_string(account->id) + " stored (" + std::to_string(upload->size) + " bytes)");
  Json out = ServerContext::Success();
  // The same address goes out under both keys.
  out["photo"] = address;
  out["photo_url"] = address;
  ctx.Reply(req, out);
}

bool IsUpiId(const std::string& s) {
  auto at = s.find('@');
  // Exactly one @ with something on both sides: "name@bank" passes, while "@bank", "name@" and
  // "a@b@c" do not.
  if (at == std::string::npos || at == 0 || at + 1 == s.size() || s.find('@', at + 1) != std::string::npos) return false;
  for (char c : s) {
    // Plain ASCII ranges, so the result does not depend on the locale and accented letters are
    // refused.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == '_' || c == '@';
    if (!ok) return false;
  }
  return true;
}

void OnUpiId(const ServerContext& ctx, const Request& req) {
  auto account = WritableSelf(ctx, req);
  if (!account) return;
  PayloadReader r(req.payload);
  std::string upiId = r.Text("upi_id", 64, false);
  std::string upiName = r.Text("upi_name", kNameLength, false);
  if (r.ok() && !IsUpiId(upiId)) r.Fail("Please enter a valid UPI id (name@bank)");
  if (!r.ok()) return ctx.Refuse(req, r.error());
  // Id and name are set in one write, so they cannot end up from two different requests.
  Status saved = SaveAccount(ctx, *account, [&](Account& a) {
    a.payout.upiId = upiId;
    a.payout.upiName = upiName;
  });
  if (!saved) return ctx.Refuse(req, saved.reason());
  Json out = ServerContext::Success();
  out["upi_id"] = upiId;
  out["upi_name"] = upiName;
  ctx.Reply(req, out);
}

void OnBankInfo(const ServerContext& ctx, const Request& req) {
  auto account = WritableSelf(ctx, req);
  if (!account) return;
  PayloadReader r(req.payload);
  std::string holder = r.Text("acc_holder", kNameLength, false);
  std::string bank = r.Text("bank_name", kNameLength, false);
  // The request calls this field "acc_num", while the login answer returns it as "acc_number".
  std::string number = r.Text("acc_num", 34, false);
  std::string ifsc = r.Text("ifsc", 34, false);
  if (!r.ok()) return ctx.Refuse(req, r.error());
  Status saved = SaveAccount(ctx, *account, [&](Account& a) {
    a.payout.accHolder = holder;
    a.payout.bankName = bank;
    a.payout.accNumber = number;
    a.payout.ifsc = ifsc;
    // The bank's name also serves as its id, so after this "bank_id" and "bank_name" carry the
    // same text in the login answer.
    a.payout.bankId = bank;
  });
  if (!saved) return ctx.Refuse(req, saved.reason());
  ctx.Reply(req, ServerContext::Success());
}

}  // namespace

void AddAccountHandlers(Router& router, const ServerContext& ctx) {
  // The stored callback keeps ctx by reference and the handler by value, so ctx has to live as
  // long as the router may call it.
  auto add = [&](const char* event, const char* answer, void (*fn)(const ServerContext&, const Request&)) {
    router.Add(event, answer, [&ctx, fn](const Request& req) { fn(ctx, req); });
  };
  // The answer's name is given separately for each event because it cannot be derived: REQ_UPI_ID,
  // for example, is answered by REQ_UPI_RESULT.
  add("REQ_VALID_PHONE", "REQ_VALID_PHONE_RESULT", OnValidPhone);
  add("REQ_REGISTER", "GET_REGISTER_RESULT", OnRegister);
  add("REQ_LOGIN", "GET_LOGIN_RESULT", OnLogin);
  add("REQ_UPDATE_TOKEN", "REQ_UPDATE_TOKEN_RESULT", OnUpdateToken);
  add("REQ_LOGOUT", "REQ_LOGOUT_RESULT", OnLogout);
  add("REQ_USER_INFO", "GET_USERINFO_RESULT", OnUserInfo);
  add("REQ_UPDATE_USERINFO", "REQ_UPDATE_USERINFO_RESULT", OnUpdateUserInfo);
  add("UPLOAD_USER_PHOTO", "UPLOAD_USER_PHOTO_RESULT", OnUploadUserPhoto);
  add("REQ_UPI_ID", "REQ_UPI_RESULT", OnUpiId);
  add("REQ_BANK_INFO", "REQ_UPDATE_BANKINFO_RESULT", OnBankInfo);
}

// Registers all handler groups on one router with the same context, which therefore has to outlive
// the router's use of them.
void AddAllHandlers(Router& router, const ServerContext& ctx) {
  AddAccountHandlers(router, ctx);
  AddSettingsHandlers(router, ctx);
  AddMoneyHandlers(router, ctx);
  AddRecordHandlers(router, ctx);
  AddResponsiblePlayHandlers(router, ctx);
}

}  // namespace server
