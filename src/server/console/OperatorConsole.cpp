// The console's listener, thread, sign-in and routes.
#include "server/console/OperatorConsole.h"

#include <algorithm>
#include <map>

#include "net/Log.h"
#include "net/server/HttpText.h"
#include "server/LudoServer.h"
#include "server/SqliteStore.h"
#include "server/UploadStore.h"
#include "server/Wallet.h"
#include "server/console/ConsolePages.h"
#include "server/console/ConsoleReads.h"
#include "server/console/Operators.h"

namespace server::console {

namespace {

// The first cookie carries the session token and is sent for every path. The second carries the
// sign-in form's token, is limited to /login and is cleared by a successful sign-in.
constexpr const char* kSessionCookie = "ludo_console";
constexpr const char* kLoginCookie = "ludo_console_login";
// Checked by the handlers before they parse a form. It is below the 64 KiB body limit given to the
// transport in Create, so a body between the two sizes is answered here with a 413.
constexpr std::size_t kMaxFormBytes = 16 * 1024;

using Form = std::map<std::string, std::string>;

// A missing field and a blank one both give "". The text is cut to `limit` bytes before it is
// trimmed, so leading blanks count against the limit.
std::string Field(const Form& form, const char* key, std::size_t limit = 200) {
  auto it = form.find(key);
  if (it == form.end()) return "";
  std::string v = it->second.substr(0, limit);
  auto first = v.find_first_not_of(" \t\r\n");
  auto last = v.find_last_not_of(" \t\r\n");
  // `first` and `last` are npos together, when the text is empty or all blanks, so testing one is
  // enough. " a b " has first 1 and last 3, and gives the three characters "a b".
  return first == std::string::npos ? "" : v.substr(first, last - first + 1);
}

// Reads digits only: a sign, a blank or an empty text gives nothing. Eighteen digits reach at most
// 999,999,999,999,999,999, below the 64-bit maximum of about 9.2e18, so the multiplication cannot
// overflow. Leading zeros are accepted: "007" is 7.
std::optional<std::int64_t> Id(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Starts after the leading slash and drops empty segments, so "/deposits//12/approve/" gives
// deposits, 12 and approve. "/" gives no parts, which Page takes as the overview page.
std::vector<std::string> Parts(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 1;
  while (at <= path.size()) {
    auto slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

// Returns the first pair whose name matches exactly. The pair is split at its first '=', so a
// value may contain further ones. No header, no such cookie and an empty cookie all give "".
std::string CookieValue(const net::HttpRequest& request, const std::string& name) {
  auto it = request.headers.find("cookie");
  if (it == request.headers.end()) return "";
  std::string_view rest = it->second;
  while (!rest.empty()) {
    auto semi = rest.find(';');
    std::string_view pair = rest.substr(0, semi);
    // The last pair has no semicolon and must empty `rest` explicitly: npos + 1 wraps to 0, which
    // would keep the whole remainder and loop forever.
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    auto eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
  }
  return "";
}

// A typed name as the log shows it: only names an operator could have, never raw input.
std::string LogName(const std::string& name) { return ValidOperatorName(name) ? "\"" + name + "\"" : "(not a valid name)"; }

// A request's path as the log shows it: control characters (a decoded %0a) cannot start a line.
std::string LogPath(std::string path) {
  if (path.size() > 80) path = path.substr(0, 80) + "...";
  for (char& c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return path;
}

// Cuts at the last colon to drop the port. A client's connections come from changing ports, so
// with the port left in, the address limiter would count each connection under a key of its own.
std::string AddressOnly(const std::string& remote) {
  auto colon = remote.rfind(':');
  return colon == std::string::npos ? remote : remote.substr(0, colon);
}

// Call this after the response has its own Cache-Control header, because the default is added only
// when none is present. Other headers, such as Set-Cookie, may be added to the result.
net::HttpResponse Secured(net::HttpResponse r) {
  r.headers.push_back({"X-Content-Type-Options", "nosniff"});
  r.headers.push_back({"X-Frame-Options", "DENY"});
  r.headers.push_back({"Referrer-Policy", "no-referrer"});
  // Browsers load only styles and pictures from the console's own origin and run no scripts at
  // all. A page that needs an inline style, a script or an outside picture stays broken until this
  // policy is widened.
  r.headers.push_back({"Content-Security-Policy",
                       "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; frame-ancestors 'none'; "
                       "base-uri 'none'"});
  // The name is compared with its exact capitals, so a caller that sets its own caching must spell
  // it "Cache-Control". The style sheet and the pictures do so; other responses get no-store.
  bool cached = false;
  for (auto& [name, value] : r.headers) cached = cached || name == "Cache-Control";
  if (!cached) r.headers.push_back({"Cache-Control", "no-store"});
  return r;
}

net::HttpResponse Html(int status, std::string body) {
  net::HttpResponse r;
  r.status = status;
  r.contentType = "text/html; charset=utf-8";
  r.body = std::move(body);
  return Secured(std::move(r));
}

// A 303 makes the browser fetch the target with GET, so reloading the page reached after a form
// does not send the form again.
net::HttpResponse Redirect(const std::string& to) {
  net::HttpResponse r;
  r.status = 303;
  r.headers.push_back({"Location", to});
  return Secured(std::move(r));
}

net::HttpResponse Plain(int status, std::string text) {
  net::HttpResponse r;
  r.status = status;
  r.body = std::move(text);
  return Secured(std::move(r));
}

// Returns one of the three known words or the fallback, so a list page never receives the raw
// query text as its status. A missing parameter falls back too, which makes "pending" the list
// shown first.
std::string StatusWord(const std::string& query, const char* fallback = "pending") {
  if (query == "approved" || query == "rejected" || query == "pending") return query;
  return fallback;
}

std::string RequestStatusOf(const std::string& word) {
  if (word == "approved") return request_status::kApproved;
  if (word == "rejected") return request_status::kRejected;
  return request_status::kPending;
}

// Identity checks use status constants of their own: the page's word "approved" selects the
// verified ones here, whereas RequestStatusOf maps it to the approved requests.
std::string KycStatusOf(const std::string& word) {
  if (word == "approved") return kyc::kVerified;
  if (word == "rejected") return kyc::kRejected;
  return kyc::kPending;
}

}  // namespace

// Splits at the last colon, so the colons of a bracketed IPv6 host stay in the host: "[::1]:8471"
// gives "::1" and 8471. Text without a colon is all port, and an empty host keeps the default of
// ConsoleSettings.
Result<ConsoleSettings> ParseConsoleAddress(const std::string& address) {
  ConsoleSettings s;
  std::string host, port = address;
  auto colon = address.rfind(':');
  if (colon != std::string::npos) {
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    // The brackets are removed only as a pair. A host that still has a colon without them is
    // refused, because "::1:8471" does not show where the host ends and the port begins.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    else if (host.find(':') != std::string::npos)
      return Status::Refuse("--console takes HOST:PORT, e.g. 127.0.0.1:8471 ([::1]:8471 for IPv6)");
  }
  if (!host.empty()) s.host = host;
  // Id accepts no sign, so only the upper bound needs a check before the cast to 16 bits. "HOST:"
  // leaves an empty port, which Id refuses.
  auto number = Id(port);
  if (!number || *number > 65535) return Status::Refuse("--console needs a port from 0 to 65535");
  s.port = static_cast<std::uint16_t>(*number);
  return s;
}

// Held by a shared_ptr so that a probe's reply can keep a weak_ptr to it and find out whether the
// console still exists. Other threads reach the console's work only by posting to `queue`.
struct OperatorConsole::Shared {
  net::MainQueue queue;
  // Requests waiting for the match copy, by number (console thread only).
  std::unordered_map<std::uint64_t, std::pair<Frame, net::HttpResponder>> waiting;
  // Numbers only count up, so a late answer cannot be taken for one that belongs to a newer
  // request.
  std::uint64_t nextWait = 1;
};

// One request on the console's thread.
class OperatorConsole::Routes {
 public:
  explicit Routes(OperatorConsole& c) : c_(c) {}

  // The style sheet and the sign-in come before the session lookup because a signed-out browser
  // needs both; everything after that lookup requires a session. Each path answers once, except
  // that AskMatches may keep the responder for later. HEAD is handled like GET.
  void Serve(const net::HttpRequest& request, net::HttpResponder& respond) {
    const bool post = request.method == "POST";
    if (!post && request.method != "GET" && request.method != "HEAD") return respond(Plain(405, "Method not allowed"));
    const std::string& path = request.path;
    if (path == "/style.css") return respond(StyleSheetResponse());
    if (path == "/login") return respond(post ? SignIn(request) : LoginForm(request, "", ""));
    ConsoleSession* session = SessionOf(request);
    // A signed-out form gets a 401 page, since a redirect would drop what was typed without a
    // word. Icon and picture requests get a 404, because a redirect would answer an image request
    // with the sign-in page.
    if (!session) {
      if (post) return respond(Html(401, BarePage("Signed out", "Your session has expired. Please sign in again.")));
      if (path == "/favicon.ico" || path.rfind("/pictures/", 0) == 0) return respond(Plain(404, "Not found"));
      return respond(Redirect("/login"));
    }
    if (post) return respond(Posted(request, *session));
    if (path == "/matches") return AskMatches(*session, respond);
    respond(Page(request, *session));
  }

  // Runs on the console's thread, through the task that AskMatches posts. The entry is taken out
  // of `waiting` before the answer is sent, so a second reply with the same number finds nothing
  // and is ignored.
  void Answered(std::uint64_t wait, const std::vector<LiveMatch>& matches) {
    auto it = c_.shared_->waiting.find(wait);
    if (it == c_.shared_->waiting.end()) return;
    auto [frame, respond] = std::move(it->second);
    c_.shared_->waiting.erase(it);
    respond(Html(200, Layout(frame, "Live matches", MatchesBody(frame, matches), 5)));
  }

 private:
  EpochSeconds Now() const { return c_.clock_(); }

  // --- sessions and sign-in ---

  ConsoleSession* SessionOf(const net::HttpRequest& request) {
    std::string token = CookieValue(request, kSessionCookie);
    if (token.empty()) return nullptr;
    ConsoleSession* s = c_.sessions_.Find(token, Now());
    // The operator is read from the store again for each request, so one disabled in the meantime
    // loses the session here instead of keeping it until it expires.
    if (s && !OperatorActive(*c_.store_, s->operatorName)) {
      c_.sessions_.Close(token);
      return nullptr;
    }
    return s;
  }

  // A Max-Age of 0 deletes the cookie, but only when name and path are those it was set with: "/"
  // for the session, "/login" for the form token. Secure is added only under TLS, since browsers
  // may reject such a cookie over plain HTTP.
  std::string Cookie(const std::string& name, const std::string& value, const char* path, EpochSeconds maxAge) const {
    std::string cookie = name + "=" + value + "; Path=" + path + "; HttpOnly; SameSite=Strict; Max-Age=" +
                         std::to_string(maxAge);
    if (c_.Tls()) cookie += "; Secure";
    return cookie;
  }

  // The sign-in form's token is the login cookie's, kept while it lasts so that two tabs (or a
  // favicon fetch) do not spoil each other's form.
  net::HttpResponse LoginForm(const net::HttpRequest& request, const std::string& name, const std::string& error,
                              int status = 200) {
    std::string token = CookieValue(request, kLoginCookie);
    // The cookie is text from the client that goes into the page and back into a header, so only
    // 32 lowercase hex digits are reused. Anything else, including no cookie, is replaced with a
    // new token.
    bool hex = token.size() == 32 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!hex) token = RandomHex(16);
    net::HttpResponse r = Html(status, LoginPage(token, name, error));
    // The form and the cookie carry the same token, which SignIn compares. Each showing of the
    // form sets the cookie again and so restarts its hour of 3600 seconds.
    r.headers.push_back({"Set-Cookie", Cookie(kLoginCookie, token, "/login", 3600)});
    return r;
  }

  // The cheap checks come first: size, form token, lockout, and only then the password, whose
  // hashing is slow on purpose. Only a failed password check is recorded as a failure; an expired
  // form or an attempt during a lockout is not.
  net::HttpResponse SignIn(const net::HttpRequest& request) {
    if (request.body.size() > kMaxFormBytes) return Plain(413, "Payload Too Large");
    Form form = net::server::ParseQuery(request.body);
    std::string name = Field(form, "name", 64);
    std::string cookie = CookieValue(request, kLoginCookie);
    // An empty cookie is refused before the comparison, so a request that brings neither cookie
    // nor field does not pass as two equal values.
    if (cookie.empty() || !SameSecret(cookie, Field(form, "csrf", 64)))
      return LoginForm(request, name, "The sign-in form has expired. Please try again.", 403);
    const EpochSeconds now = Now();
    const std::string addressKey = AddressOnly(request.remoteAddress);
    // Name and address are limited separately and the longer wait counts. A lockout on either one
    // is enough to refuse the sign-in.
    EpochSeconds wait = std::max(c_.nameLimiter_->RetryAfter(name, now), c_.addressLimiter_->RetryAfter(addressKey, now));
    if (wait > 0) {
      net::Log("[CONSOLE] sign-in of " + LogName(name) + " from " + addressKey + " refused: locked out");
      // Rounds up to whole minutes, so the message never says 0: 1 second gives (1 + 59) / 60 = 1,
      // and 61 seconds give 120 / 60 = 2.
      return LoginForm(request, name, "Too many failed sign-ins. Try again in " + std::to_string((wait + 59) / 60) + " minute(s).",
                       429);
    }
    // The password is taken straight from the form and not through Field, which would trim blanks
    // and cut the length, and so change it. A missing field counts as an empty password.
    auto op = CheckOperator(*c_.store_, *c_.hasher_, name, form.count("password") ? form.at("password") : "");
    if (!op) {
      c_.nameLimiter_->RecordFailure(name, now);
      c_.addressLimiter_->RecordFailure(addressKey, now);
      net::Log("[CONSOLE] sign-in of " + LogName(name) + " from " + addressKey + " failed");
      return LoginForm(request, name, "Wrong operator name or password.", 401);
    }
    // Clears the failures of this name only. Those of the address stay, so signing in to one
    // account does not wipe out failed attempts on other names from the same place.
    c_.nameLimiter_->RecordSuccess(name);
    ConsoleSession& s = c_.sessions_.Open(op->name, now);
    net::Log("[CONSOLE] operator " + op->name + " signed in from " + addressKey);
    net::HttpResponse r = Redirect("/");
    r.headers.push_back({"Set-Cookie", Cookie(kSessionCookie, s.token, "/", ConsoleSessions::kMaxSeconds)});
    r.headers.push_back({"Set-Cookie", Cookie(kLoginCookie, "", "/login", 0)});
    return r;
  }

  // --- forms ---

  // A form from another origin, or without this session's token, changes nothing.
  bool Trusted(const net::HttpRequest& request, const ConsoleSession& s, const Form& form) const {
    auto origin = request.headers.find("origin");
    auto host = request.headers.find("host");
    // The console's no-referrer policy makes browsers send "null" as the Origin of its own forms,
    // so that value cannot be refused here. With it, or with no Origin at all, the token below
    // decides alone.
    if (origin != request.headers.end() && origin->second != "null") {
      std::string own = (c_.Tls() ? "https://" : "http://") + (host == request.headers.end() ? "" : host->second);
      if (origin->second != own) return false;
    }
    auto token = form.find("csrf");
    return token != form.end() && SameSecret(token->second, s.csrf);
  }

  // Size and form token are checked before any action, sign-out included. A completed action
  // leaves its message in the session and redirects; a refused one is answered directly with a 409
  // page that gives the reason.
  net::HttpResponse Posted(const net::HttpRequest& request, ConsoleSession& s) {
    if (request.body.size() > kMaxFormBytes) return Plain(413, "Payload Too Large");
    Form form = net::server::ParseQuery(request.body);
    if (!Trusted(request, s, form)) {
      net::Log("[CONSOLE] form " + LogPath(request.path) + " of operator " + s.operatorName + " refused: no valid form token");
      return Html(403, BarePage("Refused",
                                "This form did not come from this console or has expired. Reload the page and try again.",
                                "/", "Back to the console"));
    }
    if (request.path == "/logout") {
      net::Log("[CONSOLE] operator " + s.operatorName + " signed out");
      // Copied so that the argument of Close does not live inside the session being closed. `s`
      // must not be used after that call.
      std::string token = s.token;
      c_.sessions_.Close(token);
      net::HttpResponse r = Redirect("/login");
      r.headers.push_back({"Set-Cookie", Cookie(kSessionCookie, "", "/", 0)});
      return r;
    }
    std::vector<std::string> parts = Parts(request.path);
    // An action path has exactly three parts: "/deposits/12/approve" is what = deposits, id = 12
    // and verb = approve. Any other shape, or an id that is not a number, ends in a 404.
    auto id = parts.size() == 3 ? Id(parts[1]) : std::nullopt;
    if (!id) return Plain(404, "Not found");
    const std::string& what = parts[0];
    const std::string& verb = parts[2];
    const std::string actor = ActorName(s.operatorName);
    const std::string note = Field(form, "note");
    std::string back = "/" + what, done;
    // Starts as a refusal, so a pair that no branch below handles, such as deposits with "ban", is
    // answered as an unknown action.
    Status status = Status::Refuse("Unknown action");
    if ((what == "deposits" || what == "withdrawals" || what == "kyc") && (verb == "approve" || verb == "reject")) {
      bool approve = verb == "approve";
      if (what == "deposits") status = c_.wallet_->DecideDeposit(*id, approve, actor, note);
      if (what == "withdrawals") status = c_.wallet_->DecideWithdrawal(*id, approve, actor, note);
      if (what == "kyc") status = c_.wallet_->DecideKyc(*id, approve, actor, note);
      const char* noun = what == "deposits" ? "Deposit " : what == "withdrawals" ? "Withdrawal " : "Identity check ";
      done = noun + std::to_string(*id) + (approve ? (what == "kyc" ? " verified" : " approved") : " rejected");
    } else if (what == "accounts") {
      back = "/accounts/" + std::to_string(*id);
      status = AccountAction(*id, verb, form, actor, done);
    }
    // Built after the action and before the new message is stored: a refusal page shows whatever
    // message was still pending, and a success replaces it.
    Frame frame = FrameOf(s, what);
    if (!status) {
      net::Log("[CONSOLE] " + LogPath(request.path) + " by operator " + s.operatorName + " refused: " + status.reason());
      return Html(409, RefusalPage(frame, status.reason(), back));
    }
    net::Log("[CONSOLE] " + LogPath(request.path) + " by operator " + s.operatorName + ": " + done);
    // The redirect leads to a separate request, so the message waits in the session until the next
    // FrameOf picks it up.
    s.flash = done;
    s.flashIsError = false;
    return Redirect(back);
  }

  // `done` is filled in before the wallet has decided, so it holds a success text even when the
  // returned status is a refusal. Posted reads it only after checking the status.
  Status AccountAction(AccountId id, const std::string& verb, const Form& form, const std::string& actor,
                       std::string& done) {
    const std::string note = Field(form, "note");
    if (verb == "ban" || verb == "unban") {
      done = "Account " + std::to_string(id) + (verb == "ban" ? " banned" : " unbanned");
      return c_.wallet_->SetBanned(id, verb == "ban", actor, note);
    }
    if (verb != "credit" && verb != "debit") return Status::Refuse("Unknown action");
    auto kind = KindFromName(Field(form, "kind"));
    auto amount = ParseRupees(Field(form, "amount", 20));
    std::string reason = Field(form, "reason");
    std::string ref = Field(form, "ref", 64);
    if (!kind) return Status::Refuse("Choose points, winnings or bonus");
    // The verb alone sets the direction, so the amount must be positive: a debit of -5 would be
    // negated below and become a credit.
    if (!amount || *amount <= 0) return Status::Refuse("The amount must be a positive number of PKR (12.50)");
    if (reason.empty()) return Status::Refuse("Credit and debit need a reason");
    // Without a reference from the operator a random one is made, so that two separate adjustments
    // do not share the same "console:" reference.
    if (ref.empty()) ref = RandomHex(8);
    bool credit = verb == "credit";
    done = std::string(credit ? "Credited " : "Debited ") + RupeeText(*amount) + " " + std::string(KindName(*kind)) +
           (credit ? " to" : " from") + " account " + std::to_string(id);
    return c_.wallet_->Adjust(id, *kind, credit ? *amount : -*amount, reason, "console:" + ref, actor);
  }

  // --- pages ---

  Frame FrameOf(ConsoleSession& s, const std::string& section) {
    // The pending message is copied into the frame and then cleared, so it is shown once. Build
    // one frame per response; a second would find the message already gone.
    Frame f{s.operatorName, s.csrf, s.flash, s.flashIsError, section};
    s.flash.clear();
    return f;
  }

  net::HttpResponse StyleSheetResponse() {
    net::HttpResponse r;
    r.contentType = "text/css; charset=utf-8";
    r.body = StyleSheet();
    r.headers.push_back({"Cache-Control", "private, max-age=300"});
    return Secured(std::move(r));
  }

  // The matches may be read only on the game server's handler thread, so the responder is parked
  // under a number and the console's thread goes on with other requests until the copy arrives.
  // Without a probe the page is answered at once with an empty list.
  void AskMatches(ConsoleSession& s, net::HttpResponder& respond) {
    Frame frame = FrameOf(s, "matches");
    if (!c_.probe_) return respond(Html(200, Layout(frame, "Live matches", MatchesBody(frame, {}), 5)));
    std::uint64_t wait = c_.shared_->nextWait++;
    c_.shared_->waiting.emplace(wait, std::make_pair(frame, respond));
    // The reply may come on any thread, even after the console is gone; then the lock fails and
    // `self` is never touched. Otherwise `self` is used only inside the posted task, which runs
    // while the queue is drained, by the console's thread or by the destructor, when routes_ still
    // exists.
    std::weak_ptr<Shared> weak = c_.shared_;
    Routes* self = this;
    c_.probe_([weak, self, wait](std::vector<LiveMatch> matches) {
      auto shared = weak.lock();
      if (!shared) return;
      shared->queue.Post([self, wait, matches = std::move(matches)] { self->Answered(wait, matches); });
    });
  }

  net::HttpResponse Page(const net::HttpRequest& request, ConsoleSession& s) {
    std::vector<std::string> parts = Parts(request.path);
    auto query = [&](const char* key) {
      auto it = request.query.find(key);
      return it == request.query.end() ? std::string() : it->second.substr(0, 64);
    };
    if (parts.empty()) return Html(200, Layout(FrameOf(s, "overview"), "Overview", OverviewBody({}, ReadOverview(*c_.store_, Now()))));
    const std::string& what = parts[0];
    // Answered before any FrameOf call, so that loading a picture does not use up the message
    // meant for the next page.
    if (what == "pictures" && parts.size() == 2) return PictureResponse(parts[1]);
    if (parts.size() == 1) {
      std::string status = StatusWord(query("status"));
      if (what == "deposits") {
        Frame f = FrameOf(s, what);
        return Html(200, Layout(f, "Deposits", DepositsBody(f, status, ReadDeposits(*c_.store_, RequestStatusOf(status)))));
      }
      if (what == "withdrawals") {
        Frame f = FrameOf(s, what);
        return Html(200, Layout(f, "Withdrawals", WithdrawalsBody(f, status, ReadWithdrawals(*c_.store_, RequestStatusOf(status)))));
      }
      if (what == "kyc") {
        Frame f = FrameOf(s, what);
        return Html(200, Layout(f, "Identity checks", KycBody(f, status, ReadKyc(*c_.store_, KycStatusOf(status)))));
      }
      if (what == "accounts") {
        Frame f = FrameOf(s, what);
        std::string q = query("q");
        return Html(200, Layout(f, "Accounts", AccountsBody(f, q, ReadAccounts(*c_.store_, q))));
      }
    }
    if (what == "accounts" && parts.size() == 2) {
      auto id = Id(parts[1]);
      // A malformed id and an unknown account both leave `view` empty and get the same 404. The
      // later use of *id is valid because a view exists only when the id was parsed.
      auto view = id ? ReadAccount(*c_.store_, *id) : std::nullopt;
      Frame f = FrameOf(s, what);
      if (!view) return Html(404, RefusalPage(f, "No such account", "/accounts"));
      return Html(200, Layout(f, "Account " + std::to_string(*id), AccountBody(f, *view)));
    }
    return Html(404, RefusalPage(FrameOf(s, ""), "No such page", "/"));
  }

  // Pictures by their token only: a token is 32 hex digits, looked up in the store, so no text
  // of the request ever becomes part of a file name.
  net::HttpResponse PictureResponse(const std::string& token) {
    // An unknown token and a file that cannot be read give the same 404.
    auto upload = c_.uploads_->Find(token);
    auto bytes = upload ? c_.uploads_->ReadBytes(*upload) : std::nullopt;
    if (!bytes) return Plain(404, "Not found");
    net::HttpResponse r;
    r.contentType = upload->mime;
    r.body = std::move(*bytes);
    r.headers.push_back({"Cache-Control", "private, no-store"});
    r.headers.push_back({"Content-Disposition", "inline"});
    return Secured(std::move(r));
  }

  OperatorConsole& c_;
};

// Builds each part after the ones it refers to: store, uploads, wallet, then the routes and the
// transport. They keep pointing into this heap object, so it is handed over by pointer and never
// moved. Nothing listens until Start.
Result<std::unique_ptr<OperatorConsole>> OperatorConsole::Create(const ServerConfig& config,
                                                                 const std::filesystem::path& dataDir,
                                                                 ConsoleSettings settings, Clock clock, MatchesProbe probe) {
  // libsodium must be initialised before its hashing and random functions are used, so this
  // precedes everything else.
  if (!InitSecrets()) return Status::Refuse("libsodium cannot start");
  auto store = SqliteStore::Open(DatabasePath(dataDir));
  if (!store) return store.status();
  std::unique_ptr<OperatorConsole> c(new OperatorConsole());
  c->config_ = config;
  c->settings_ = std::move(settings);
  c->clock_ = std::move(clock);
  c->probe_ = std::move(probe);
  c->store_ = std::move(store.value());
  c->uploads_ = std::make_unique<UploadStore>(UploadsPath(dataDir), *c->store_, c->clock_, c->config_.maxUploadBytes);
  c->wallet_ = std::make_unique<Wallet>(c->config_, *c->store_, *c->uploads_, c->clock_);
  c->hasher_ = std::make_unique<PasswordHasher>(c->config_.passwordOpslimit, c->config_.passwordMemlimit);
  SignInLimiter::Rules rules{c->config_.signinMaxFailures, c->config_.signinWindowSeconds, c->config_.signinLockoutSeconds};
  c->nameLimiter_ = std::make_unique<SignInLimiter>(rules);
  // The two limiters share the window and the lockout time and differ only in how many failures
  // they allow.
  rules.maxFailures = c->config_.signinAddressMaxFailures;
  c->addressLimiter_ = std::make_unique<SignInLimiter>(rules);
  c->shared_ = std::make_shared<Shared>();
  c->routes_ = std::make_unique<Routes>(*c);

  net::SocketIOServerSettings s;
  s.host = c->settings_.host;
  s.port = c->settings_.port;
  s.socketIo = false;
  s.maxHttpBody = 64 * 1024;
  s.certFile = c->settings_.certFile;
  s.keyFile = c->settings_.keyFile;
  // Callbacks of the transport go through the console's queue, so sessions, limiters and `waiting`
  // are used by one thread and need no lock.
  s.post = c->shared_->queue.AsPoster();
  c->transport_ = std::make_unique<net::SocketIOServer>(s);
  OperatorConsole* self = c.get();
  c->transport_->OnHttp([self](const net::HttpRequest& request, net::HttpResponder respond) {
    self->Serve(request, std::move(respond));
  });
  return c;
}

// The order matters. The thread is joined first, so no request is being served; then the transport
// stops. Tasks still queued run here, while routes_ exists, and may still add to `waiting`, which
// is therefore cleared after them. The transport goes last, when the parked responders have been
// released.
OperatorConsole::~OperatorConsole() {
  stopping_.store(true);
  if (thread_.joinable()) thread_.join();
  if (transport_) transport_->Stop();
  if (shared_) {
    shared_->queue.Drain();
    shared_->waiting.clear();
  }
  transport_.reset();
}

// A failed bind returns before the thread exists, which the destructor allows for with joinable().
// The 100 ms wait bounds how long an idle loop takes to notice stopping_.
bool OperatorConsole::Start() {
  if (!transport_->Start()) return false;
  thread_ = std::thread([this] {
    while (!stopping_.load()) shared_->queue.WaitAndDrain(std::chrono::milliseconds(100));
  });
  net::Log("[CONSOLE] operators' console on " + std::string(Tls() ? "https://" : "http://") + settings_.host + ":" +
           std::to_string(Port()));
  return true;
}

// Asks the transport and not the settings, where 0 only means that a free port is to be picked.
std::uint16_t OperatorConsole::Port() const { return transport_->Port(); }
bool OperatorConsole::Tls() const { return transport_->Tls(); }

void OperatorConsole::Serve(const net::HttpRequest& request, net::HttpResponder respond) {
  routes_->Serve(request, respond);
}

}  // namespace server::console
