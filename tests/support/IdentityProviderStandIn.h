// A loopback stand-in for an OpenID Connect identity provider: RSA signing keys made in the test,
// the key set (JWKS) served over HTTP on 127.0.0.1, ID tokens signed as a provider signs them, and a
// token endpoint whose answers the test decides.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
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

// What the token endpoint answers.
struct TokenReply {
  int status = 200;
  std::string body;  // JSON
};
using TokenForm = std::map<std::string, std::string>;

// The provider's key-set address, answering every GET with the published keys, and its token
// endpoint, answering POSTs with what the test's token answer gives (404 until one is set).
class IdentityProvider {
 public:
  IdentityProvider();
  ~IdentityProvider();
  std::string JwksUrl() const;
  // Keys served from now on, with this Cache-Control header (none when empty).
  void Publish(const std::vector<const SigningKey*>& keys, std::string cacheControl = "");
  // The token endpoint: each POST's form fields (decoded) go to `answer`, on the provider's thread.
  std::string TokenUrl() const;
  void AnswerTokens(std::function<TokenReply(const TokenForm& form)> answer);
  // The forms the token endpoint received so far.
  std::vector<TokenForm> TokenForms() const;

  // Key-set requests answered so far.
  int Served() const { return served_.load(); }
  // Waits until at least `count` requests were answered; false after `cap`.
  bool WaitServed(int count, std::chrono::milliseconds cap = std::chrono::seconds(10)) const;

 private:
  void Serve();
  TokenReply AnswerToken(const std::string& body);

  struct Io;
  std::unique_ptr<Io> io_;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::string body_ = R"({"keys":[]})";
  std::string cacheControl_;
  std::function<TokenReply(const TokenForm&)> tokenAnswer_;
  std::vector<TokenForm> tokenForms_;
  std::atomic<int> served_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace oidctest
