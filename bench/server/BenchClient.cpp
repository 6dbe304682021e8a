// The bare benchmark client.
#include "BenchClient.h"

#include <iostream>

namespace bench {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

// Takes one websocket through a chain of asynchronous steps: TCP connect, websocket handshake,
// then a read loop in which each handled frame starts the next read. Protocol frames are answered
// here, and events go to the owner's callback. Outgoing frames pass through one queue that the
// write handler drains. The pending operations hold a shared_ptr to the connection, so it must be
// owned by a shared_ptr before Start is called.
BenchConn::BenchConn(boost::asio::io_context& io, std::uint16_t port, OnEvent onEvent, std::function<void()> onConnected)
    : ws_(io), port_(port), onEvent_(std::move(onEvent)), onConnected_(std::move(onConnected)) {}

void BenchConn::Start() {
  tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), port_);
  beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(30));
  beast::get_lowest_layer(ws_).async_connect(endpoint, [self = shared_from_this()](beast::error_code ec) { self->OnTcp(ec); });
}

void BenchConn::OnTcp(beast::error_code ec) {
  if (ec) {
    failed_ = true;
    std::cerr << "bench: connect failed: " << ec.message() << "\n";
    return;
  }
  // The websocket stream gets its own timeouts below, so the TCP stream's 30-second limit is
  // switched off first and cannot cut a long match.
  beast::get_lowest_layer(ws_).expires_never();
  // As every real client does: a seat's small frames must not wait for the previous one's ack.
  beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ec);
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
  ws_.async_handshake("127.0.0.1:" + std::to_string(port_), "/socket.io/?EIO=4&transport=websocket",
                      [self = shared_from_this()](beast::error_code e) { self->OnHandshake(e); });
}

void BenchConn::OnHandshake(beast::error_code ec) {
  if (ec) {
    failed_ = true;
    std::cerr << "bench: handshake failed: " << ec.message() << "\n";
    return;
  }
  Read();
}

void BenchConn::Read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->OnRead(ec, n); });
}

void BenchConn::OnRead(beast::error_code ec, std::size_t) {
  if (ec) {
    // After Close the pending read ends with an error too; that one is expected and does not count
    // as a failure.
    if (!closed_) failed_ = true;
    return;
  }
  std::string frame = beast::buffers_to_string(buffer_.data());
  buffer_.consume(buffer_.size());
  Handle(frame);
  Read();
}

// Engine.IO: "0{...}" open, "2" ping; Socket.IO inside "4": "0" connect, "2[...]" event.
void BenchConn::Handle(std::string_view frame) {
  if (frame.empty()) return;
  // The server's open packet is answered with a request for the default namespace; its "40" reply
  // then triggers onConnected_.
  if (frame[0] == '0') return Send("40");
  if (frame[0] == '2') return Send("3");
  if (frame.size() < 2 || frame[0] != '4') return;
  if (frame[1] == '0') {
    if (onConnected_) onConnected_();
    return;
  }
  if (frame[1] != '2') return;
  net::Json array;
  if (!net::TryParse(frame.substr(2), array) || !array.is_array() || array.empty() || !array[0].is_string()) return;
  // The frame 42["move",{"turn":3}] gives the name "move" and the payload {"turn":3}; an event
  // without an argument gives a null payload.
  onEvent_(array[0].get<std::string>(), array.size() > 1 ? array[1] : net::Json());
}

void BenchConn::Emit(std::string_view name, const net::Json& payload) {
  net::Json array = net::Json::array({std::string(name), payload});
  Send("42" + array.dump());
}

void BenchConn::Send(std::string frame) {
  if (failed_ || closed_) return;
  queue_.push_back(std::move(frame));
  if (!writing_) Write();
}

void BenchConn::Write() {
  writing_ = true;
  ws_.text(true);
  // The buffer only points into the front string, so that string stays queued until the write
  // completes. Adding to the back of a deque does not move it.
  ws_.async_write(boost::asio::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->queue_.pop_front();
    self->writing_ = false;
    if (ec) {
      self->failed_ = true;
      return;
    }
    if (!self->queue_.empty()) self->Write();
  });
}

void BenchConn::Close() {
  closed_ = true;
  beast::error_code ec;
  beast::get_lowest_layer(ws_).socket().close(ec);
}

}  // namespace bench
