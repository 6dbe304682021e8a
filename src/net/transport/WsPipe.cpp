// The websocket pipe: the only place Beast's websocket operations are instantiated.
#include "net/transport/WsPipe.h"

#include "net/transport/WsAccept.h"

namespace net::transport {

// Runs a websocket as a chain of callbacks over one ByteStream. A client goes from OnConnect()
// through the TLS handshake, if there is one, and Upgrade() to Finish(); a server goes through
// AsyncAccept(). After Start() a read loop and a write queue run side by side and share open_ and
// closing_, and Ended() reports the end to the owner. Pending operations hold a shared pointer to
// the pipe, so it lives until they complete.
std::shared_ptr<Pipe> ConnectPlainWebsocket(asio::io_context& ioc, const tcp::resolver::results_type& endpoints,
                                            WsConnectTarget target, ConnectDone done) {
  auto pipe = std::make_shared<WsPipe>(MakePlainStream(asio::make_strand(ioc)));
  pipe->AsyncConnect(endpoints, std::move(target), std::move(done));
  return pipe;
}

std::shared_ptr<Pipe> ConnectTlsWebsocket(asio::io_context& ioc, ssl::context& tls,
                                          const tcp::resolver::results_type& endpoints, WsConnectTarget target,
                                          ConnectDone done) {
  auto pipe = std::make_shared<WsPipe>(MakeTlsStream(asio::make_strand(ioc), tls));
  pipe->AsyncConnect(endpoints, std::move(target), std::move(done));
  return pipe;
}

void AcceptWebsocket(ByteStream&& stream, const UpgradeRequest& request, std::size_t readMessageMax,
                     AcceptDone done) {
  auto pipe = std::make_shared<WsPipe>(std::move(stream));
  pipe->AsyncAccept(request, readMessageMax, [pipe, done = std::move(done)](error_code ec) { done(pipe, ec); });
}

void WsPipe::AsyncConnect(const tcp::resolver::results_type& endpoints, WsConnectTarget target, ConnectDone done) {
  // The target is taken apart into members because the later steps run after this call has
  // returned.
  verifyHost_ = target.verifyHost;
  host_ = std::move(target.host);
  const std::string& port = target.port;
  // A colon marks an IPv6 literal, which needs brackets to set it apart from the port: "::1" and
  // "8080" give "[::1]:8080", "localhost" gives "localhost:8080".
  hostHeader_ = host_.find(':') != std::string::npos ? "[" + host_ + "]:" + port : host_ + ":" + port;
  target_ = std::move(target.target);
  done_ = std::move(done);
  ws_.read_message_max(target.readMessageMax);
  Lowest().async_connect(endpoints,
                         [self = shared_from_this()](error_code ec, const tcp::endpoint&) { self->OnConnect(ec); });
}

void WsPipe::AsyncAccept(const UpgradeRequest& request, std::size_t readMessageMax,
                         std::function<void(error_code)> done) {
  ws_.read_message_max(readMessageMax);
  SetTimeouts();
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& res) { res.set(http::field::server, "ludo-net"); }));
  ws_.async_accept(request, [self = shared_from_this(), done = std::move(done)](error_code ec) { done(ec); });
}

void WsPipe::Start(MessageHandler onMessage, ClosedHandler onClosed) {
  onMessage_ = std::move(onMessage);
  onClosed_ = std::move(onClosed);
  // Set before the first read, since OnRead() takes a cleared open_ for an abort and ends the
  // loop.
  open_ = true;
  ReadNext();
}

// Texts sent before Start() or after Close() are dropped without notice.
void WsPipe::Send(std::shared_ptr<const std::string> text) {
  if (!open_ || closing_) return;
  queuedBytes_ += text->size();
  queue_.push_back(std::move(text));
  // Beast allows one write at a time; while one is under way, OnWrite() picks up the new text.
  if (!writing_) WriteNext();
}

// Queued texts still go out: if a write is under way, OnWrite() drains the queue first and then
// calls CloseNow().
void WsPipe::Close(unsigned short code) {
  if (!open_ || closing_) return;
  closing_ = true;
  closeCode_ = code;
  if (!writing_) CloseNow();
}

// Does not call onClosed_ itself: closing the socket makes the pending read fail, and OnRead()
// passes that to Ended().
void WsPipe::Abort() {
  open_ = false;
  error_code ignored;
  Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
  Lowest().close();
}

std::string WsPipe::RemoteAddress() const {
  error_code ec;
  auto endpoint = Lowest().socket().remote_endpoint(ec);
  if (ec) return "?";
  return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

void WsPipe::SetTimeouts() {
  // Liveness is the Engine.IO heartbeat's job; the websocket layer only bounds its handshakes
  // (opening and closing).
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = std::chrono::seconds(10);
  timeout.idle_timeout = websocket::stream_base::none();
  timeout.keep_alive_pings = false;
  ws_.set_option(timeout);
}

void WsPipe::OnConnect(error_code ec) {
  if (ec) return Finish(ec, "TCP connect: " + ec.message());
  // The overload with an error code cannot throw; a refused option costs only some delay on small
  // messages.
  Lowest().socket().set_option(tcp::no_delay(true), ec);
  SetCloseOnExec(Lowest().socket().native_handle());
  ByteStream& stream = ws_.next_layer();
  if (!stream.IsTls()) return Upgrade();
  stream.SetServerName(host_, verifyHost_);
  stream.async_handshake(ssl::stream_base::client, [self = shared_from_this()](error_code ec) {
    if (ec) return self->Finish(ec, "TLS handshake: " + ec.message());
    self->Upgrade();
  });
}

void WsPipe::Upgrade() {
  // The TCP stream's own timer goes off before the websocket timeouts come on, as the two would
  // interfere.
  Lowest().expires_never();
  SetTimeouts();
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::request_type& req) { req.set(http::field::user_agent, "ludo-net"); }));
  // response_ is a member because Beast fills it during the handshake; a declined upgrade leaves
  // the server's status and body there.
  ws_.async_handshake(response_, hostHeader_, target_, [self = shared_from_this()](error_code ec) {
    if (ec == websocket::error::upgrade_declined) {
      return self->Finish(ec, "upgrade declined: HTTP " + std::to_string(self->response_.result_int()) + " " +
                                  std::string(self->response_.body().substr(0, 200)));
    }
    if (ec) return self->Finish(ec, "websocket handshake: " + ec.message());
    self->Finish({}, "");
  });
}

// done_ is emptied before the call, so it runs at most once and a pipe captured in it is not kept
// alive by its own member.
void WsPipe::Finish(error_code ec, std::string detail) {
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done(ec, std::move(detail));
}

void WsPipe::ReadNext() {
  ws_.async_read(buffer_, [self = shared_from_this()](error_code ec, std::size_t) { self->OnRead(ec); });
}

void WsPipe::OnRead(error_code ec) {
  if (ec) return Ended(ec);
  const auto data = buffer_.cdata();
  // The view points into buffer_ and is valid only until consume() below; a handler that needs the
  // text later must copy it.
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

void WsPipe::Ended(error_code ec) {
  open_ = false;
  queue_.clear();
  queuedBytes_ = 0;
  auto onClosed = std::move(onClosed_);
  onClosed_ = nullptr;
  onMessage_ = nullptr;
  if (!onClosed) return;
  std::string why = ec == websocket::error::closed ? "closed by peer" : ec.message();
  // A close frame may come without a code; with one, the text reads like "closed by peer (code
  // 1001)".
  if (ec == websocket::error::closed && ws_.reason().code != websocket::close_code::none) {
    why += " (code " + std::to_string(ws_.reason().code) + ")";
  }
  onClosed(why, IsOrdinaryClose(ec));
}

void WsPipe::WriteNext() {
  writing_ = true;
  ws_.text(true);
  // The text stays at the front of the queue, because asio::buffer points at its bytes without
  // copying them.
  ws_.async_write(asio::buffer(*queue_.front()),
                  [self = shared_from_this()](error_code ec, std::size_t) { self->OnWrite(ec); });
}

void WsPipe::OnWrite(error_code ec) {
  writing_ = false;
  if (!queue_.empty()) {
    // The text being written counts as queued until here: with 10 and 30 bytes waiting, the total
    // falls from 40 to 30.
    queuedBytes_ -= queue_.front()->size();
    queue_.pop_front();
    if (!ec) ++written_;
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

// If the close fails, Abort() shuts the socket, which ends the pending read as well.
void WsPipe::CloseNow() {
  ws_.async_close(websocket::close_reason(closeCode_), [self = shared_from_this()](error_code ec) {
    if (ec) self->Abort();
  });
}

}  // namespace net::transport
