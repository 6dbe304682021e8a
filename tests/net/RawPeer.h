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

// A blocking websocket client with a read time-out.
class RawClient {
 public:
  explicit RawClient(unsigned short port, const std::string& target = "/socket.io/?EIO=4&transport=websocket")
      : ws_(ioc_) {
    beast::error_code ec;
    ws_.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec) return;
    SetReadTimeout(ws_.next_layer(), 3000);
    ws_.handshake(response_, "127.0.0.1:" + std::to_string(port), target, ec);
    upgraded_ = !ec;
  }

  bool Upgraded() const { return upgraded_; }
  int Status() const { return response_.result_int(); }
  std::string ResponseBody() const { return response_.body(); }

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
  websocket::response_type response_;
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
