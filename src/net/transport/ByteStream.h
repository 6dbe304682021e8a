// A connection's byte stream (plain TCP or TLS over TCP) behind one concrete type. The websocket
// and HTTP layers are compiled once against it; each concrete stream sees only the few handler
// types of this interface. That keeps Beast's composed operations from being instantiated once
// per layer combination, which was most of the build.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include <boost/beast/core/role.hpp>

#include "net/transport/AnyHandler.h"
#include "net/transport/Beast.h"

namespace net::transport {

// The first (at most kMax) non-empty buffers of a buffer sequence. The *_some operations may
// transfer less than they were offered, so a longer sequence just takes more calls.
template <class Buffer>
struct BufferList {
  static constexpr std::size_t kMax = 16;
  std::array<Buffer, kMax> items{};
  std::size_t count = 0;

  const Buffer* begin() const { return items.data(); }
  const Buffer* end() const { return items.data() + count; }

  template <class Sequence>
  static BufferList From(const Sequence& sequence) {
    BufferList list;
    for (auto it = asio::buffer_sequence_begin(sequence), end = asio::buffer_sequence_end(sequence);
         it != end && list.count < kMax; ++it) {
      Buffer buffer(*it);
      if (buffer.size() != 0) list.items[list.count++] = buffer;
    }
    return list;
  }
};

using MutableBufferList = BufferList<asio::mutable_buffer>;
using ConstBufferList = BufferList<asio::const_buffer>;
using IoHandler = AnyHandler<void(error_code, std::size_t)>;
using ErrorHandler = AnyHandler<void(error_code)>;

// Meets Asio's AsyncReadStream and AsyncWriteStream and Beast's websocket teardown, so
// websocket::stream and the HTTP algorithms run over it. All operations run on the connection's
// I/O context (run by one thread). Movable; a moved-from stream must not be used.
class ByteStream {
 public:
  using executor_type = IoExecutor;

  class Impl {
   public:
    virtual ~Impl() = default;
    virtual TcpStream& Lowest() = 0;
    virtual bool IsTls() const = 0;
    virtual void ReadSome(const MutableBufferList& buffers, IoHandler handler) = 0;
    virtual void WriteSome(const ConstBufferList& buffers, IoHandler handler) = 0;
    // The websocket closing step below the websocket layer (TLS close_notify, then TCP).
    virtual void Teardown(beast::role_type role, ErrorHandler handler) = 0;
    // TLS only: names the server (SNI for host names; `verifyHost` checks the certificate names it).
    virtual void SetServerName(const std::string& host, bool verifyHost) = 0;
    // TLS only: the handshake in the client or server role. A plain stream reports success.
    virtual void Handshake(ssl::stream_base::handshake_type type, ErrorHandler handler) = 0;
  };

  explicit ByteStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

  executor_type get_executor() { return impl_->Lowest().get_executor(); }
  // The TCP stream at the bottom: socket options, the peer's address, time limits, closing.
  TcpStream& Lowest() { return impl_->Lowest(); }
  const TcpStream& Lowest() const { return impl_->Lowest(); }
  bool IsTls() const { return impl_->IsTls(); }
  void SetServerName(const std::string& host, bool verifyHost) { impl_->SetServerName(host, verifyHost); }

  template <class Handler>  // void(error_code)
  auto async_handshake(ssl::stream_base::handshake_type type, Handler&& handler) {
    return asio::async_initiate<Handler, void(error_code)>(
        [](auto&& h, Impl* impl, ssl::stream_base::handshake_type t) {
          impl->Handshake(t, ErrorHandler(std::forward<decltype(h)>(h)));
        },
        handler, impl_.get(), type);
  }

  template <class MutableBufferSequence, class Handler>  // void(error_code, std::size_t)
  auto async_read_some(const MutableBufferSequence& buffers, Handler&& handler) {
    return asio::async_initiate<Handler, void(error_code, std::size_t)>(
        [](auto&& h, Impl* impl, const MutableBufferList& list) {
          impl->ReadSome(list, IoHandler(std::forward<decltype(h)>(h)));
        },
        handler, impl_.get(), MutableBufferList::From(buffers));
  }

  template <class ConstBufferSequence, class Handler>  // void(error_code, std::size_t)
  auto async_write_some(const ConstBufferSequence& buffers, Handler&& handler) {
    return asio::async_initiate<Handler, void(error_code, std::size_t)>(
        [](auto&& h, Impl* impl, const ConstBufferList& list) {
          impl->WriteSome(list, IoHandler(std::forward<decltype(h)>(h)));
        },
        handler, impl_.get(), ConstBufferList::From(buffers));
  }

  // Found by Beast's websocket close through argument-dependent lookup.
  template <class Handler>
  friend void async_teardown(beast::role_type role, ByteStream& stream, Handler&& handler) {
    stream.impl_->Teardown(role, ErrorHandler(std::forward<Handler>(handler)));
  }
  // Beast's websocket time-out closes the socket through this.
  friend void beast_close_socket(ByteStream& stream) { stream.impl_->Lowest().close(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// The part of a concrete stream that only forwards to `Stream` (a TcpStream or a TlsStream).
template <class Stream>
class ForwardingStream : public ByteStream::Impl {
 public:
  explicit ForwardingStream(Stream stream) : stream_(std::move(stream)) {}

  TcpStream& Lowest() override { return beast::get_lowest_layer(stream_); }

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

 protected:
  Stream stream_;
};

// A plain stream: not yet connected on `executor`, or over an accepted socket.
ByteStream MakePlainStream(IoExecutor executor);
ByteStream MakePlainStream(IoSocket socket);
// A TLS stream with `tls` (which must outlive it), in the same two forms.
ByteStream MakeTlsStream(IoExecutor executor, ssl::context& tls);
ByteStream MakeTlsStream(IoSocket socket, ssl::context& tls);

}  // namespace net::transport
