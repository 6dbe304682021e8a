// The identity-provider stand-in on OpenSSL 3 and a blocking Beast HTTP loop.
#include "IdentityProviderStandIn.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <stdexcept>

#include "net/server/HttpText.h"
#include "net/transport/Beast.h"
#include "server/Jwt.h"

namespace oidctest {

namespace {

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

// The header holds the key as a shared_ptr<void> so that it needs no OpenSSL include. The cast
// back is valid because the SigningKey constructor stores nothing but an EVP_PKEY there.
EVP_PKEY* Pkey(const std::shared_ptr<void>& key) { return static_cast<EVP_PKEY*>(key.get()); }

// Gives one number of the key as a JWK carries it: big-endian bytes without leading zeros, in
// base64url. The common exponent 65537 is the bytes 01 00 01 and comes out as "AQAB". As bn starts
// out null, OpenSSL allocates the number and this function has to free it.
std::string Param(EVP_PKEY* key, const char* name) {
  BIGNUM* bn = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) throw std::runtime_error("no RSA parameter");
  std::string bytes(static_cast<std::size_t>(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
  BN_free(bn);
  return server::jwt::EncodeBase64Url(bytes);
}

}  // namespace

SigningKey::SigningKey(std::string kid, int bits) : kid_(std::move(kid)) {
  EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
  if (!key) throw std::runtime_error("cannot make an RSA key");
  // The deleter travels with the pointer, so copies of a SigningKey share one EVP_PKEY and the
  // last copy frees it.
  key_ = std::shared_ptr<void>(key, [](void* p) { EVP_PKEY_free(static_cast<EVP_PKEY*>(p)); });
}

nlohmann::json SigningKey::Jwk() const {
  return {{"kty", "RSA"}, {"kid", kid_}, {"use", "sig"}, {"alg", "RS256"},
          {"n", Param(Pkey(key_), OSSL_PKEY_PARAM_RSA_N)}, {"e", Param(Pkey(key_), OSSL_PKEY_PARAM_RSA_E)}};
}

// Signs in two passes over the same input: the first, with no output buffer, gives the greatest
// length the signature can have, and the second writes it and sets the real length. A 2048-bit key
// gives 256 bytes. The result is raw bytes; SignToken does the base64url step.
std::string SigningKey::SignRs256(std::string_view input) const {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  std::size_t length = 0;
  std::string signature;
  bool ok = EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, Pkey(key_)) == 1 &&
            EVP_DigestSign(md, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
  if (ok) {
    signature.resize(length);
    ok = EVP_DigestSign(md, reinterpret_cast<unsigned char*>(signature.data()), &length,
                        reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    signature.resize(length);
  }
  // Freed before the throw below, so a failed signing does not leak the context.
  EVP_MD_CTX_free(md);
  if (!ok) throw std::runtime_error("cannot sign");
  return signature;
}

std::string SigningKey::PublicPem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, Pkey(key_));
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  // The bytes belong to the memory BIO and carry no terminating zero, so they are copied by length
  // before BIO_free releases them.
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

std::string EncodeJson(const nlohmann::json& value) { return server::jwt::EncodeBase64Url(value.dump()); }

std::string SignToken(const SigningKey& key, const nlohmann::json& claims, const nlohmann::json& header) {
  nlohmann::json h = {{"alg", "RS256"}, {"kid", key.kid()}, {"typ", "JWT"}};
  // Keys given by the test replace the defaults and the rest stay: {"kid":"other"} changes the kid
  // and keeps alg and typ. The signature below is RS256 whatever alg the header ends up naming, so
  // a test can make a header that disagrees with its signature.
  h.update(header);
  std::string input = EncodeJson(h) + "." + EncodeJson(claims);
  return input + "." + server::jwt::EncodeBase64Url(key.SignRs256(input));
}

// Keeps the Boost types out of the header. The context is declared before the acceptor because the
// acceptor is built on it and must be destroyed first.
struct IdentityProvider::Io {
  boost::asio::io_context context;
  tcp::acceptor acceptor{context};
};

// Binding to port 0 lets the system pick a free port, which can be read back only after the bind.
// The thread starts last, since Serve uses the acceptor at once.
IdentityProvider::IdentityProvider() : io_(std::make_unique<Io>()) {
  tcp::endpoint local(boost::asio::ip::make_address("127.0.0.1"), 0);
  io_->acceptor.open(local.protocol());
  io_->acceptor.bind(local);
  io_->acceptor.listen();
  port_ = io_->acceptor.local_endpoint().port();
  thread_ = std::thread([this] { Serve(); });
}

// Serve sits in a blocking accept, so a throwaway connection wakes it. The flag must be set before
// that connection is made: otherwise Serve could take it for a client and wait for a request that
// does not come, while join waits for Serve.
IdentityProvider::~IdentityProvider() {
  stopping_ = true;
  boost::system::error_code ec;
  tcp::socket wake(io_->context);
  wake.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port_), ec);
  thread_.join();
}

std::string IdentityProvider::TokenUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/token"; }

void IdentityProvider::AnswerTokens(std::function<TokenReply(const TokenForm& form)> answer) {
  std::lock_guard lock(mutex_);
  tokenAnswer_ = std::move(answer);
}

std::vector<TokenForm> IdentityProvider::TokenForms() const {
  std::lock_guard lock(mutex_);
  return tokenForms_;
}

std::string IdentityProvider::JwksUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/oauth2/v3/certs"; }

// The set is built before the lock is taken, and body and header then change together under it, so
// no answer pairs the new keys with the old Cache-Control. The key pointers are used only during
// the call.
void IdentityProvider::Publish(const std::vector<const SigningKey*>& keys, std::string cacheControl) {
  nlohmann::json set = {{"keys", nlohmann::json::array()}};
  for (const SigningKey* key : keys) set["keys"].push_back(key->Jwk());
  std::lock_guard lock(mutex_);
  body_ = set.dump();
  cacheControl_ = std::move(cacheControl);
}

// Polls each millisecond. The counter covers key-set answers only, so token requests do not bring
// the wait nearer its end.
bool IdentityProvider::WaitServed(int count, std::chrono::milliseconds cap) const {
  auto deadline = std::chrono::steady_clock::now() + cap;
  while (served_.load() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The form is recorded before the test's answer runs, so the callback finds its own request in
// TokenForms(). It is copied out and called without the lock because the mutex is not recursive: a
// callback that calls TokenForms() or Publish() would otherwise deadlock. A field sent twice keeps
// its last value.
TokenReply IdentityProvider::AnswerToken(const std::string& body) {
  TokenForm form;
  for (auto& [key, value] : net::server::ParseQuery(body)) form[key] = value;
  std::function<TokenReply(const TokenForm&)> answer;
  {
    std::lock_guard lock(mutex_);
    tokenForms_.push_back(form);
    answer = tokenAnswer_;
  }
  return answer ? answer(form) : TokenReply{404, R"({"error":"not_found"})"};
}

// Handles one connection at a time and one request on each. A connection that fails to be accepted
// or read is dropped and the loop goes on; only stopping_ ends it.
void IdentityProvider::Serve() {
  while (true) {
    tcp::socket socket(io_->context);
    boost::system::error_code ec;
    io_->acceptor.accept(socket, ec);
    if (stopping_) return;
    if (ec) continue;
    boost::beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::read(socket, buffer, request, ec);
    if (ec) continue;
    http::response<http::string_body> response(http::status::ok, request.version());
    response.set(http::field::content_type, "application/json; charset=UTF-8");
    // Anything but a POST to /token gets the key set, whatever its path or method.
    const bool tokenRequest = request.method() == http::verb::post && request.target() == "/token";
    if (tokenRequest) {
      TokenReply reply = AnswerToken(request.body());
      response.result(static_cast<http::status>(reply.status));
      response.set(http::field::cache_control, "no-store");
      response.body() = std::move(reply.body);
    } else {
      std::lock_guard lock(mutex_);
      if (!cacheControl_.empty()) response.set(http::field::cache_control, cacheControl_);
      response.body() = body_;
    }
    // The loop goes back to accept after one answer, so the client is told not to reuse the
    // connection.
    response.keep_alive(false);
    // Works out Content-Length from the body, so it has to follow the last change to the body.
    response.prepare_payload();
    http::write(socket, response, ec);
    // Counted after the write, so when WaitServed returns the answers it waited for have already
    // been sent.
    if (!ec && !tokenRequest) ++served_;
    socket.shutdown(tcp::socket::shutdown_both, ec);
  }
}

}  // namespace oidctest
