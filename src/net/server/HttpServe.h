// Serving accepted connections: HTTP requests first, then possibly the websocket upgrade.
#pragma once

#include "net/server/ServerCore.h"
#include "net/transport/Asio.h"

namespace net::server {

// Starts an HTTP session on an accepted plain TCP connection; it keeps itself alive while it runs.
void ServePlainConnection(ServerCore& core, transport::IoSocket socket);
// The same behind a TLS server handshake with `tls` (which must outlive the session).
void ServeTlsConnection(ServerCore& core, transport::IoSocket socket, transport::ssl::context& tls);

}  // namespace net::server
