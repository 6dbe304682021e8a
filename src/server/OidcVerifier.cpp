// The OpenID Connect verifier and its key cache.
#include "server/OidcVerifier.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include "net/HttpClient.h"
#include "net/Log.h"
#include "server/Jwt.h"

namespace server {

namespace {

using nlohmann::json;

// Checks Google ID tokens against cached signing keys and returns their subject.
// MakeOidcGoogleVerifier builds an OidcVerifier and calls Start before handing it out, so the
// cache has read its file or begun its first fetch by then. Verify parses the token, finds the key
// by kid, checks the signature and passes the claims to CheckIdTokenClaims; a refusal at any of
// these steps is logged and becomes nullopt. Poll must be called regularly in address mode, since
// that is where fetched keys are installed and stale ones asked for again. Verify and Poll meet in
// KeyCache, whose mutex covers the keys and the refresh state.
constexpr std::int64_t kDefaultMaxAgeSeconds = 3600;
constexpr std::int64_t kLongestMaxAgeSeconds = 24 * 3600;
constexpr std::size_t kMaxSubjectLength = 255;
constexpr long kMaxKeySetBytes = 1024 * 1024;

// A value that is not a JSON string matches nothing, so a number or null is refused instead of
// making get_ref throw. The comparison is exact, case included.
bool OneOf(const std::vector<std::string>& accepted, const json& value) {
  return value.is_string() &&
         std::find(accepted.begin(), accepted.end(), value.get_ref<const std::string&>()) != accepted.end();
}

bool AudienceMatches(const json& aud, const std::vector<std::string>& audiences) {
  // One accepted entry in the list is enough; an empty list matches nothing and is refused.
  if (aud.is_array()) return std::any_of(aud.begin(), aud.end(), [&](const json& a) { return OneOf(audiences, a); });
  return OneOf(audiences, aud);
}

// A NumericDate claim; nullopt when absent or not a finite number.
std::optional<double> SecondsOf(const json& claims, const char* key) {
  auto it = claims.find(key);
  if (it == claims.end() || !it->is_number()) return std::nullopt;
  double v = it->get<double>();
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

bool IsPrintable(const std::string& s) {
  // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as control characters where
  // char is signed.
  return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The max-age of a Cache-Control header, within a minute and a day; the default without one.
std::int64_t FreshSeconds(const net::HttpResult& result) {
  for (const auto& [name, value] : result.headers) {
    if (name != "cache-control") continue;
    std::string lower = value;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    auto at = lower.find("max-age=");
    // A Cache-Control header without max-age does not end the search; a later one may still carry
    // it.
    if (at == std::string::npos) continue;
    std::int64_t seconds = 0;
    std::size_t i = at + 8;
    // Stopping once the longest age is reached keeps a long run of digits from overflowing.
    // "max-age=99999999" stops at 99999 and is clamped to 86400; "max-age=30" becomes 60, as does
    // a max-age with no digits, which reads as 0.
    for (; i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i])) && seconds < kLongestMaxAgeSeconds;
         ++i)
      seconds = seconds * 10 + (lower[i] - '0');
    return std::clamp(seconds, kJwksMinRefreshSeconds, kLongestMaxAgeSeconds);
  }
  return kDefaultMaxAgeSeconds;
}

std::string KeysText(std::size_t count) { return std::to_string(count) + (count == 1 ? " signing key" : " signing keys"); }

// The provider's keys by kid, from its address or its file. Find may be called from any thread;
// the HTTP client's completions run inside Poll().
class KeyCache {
 public:
  KeyCache(const OidcSettings& settings, Clock clock) : settings_(settings), clock_(std::move(clock)) {}

  // Reads the file, or starts the first fetch of the address.
  Status Start() {
    // The start counts as an attempt, so a Poll() right after it does not ask for the keys a
    // second time while the cache is still empty.
    attempted_ = true;
    lastAttempt_ = clock_();
    // In file mode http_ stays null, which is how Poll() knows it has nothing to do. A file that
    // fails to load is reported to the caller, while a failed first fetch only shows up later in
    // the log.
    if (FromFile()) return LoadFile();
    net::HttpClientSettings http;
    http.timeoutMs = 10000;
    http.connectTimeoutMs = 5000;
    http.maxResponseBytes = kMaxKeySetBytes;
    http_ = std::make_unique<net::HttpClient>(http);
    Fetch();
    return Status::Ok();
  }

  // The key named `kid`; when there is none, asks for a fresh key set (rate limited).
  std::optional<jwt::RsaKey> Find(const std::string& kid) {
    std::lock_guard lock(mutex_);
    auto it = keys_.find(kid);
    // The key is returned as a copy, because Install may replace the whole map as soon as the lock
    // is released.
    if (it != keys_.end()) return it->second;
    Refresh();
    // With an address, Refresh has only started the request, so this second look still finds
    // nothing and the token is refused.
    it = keys_.find(kid);  // a key file is read at once
    if (it == keys_.end()) return std::nullopt;
    return it->second;
  }

  void Poll() {
    if (!http_) return;
    // The lock is held while the client runs its completions, so OnFetched and Install change the
    // keys without locking. Taking mutex_ again inside them would deadlock, as it is not
    // recursive.
    std::lock_guard lock(mutex_);
    http_->Poll();
    // An empty cache is retried even before staleAt_, which covers a failed first fetch. Refresh
    // still applies its own limit, so frequent polling does not mean frequent requests.
    if (keys_.empty() || clock_() >= staleAt_) Refresh();
  }

 private:
  bool FromFile() const { return !settings_.jwksFile.empty(); }
  std::string Source() const { return FromFile() ? settings_.jwksFile.string() : settings_.jwksUrl; }

  // Called with mutex_ held, from Find and Poll.
  void Refresh() {
    EpochSeconds now = clock_();
    // Either a running fetch or a recent attempt stops a new one. After an attempt at second 1000,
    // a call at 1059 returns here and one at 1060 goes ahead. attempted_ keeps the initial 0 in
    // lastAttempt_ from being taken for a real time.
    if (fetching_ || (attempted_ && now < lastAttempt_ + kJwksMinRefreshSeconds)) return;
    attempted_ = true;
    // Set before the outcome is known, so failures are rate limited just as successes are.
    lastAttempt_ = now;
    if (!FromFile()) return Fetch();
    Status loaded = LoadFile();
    if (!loaded) net::LogWarning("[GOOGLE] " + loaded.reason() + "; the keys known before stay in use");
  }

  Status LoadFile() {
    std::ifstream in(settings_.jwksFile, std::ios::binary);
    if (!in) return Status::Refuse("cannot read the Google key file " + Source());
    std::ostringstream text;
    text << in.rdbuf();
    auto keys = jwt::ReadKeySet(text.str());
    if (!keys) return Status::Refuse("the Google key file " + Source() + " is not usable: " + keys.reason());
    // The 0 seconds have no effect on a file: Poll() returns early without a client, so the file
    // is read again only when Find meets an unknown kid.
    Install(std::move(keys.value()), 0);
    return Status::Ok();
  }

  void Fetch() {
    fetching_ = true;
    // The completion holds a bare this, so the cache must stay where it is and outlive the client.
    http_->Get(settings_.jwksUrl, [this](const net::HttpResult& result) { OnFetched(result); });
  }

  void OnFetched(const net::HttpResult& result) {
    // Cleared before the result is looked at; if a failure left it set, Refresh would never fetch
    // again.
    fetching_ = false;
    if (!result.ok) {
      net::LogWarning("[GOOGLE] cannot fetch the signing keys from " + Source() + ": " + result.error);
      // Returning here leaves keys_ and staleAt_ as they were: the old keys go on verifying tokens
      // and Poll() keeps trying.
      return;
    }
    auto keys = jwt::ReadKeySet(result.body);
    if (!keys) {
      net::LogWarning("[GOOGLE] the signing keys from " + Source() + " are not usable: " + keys.reason());
      return;
    }
    Install(std::move(keys.value()), FreshSeconds(result));
  }

  void Install(jwt::KeySet keys, std::int64_t freshSeconds) {
    // The new set replaces the old one entirely, so a key the provider has withdrawn stops
    // verifying tokens.
    keys_ = std::move(keys);
    staleAt_ = clock_() + freshSeconds;
    std::string fresh = FromFile() ? "" : " (fresh for " + std::to_string(freshSeconds) + " s)";
    net::Log("[GOOGLE] " + KeysText(keys_.size()) + " loaded from " + Source() + fresh);
  }

  // A reference to the verifier's own settings, which must outlive this cache.
  const OidcSettings& settings_;
  Clock clock_;
  std::mutex mutex_;  // guards what follows
  jwt::KeySet keys_;
  bool attempted_ = false;
  EpochSeconds lastAttempt_ = 0;
  EpochSeconds staleAt_ = 0;
  bool fetching_ = false;
  std::unique_ptr<net::HttpClient> http_;  // last: its completions use the members above
};

class OidcVerifier final : public GoogleVerifier {
 public:
  OidcVerifier(OidcSettings settings, Clock clock)
      : settings_(std::move(settings)), clock_(std::move(clock)), cache_(settings_, clock_) {}

  Status Start() { return cache_.Start(); }

  std::optional<std::string> Verify(std::string_view credential) const override {
    auto subject = Check(credential);
    if (!subject) {
      net::Log("[GOOGLE] sign-in refused: " + subject.reason());
      return std::nullopt;
    }
    return std::move(subject.value());
  }

  void Poll() override { cache_.Poll(); }

 private:
  Result<std::string> Check(std::string_view credential) const {
    auto token = jwt::ReadRs256(credential);
    if (!token) return token.status();
    auto key = cache_.Find(token->kid);
    // This is also the answer while the first fetch is under way; the same token can pass once the
    // keys are in.
    if (!key) return Status::Refuse("no published key has the token's kid");
    if (!key->VerifyRs256(token->signingInput, token->signature))
      return Status::Refuse("the token's signature does not match");
    // The claims are judged only after the signature matches, so nothing in an unsigned or altered
    // token decides the outcome.
    return CheckIdTokenClaims(token->claims, settings_, clock_());
  }

  // Declared before cache_, which refers to it: members are built in this order and destroyed in
  // reverse.
  OidcSettings settings_;
  Clock clock_;
  // A cache of the provider's keys: filling it does not change what Verify means.
  mutable KeyCache cache_;
};

}  // namespace

Result<std::string> CheckIdTokenClaims(const json& claims, const OidcSettings& settings, EpochSeconds now) {
  const auto skew = static_cast<double>(settings.clockSkewSeconds);
  const auto at = static_cast<double>(now);
  // The contains test must come first, since operator[] on a const object requires the key to
  // exist. Claims that are not an object fail here too.
  if (!claims.contains("iss") || !OneOf(settings.issuers, claims["iss"]))
    return Status::Refuse("the token's issuer is not accepted");
  if (!claims.contains("aud") || !AudienceMatches(claims["aud"], settings.audiences))
    return Status::Refuse("the token is meant for another audience");
  auto exp = SecondsOf(claims, "exp");
  if (!exp) return Status::Refuse("the token has no expiry");
  // With a skew of 60 and now at 1000, an expiry of 940 is refused and 941 still passes.
  if (*exp + skew <= at) return Status::Refuse("the token has expired");
  auto iat = SecondsOf(claims, "iat");
  if (!iat) return Status::Refuse("the token has no issue time");
  // With the same numbers an issue time of 1060 passes and 1061 is refused.
  if (*iat > at + skew) return Status::Refuse("the token is issued in the future");
  if (claims.contains("nbf")) {
    auto nbf = SecondsOf(claims, "nbf");
    // "nbf" may be absent, but one that is present and not a finite number is refused, not
    // ignored.
    if (!nbf || *nbf > at + skew) return Status::Refuse("the token is not valid yet");
  }
  auto sub = claims.find("sub");
  if (sub == claims.end() || !sub->is_string() || sub->get_ref<const std::string&>().empty())
    return Status::Refuse("the token names no subject");
  const std::string& subject = sub->get_ref<const std::string&>();
  // size() counts bytes, so a subject in multi-byte characters reaches the limit sooner.
  if (subject.size() > kMaxSubjectLength || !IsPrintable(subject))
    return Status::Refuse("the token's subject is not an account id");
  return subject;
}

Result<std::unique_ptr<GoogleVerifier>> MakeOidcGoogleVerifier(OidcSettings settings, Clock clock) {
  auto verifier = std::make_unique<OidcVerifier>(std::move(settings), std::move(clock));
  Status started = verifier->Start();
  if (!started) return started;
  return std::unique_ptr<GoogleVerifier>(std::move(verifier));
}

}  // namespace server
