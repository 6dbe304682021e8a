// The Pipe over a Beast websocket stream (plain or TLS), with the client's connect sequence and
// the server's accept step. Include it only from PlainWsPipe.cpp and TlsWsPipe.cpp: each stream
// type is then instantiated (and optimised) once; everyone else opens pipes through WsConnect.h
// and WsAccept.h.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "net/transport/Beast.h"
#include "net/transport/Pipe.h"
#include "net/transport/WsConnect.h"

namespace net::transport {

template <class Ws>
class WsPipe : public Pipe, public std::enable_shared_from_this<WsPipe<Ws>> {
 public:
  static constexpr bool kTls = std::is_same_v<Ws, TlsWs>;

  template <class... Args>
  explicit WsPipe(Args&&... args) : ws_(std::forward<Args>(args)...) {}

  Ws& Stream() { return ws_; }

  // Client role: TCP connect (TCP_NODELAY), TLS handshake with SNI and host-name verification when
  // kTls, then the websocket upgrade to `target.target`. `detail` explains a failure (HTTP status
  // and body of a declined upgrade).
  void AsyncConnect(const tcp::resolver::results_type& endpoints, WsConnectTarget target, ConnectDone done) {
    verifyHost_ = target.verifyHost;
    host_ = std::move(target.host);
    const std::string& port = target.port;
    hostHeader_ = host_.find(':') != std::string::npos ? "[" + host_ + "]:" + port : host_ + ":" + port;
    target_ = std::move(target.target);
    done_ = std::move(done);
    ws_.read_message_max(target.readMessageMax);
    beast::get_lowest_layer(ws_).async_connect(
        endpoints, [self = this->shared_from_this()](error_code ec, const tcp::endpoint&) { self->OnConnect(ec); });
  }

  // Server role: completes the websocket upgrade of an HTTP request already read.
  void AsyncAccept(const UpgradeRequest& request, std::size_t readMessageMax, std::function<void(error_code)> done) {
    ws_.read_message_max(readMessageMax);
    SetTimeouts();
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, "ludo-net"); }));
    ws_.async_accept(request, [self = this->shared_from_this(), done = std::move(done)](error_code ec) { done(ec); });
  }

  void Start(MessageHandler onMessage, ClosedHandler onClosed) override {
    onMessage_ = std::move(onMessage);
    onClosed_ = std::move(onClosed);
    open_ = true;
    ReadNext();
  }

  void Send(std::shared_ptr<const std::string> text) override {
    if (!open_ || closing_) return;
    queuedBytes_ += text->size();
    queue_.push_back(std::move(text));
    if (!writing_) WriteNext();
  }

  void Close(unsigned short code) override {
    if (!open_ || closing_) return;
    closing_ = true;
    closeCode_ = code;
    if (!writing_) CloseNow();
  }

  void Abort() override {
    open_ = false;
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close();
  }

  std::string RemoteAddress() const override {
    error_code ec;
    auto endpoint = beast::get_lowest_layer(ws_).socket().remote_endpoint(ec);
    if (ec) return "?";
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
  }

  bool IsOpen() const override { return open_ && !closing_; }
  std::size_t QueuedBytes() const override { return queuedBytes_; }

 private:
  void SetTimeouts() {
    // Liveness is the Engine.IO heartbeat's job; the websocket layer only bounds its handshakes
    // (opening and closing).
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = std::chrono::seconds(10);
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
  }

  void OnConnect(error_code ec) {
    if (ec) return Finish(ec, "TCP connect: " + ec.message());
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ec);
    SetCloseOnExec(beast::get_lowest_layer(ws_).socket().native_handle());
    if constexpr (kTls) {
      error_code addressError;
      asio::ip::make_address(host_, addressError);
      if (addressError) {  // SNI carries names only, never address literals
        SSL_set_tlsext_host_name(ws_.next_layer().native_handle(), host_.c_str());
      }
      if (verifyHost_) ws_.next_layer().set_verify_callback(ssl::host_name_verification(host_));
      ws_.next_layer().async_handshake(ssl::stream_base::client,
                                       [self = this->shared_from_this()](error_code ec) {
                                         if (ec) return self->Finish(ec, "TLS handshake: " + ec.message());
                                         self->Upgrade();
                                       });
    } else {
      Upgrade();
    }
  }

  void Upgrade() {
    beast::get_lowest_layer(ws_).expires_never();
    SetTimeouts();
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& req) { req.set(http::field::user_agent, "ludo-net"); }));
    ws_.async_handshake(response_, hostHeader_, target_, [self = this->shared_from_this()](error_code ec) {
      if (ec == websocket::error::upgrade_declined) {
        return self->Finish(ec, "upgrade declined: HTTP " + std::to_string(self->response_.result_int()) + " " +
                                    std::string(self->response_.body().substr(0, 200)));
      }
      if (ec) return self->Finish(ec, "websocket handshake: " + ec.message());
      self->Finish({}, "");
    });
  }

  void Finish(error_code ec, std::string detail) {
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(ec, std::move(detail));
  }

  void ReadNext() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(error_code ec) {
    if (ec) return Ended(ec);
    const auto data = buffer_.cdata();
    const std::string_view message(static_cast<const char*>(data.data()), data.size());
    if (onMessage_) onMessage_(message, ws_.got_binary());
    buffer_.consume(buffer_.size());
    if (open_) {
      ReadNext();
    } else {
      // Aborted from inside the handler: the socket is closed, finish the loop here.
      Ended(asio::error::operation_aborted);
    }
  }

  void Ended(error_code ec) {
    open_ = false;
    queue_.clear();
    queuedBytes_ = 0;
    auto onClosed = std::move(onClosed_);
    onClosed_ = nullptr;
    onMessage_ = nullptr;
    if (!onClosed) return;
    std::string why = ec == websocket::error::closed ? "closed by peer" : ec.message();
    if (ec == websocket::error::closed && ws_.reason().code != websocket::close_code::none) {
      why += " (code " + std::to_string(ws_.reason().code) + ")";
    }
    onClosed(why, IsOrdinaryClose(ec));
  }

  void WriteNext() {
    writing_ = true;
    ws_.text(true);
    ws_.async_write(asio::buffer(*queue_.front()),
                    [self = this->shared_from_this()](error_code ec, std::size_t) { self->OnWrite(ec); });
  }

  void OnWrite(error_code ec) {
    writing_ = false;
    if (!queue_.empty()) {
      queuedBytes_ -= queue_.front()->size();
      queue_.pop_front();
    }
    if (ec) {
      // The read loop sees the same failure and reports it; make sure it does.
      queue_.clear();
      queuedBytes_ = 0;
      if (open_) Abort();
      return;
    }
    if (!queue_.empty() && open_) return WriteNext();
    if (closing_ && open_) CloseNow();
  }

  void CloseNow() {
    ws_.async_close(websocket::close_reason(closeCode_), [self = this->shared_from_this()](error_code ec) {
      if (ec) self->Abort();
    });
  }

  Ws ws_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::size_t queuedBytes_ = 0;
  bool writing_ = false;
  bool open_ = false;
  bool closing_ = false;
  unsigned short closeCode_ = 1000;
  MessageHandler onMessage_;
  ClosedHandler onClosed_;
  // client connect sequence
  bool verifyHost_ = true;
  std::string host_;
  std::string hostHeader_;
  std::string target_;
  ConnectDone done_;
  websocket::response_type response_;
};

}  // namespace net::transport
