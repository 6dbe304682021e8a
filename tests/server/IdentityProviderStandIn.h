// A loopback stand-in for an OpenID Connect identity provider: RSA signing keys made in the test,
// the key set (JWKS) served over HTTP on 127.0.0.1, and ID tokens signed as a provider signs them.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace oidctest {

// A fresh RSA key and the kid it is published under.
class SigningKey {
 public:
  explicit SigningKey(std::string kid, int bits = 2048);
  const std::string& kid() const { return kid_; }
  // The public half as a JWK ("kty", "kid", "use", "alg", "n", "e").
  nlohmann::json Jwk() const;
  std::string SignRs256(std::string_view input) const;
  // The public key in PEM, as an attacker would find it.
  std::string PublicPem() const;

 private:
  std::string kid_;
  std::shared_ptr<void> key_;  // EVP_PKEY
};

std::string EncodeJson(const nlohmann::json& value);
// "HEADER.CLAIMS.SIGNATURE" signed by `key`; the header is {"alg":"RS256","kid":key.kid(),"typ":"JWT"}
// with the keys of `header` laid over it.
std::string SignToken(const SigningKey& key, const nlohmann::json& claims,
                      const nlohmann::json& header = nlohmann::json::object());

// The provider's key-set address, answering every GET with the published keys.
class IdentityProvider {
 public:
  IdentityProvider();
  ~IdentityProvider();
  std::string JwksUrl() const;
  // Keys served from now on, with this Cache-Control header (none when empty).
  void Publish(const std::vector<const SigningKey*>& keys, std::string cacheControl = "");
  // Key-set requests answered so far.
  int Served() const { return served_.load(); }
  // Waits until at least `count` requests were answered; false after `cap`.
  bool WaitServed(int count, std::chrono::milliseconds cap = std::chrono::seconds(10)) const;

 private:
  void Serve();

  struct Io;
  std::unique_ptr<Io> io_;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::string body_ = R"({"keys":[]})";
  std::string cacheControl_;
  std::atomic<int> served_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace oidctest
