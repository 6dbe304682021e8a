// Scripted websocket peers for tests, written straight on Beast: a client that sends whatever it is
// told (malformed frames included) and a server that speaks only what its script says.
#pragma once

#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <functional>
#include <string>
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
using RawWs = websocket::stream<tcp::socket>;

inline void SetReadTimeout(tcp::socket& socket, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// Reads one message; "" with `ok` false on error or time-out.
inline std::string ReadMessage(RawWs& ws, bool& ok, bool* binary = nullptr) {
  beast::flat_buffer buffer;
  beast::error_code ec;
  ws.read(buffer, ec);
  ok = !ec;
  if (binary != nullptr) *binary = ws.got_binary();
  return ok ? beast::buffers_to_string(buffer.data()) : std::string();
}

inline void WriteText(RawWs& ws, const std::string& text) {
  beast::error_code ec;
  ws.text(true);
  ws.write(asio::buffer(text), ec);
}

inline void WriteBinary(RawWs& ws, const std::string& bytes) {
  beast::error_code ec;
  ws.binary(true);
  ws.write(asio::buffer(bytes), ec);
  ws.text(true);
}

// Sends a websocket upgrade request by hand and returns the status and body of the answer (Beast's
// own synchronous handshake drops the body of a refusal).
inline std::pair<int, std::string> ProbeUpgrade(unsigned short port, const std::string& target) {
  namespace http = beast::http;
  asio::io_context ioc;
  tcp::socket socket(ioc);
  beast::error_code ec;
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return {0, ""};
  SetReadTimeout(socket, 3000);
  http::request<http::empty_body> req{http::verb::get, target, 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::connection, "Upgrade");
  req.set(http::field::upgrade, "websocket");
  req.set(http::field::sec_websocket_version, "13");
  req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  http::write(socket, req, ec);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(socket, buffer, res, ec);
  if (ec) return {0, ""};
  return {res.result_int(), res.body()};
}

// A blocking websocket client with a read time-out.
class RawClient {
 public:
  explicit RawClient(unsigned short port, const std::string& target = "/socket.io/?EIO=4&transport=websocket")
      : ws_(ioc_) {
    beast::error_code ec;
    ws_.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec) return;
    SetReadTimeout(ws_.next_layer(), 3000);
    ws_.handshake("127.0.0.1:" + std::to_string(port), target, ec);
    upgraded_ = !ec;
  }

  bool Upgraded() const { return upgraded_; }

  std::string Read(bool& ok) { return ReadMessage(ws_, ok); }
  std::string Read() {
    bool ok = false;
    return Read(ok);
  }
  void Send(const std::string& text) { WriteText(ws_, text); }
  void SendBinary(const std::string& bytes) { WriteBinary(ws_, bytes); }

  // Opens the Engine.IO session and joins the default namespace; returns the CONNECT reply.
  std::string Join() {
    Read();  // open packet
    Send("40");
    return Read();
  }

  // True when the server ends the connection within the read time-out (pings are skipped over).
  bool ClosedByServer() {
    for (int i = 0; i < 50; ++i) {
      bool ok = false;
      const std::string message = Read(ok);
      if (!ok) return true;
      if (message != "2") continue;
    }
    return false;
  }

  RawWs& Ws() { return ws_; }

 private:
  asio::io_context ioc_;
  RawWs ws_;
  bool upgraded_ = false;
};

// Accepts websocket connections one at a time on its own thread and runs `script` on each.
class RawServer {
 public:
  using Script = std::function<void(RawWs& ws)>;

  explicit RawServer(Script script) : acceptor_(ioc_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this, script = std::move(script)] {
      while (!stop_) {
        tcp::socket socket(ioc_);
        beast::error_code ec;
        acceptor_.accept(socket, ec);
        if (ec || stop_) break;
        ++accepted_;
        RawWs ws(std::move(socket));
        ws.accept(ec);
        if (ec) continue;
        SetReadTimeout(ws.next_layer(), 3000);
        script(ws);
        ws.next_layer().close(ec);
      }
    });
  }

  ~RawServer() {
    stop_ = true;
    beast::error_code ec;
    tcp::socket wake(ioc_);
    wake.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
    thread_.join();
  }

  unsigned short Port() const { return port_; }
  int Accepted() const { return accepted_; }
  std::string Url() const { return "ws://127.0.0.1:" + std::to_string(port_); }

 private:
  asio::io_context ioc_;
  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

}  // namespace nettest
