// Pieces of an OAuth 2.0 sign-in through the system browser (RFC 8252) with PKCE (RFC 7636):
// random values, the S256 code challenge, the authorization address and a token's claims.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/HttpClient.h"
#include "net/Json.h"

namespace net::oauth {

// Base64url without padding (RFC 4648 section 5). Decoding accepts no padding and no other
// character; nullopt otherwise.
std::string EncodeBase64Url(std::string_view bytes);
std::optional<std::string> DecodeBase64Url(std::string_view text);

// `bytes` from the system's cryptographically secure generator (OpenSSL), base64url-encoded.
// Throws std::runtime_error when the generator fails (it never hands out weak values).
std::string RandomUrlSafe(int bytes);

// A code verifier of 43 characters (32 random bytes), as RFC 7636 section 4.1 recommends.
std::string MakeCodeVerifier();
// BASE64URL(SHA-256(verifier)): the "S256" code challenge.
std::string CodeChallengeS256(std::string_view verifier);

// `endpoint` with `fields` appended as its query (after '?' or '&' when it has one already).
std::string WithQuery(std::string_view endpoint, const HttpFields& fields);

// The claims (middle part) of a compact JWT as a JSON object; nullopt when the token is not three
// base64url parts or the claims are not a JSON object. The signature is NOT checked: only for
// showing what the token says; whoever relies on it must verify it.
std::optional<Json> ReadUnverifiedClaims(std::string_view token);

}  // namespace net::oauth
