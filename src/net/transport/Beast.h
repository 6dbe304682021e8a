// The Boost.Beast names the transports use, in one place. Costly to compile: only the files that
// drive the websocket, HTTP and TLS streams include it (see ByteStream.h).
#pragma once

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "net/transport/Asio.h"

namespace net::transport {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;

using TcpStream = beast::basic_stream<tcp, IoExecutor>;
using TlsStream = beast::ssl_stream<TcpStream>;
// The HTTP request a websocket upgrade answers.
using UpgradeRequest = http::request<http::string_body>;

// Closes that end a connection in the ordinary way (peer closed, we cancelled, TLS peer skipped
// close_notify); they are not worth an error line.
inline bool IsOrdinaryClose(const error_code& ec) {
  return ec == websocket::error::closed || ec == asio::error::eof || ec == asio::error::operation_aborted ||
         ec == ssl::error::stream_truncated || ec == asio::error::connection_reset ||
         ec == beast::error::timeout || ec == asio::error::broken_pipe;
}

}  // namespace net::transport
