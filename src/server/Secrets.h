// Passwords, random tokens and the Google identity check, all on libsodium.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// Initialises libsodium once; false when it cannot (no entropy source). Call before anything here.
bool InitSecrets();

// Argon2id password hashing with a chosen cost.
class PasswordHasher {
 public:
  // 0 for either limit means libsodium's interactive default.
  PasswordHasher(std::uint64_t opslimit, std::size_t memlimit);

  // The self-describing hash string (salt and cost inside); nullopt when out of memory.
  std::optional<std::string> Hash(std::string_view password) const;
  bool Verify(const std::string& hash, std::string_view password) const;
  // True when `hash` was made with another cost than this hasher's (it should be made again).
  bool NeedsRehash(const std::string& hash) const;

 private:
  std::uint64_t opslimit_;
  std::size_t memlimit_;
};

// `bytes` random bytes as lower-case hex.
std::string RandomHex(std::size_t bytes);
// A random text of `length` characters from `alphabet`, uniformly.
std::string RandomText(std::size_t length, std::string_view alphabet);
// A one-way digest (BLAKE2b, 256 bits) of `text` as lower-case hex: a key that names a value
// without keeping it.
std::string DigestHex(std::string_view text);
// Constant-time comparison of two texts.
bool SameSecret(std::string_view a, std::string_view b);

// Turns what the client sends as its Google identity into a verified account subject.
class GoogleVerifier {
 public:
  virtual ~GoogleVerifier() = default;
  // The verified subject, or nullopt when the credential proves nothing. A check in memory.
  virtual std::optional<std::string> Verify(std::string_view credential) const = 0;
  // Takes in what background work has brought (fresh keys); the server calls it on its handler
  // thread between handlers. Never blocks.
  virtual void Poll() {}
};

// Refuses everything: no Google sign-in without a configured way to check it.
std::unique_ptr<GoogleVerifier> MakeNoGoogleVerifier();
// Accepts "SUBJECT.SIGNATURE" where SIGNATURE is the hex HMAC-SHA-256 of SUBJECT under `secret`
// (subjects of 1 to 64 letters, digits, '-' or '_'). For tests and local play.
std::unique_ptr<GoogleVerifier> MakeTestGoogleVerifier(std::string secret);
// The credential the test verifier accepts for `subject`.
std::string SignTestGoogleCredential(std::string_view secret, std::string_view subject);

}  // namespace server
