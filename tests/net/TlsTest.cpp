// wss:// between our client and our server, with verification on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "NetTestUtil.h"
#include "TestCerts.h"
#include "net/SocketIOClient.h"
#include "net/SocketIOServer.h"

using namespace net;
using namespace nettest;

namespace {

// Fixture for TLS round trips. Serve starts an echoing server with a chosen certificate and
// TryConnect runs a short-lived client against it. Both ends make progress only through Poll calls
// on the test's thread, so any wait has to pump the two together.
class Tls : public ::testing::Test {
 protected:
  void Serve(const std::string& cert, const std::string& key) {
    SocketIOServerSettings settings;
    settings.certFile = cert;
    settings.keyFile = key;
    // 2 MiB leaves room for the 1 MiB message of the large-message test.
    settings.maxPayload = 2 * 1024 * 1024;
    server = std::make_unique<SocketIOServer>(settings);
    server->On("echo", [this](const ServerEvent& e) { server->Emit(e.from, "echo", e.payload); });
    ASSERT_TRUE(server->Start());
    ASSERT_TRUE(server->Tls());
  }

  // Connects once (no retries) and reports whether it joined; `error` gets the failure text.
  bool TryConnect(const std::string& host, const TlsSettings& tls, std::string& error) {
    SocketIOClientSettings settings;
    settings.url = "wss://" + host + ":" + std::to_string(server->Port());
    settings.tls = tls;
    settings.reconnection = false;
    SocketIOClient client(settings);
    bool echoed = false;
    client.On("connect", [&](const Json&) { client.Emit("echo", Json("over tls")); });
    // Success means the same payload came back, so traffic has passed both ways through the
    // encrypted stream, not just a handshake.
    client.On("echo", [&](const Json& p) { echoed = p == Json("over tls"); });
    client.On("connect_error", [&](const Json& p) { error = p.value("message", "?"); });
    client.Connect();
    // Stops at the echo or the first error, else after PumpUntil's default time-out. `error` must
    // be empty on entry: old text would end the pump after one round, so callers clear it between
    // tries.
    PumpUntil([&] {
      server->Poll();
      client.Poll();
    }, [&] { return echoed || !error.empty(); });
    return echoed;
  }

  // Members are destroyed in reverse order: first the server, then the certificate files, last the
  // log sink, which can thus still take the server's closing lines.
  LogCollector log;
  TestCerts certs;
  std::unique_ptr<SocketIOServer> server;
};

TEST_F(Tls, ConnectsWhenTheCaIsTrustedAndTheNameMatches) {
  ASSERT_TRUE(certs.ok);
  Serve(certs.certFile, certs.keyFile);
  std::string error;
  TlsSettings trusted;
  trusted.caFile = certs.caFile;
  EXPECT_TRUE(TryConnect("localhost", trusted, error)) << error;
  EXPECT_TRUE(TryConnect("127.0.0.1", trusted, error)) << error;
}

TEST_F(Tls, RefusesAnUntrustedOrMisnamedCertificate) {
  ASSERT_TRUE(certs.ok);
  // This certificate comes from the same CA the client trusts, so only the name can be at fault.
  Serve(certs.otherCertFile, certs.otherKeyFile);
  TlsSettings trusted;
  trusted.caFile = certs.caFile;
  std::string error;
  EXPECT_FALSE(TryConnect("localhost", trusted, error));  // certificate names other.example only
  // Checking the text keeps an unrelated failure, such as a refused connection, from passing as a
  // certificate refusal.
  EXPECT_NE(error.find("TLS handshake"), std::string::npos) << error;

  server.reset();
  Serve(certs.certFile, certs.keyFile);
  error.clear();
  EXPECT_FALSE(TryConnect("localhost", TlsSettings{}, error));  // CA not trusted
  EXPECT_NE(error.find("TLS handshake"), std::string::npos) << error;

  error.clear();
  // The server that was just refused is now accepted, which shows that verification alone made the
  // difference.
  TlsSettings unchecked;
  unchecked.verifyPeer = false;
  EXPECT_TRUE(TryConnect("localhost", unchecked, error)) << error;
}

// Messages far larger than one TLS record, and a burst queued at once, go through the stream in
// pieces; every byte must arrive, in order.
TEST_F(Tls, LargeMessagesAndBurstsArriveWholeAndInOrder) {
  ASSERT_TRUE(certs.ok);
  Serve(certs.certFile, certs.keyFile);
  SocketIOClientSettings settings;
  settings.url = "wss://localhost:" + std::to_string(server->Port());
  settings.tls.caFile = certs.caFile;
  settings.reconnection = false;
  SocketIOClient client(settings);
  // 1 << 20 is 1048576 bytes. A TLS record carries at most 16384 bytes of plain text, so this
  // message needs at least 64 records.
  std::string large(1 << 20, 'x');
  // Puts a marker every 4093 bytes ('a' at 0, 'l' at 4093), a step that does not line up with 4096
  // or 16384, so lost or swapped pieces change the string.
  for (std::size_t i = 0; i < large.size(); i += 4093) large[i] = static_cast<char>('a' + i % 26);
  const std::vector<Json> sent = {Json(large), Json(std::string(70000, 'y')), Json("small")};
  constexpr int kBurst = 300;
  std::vector<Json> received;
  // All 303 messages are emitted inside one callback, before the client is polled again, so they
  // pile up in its queue.
  client.On("connect", [&](const Json&) {
    for (const Json& payload : sent) client.Emit("echo", payload);
    for (int i = 0; i < kBurst; ++i) client.Emit("echo", Json{{"n", i}});
  });
  client.On("echo", [&](const Json& payload) { received.push_back(payload); });
  client.Connect();
  const std::size_t expected = sent.size() + kBurst;
  ASSERT_TRUE(PumpUntil([&] {
    server->Poll();
    client.Poll();
  }, [&] { return received.size() >= expected; }, std::chrono::seconds(10))) << log.All();
  // Must hold before the indexing below; it also catches duplicates, which the >= above lets
  // through.
  ASSERT_EQ(received.size(), expected);
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both megabyte strings on a mismatch.
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(received[i] == sent[i]) << "message " << i;
  for (int i = 0; i < kBurst; ++i) EXPECT_EQ(received[sent.size() + i], (Json{{"n", i}}));
}

// The constructor accepts the bad paths; it is Start() that must return false and log the reason.
TEST_F(Tls, ServerWithUnreadableCertificateDoesNotStart) {
  SocketIOServerSettings settings;
  settings.certFile = "/nonexistent/cert.pem";
  settings.keyFile = "/nonexistent/key.pem";
  SocketIOServer broken(settings);
  EXPECT_FALSE(broken.Start());
  EXPECT_TRUE(log.Contains("[NET] Server TLS not configured")) << log.All();
}

}  // namespace
