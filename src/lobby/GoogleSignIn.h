// Google sign-in on the desktop: the OAuth 2.0 flow for installed apps (RFC 8252) with PKCE
// (RFC 7636, S256) through the system browser and a loopback redirect on 127.0.0.1. What it gives
// is Google's ID token, which the game server verifies; the client only reads its profile claims.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class GameManager;

inline constexpr const char* kGoogleAuthorizationEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
inline constexpr const char* kGoogleTokenEndpoint = "https://oauth2.googleapis.com/token";

// Where the sign-in goes and for which OAuth client. Configuration, never code: see FromConfiguration.
struct GoogleSignInSettings {
  // The desktop OAuth client id; empty means Google sign-in is not set up on this build.
  std::string clientId;
  // Google's desktop clients carry a "client secret" that is not secret (it ships in every copy of
  // the app); sent to the token endpoint only when set.
  std::string clientSecret;
  // https, or http only to this machine (127.0.0.1, ::1, localhost).
  std::string authorizationEndpoint = kGoogleAuthorizationEndpoint;
  std::string tokenEndpoint = kGoogleTokenEndpoint;
  std::string scope = "openid email profile";
  // Unscaled game seconds from the start until the ID token is in (the player's time in the browser
  // included); then the sign-in ends as timed out.
  float timeoutSeconds = 300;

  // Each value from, in this order: the environment (LUDO_GOOGLE_CLIENT_ID, LUDO_GOOGLE_CLIENT_SECRET,
  // LUDO_GOOGLE_AUTH_URL, LUDO_GOOGLE_TOKEN_URL), the stored settings ("GoogleClientId",
  // "GoogleClientSecret", "GoogleAuthUrl", "GoogleTokenUrl"), the build's own (CMake cache
  // variables LUDO_GOOGLE_CLIENT_ID and LUDO_GOOGLE_CLIENT_SECRET), else the defaults above.
  static GoogleSignInSettings FromConfiguration();
};

// The account a sign-in gave. The claims are read from the ID token without checking its signature:
// they fill the registration form; only the server's verification of `idToken` signs anyone in.
struct GoogleAccount {
  std::string idToken;  // sent to the server as "google_id"; never logged
  std::string subject;  // "sub": Google's stable account id
  std::string name;
  std::string email;
  std::string picture;
};

enum class GoogleSignInOutcome {
  SignedIn,
  NotSetUp,   // no client id configured: nothing was opened
  Busy,       // a sign-in is already under way (that one goes on)
  Cancelled,  // Cancel() was called
  Declined,   // the player said no in the browser (error=access_denied)
  TimedOut,
  Failed,
};

struct GoogleSignInResult {
  GoogleSignInOutcome outcome = GoogleSignInOutcome::Failed;
  GoogleAccount account;  // SignedIn only
  std::string message;    // the text for the message line; empty when signed in
  bool ok() const { return outcome == GoogleSignInOutcome::SignedIn; }
};

// Main thread only. One sign-in at a time:
//
//   signIn_.Start(engine::Bind(this, &LoginScreen::OnGoogleSignIn));  // a member GoogleSignIn
//   void LoginScreen::OnGoogleSignIn(const GoogleSignInResult& r) {
//     if (!r.ok()) return menu->On_MessagePanel(r.message);
//     ApplyGoogleSignIn(*GameManager::Instance(), r.account);
//     ...  // then REQ_REGISTER / REQ_LOGIN with "google_id" = GoogleID
//   }
//
// Start listens on 127.0.0.1 (a free port), opens the authorization address in the system browser
// (Platform::OpenSystemBrowser), waits for the browser to come back with the answer, checks its
// `state`, answers the browser a page it can be closed on, exchanges the code with its verifier at
// the token endpoint and reads the ID token. `done` runs exactly once per Start, on the main thread
// from the engine's queue (never inside Start), with the outcome; every failure has its message.
// No code, verifier, state or token is logged.
class GoogleSignIn {
 public:
  using Done = std::function<void(const GoogleSignInResult& result)>;

  explicit GoogleSignIn(GoogleSignInSettings settings = GoogleSignInSettings::FromConfiguration());
  // Ends a sign-in under way without calling its `done`.
  ~GoogleSignIn();
  GoogleSignIn(const GoogleSignIn&) = delete;
  GoogleSignIn& operator=(const GoogleSignIn&) = delete;

  void Start(Done done);
  // Ends the sign-in under way; its `done` gets Cancelled. Nothing happens when none runs.
  void Cancel();
  bool running() const;
  // "http://127.0.0.1:PORT/" while a sign-in waits for the browser, else empty.
  std::string redirectUri() const;
  const GoogleSignInSettings& settings() const;

  static constexpr const char* kNotSetUpMessage = "Google sign-in is not set up on this build";

 private:
  struct Flow;
  std::shared_ptr<Flow> flow_;
};

// Writes a successful Google sign-in into the app state as the login screens expect it:
// `GoogleID` = the ID token (what goes out as "google_id"), `UserName`, `UserEmail`, `AvatarURL`
// from its claims, `_Login_Mode` = google and `GoogleLogined` = true. Nothing is stored on the
// device: an ID token lives about an hour, so each sign-in asks Google for a fresh one.
void ApplyGoogleSignIn(GameManager& gm, const GoogleAccount& account);
