// The Pipe over a Beast websocket stream (plain or TLS, through ByteStream), with the client's
// connect sequence and the server's accept step. Internal to the transport: others open pipes
// through WsConnect.h and WsAccept.h.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "net/transport/Beast.h"
#include "net/transport/ByteStream.h"
#include "net/transport/Pipe.h"
#include "net/transport/WsConnect.h"

namespace net::transport {

// Without permessage-deflate (neither side enables it): the compression code is left out.
using Websocket = websocket::stream<ByteStream, false>;

class WsPipe : public Pipe, public std::enable_shared_from_this<WsPipe> {
 public:
  explicit WsPipe(ByteStream stream) : ws_(std::move(stream)) {}

  // Client role: TCP connect (TCP_NODELAY), TLS handshake with SNI and host-name verification on a
  // TLS stream, then the websocket upgrade to `target.target`. `detail` explains a failure (HTTP
  // status and body of a declined upgrade).
  void AsyncConnect(const tcp::resolver::results_type& endpoints, WsConnectTarget target, ConnectDone done);

  // Server role: completes the websocket upgrade of an HTTP request already read.
  void AsyncAccept(const UpgradeRequest& request, std::size_t readMessageMax, std::function<void(error_code)> done);

  void Start(MessageHandler onMessage, ClosedHandler onClosed) override;
  void Send(std::shared_ptr<const std::string> text) override;
  void Close(unsigned short code) override;
  void Abort() override;
  std::string RemoteAddress() const override;
  bool IsOpen() const override { return open_ && !closing_; }
  std::size_t QueuedBytes() const override { return queuedBytes_; }
  std::size_t QueuedMessages() const override { return queue_.size(); }
  std::uint64_t MessagesWritten() const override { return written_; }

 private:
  TcpStream& Lowest() { return ws_.next_layer().Lowest(); }
  const TcpStream& Lowest() const { return ws_.next_layer().Lowest(); }
  void SetTimeouts();
  void OnConnect(error_code ec);
  void Upgrade();
  void Finish(error_code ec, std::string detail);
  void ReadNext();
  void OnRead(error_code ec);
  void Ended(error_code ec);
  void WriteNext();
  void OnWrite(error_code ec);
  void CloseNow();

  Websocket ws_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::size_t queuedBytes_ = 0;
  std::uint64_t written_ = 0;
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
