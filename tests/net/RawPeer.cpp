// The scripted websocket peers of the tests, on Beast's synchronous API.
#include "RawPeer.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace nettest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

// Holds the stream for both roles: RawClient performs the client handshake on it and RawServer
// accepts on it. After that, ReadMessage, WriteText and WriteBinary treat the two alike.
class RawWs {
 public:
  explicit RawWs(tcp::socket socket) : stream(std::move(socket)) {}
  websocket::stream<tcp::socket> stream;
};

namespace {

// Splits the milliseconds into the two timeval fields: 1500 becomes 1 second and 500000
// microseconds.
void SetReadTimeout(tcp::socket& socket, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

tcp::endpoint Loopback(unsigned short port) { return tcp::endpoint(asio::ip::make_address("127.0.0.1"), port); }

}  // namespace

// The buffer is fresh on each call and read() gathers one complete message, fragments included. An
// empty result can also be a real empty message, so only `ok` tells failure apart.
std::string ReadMessage(RawWs& ws, bool& ok, bool* binary) {
  beast::flat_buffer buffer;
  beast::error_code ec;
  ws.stream.read(buffer, ec);
  ok = !ec;
  if (binary != nullptr) *binary = ws.stream.got_binary();
  return ok ? beast::buffers_to_string(buffer.data()) : std::string();
}

// A write error is dropped, not thrown, so callers learn of a broken connection only when they
// read.
void WriteText(RawWs& ws, const std::string& text) {
  beast::error_code ec;
  ws.stream.text(true);
  ws.stream.write(asio::buffer(text), ec);
}

void WriteBinary(RawWs& ws, const std::string& bytes) {
  beast::error_code ec;
  ws.stream.binary(true);
  ws.stream.write(asio::buffer(bytes), ec);
  // The mode sticks to the stream, so it is set back to text for whoever writes to the stream
  // next.
  ws.stream.text(true);
}

// Returns {0, ""} when no answer could be had. A 101 answer has no body and so gives {101, ""}.
std::pair<int, std::string> ProbeUpgrade(unsigned short port, const std::string& target) {
  namespace http = beast::http;
  asio::io_context ioc;
  tcp::socket socket(ioc);
  beast::error_code ec;
  socket.connect(Loopback(port), ec);
  if (ec) return {0, ""};
  SetReadTimeout(socket, 3000);
  http::request<http::empty_body> req{http::verb::get, target, 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::connection, "Upgrade");
  req.set(http::field::upgrade, "websocket");
  req.set(http::field::sec_websocket_version, "13");
  // A fixed key will do, since the accept value in the answer is never compared.
  req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  http::write(socket, req, ec);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(socket, buffer, res, ec);
  if (ec) return {0, ""};
  return {res.result_int(), res.body()};
}

// The socket in ws_ needs this context alive; io_ is declared before ws_, so it is built first and
// destroyed last.
struct RawClient::Io {
  asio::io_context ioc;
};

// Failure does not throw: upgraded_ just stays false, so test Upgraded() before relying on the
// connection.
RawClient::RawClient(unsigned short port, const std::string& target)
    : io_(std::make_unique<Io>()), ws_(std::make_unique<RawWs>(tcp::socket(io_->ioc))) {
  beast::error_code ec;
  ws_->stream.next_layer().connect(Loopback(port), ec);
  if (ec) return;
  SetReadTimeout(ws_->stream.next_layer(), 3000);
  ws_->stream.handshake("127.0.0.1:" + std::to_string(port), target, ec);
  upgraded_ = !ec;
}

// Defined here because deleting Io and RawWs needs their full types, which the header only
// declares.
RawClient::~RawClient() = default;

std::string RawClient::Read(bool& ok) { return ReadMessage(*ws_, ok); }
void RawClient::Send(const std::string& text) { WriteText(*ws_, text); }
void RawClient::SendBinary(const std::string& bytes) { WriteBinary(*ws_, bytes); }

std::string RawClient::Join() {
  Read();  // open packet
  Send("40");
  return Read();
}

bool RawClient::ClosedByServer() {
  // The cap keeps a peer that never stops sending from holding the loop forever.
  for (int i = 0; i < 50; ++i) {
    bool ok = false;
    const std::string message = Read(ok);
    if (!ok) return true;
    if (message != "2") continue;
  }
  return false;
}

struct RawServer::State {
  asio::io_context ioc;
  // Port 0 lets the system pick a free port, which the next member reads back. The acceptor
  // listens once built, so clients may connect before the thread runs.
  tcp::acceptor acceptor{ioc, Loopback(0)};
  unsigned short port = acceptor.local_endpoint().port();
  std::atomic<bool> stop{false};
  std::atomic<int> accepted{0};
  std::thread thread;
};

RawServer::RawServer(Script script) : state_(std::make_unique<State>()) {
  // The raw pointer stays valid because the destructor joins the thread before state_ is released.
  state_->thread = std::thread([state = state_.get(), script = std::move(script)] {
    while (!state->stop) {
      tcp::socket socket(state->ioc);
      beast::error_code ec;
      state->acceptor.accept(socket, ec);
      // `stop` is tested again because the connection that ended accept() may be the destructor's
      // wake-up, which must be neither counted nor scripted.
      if (ec || state->stop) break;
      // Counted before the websocket handshake, so a connection that fails it still adds to
      // Accepted().
      ++state->accepted;
      RawWs ws(std::move(socket));
      ws.stream.accept(ec);
      if (ec) continue;
      SetReadTimeout(ws.stream.next_layer(), 3000);
      script(ws);
      // Closes the TCP socket without a websocket close frame, so the client sees an abrupt end
      // unless the script closed properly.
      ws.stream.next_layer().close(ec);
    }
  });
}

// The order matters: `stop` is set first, then a dummy connection releases the blocking accept().
// Were it the other way round, the loop could take the dummy for a client. join() also waits for a
// running script to return.
RawServer::~RawServer() {
  state_->stop = true;
  beast::error_code ec;
  tcp::socket wake(state_->ioc);
  wake.connect(Loopback(state_->port), ec);
  state_->thread.join();
}

unsigned short RawServer::Port() const { return state_->port; }
int RawServer::Accepted() const { return state_->accepted; }

}  // namespace nettest
