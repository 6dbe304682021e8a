// The byte stream over plain TCP.
#include <boost/beast/websocket/teardown.hpp>

#include "net/transport/ByteStream.h"

namespace net::transport {
namespace {

// Puts a TCP stream behind ByteStream with the TLS steps reduced to nothing: the server name is
// ignored and the handshake always succeeds.
class PlainByteStream final : public ForwardingStream<TcpStream> {
 public:
  using ForwardingStream::ForwardingStream;

  bool IsTls() const override { return false; }

  void SetServerName(const std::string&, bool) override {}

  void Handshake(ssl::stream_base::handshake_type, ErrorHandler handler) override {
    // Posted instead of called in place, so the handler never runs inside Handshake() itself, just
    // as with a real asynchronous operation.
    asio::post(stream_.get_executor(), [handler = std::move(handler)]() mutable { handler(error_code{}); });
  }
};

}  // namespace

ByteStream MakePlainStream(IoExecutor executor) {
  return ByteStream(std::make_unique<PlainByteStream>(TcpStream(std::move(executor))));
}

ByteStream MakePlainStream(IoSocket socket) {
  return ByteStream(std::make_unique<PlainByteStream>(TcpStream(std::move(socket))));
}

}  // namespace net::transport
