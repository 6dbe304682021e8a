// Google sign-in by OpenID Connect ID tokens: an RS256 signature under one of the provider's
// published keys (a JWKS address or file, keys cached by kid), then the issuer, the audience (our
// client ids), expiry and issue time, and a subject. The subject becomes the account's identity.
//
// Threads: verifying is a check in memory, safe from any thread; the key set is fetched on the HTTP
// client's own thread and taken in by Poll() on the handler thread, so a slow or unreachable
// provider never holds up a handler or a match clock. Keys are fetched at start-up, again when the
// provider's Cache-Control max-age runs out, and when a token names a kid not yet known (at most
// once a minute): that token is refused, and one signed with the new key passes once the fresh set
// is in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/Result.h"
#include "server/Secrets.h"
#include "server/ServerClock.h"

namespace server {

struct OidcSettings {
  std::vector<std::string> audiences;  // accepted "aud" values: the client ids
  std::vector<std::string> issuers;    // accepted "iss" values
  std::string jwksUrl;                 // http(s) address of the key set, used when jwksFile is empty
  std::filesystem::path jwksFile;      // a local copy of the key set
  std::int64_t clockSkewSeconds = 60;  // tolerance of "exp", "iat" and "nbf"
};

// Least seconds between two fetches of the key set started by unknown kids or failures.
inline constexpr std::int64_t kJwksMinRefreshSeconds = 60;

// The subject of an ID token's claims: "iss" one of the issuers, "aud" (text or list) holding one
// of the audiences, "exp" later than now - skew, "iat" not later than now + skew, "nbf" (when
// present) not later than now + skew, and a non-empty "sub" of at most 255 characters.
Result<std::string> CheckIdTokenClaims(const nlohmann::json& claims, const OidcSettings& settings, EpochSeconds now);

// The verifier; a key file that cannot be read or holds no usable key is refused here, so that the
// server does not start without Google sign-in working. An address is first fetched in the
// background (sign-ins are refused until its keys are in).
Result<std::unique_ptr<GoogleVerifier>> MakeOidcGoogleVerifier(OidcSettings settings, Clock clock);

}  // namespace server
