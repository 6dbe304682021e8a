// A bare Socket.IO client for the benchmark: one websocket on a shared io_context, no thread of
// its own, so hundreds of seats run on a few threads. Answers pings; events arrive as (name,
// first argument).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "net/Json.h"

namespace bench {

class BenchConn : public std::enable_shared_from_this<BenchConn> {
 public:
  using OnEvent = std::function<void(const std::string& name, const net::Json& payload)>;

  BenchConn(boost::asio::io_context& io, std::uint16_t port, OnEvent onEvent, std::function<void()> onConnected);
  // Connects, handshakes and joins the default namespace (then onConnected runs).
  void Start();
  // Queues one event; one write in flight at a time.
  void Emit(std::string_view name, const net::Json& payload);
  void Close();
  bool Failed() const { return failed_; }

 private:
  void OnTcp(boost::beast::error_code ec);
  void OnHandshake(boost::beast::error_code ec);
  void Read();
  void OnRead(boost::beast::error_code ec, std::size_t bytes);
  void Handle(std::string_view frame);
  void Send(std::string frame);
  void Write();

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  std::uint16_t port_;
  OnEvent onEvent_;
  std::function<void()> onConnected_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  bool writing_ = false;
  bool failed_ = false;
  bool closed_ = false;
};

}  // namespace bench
