// The Google sign-in flow: configuration, the loopback redirect, the code exchange, the claims.
#include "lobby/GoogleSignIn.h"

#include <openssl/crypto.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "appstate/GameManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "net/HttpClient.h"
#include "net/Json.h"
#include "net/LoopbackListener.h"
#include "net/OAuth.h"
#include "net/Url.h"

#ifndef LUDO_GOOGLE_CLIENT_ID
#define LUDO_GOOGLE_CLIENT_ID ""
#endif
#ifndef LUDO_GOOGLE_CLIENT_SECRET
#define LUDO_GOOGLE_CLIENT_SECRET ""
#endif

namespace {

using Outcome = GoogleSignInOutcome;

constexpr const char* kPageDone =
    "<!doctype html><meta charset=utf-8><title>Ludo</title>"
    "<h1>Signed in with Google</h1><p>You can close this window and return to Ludo.</p>";
constexpr const char* kPageFailed =
    "<!doctype html><meta charset=utf-8><title>Ludo</title>"
    "<h1>Google sign-in did not complete</h1><p>You can close this window and return to Ludo.</p>";

// The first of: the environment variable, the stored setting, the build's value, the default.
std::string Configured(const char* variable, const char* setting, const char* built, const char* fallback) {
  if (const char* env = std::getenv(variable); env && *env) return env;
  if (auto stored = engine::Platform::Get().settings().GetString(setting); stored && !stored->empty()) return *stored;
  if (built && *built) return built;
  return fallback;
}

// https anywhere, http only to this machine: the code and its verifier never cross a network in clear.
bool SafeEndpoint(const std::string& address) {
  std::string scheme = address.substr(0, address.find("://"));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto url = net::ParseUrl(address);
  if (!url || url->host.empty()) return false;
  if (scheme == "https") return true;
  return scheme == "http" && (url->host == "127.0.0.1" || url->host == "::1" || url->host == "localhost");
}

// An error code from the provider, fit to show: its plain characters, at most 64 of them.
std::string Plain(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (out.size() == 64) break;
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ' ') out += c;
  }
  return out.empty() ? "unknown error" : out;
}

std::string TextClaim(const net::Json& claims, const char* key) {
  auto it = claims.find(key);
  return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool SameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

GoogleSignInResult Failure(Outcome outcome, std::string message) {
  GoogleSignInResult r;
  r.outcome = outcome;
  r.message = std::move(message);
  return r;
}

}  // namespace

GoogleSignInSettings GoogleSignInSettings::FromConfiguration() {
  GoogleSignInSettings s;
  s.clientId = Configured("LUDO_GOOGLE_CLIENT_ID", "GoogleClientId", LUDO_GOOGLE_CLIENT_ID, "");
  s.clientSecret = Configured("LUDO_GOOGLE_CLIENT_SECRET", "GoogleClientSecret", LUDO_GOOGLE_CLIENT_SECRET, "");
  s.authorizationEndpoint = Configured("LUDO_GOOGLE_AUTH_URL", "GoogleAuthUrl", "", kGoogleAuthorizationEndpoint);
  s.tokenEndpoint = Configured("LUDO_GOOGLE_TOKEN_URL", "GoogleTokenUrl", "", kGoogleTokenEndpoint);
  return s;
}

// One sign-in's state, on the main thread. Work that comes back later (the browser, the token
// endpoint, the timeout) holds a weak pointer and the attempt it belongs to, so it finds nothing to
// do once the sign-in ended or another began.
struct GoogleSignIn::Flow : std::enable_shared_from_this<Flow> {
  explicit Flow(GoogleSignInSettings s) : settings(std::move(s)) {}

  GoogleSignInSettings settings;
  std::uint64_t attempt = 0;
  bool running = false;
  bool codeReceived = false;
  Done done;
  std::string state;
  std::string verifier;
  std::string redirectUri;
  std::unique_ptr<net::LoopbackListener> listener;
  std::unique_ptr<net::HttpClient> http;  // kept across attempts; made on first use

  void Begin(Done onDone);
  std::string OpenListener();
  std::string AuthorizationUrl() const;
  void OnBrowser(const net::LoopbackRequest& request, const net::LoopbackReply& reply);
  void ExchangeCode(const std::string& code);
  void OnTokenAnswer(const net::HttpResult& answer);
  void Finish(GoogleSignInResult result);
  void Deliver(Done to, GoogleSignInResult result);

  template <class F>
  auto Guarded(F f) {
    return [weak = weak_from_this(), attempt = attempt, f = std::move(f)](auto&&... args) {
      auto self = weak.lock();
      if (self && self->running && self->attempt == attempt) f(*self, std::forward<decltype(args)>(args)...);
    };
  }
};

void GoogleSignIn::Flow::Begin(Done onDone) {
  if (running) return Deliver(std::move(onDone), Failure(Outcome::Busy, "Google sign-in is already under way"));
  if (settings.clientId.empty()) {
    engine::Log("[GOOGLE] sign-in is not set up: no client id (LUDO_GOOGLE_CLIENT_ID)");
    return Deliver(std::move(onDone), Failure(Outcome::NotSetUp, kNotSetUpMessage));
  }
  if (!SafeEndpoint(settings.authorizationEndpoint) || !SafeEndpoint(settings.tokenEndpoint)) {
    engine::LogError("[GOOGLE] sign-in is set up wrongly: its addresses must use https");
    return Deliver(std::move(onDone),
                   Failure(Outcome::NotSetUp, "Google sign-in is set up wrongly on this build (its addresses must use https)"));
  }
  ++attempt;
  running = true;
  codeReceived = false;
  done = std::move(onDone);
  try {
    state = net::oauth::RandomUrlSafe(32);
    verifier = net::oauth::MakeCodeVerifier();
  } catch (const std::exception& e) {
    return Finish(Failure(Outcome::Failed, std::string("Google sign-in could not start: ") + e.what()));
  }
  if (std::string error = OpenListener(); !error.empty())
    return Finish(Failure(Outcome::Failed, "Google sign-in could not start: " + error));
  engine::Engine::Get().RunAfter(settings.timeoutSeconds, Guarded([](Flow& self) {
    self.Finish(Failure(Outcome::TimedOut, "Google sign-in took too long; please try again"));
  }));
  engine::Log("[GOOGLE] sign-in started; the browser comes back to " + redirectUri);
  if (!engine::Platform::Get().OpenSystemBrowser(AuthorizationUrl()))
    return Finish(Failure(Outcome::Failed, "No web browser could be opened for Google sign-in"));
}

std::string GoogleSignIn::Flow::OpenListener() {
  net::LoopbackListenerSettings ls;
  ls.post = [](std::function<void()> job) { engine::Engine::Get().Post(std::move(job)); };
  listener = std::make_unique<net::LoopbackListener>(std::move(ls));
  std::string error = listener->Listen(Guarded(
      [](Flow& self, const net::LoopbackRequest& request, const net::LoopbackReply& reply) { self.OnBrowser(request, reply); }));
  if (!error.empty()) return error;
  redirectUri = "http://127.0.0.1:" + std::to_string(listener->Port()) + "/";
  return "";
}

std::string GoogleSignIn::Flow::AuthorizationUrl() const {
  return net::oauth::WithQuery(settings.authorizationEndpoint,
                               {{"client_id", settings.clientId},
                                {"redirect_uri", redirectUri},
                                {"response_type", "code"},
                                {"scope", settings.scope},
                                {"state", state},
                                {"code_challenge", net::oauth::CodeChallengeS256(verifier)},
                                {"code_challenge_method", "S256"}});
}

// The browser's visit: only GET "/" carrying the authorization answer is one; anything else (an
// icon, a stray request) gets 404 and the wait goes on.
void GoogleSignIn::Flow::OnBrowser(const net::LoopbackRequest& request, const net::LoopbackReply& reply) {
  const auto field = [&request](const char* key) {
    auto it = request.query.find(key);
    return it == request.query.end() ? std::string() : it->second;
  };
  const bool isAnswer = request.query.count("state") || request.query.count("code") || request.query.count("error");
  if (request.method != "GET" || request.path != "/" || !isAnswer || codeReceived) {
    return reply({codeReceived ? 200 : 404, "text/html; charset=utf-8", codeReceived ? kPageDone : "Not Found"});
  }
  if (!SameSecret(field("state"), state)) {
    reply({400, "text/html; charset=utf-8", kPageFailed});
    return Finish(Failure(Outcome::Failed, "Google sign-in was refused: the browser's answer did not belong to this sign-in"));
  }
  if (const std::string error = field("error"); !error.empty()) {
    reply({200, "text/html; charset=utf-8", kPageFailed});
    if (error == "access_denied") return Finish(Failure(Outcome::Declined, "Google sign-in was cancelled in the browser"));
    return Finish(Failure(Outcome::Failed, "Google sign-in failed: " + Plain(error)));
  }
  const std::string code = field("code");
  if (code.empty()) {
    reply({400, "text/html; charset=utf-8", kPageFailed});
    return Finish(Failure(Outcome::Failed, "Google sign-in failed: the browser brought back no code"));
  }
  codeReceived = true;
  reply({200, "text/html; charset=utf-8", kPageDone});
  ExchangeCode(code);
}

void GoogleSignIn::Flow::ExchangeCode(const std::string& code) {
  engine::Log("[GOOGLE] the browser came back; exchanging the code at the token endpoint");
  if (!http) {
    net::HttpClientSettings hs;
    hs.post = [](std::function<void()> job) { engine::Engine::Get().Post(std::move(job)); };
    http = std::make_unique<net::HttpClient>(std::move(hs));
  }
  net::HttpFields form = {{"client_id", settings.clientId},
                          {"code", code},
                          {"code_verifier", verifier},
                          {"redirect_uri", redirectUri},
                          {"grant_type", "authorization_code"}};
  if (!settings.clientSecret.empty()) form.emplace_back("client_secret", settings.clientSecret);
  http->PostForm(settings.tokenEndpoint, std::move(form),
                 Guarded([](Flow& self, const net::HttpResult& answer) { self.OnTokenAnswer(answer); }));
}

void GoogleSignIn::Flow::OnTokenAnswer(const net::HttpResult& answer) {
  const net::Json body = net::Json::parse(answer.body, nullptr, false);
  const bool object = !body.is_discarded() && body.is_object();
  if (!answer.ok) {
    if (answer.status == 0)
      return Finish(Failure(Outcome::Failed, "Could not reach Google to finish signing in (" + answer.error + ")"));
    const std::string why = object && body.contains("error") && body["error"].is_string()
                                ? Plain(body["error"].get<std::string>())
                                : answer.error;
    return Finish(Failure(Outcome::Failed, "Google refused the sign-in (" + why + ")"));
  }
  const std::string idToken = object ? TextClaim(body, "id_token") : std::string();
  if (idToken.empty()) return Finish(Failure(Outcome::Failed, "Google's answer held no identity token"));
  auto claims = net::oauth::ReadUnverifiedClaims(idToken);
  if (!claims || TextClaim(*claims, "sub").empty())
    return Finish(Failure(Outcome::Failed, "Google's identity token could not be read"));
  GoogleSignInResult result;
  result.outcome = Outcome::SignedIn;
  result.account = {idToken, TextClaim(*claims, "sub"), TextClaim(*claims, "name"), TextClaim(*claims, "email"),
                    TextClaim(*claims, "picture")};
  Finish(std::move(result));
}

void GoogleSignIn::Flow::Finish(GoogleSignInResult result) {
  running = false;
  state.clear();
  verifier.clear();
  redirectUri.clear();
  listener.reset();  // an answer being written to the browser still goes out
  if (result.ok())
    engine::Log("[GOOGLE] signed in; identity token of " + std::to_string(result.account.idToken.size()) + " chars");
  else
    engine::Log("[GOOGLE] sign-in ended: " + result.message);
  Deliver(std::move(done), std::move(result));
}

void GoogleSignIn::Flow::Deliver(Done to, GoogleSignInResult result) {
  if (!to) return;
  engine::Engine::Get().Post([weak = weak_from_this(), to = std::move(to), result = std::move(result)] {
    if (weak.lock()) to(result);
  });
}

GoogleSignIn::GoogleSignIn(GoogleSignInSettings settings) : flow_(std::make_shared<Flow>(std::move(settings))) {}

GoogleSignIn::~GoogleSignIn() = default;

void GoogleSignIn::Start(Done done) { flow_->Begin(std::move(done)); }

void GoogleSignIn::Cancel() {
  if (flow_->running) flow_->Finish(Failure(Outcome::Cancelled, "Google sign-in was cancelled"));
}

bool GoogleSignIn::running() const { return flow_->running; }

std::string GoogleSignIn::redirectUri() const { return flow_->redirectUri; }

const GoogleSignInSettings& GoogleSignIn::settings() const { return flow_->settings; }

void ApplyGoogleSignIn(GameManager& gm, const GoogleAccount& account) {
  gm.GoogleID = account.idToken;
  gm.UserName = account.name;
  gm.UserEmail = account.email;
  gm.AvatarURL = account.picture;
  gm._Login_Mode = LOGIN_MODE::google;
  gm.GoogleLogined = true;
}
