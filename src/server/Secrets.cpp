// libsodium-backed secrets.
#include "server/Secrets.h"

#include <sodium.h>

#include <vector>

namespace server {

// sodium_init gives 0 the first time, 1 when the library is already initialised and -1 on failure,
// so a repeated call also counts as success.
bool InitSecrets() { return sodium_init() >= 0; }

// The zeros are replaced here once, so that Hash and NeedsRehash work with the same actual cost.
PasswordHasher::PasswordHasher(std::uint64_t opslimit, std::size_t memlimit)
    : opslimit_(opslimit ? opslimit : crypto_pwhash_OPSLIMIT_INTERACTIVE),
      memlimit_(memlimit ? memlimit : crypto_pwhash_MEMLIMIT_INTERACTIVE) {}

std::optional<std::string> PasswordHasher::Hash(std::string_view password) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), opslimit_, memlimit_,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return std::nullopt;
  return std::string(out);
}

bool PasswordHasher::Verify(const std::string& hash, std::string_view password) const {
  // crypto_pwhash_STRBYTES counts the closing NUL, so a real hash is always shorter. An account
  // with an empty hash matches no password.
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  // Salt and cost are read from the hash itself, not from this hasher, so hashes made under an
  // earlier cost setting still verify.
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::NeedsRehash(const std::string& hash) const {
  // libsodium gives 0 only when the cost matches. A text it cannot read as a hash gives -1 and so
  // counts as needing a new one too.
  return crypto_pwhash_str_needs_rehash(hash.c_str(), opslimit_, memlimit_) != 0;
}

std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex also writes a closing NUL, hence one extra place, dropped again below: 16 bytes
  // need 33 places and give 32 characters.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

std::string RandomText(std::size_t length, std::string_view alphabet) {
  std::string out;
  out.reserve(length);
  // randombytes_uniform draws without the bias a plain remainder would bring. `alphabet` must hold
  // at least one character, since an index is taken from it on every turn.
  for (std::size_t i = 0; i < length; ++i)
    out += alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))];
  return out;
}

bool SameSecret(std::string_view a, std::string_view b) {
  // sodium_memcmp takes a single length for both sides, so texts of different length are turned
  // away first. Only the contents are compared in constant time, not the lengths.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

class NoGoogleVerifier final : public GoogleVerifier {
 public:
  std::optional<std::string> Verify(std::string_view) const override { return std::nullopt; }
};

// The set of characters leaves out the dot, which separates subject and signature in a test
// credential.
bool IsSubject(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

class TestGoogleVerifier final : public GoogleVerifier {
 public:
  explicit TestGoogleVerifier(std::string secret) : secret_(std::move(secret)) {}

  std::optional<std::string> Verify(std::string_view credential) const override {
    // The signature is hex and holds no dot, so the last dot is the separator. "a.b.SIG" gives the
    // subject "a.b", which IsSubject then refuses.
    auto dot = credential.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string_view subject = credential.substr(0, dot);
    if (!IsSubject(subject)) return std::nullopt;
    // Signs the subject again and compares the whole credential. The signature is built in
    // lower-case hex, so the same digits in upper case do not match.
    std::string expected = SignTestGoogleCredential(secret_, subject);
    if (!SameSecret(expected, credential)) return std::nullopt;
    return std::string(subject);
  }

 private:
  std::string secret_;
};

}  // namespace

std::unique_ptr<GoogleVerifier> MakeNoGoogleVerifier() { return std::make_unique<NoGoogleVerifier>(); }

std::unique_ptr<GoogleVerifier> MakeTestGoogleVerifier(std::string secret) {
  return std::make_unique<TestGoogleVerifier>(std::move(secret));
}

std::string DigestHex(std::string_view text) {
  unsigned char digest[32];
  // No key is given, so equal texts give the same digest everywhere. The 32 bytes become 64 hex
  // characters.
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string SignTestGoogleCredential(std::string_view secret, std::string_view subject) {
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  // The step-by-step interface accepts a secret of any length, while libsodium's one-call form
  // expects a key of fixed size.
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(subject.data()), subject.size());
  crypto_auth_hmacsha256_final(&state, mac);
  char hex[crypto_auth_hmacsha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  return std::string(subject) + "." + hex;
}

}  // namespace server
