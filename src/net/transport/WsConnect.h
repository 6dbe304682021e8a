// Opening a client websocket (ws:// or wss://) as a Pipe. Callers see Asio types only; Beast stays
// inside the transport (WsPipe.cpp).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "net/transport/Asio.h"
#include "net/transport/Pipe.h"

namespace net::transport {

struct WsConnectTarget {
  std::string host;  // host name or address literal (a name is also the TLS server name)
  std::string port;
  std::string target;  // request target of the upgrade, "/path?query"
  std::size_t readMessageMax = 0;
  bool verifyHost = true;  // TLS only: the certificate must name `host`
};

// The outcome of a connect sequence; `detail` explains a failure (for a declined upgrade: the
// HTTP status and the start of the body).
using ConnectDone = std::function<void(error_code ec, std::string detail)>;

// TCP connect (TCP_NODELAY, close-on-exec), then the websocket upgrade, on `ioc` (run by one thread).
// The pipe is returned at once so that the caller can Abort() the attempt; `done` runs once on the
// I/O thread. Start() the pipe only after `done` reported success.
std::shared_ptr<Pipe> ConnectPlainWebsocket(asio::io_context& ioc, const tcp::resolver::results_type& endpoints,
                                            WsConnectTarget target, ConnectDone done);

// As ConnectPlainWebsocket, with a TLS handshake (SNI for host names, host-name verification when
// `target.verifyHost`) between TCP connect and upgrade. `tls` must outlive the pipe.
std::shared_ptr<Pipe> ConnectTlsWebsocket(asio::io_context& ioc, ssl::context& tls,
                                          const tcp::resolver::results_type& endpoints, WsConnectTarget target,
                                          ConnectDone done);

}  // namespace net::transport
