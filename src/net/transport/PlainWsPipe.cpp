// The websocket pipe over plain TCP: every Beast instantiation for ws:// lives in this file.
#include "net/transport/WsAccept.h"
#include "net/transport/WsConnect.h"
#include "net/transport/WsPipe.h"

namespace net::transport {

std::shared_ptr<Pipe> ConnectPlainWebsocket(asio::io_context& ioc, const tcp::resolver::results_type& endpoints,
                                            WsConnectTarget target, ConnectDone done) {
  auto pipe = std::make_shared<WsPipe<PlainWs>>(asio::make_strand(ioc));
  pipe->AsyncConnect(endpoints, std::move(target), std::move(done));
  return pipe;
}

void AcceptWebsocket(TcpStream&& stream, const UpgradeRequest& request, std::size_t readMessageMax,
                     AcceptDone done) {
  auto pipe = std::make_shared<WsPipe<PlainWs>>(std::move(stream));
  pipe->AsyncAccept(request, readMessageMax, [pipe, done = std::move(done)](error_code ec) { done(pipe, ec); });
}

}  // namespace net::transport
