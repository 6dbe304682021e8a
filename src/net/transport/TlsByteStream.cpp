// The byte stream over TLS on TCP.
#include <boost/beast/websocket/ssl.hpp>

#include "net/transport/ByteStream.h"

namespace net::transport {
namespace {

class TlsByteStream final : public ByteStream::Impl {
 public:
  explicit TlsByteStream(TlsStream stream) : stream_(std::move(stream)) {}

  TcpStream& Lowest() override { return beast::get_lowest_layer(stream_); }
  bool IsTls() const override { return true; }

  void ReadSome(const MutableBufferList& buffers, IoHandler handler) override {
    stream_.async_read_some(buffers, std::move(handler));
  }

  void WriteSome(const ConstBufferList& buffers, IoHandler handler) override {
    stream_.async_write_some(buffers, std::move(handler));
  }

  void Teardown(beast::role_type role, ErrorHandler handler) override {
    using beast::websocket::async_teardown;
    async_teardown(role, stream_, std::move(handler));
  }

  void SetServerName(const std::string& host, bool verifyHost) override {
    error_code addressError;
    asio::ip::make_address(host, addressError);
    if (addressError) {  // SNI carries names only, never address literals
      SSL_set_tlsext_host_name(stream_.native_handle(), host.c_str());
    }
    if (verifyHost) stream_.set_verify_callback(ssl::host_name_verification(host));
  }

  void Handshake(ssl::stream_base::handshake_type type, ErrorHandler handler) override {
    stream_.async_handshake(type, std::move(handler));
  }

 private:
  TlsStream stream_;
};

}  // namespace

ByteStream MakeTlsStream(Strand executor, ssl::context& tls) {
  return ByteStream(std::make_unique<TlsByteStream>(TlsStream(std::move(executor), tls)));
}

ByteStream MakeTlsStream(StrandSocket socket, ssl::context& tls) {
  return ByteStream(std::make_unique<TlsByteStream>(TlsStream(TcpStream(std::move(socket)), tls)));
}

}  // namespace net::transport
