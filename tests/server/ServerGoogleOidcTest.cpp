// Google sign-in by OpenID Connect ID tokens: the real server, over its real transport, checks the
// tokens of a loopback identity-provider stand-in against the key set the stand-in serves.
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>

#include "IdentityProviderStandIn.h"
#include "ServerTestKit.h"
#include "server/Jwt.h"
#include "server/OidcVerifier.h"

namespace oidctest {

namespace {

using servertest::Fields;
using servertest::Json;
using servertest::Text;
using Claims = nlohmann::json;

// Signs ID tokens with test keys, sends them to an in-process server as sign-in or registration
// requests, and checks both the answer and the reason the server logs. The fixture ties a key
// provider, a movable clock and a log capture to one server, which must hold the provider's keys
// before the first token is sent. Token times and key ages follow the movable clock, while waits
// for background work follow real time. The last three tests need no provider: they cover a key
// file that stops the start, the reading of key sets and the parsing of settings.
constexpr const char* kClientId = "1234-web.apps.googleusercontent.com";
// The one message a client gets whichever check its token failed; the precise reason appears in
// the server's log. A valid token of an unregistered account gets a different message.
constexpr const char* kRefusal = "Google sign-in could not be verified";

Json GoogleLogin(const std::string& token) {
  return Fields({{"logintype", "Google"}, {"device_token", "device-g"}, {"google_id", token}});
}

// The mode is spelled "google" here but "Google" in a sign-in's logintype. Phone and password stay
// empty, since the token alone proves the identity.
Json GoogleRegister(const std::string& token, const std::string& name) {
  return Fields({{"username", name}, {"loginMode", "google"}, {"google_id", token}, {"userphone", ""},
                 {"referral", ""}, {"useremail", "player@example.com"}, {"userphoto", ""},
                 {"device_token", "device-g"}, {"userState", "Punjab"}, {"password", ""},
                 {"age_confirmed", "1"}});
}

class GoogleOidc : public ::testing::Test {
 protected:
  // Publishing in the constructor puts the key in place before any Start, so the server's first
  // fetch finds it. The max-age of 600 sets when that key set runs out.
  GoogleOidc() : key_("key-2025-a") { provider_.Publish({&key_}, "public, max-age=600"); }

  server::ServerConfig Config() const {
    server::ServerConfig c = servertest::FastConfig();
    c.googleVerifier = "oidc";
    c.googleClientIds = {kClientId};
    c.googleJwksUrl = provider_.JwksUrl();
    return c;
  }

  // Starts the server and waits until it holds the provider's keys.
  void Start(server::ServerConfig config) {
    // The server takes its time from clock_, so Advance moves token expiry and key age without
    // real waiting.
    server_ = std::make_unique<servertest::InProcessServer>(dir_.path(), std::move(config), clock_.AsClock());
    // Without this wait a test's first token could reach the server before its keys and be
    // refused.
    ASSERT_TRUE(WaitForLog("signing key", 1));
  }
  void Start() { Start(Config()); }

  // Polls until at least `count` lines match, measured in real time because clock_ moves
  // separately from the server's threads. Gives up with false after 10 seconds.
  bool WaitForLog(std::string_view text, int count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log_.Count(text) < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // A Google ID token's claims for `sub`, issued a moment ago and valid for an hour.
  Claims ClaimsFor(const std::string& sub) const {
    std::int64_t now = clock_.Now();
    // The azp differs from the configured client id while aud equals it, so the tokens that pass
    // also show that acceptance does not need azp to match. Lifetime is 5 + 3595 = 3600 seconds.
    return {{"iss", "https://accounts.google.com"}, {"azp", "1234-android.apps.googleusercontent.com"},
            {"aud", kClientId}, {"sub", sub}, {"email", "player@example.com"}, {"email_verified", true},
            {"iat", now - 5}, {"exp", now + 3595}};
  }

  // Each request opens its own connection, so no sign-in carries over from one request to the
  // next. A failed connection yields a null Json.
  Json Ask(const std::string& event, const Json& payload, const std::string& answer) {
    servertest::TestClient c(server_->Port());
    if (!c.Connect()) return Json();
    return c.Ask(event, payload, answer);
  }
  Json Login(const std::string& token) { return Ask("REQ_LOGIN", GoogleLogin(token), "GET_LOGIN_RESULT"); }
  Json Register(const std::string& token, const std::string& name = "Gul") {
    return Ask("REQ_REGISTER", GoogleRegister(token, name), "GET_REGISTER_RESULT");
  }
  // Signs in with `token` until it passes (the keys arrive in the background); the last answer.
  Json LoginOnceKeysArrive(const std::string& token) {
    // The deadline is in real time. When it passes, the last failed answer is returned, so the
    // caller still has to check the result.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Json answer = Login(token);
    while (Text(answer, "result") != "success" && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      answer = Login(token);
    }
    return answer;
  }

  // Members are destroyed in reverse order: server_ goes first, while the provider, clock,
  // directory and log capture are still alive. Keep it last.
  servertest::LogLines log_;
  servertest::TempDir dir_;
  servertest::TestClock clock_;
  SigningKey key_;
  IdentityProvider provider_;
  std::unique_ptr<servertest::InProcessServer> server_;
};

TEST_F(GoogleOidc, AProvidersTokenRegistersAndSignsIn) {
  Start();
  // The 600 comes from the max-age the fixture published.
  EXPECT_TRUE(log_.Contains("fresh for 600 s"));
  Json reg = Register(SignToken(key_, ClaimsFor("110169484474386276334")));
  ASSERT_EQ(Text(reg, "result"), "success") << reg.dump();
  EXPECT_EQ(Text(reg, "loginMode"), "google");

  clock_.Advance(600);  // a later sign-in with a token issued then
  // The step just made equals the published max-age, so a new fetch may fall due. The provider
  // still publishes key_, so this token verifies against either key set.
  std::string later = SignToken(key_, ClaimsFor("110169484474386276334"));
  Json login = Login(later);
  ASSERT_EQ(Text(login, "result"), "success") << login.dump();
  // The two token strings differ but share a sub, so it is the sub that leads to the account.
  EXPECT_EQ(Text(login, "userid"), Text(reg, "userid"));
  EXPECT_EQ(Text(login, "username"), "Gul");
  // The answer echoes the token just sent, not the one used to register.
  EXPECT_EQ(Text(login, "google_id"), later);

  // The same Google account registering again fails in the Google mode, so the client signs in.
  Json twice = Register(later);
  EXPECT_EQ(Text(twice, "result"), "failed");
  EXPECT_EQ(Text(twice, "loginMode"), "google");
  // A verified token of an account not registered here is not a sign-in either.
  Json stranger = Login(SignToken(key_, ClaimsFor("999")));
  EXPECT_EQ(Text(stranger, "result"), "failed");
  EXPECT_EQ(Text(stranger, "message"), "This Google account is not registered");
}

TEST_F(GoogleOidc, TokensWithinTheRulesAreAccepted) {
  Start();
  ASSERT_EQ(Text(Register(SignToken(key_, ClaimsFor("sub-1"))), "result"), "success");
  std::int64_t now = clock_.Now();
  // Each case overrides a few claims of a valid token for the account registered above. The time
  // cases stay 50 seconds off, inside a tolerance that the refusal test probes from outside with
  // 61.
  struct Case {
    const char* name;
    Claims changes;
  } cases[] = {
      {"audience in a list", {{"aud", {"another-client", kClientId}}}},
      {"issuer without its scheme", {{"iss", "accounts.google.com"}}},
      {"expired within the clock skew", {{"exp", now - 50}}},
      {"issued within the clock skew ahead", {{"iat", now + 50}}},
      {"valid from now", {{"nbf", now}}},
      {"long profile claims", {{"name", std::string(300, 'n')}, {"picture", "https://lh3.example/" + std::string(600, 'p')}}},
  };
  for (const Case& c : cases) {
    Claims claims = ClaimsFor("sub-1");
    // update replaces whole top-level claims and keeps the others, so each token differs from a
    // good one only in what its case names.
    claims.update(c.changes);
    std::string token = SignToken(key_, claims);
    Json login = Login(token);
    EXPECT_EQ(Text(login, "result"), "success") << c.name << ": " << login.dump();
    if (std::string(c.name) == "long profile claims") {
      // Guards the case itself: 900 filler characters become 1200 in base64url, so the token
      // really is longer than 1024.
      EXPECT_GT(token.size(), 1024u);
    }
  }
}

TEST_F(GoogleOidc, ForgedExpiredOrMisdirectedTokensSignNoOneIn) {
  Start();
  ASSERT_EQ(Text(Register(SignToken(key_, ClaimsFor("sub-1"))), "result"), "success");
  std::int64_t now = clock_.Now();
  Claims good = ClaimsFor("sub-1");
  // Signs the altered claims with the genuine key, so the signature holds and only the changed
  // claim can cause the refusal.
  auto with = [&](Claims changes) {
    Claims c = good;
    c.update(changes);
    return SignToken(key_, c);
  };
  auto without = [&](const char* key) {
    Claims c = good;
    c.erase(key);
    return SignToken(key_, c);
  };
  std::string body = EncodeJson(good);
  std::string goodToken = SignToken(key_, good);
  std::string signature = goodToken.substr(goodToken.rfind('.') + 1);
  // Shares its kid with key_ but is another key, so the lookup succeeds and only the signature
  // check can refuse its tokens.
  SigningKey attacker("key-2025-a");
  // An HMAC token keyed with the text of the public key, which anyone may hold. A verifier that
  // let the header choose the algorithm would compute the same MAC and accept it.
  std::string hsInput = EncodeJson({{"alg", "HS256"}, {"kid", key_.kid()}}) + "." + body;
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  std::string pem = key_.PublicPem();
  crypto_auth_hmacsha256_state hs;
  // The init, update and final calls accept a key of any length, which the PEM text needs;
  // libsodium's one-shot call expects a fixed 32-byte key.
  crypto_auth_hmacsha256_init(&hs, reinterpret_cast<const unsigned char*>(pem.data()), pem.size());
  crypto_auth_hmacsha256_update(&hs, reinterpret_cast<const unsigned char*>(hsInput.data()), hsInput.size());
  crypto_auth_hmacsha256_final(&hs, mac);
  std::string hs256 = hsInput + "." + server::jwt::EncodeBase64Url(std::string(reinterpret_cast<char*>(mac), sizeof mac));
  Claims tamperedClaims = good;
  // Combined below with the signature made for sub-1, so the signed bytes no longer match.
  tamperedClaims["sub"] = "sub-2";

  // Most cases break one thing and leave the rest valid, so the logged reason shows which check
  // refused the token. Order matters: the registration loop further down picks cases by position.
  struct Case {
    const char* name;
    std::string token;
    const char* reason;  // in the server's log line
  } cases[] = {
      {"bare account id", "sub-1", "not a signed token"},
      {"bare numeric id", "110169484474386276334", "not a signed token"},
      {"two parts", EncodeJson({{"alg", "RS256"}}) + "." + body, "three parts"},
      {"four parts", goodToken + ".x", "three parts"},
      {"not base64url", "!!!." + body + "." + signature, "bad encoding"},
      {"padded base64", goodToken + "==", "bad encoding"},
      {"header not JSON", server::jwt::EncodeBase64Url("alg=RS256") + "." + body + "." + signature, "bad encoding"},
      {"claims not an object", EncodeJson({{"alg", "RS256"}, {"kid", key_.kid()}}) + "." + EncodeJson({1, 2}) + "." +
                                   signature, "bad encoding"},
      {"alg none", EncodeJson({{"alg", "none"}, {"kid", key_.kid()}}) + "." + body + ".", "not RS256"},
      {"alg none with a signature", EncodeJson({{"alg", "none"}, {"kid", key_.kid()}}) + "." + body + "." + signature,
       "not RS256"},
      {"HS256 keyed with the public key", hs256, "not RS256"},
      {"alg RS512", SignToken(key_, good, {{"alg", "RS512"}}), "not RS256"},
      {"no kid", EncodeJson({{"alg", "RS256"}}) + "." + body + "." + signature, "no key (kid)"},
      {"unknown kid", SignToken(key_, good, {{"kid", "key-1999"}}), "no published key"},
      {"forged signature", SignToken(attacker, good), "signature does not match"},
      {"claims changed after signing", goodToken.substr(0, goodToken.find('.') + 1) + EncodeJson(tamperedClaims) + "." +
                                           signature, "signature does not match"},
      {"empty signature", goodToken.substr(0, goodToken.rfind('.') + 1), "no signature"},
      {"expired", with({{"exp", now - 61}}), "has expired"},
      {"no expiry", without("exp"), "no expiry"},
      {"expiry not a number", with({{"exp", std::to_string(now + 100)}}), "no expiry"},
      {"issued in the future", with({{"iat", now + 61}}), "issued in the future"},
      {"no issue time", without("iat"), "no issue time"},
      {"not valid yet", with({{"nbf", now + 120}}), "not valid yet"},
      {"wrong audience", with({{"aud", "someone-else.apps.googleusercontent.com"}}), "another audience"},
      {"audience list without ours", with({{"aud", {"a", "b"}}}), "another audience"},
      {"no audience", without("aud"), "another audience"},
      {"wrong issuer", with({{"iss", "https://accounts.example.com"}}), "issuer is not accepted"},
      {"no issuer", without("iss"), "issuer is not accepted"},
      {"missing sub", without("sub"), "names no subject"},
      {"empty sub", with({{"sub", ""}}), "names no subject"},
      {"sub not text", with({{"sub", 42}}), "names no subject"},
  };
  for (const Case& c : cases) {
    // Several cases share a reason, such as the three for "another audience", so the test compares
    // counts rather than mere presence. Exactly one new line is expected, and it must be logged
    // before the answer arrives, as nothing waits for it.
    int before = log_.Count(c.reason);
    Json login = Login(c.token);
    EXPECT_EQ(Text(login, "result"), "failed") << c.name;
    EXPECT_EQ(Text(login, "message"), kRefusal) << c.name;
    EXPECT_EQ(log_.Count(c.reason), before + 1) << c.name << ": the refusal names " << c.reason;
  }
  // Registration must refuse the same tokens. The positions stand for the bare account id, alg
  // none, the forged signature, the expired token and the wrong audience; inserting a case earlier
  // in the table shifts them.
  for (const Case& c : {cases[0], cases[8], cases[14], cases[17], cases[23]}) {
    Json reg = Register(c.token, "Mallory");
    EXPECT_EQ(Text(reg, "result"), "failed") << c.name;
    EXPECT_EQ(Text(reg, "message"), kRefusal) << c.name;
  }
  // None of it reached the account: the genuine token still signs in as it did.
  EXPECT_EQ(Text(Login(goodToken), "result"), "success");
}

TEST_F(GoogleOidc, AnUnknownKidFetchesTheKeysOnceAMinuteSoRotationWorks) {
  Start();
  ASSERT_EQ(Text(Register(SignToken(key_, ClaimsFor("rot-1"))), "result"), "success");
  SigningKey next("key-2025-b");
  provider_.Publish({&next});  // the provider rotates: the old key is withdrawn

  // Within a minute of the last fetch a new kid is refused without asking the provider again.
  EXPECT_EQ(Text(Login(SignToken(next, ClaimsFor("rot-1"))), "result"), "failed");
  // Reaches the minimum gap between fetches exactly, still well short of the first key set's 600
  // seconds, so the unknown kid is what starts the next fetch.
  clock_.Advance(server::kJwksMinRefreshSeconds);
  // This sign-in is refused yet starts the fetch: the answer does not wait for the keys, which
  // arrive in the background.
  EXPECT_EQ(Text(Login(SignToken(next, ClaimsFor("rot-1"))), "result"), "failed");
  ASSERT_TRUE(provider_.WaitServed(2));
  Json rotated = LoginOnceKeysArrive(SignToken(next, ClaimsFor("rot-1")));
  EXPECT_EQ(Text(rotated, "result"), "success") << rotated.dump();
  // One fetch at the start and one for the new kid; the repeated sign-ins while the keys were on
  // their way added none.
  EXPECT_EQ(provider_.Served(), 2);

  // The withdrawn key signs no one in any more, and its kid does not start another fetch yet.
  Json old = Login(SignToken(key_, ClaimsFor("rot-1")));
  EXPECT_EQ(Text(old, "result"), "failed");
  EXPECT_EQ(Text(Login(SignToken(next, ClaimsFor("rot-1"))), "result"), "success");
  EXPECT_EQ(provider_.Served(), 2);
}

TEST_F(GoogleOidc, KeysAreFetchedAgainWhenTheirMaxAgeRunsOut) {
  Start();
  ASSERT_EQ(Text(Register(SignToken(key_, ClaimsFor("age-1"))), "result"), "success");
  SigningKey next("key-2025-b");
  // The server still holds the first answer with its 600 seconds; the new max-age counts only once
  // this set is fetched.
  provider_.Publish({&key_, &next}, "public, max-age=1200");  // published before it signs
  // One second short of 600, so no fetch may happen yet; the next step of 1 reaches the limit.
  clock_.Advance(599);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a few turns of the server's loop
  EXPECT_EQ(provider_.Served(), 1);
  clock_.Advance(1);
  ASSERT_TRUE(provider_.WaitServed(2));
  // A served request only shows that the provider answered. The log line shows that the server has
  // taken in both keys, which the single sign-in below depends on.
  ASSERT_TRUE(WaitForLog("2 signing keys loaded", 1));
  EXPECT_TRUE(log_.Contains("fresh for 1200 s"));
  // The first token of the new key passes at once: nothing is fetched on its account.
  Json login = Login(SignToken(next, ClaimsFor("age-1")));
  EXPECT_EQ(Text(login, "result"), "success") << login.dump();
  EXPECT_EQ(provider_.Served(), 2);
}

TEST_F(GoogleOidc, AKeyFileServesInsteadOfAnAddress) {
  std::filesystem::path file = dir_.path() / "google-keys.json";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // server reads it. Claims::array keeps the single key inside a JSON list.
  std::ofstream(file) << Claims{{"keys", Claims::array({key_.Jwk()})}}.dump();
  server::ServerConfig config = Config();
  // With both a file and an address set, the file must win. The address no longer points at the
  // provider, so the keys can only come from the file.
  config.googleJwksFile = file.string();
  config.googleJwksUrl = "http://127.0.0.1:9/unused";
  Start(config);
  EXPECT_TRUE(log_.Contains("loaded from " + file.string()));
  EXPECT_EQ(Text(Register(SignToken(key_, ClaimsFor("file-1"))), "result"), "success");
  EXPECT_EQ(Text(Login(SignToken(key_, ClaimsFor("file-1"))), "result"), "success");
  EXPECT_EQ(provider_.Served(), 0);
}

TEST(GoogleOidcStart, AKeyFileThatCannotServeStopsTheStart) {
  servertest::TempDir dir;
  std::filesystem::path bad = dir.path() / "keys.json";
  // Well-formed JSON whose only key is an elliptic-curve one, so reading succeeds but no usable
  // key remains.
  std::ofstream(bad) << R"({"keys": [{"kty": "EC", "kid": "k", "crv": "P-256"}]})";
  struct Case {
    std::filesystem::path file;
    const char* reason;
  } cases[] = {{dir.path() / "missing.json", "cannot read the Google key file"}, {bad, "no RS256 signing key"}};
  for (const Case& c : cases) {
    server::ServerConfig config = servertest::FastConfig();
    config.googleVerifier = "oidc";
    config.googleClientIds = {kClientId};
    config.googleJwksFile = c.file.string();
    // Create reports the failure through its result. The reason has to give both the cause and the
    // file's path, so that an operator can find the file.
    auto created = server::LudoServer::Create(config, dir.path() / "data", 0);
    ASSERT_FALSE(created) << c.file;
    EXPECT_NE(created.reason().find(c.reason), std::string::npos) << created.reason();
    EXPECT_NE(created.reason().find(c.file.string()), std::string::npos) << created.reason();
  }
}

TEST(GoogleOidcKeys, OnlyRsaSigningKeysOfAtLeast2048BitsAreTaken) {
  SigningKey good("good"), small("small", 1024);
  // Copies the good key under a new kid and changes one field, or removes it when the value is
  // null. Each variant is thus unfit for one reason only.
  auto variant = [&](const char* kid, const char* key, Claims value) {
    Claims jwk = good.Jwk();
    jwk["kid"] = kid;
    if (value.is_null()) jwk.erase(key);
    else jwk[key] = value;
    return jwk;
  };
  Claims enc = variant("enc", "use", "enc");
  Claims other = variant("other", "alg", "RS512");
  // The kid is first set to "" and then erased, so the field is absent rather than empty.
  Claims noKid = variant("", "kid", nullptr);
  // A JSON number where a key set carries base64url text; the entry must be skipped, not
  // converted.
  Claims textE = variant("text-e", "e", 65537);
  Claims set = {{"keys", {good.Jwk(), small.Jwk(), enc, other, noKid, textE, {{"kty", "EC"}, {"kid", "ec"}}}}};
  auto keys = server::jwt::ReadKeySet(set.dump());
  ASSERT_TRUE(keys) << keys.reason();
  // Six of the seven entries are unfit. They are left out one by one without failing the whole
  // set.
  ASSERT_EQ(keys->size(), 1u);
  EXPECT_EQ(keys->begin()->first, "good");
  EXPECT_EQ(keys->begin()->second.Bits(), 2048);
  // A text that yields no usable key at all is an error, not an empty key set.
  for (const char* text : {"", "[]", R"({"keys": {}})", R"({"keys": []})"}) EXPECT_FALSE(server::jwt::ReadKeySet(text)) << text;
}

TEST(GoogleOidcSettings, TheVerifierNeedsAClientIdAndSafeKeyAddress) {
  // A refusal must name the setting at fault. Plain http passes for a loopback address but not for
  // another host, a misspelled setting such as jwks_uri is refused, and an ftp address is
  // tolerated once a key file is given.
  struct Case {
    const char* text;
    const char* names;  // empty: accepted
  } cases[] = {
      {R"({"google": {"verifier": "oidc"}})", "google.client_id"},
      {R"({"google": {"verifier": "oidc", "client_id": []}})", "google.client_id"},
      {R"({"google": {"verifier": "oidc", "client_id": 5}})", "google.client_id"},
      {R"({"google": {"verifier": "oidc", "client_id": ["a", ""]}})", "google.client_id"},
      {R"({"google": {"verifier": "oidc", "client_id": "a", "jwks_url": "http://keys.example.com/certs"}})",
       "google.jwks_url"},
      {R"({"google": {"verifier": "oidc", "client_id": "a", "jwks_url": "ftp://keys.example.com/certs"}})",
       "google.jwks_url"},
      {R"({"google": {"verifier": "oidc", "client_id": "a", "issuers": []}})", "google.issuers"},
      {R"({"google": {"verifier": "oidc", "client_id": "a", "clock_skew_seconds": -1}})", "google.clock_skew_seconds"},
      {R"({"google": {"verifier": "oidc", "client_id": "a", "jwks_uri": "https://x"}})", "google.jwks_uri"},
      {R"({"google": {"verifier": "oidc", "client_id": "a"}})", ""},
      {R"({"google": {"verifier": "oidc", "client_id": ["a", "b"], "jwks_url": "http://127.0.0.1:8080/certs"}})", ""},
      {R"({"google": {"verifier": "oidc", "client_id": "a", "jwks_url": "ftp://x", "jwks_file": "/etc/keys.json"}})", ""},
  };
  for (const Case& c : cases) {
    auto config = server::ParseConfig(c.text);
    if (std::string(c.names).empty()) {
      EXPECT_TRUE(config) << c.text << " -> " << config.reason();
      continue;
    }
    ASSERT_FALSE(config) << c.text;
    EXPECT_NE(config.reason().find(c.names), std::string::npos) << c.text << " -> " << config.reason();
  }
  auto defaults = server::ParseConfig(R"({"google": {"verifier": "oidc", "client_id": ["a", "b"]}})");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->googleClientIds, (std::vector<std::string>{"a", "b"}));
  // Both spellings of the issuer are accepted by default, with and without the scheme.
  EXPECT_EQ(defaults->googleIssuers, (std::vector<std::string>{"https://accounts.google.com", "accounts.google.com"}));
  EXPECT_EQ(defaults->googleJwksUrl, "https://www.googleapis.com/oauth2/v3/certs");
  EXPECT_EQ(defaults->googleClockSkewSeconds, 60);
}

}  // namespace

}  // namespace oidctest
