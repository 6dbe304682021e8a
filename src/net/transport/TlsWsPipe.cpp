// The websocket pipe over TLS: every Beast instantiation for wss:// lives in this file.
#include "net/transport/WsAccept.h"
#include "net/transport/WsConnect.h"
#include "net/transport/WsPipe.h"

namespace net::transport {

// Opens and accepts websockets over TLS by creating a shared pipe and starting its asynchronous
// sequence. The connecting side gets the pipe back at once, the accepting side only through its
// callback.
std::shared_ptr<Pipe> ConnectTlsWebsocket(asio::io_context& ioc, ssl::context& tls,
                                          const tcp::resolver::results_type& endpoints, WsConnectTarget target,
                                          ConnectDone done) {
  auto pipe = std::make_shared<WsPipe<TlsWs>>(asio::make_strand(ioc), tls);
  pipe->AsyncConnect(endpoints, std::move(target), std::move(done));
  return pipe;
}

void AcceptWebsocket(TlsStream&& stream, const UpgradeRequest& request,
                     std::size_t readMessageMax, AcceptDone done) {
  auto pipe = std::make_shared<WsPipe<TlsWs>>(std::move(stream));
  // The lambda holds the pipe, so it is still there to be handed to `done`.
  pipe->AsyncAccept(request, readMessageMax, [pipe, done = std::move(done)](error_code ec) { done(pipe, ec); });
}

}  // namespace net::transport
