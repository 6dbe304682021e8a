// HTTP sessions over plain TCP: the Beast HTTP instantiations for them live in this file.
#include "net/server/HttpServe.h"
#include "net/server/HttpSession.h"

namespace net::server {

void ServePlainConnection(ServerCore& core, transport::StrandSocket socket) {
  using transport::TcpStream;
  std::make_shared<HttpSession<TcpStream>>(core, TcpStream(std::move(socket)))->Run();
}

}  // namespace net::server
