// OAuth helpers on OpenSSL's random generator and SHA-256.
#include "net/OAuth.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace net::oauth {

namespace {

// Makes the random values, the S256 challenge and the query string of an OAuth sign-in, and reads
// a token's claims. The verifier and the challenge both end in EncodeBase64Url, while
// ReadUnverifiedClaims goes back through DecodeBase64Url. A character's index in this alphabet is
// its six-bit value, and SextetOf must stay the exact inverse.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

std::string EncodeBase64Url(std::string_view bytes) {
  std::string out;
  // The exact unpadded length, rounded up: 32 bytes give (128 + 2) / 3 = 43 characters.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One leftover byte gives two characters and two give three: "M" becomes "TQ", "Ma" becomes
  // "TWE".
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    if (rest == 2) out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::string> DecodeBase64Url(std::string_view text) {
  // A single leftover character carries six bits, too few for a byte, so no encoder produces this
  // length.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    int sextet = SextetOf(c);
    if (sextet < 0) return std::nullopt;
    // Bits already written out shift off the top of the unsigned value; only the lowest `bits`
    // ones are still pending.
    buffer = (buffer << 6) | static_cast<unsigned>(sextet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

std::string RandomUrlSafe(int bytes) {
  std::string raw(static_cast<std::size_t>(bytes), '\0');
  if (bytes <= 0 || RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes) != 1)
    throw std::runtime_error("the system's random generator failed");
  return EncodeBase64Url(raw);
}

std::string MakeCodeVerifier() { return RandomUrlSafe(32); }

std::string CodeChallengeS256(std::string_view verifier) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned length = 0;
  // The array fits any digest OpenSSL makes; only the `length` bytes written are encoded, 32 for
  // SHA-256, hence 43 characters.
  if (EVP_Digest(verifier.data(), verifier.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return EncodeBase64Url(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

std::string WithQuery(std::string_view endpoint, const HttpFields& fields) {
  std::string out(endpoint);
  out += endpoint.find('?') == std::string_view::npos ? '?' : '&';
  return out + FormEncode(fields);
}

std::optional<Json> ReadUnverifiedClaims(std::string_view token) {
  const auto first = token.find('.');
  // Exactly two dots are required. In "a.b.c" they sit at 1 and 3, so the claims are substr(2, 1),
  // "b".
  const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;
  auto text = DecodeBase64Url(token.substr(first + 1, second - first - 1));
  if (!text) return std::nullopt;
  // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
  Json claims = Json::parse(*text, nullptr, false);
  if (claims.is_discarded() || !claims.is_object()) return std::nullopt;
  return claims;
}

}  // namespace net::oauth
