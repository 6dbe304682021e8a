// JSON Web Tokens and keys on OpenSSL 3 (keys built from their parameters, EVP signatures) and
// libsodium's base64url.
#include "server/Jwt.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <sodium.h>

namespace server::jwt {

namespace {

using nlohmann::json;

constexpr int kMinKeyBits = 2048;
constexpr int kMaxKeyBits = 8192;

// The free function is a template argument, so the OpenSSL handles below are released on every
// early return.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using BigNum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;

EVP_PKEY* Pkey(const std::shared_ptr<void>& key) { return static_cast<EVP_PKEY*>(key.get()); }

// Reads the bytes as an unsigned number, most significant first. The result is null when
// allocation fails, which the caller must check.
BigNum NumberOf(const std::string& bigEndian) {
  return BigNum(BN_bin2bn(reinterpret_cast<const unsigned char*>(bigEndian.data()), static_cast<int>(bigEndian.size()),
                          nullptr));
}

// A decoded JSON object, or nullopt.
std::optional<json> ObjectOf(std::string_view part) {
  auto text = DecodeBase64Url(part);
  if (!text) return std::nullopt;
  // The false turns exceptions off: bad JSON comes back as a discarded value, so hostile text
  // cannot throw out of here.
  json value = json::parse(*text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

// A missing member gives the fallback, so a key without "use" or "alg" still passes the filter in
// ReadKeySet, while one whose "alg" is a number does not.
std::string TextOr(const json& object, const char* key, std::string fallback) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  return it->is_string() ? it->get<std::string>() : std::string("\x01");  // present, not text: matches nothing
}

}  // namespace

std::optional<std::string> DecodeBase64Url(std::string_view text) {
  std::string out(text.size() * 3 / 4 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are ignored and padding is not part of this variant. For "YQ==" decoding stops
  // at the first "=", and the end check below refuses it.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
    return std::nullopt;
  if (end != text.data() + text.size()) return std::nullopt;
  out.resize(length);
  return out;
}

std::string EncodeBase64Url(std::string_view bytes) {
  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    variant);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

// Only takes the token apart. The claims are unproven until RsaKey::VerifyRs256 accepts
// signingInput and signature with the key that kid names.
Result<SignedToken> ReadRs256(std::string_view compact) {
  if (compact.empty() || compact.size() > kMaxTokenLength) return Status::Refuse("not a signed token");
  auto first = compact.find('.');
  // Without a first dot, second becomes npos too, so one test covers tokens with no dot or one
  // dot; the further find refuses a third dot.
  auto second = first == std::string_view::npos ? first : compact.find('.', first + 1);
  if (second == std::string_view::npos || compact.find('.', second + 1) != std::string_view::npos)
    return Status::Refuse("not a signed token (three parts expected)");
  auto header = ObjectOf(compact.substr(0, first));
  // In "aa.bbb.c" the dots are at 2 and 6, so the claims start at 3 and are 6 - 2 - 1 = 3
  // characters long.
  auto claims = ObjectOf(compact.substr(first + 1, second - first - 1));
  auto signature = DecodeBase64Url(compact.substr(second + 1));
  if (!header || !claims || !signature) return Status::Refuse("not a signed token (bad encoding)");
  // The algorithm is fixed here, so a token cannot choose its own, such as "none".
  auto alg = header->find("alg");
  if (alg == header->end() || !alg->is_string() || *alg != "RS256")
    return Status::Refuse("token algorithm is not RS256");
  auto kid = header->find("kid");
  if (kid == header->end() || !kid->is_string() || kid->get_ref<const std::string&>().empty())
    return Status::Refuse("token names no key (kid)");
  if (signature->empty()) return Status::Refuse("token carries no signature");
  SignedToken token;
  token.kid = kid->get<std::string>();
  token.header = std::move(*header);
  token.claims = std::move(*claims);
  // The signature covers the encoded text as sent, including the dot between header and claims.
  // JSON written out again could differ in order or spacing and would not verify.
  token.signingInput = std::string(compact.substr(0, second));
  token.signature = std::move(*signature);
  return token;
}

Result<RsaKey> RsaKey::FromJwk(std::string_view n, std::string_view e) {
  auto modulus = DecodeBase64Url(n);
  auto exponent = DecodeBase64Url(e);
  // The usual exponent 65537 is "AQAB", three bytes; more than eight are refused.
  if (!modulus || !exponent || modulus->empty() || exponent->empty() || exponent->size() > 8)
    return Status::Refuse("key parameters are not base64url numbers");
  BigNum bn(NumberOf(*modulus)), be(NumberOf(*exponent));
  if (!bn || !be) return Status::Refuse("out of memory");
  // Counts from the highest set bit, so leading zero bytes do not make a short modulus look long
  // enough.
  int bits = BN_num_bits(bn.get());
  if (bits < kMinKeyBits || bits > kMaxKeyBits)
    return Status::Refuse("RSA key of " + std::to_string(bits) + " bits (2048 to 8192 accepted)");
  // Zero is even and falls to the first test. With exponent 1 a signature would equal the padded
  // digest, and anyone could make one.
  if (!BN_is_odd(be.get()) || BN_is_one(be.get())) return Status::Refuse("RSA exponent is not usable");

  // The builder keeps pointers to the pushed numbers, so bn and be must live until
  // OSSL_PARAM_BLD_to_param has run.
  ParamBuilder builder(OSSL_PARAM_BLD_new());
  if (!builder || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, bn.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, be.get()) != 1)
    return Status::Refuse("cannot build the RSA key");
  Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  KeyContext ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* pkey = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &pkey, EVP_PKEY_PUBLIC_KEY, params.get()) != 1 || pkey == nullptr)
    return Status::Refuse("cannot build the RSA key");
  RsaKey key;
  // Copies of an RsaKey share one OpenSSL key, which is freed with the last of them.
  key.key_ = std::shared_ptr<void>(pkey, [](void* p) { EVP_PKEY_free(static_cast<EVP_PKEY*>(p)); });
  return key;
}

bool RsaKey::VerifyRs256(std::string_view input, std::string_view signature) const {
  // An RSA signature is as long as the modulus, rounded up to whole bytes: 256 for 2048 bits. An
  // RsaKey holding no key verifies nothing.
  if (!key_ || signature.size() != static_cast<std::size_t>((Bits() + 7) / 8)) return false;
  DigestContext md(EVP_MD_CTX_new());
  if (!md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, Pkey(key_)) != 1) return false;
  // Only 1 means a match; a mismatch gives 0 and an error may be negative, so the result must not
  // be used as a plain truth value.
  return EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
}

int RsaKey::Bits() const { return key_ ? EVP_PKEY_get_bits(Pkey(key_)) : 0; }

Result<KeySet> ReadKeySet(std::string_view text) {
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object() || !root.contains("keys") || !root["keys"].is_array())
    return Status::Refuse("not a JSON Web Key Set");
  KeySet keys;
  std::string skipped;
  for (const json& jwk : root["keys"]) {
    // Keys of other types or uses are passed over silently, so a mixed set still loads.
    if (!jwk.is_object() || TextOr(jwk, "kty", "") != "RSA" || TextOr(jwk, "use", "sig") != "sig" ||
        TextOr(jwk, "alg", "RS256") != "RS256")
      continue;
    std::string kid = TextOr(jwk, "kid", "");
    // A kid that is missing, empty or not text cannot be looked up; "\x01" is what TextOr returns
    // for the last case.
    if (kid.empty() || kid == "\x01") continue;
    auto key = RsaKey::FromJwk(TextOr(jwk, "n", ""), TextOr(jwk, "e", ""));
    if (!key) {
      // One bad key does not spoil the set. The last such reason is reported only if no key
      // remains.
      skipped = key.reason();
      continue;
    }
    // When a kid appears twice, the later usable key replaces the earlier one.
    keys.insert_or_assign(kid, key.value());
  }
  if (keys.empty())
    return Status::Refuse(skipped.empty() ? "the key set holds no RS256 signing key" : "no usable key: " + skipped);
  return keys;
}

}  // namespace server::jwt
