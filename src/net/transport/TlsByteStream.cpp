// The byte stream over TLS on TCP.
#include <boost/beast/websocket/ssl.hpp>

#include "net/transport/ByteStream.h"

namespace net::transport {
namespace {

// Puts a TLS stream over TCP behind ByteStream. SetServerName() has to run before Handshake(),
// because the name travels in the first handshake message and the certificate is checked during
// the handshake.
class TlsByteStream final : public ForwardingStream<TlsStream> {
 public:
  using ForwardingStream::ForwardingStream;

  bool IsTls() const override { return true; }

  void SetServerName(const std::string& host, bool verifyHost) override {
    error_code addressError;
    // The parse is only a test: "::1" succeeds and sends no name, while "localhost" fails and is
    // sent.
    asio::ip::make_address(host, addressError);
    if (addressError) {  // SNI carries names only, never address literals
      SSL_set_tlsext_host_name(stream_.native_handle(), host.c_str());
    }
    // Covers address literals too, which are matched against the certificate's IP entries.
    if (verifyHost) stream_.set_verify_callback(ssl::host_name_verification(host));
  }

  void Handshake(ssl::stream_base::handshake_type type, ErrorHandler handler) override {
    stream_.async_handshake(type, std::move(handler));
  }
};

}  // namespace

ByteStream MakeTlsStream(IoExecutor executor, ssl::context& tls) {
  return ByteStream(std::make_unique<TlsByteStream>(TlsStream(std::move(executor), tls)));
}

ByteStream MakeTlsStream(IoSocket socket, ssl::context& tls) {
  return ByteStream(std::make_unique<TlsByteStream>(TlsStream(TcpStream(std::move(socket)), tls)));
}

}  // namespace net::transport
