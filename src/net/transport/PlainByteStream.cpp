// The byte stream over plain TCP.
#include <boost/beast/websocket/teardown.hpp>

#include "net/transport/ByteStream.h"

namespace net::transport {
namespace {

class PlainByteStream final : public ByteStream::Impl {
 public:
  explicit PlainByteStream(TcpStream stream) : stream_(std::move(stream)) {}

  TcpStream& Lowest() override { return stream_; }
  bool IsTls() const override { return false; }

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

  void SetServerName(const std::string&, bool) override {}

  void Handshake(ssl::stream_base::handshake_type, ErrorHandler handler) override {
    asio::post(stream_.get_executor(), [handler = std::move(handler)]() mutable { handler(error_code{}); });
  }

 private:
  TcpStream stream_;
};

}  // namespace

ByteStream MakePlainStream(Strand executor) {
  return ByteStream(std::make_unique<PlainByteStream>(TcpStream(std::move(executor))));
}

ByteStream MakePlainStream(StrandSocket socket) {
  return ByteStream(std::make_unique<PlainByteStream>(TcpStream(std::move(socket))));
}

}  // namespace net::transport
