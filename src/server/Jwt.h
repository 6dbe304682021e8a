// Signed JSON Web Tokens as OpenID Connect providers issue them: the compact form read, RS256
// signatures (RSASSA-PKCS1-v1_5 with SHA-256) checked with OpenSSL against RSA keys of a JSON Web
// Key Set. Reading a token trusts nothing in it; only a matching signature does.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/Result.h"

namespace server::jwt {

// Base64url without padding (RFC 7515, section 2); nullopt for any other character or length.
std::optional<std::string> DecodeBase64Url(std::string_view text);
std::string EncodeBase64Url(std::string_view bytes);

// A compact token split and decoded, its signature not yet checked.
struct SignedToken {
  nlohmann::json header;
  nlohmann::json claims;
  std::string kid;
  std::string signingInput;  // "HEADER.PAYLOAD" exactly as sent
  std::string signature;     // raw bytes
};

// Largest token read, far above any provider's ID token.
inline constexpr std::size_t kMaxTokenLength = 16 * 1024;

// Reads "HEADER.PAYLOAD.SIGNATURE": three base64url parts, header and claims JSON objects, the
// header's "alg" exactly "RS256" (never "none", an HMAC or any other) and a non-empty "kid".
Result<SignedToken> ReadRs256(std::string_view compact);

// An RSA public key; copies share one immutable OpenSSL key.
class RsaKey {
 public:
  // From a JWK's base64url modulus `n` and exponent `e`; refuses keys under 2048 bits, which
  // RS256 does not allow.
  static Result<RsaKey> FromJwk(std::string_view n, std::string_view e);
  // True when `signature` is the RS256 signature of `input` under this key.
  bool VerifyRs256(std::string_view input, std::string_view signature) const;
  int Bits() const;

 private:
  std::shared_ptr<void> key_;  // EVP_PKEY, kept out of this header
};

using KeySet = std::map<std::string, RsaKey>;

// The signing keys of a JWKS text by "kid": RSA keys whose "use" is absent or "sig" and whose
// "alg" is absent or "RS256". Other keys are skipped; text that is no key set, or a set without
// one usable key, is refused.
Result<KeySet> ReadKeySet(std::string_view text);

}  // namespace server::jwt
