// HTTP sessions over TLS: the Beast HTTP and TLS instantiations for them live in this file.
#include "net/server/HttpServe.h"
#include "net/server/HttpSession.h"

namespace net::server {

void ServeTlsConnection(ServerCore& core, transport::StrandSocket socket, transport::ssl::context& tls) {
  using transport::TcpStream;
  using transport::TlsStream;
  std::make_shared<HttpSession<TlsStream>>(core, TlsStream(TcpStream(std::move(socket)), tls))->Run();
}

}  // namespace net::server
