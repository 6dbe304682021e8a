// The server side of a websocket upgrade: turns an HTTP connection whose upgrade request has been
// read into a Pipe. The Beast streams behind it are compiled once, in PlainWsPipe.cpp and
// TlsWsPipe.cpp.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "net/transport/Beast.h"
#include "net/transport/Pipe.h"

namespace net::transport {

// The new pipe and the outcome of the upgrade; Start() the pipe only on success.
using AcceptDone = std::function<void(std::shared_ptr<Pipe> pipe, error_code ec)>;

// Answers `request` with the websocket upgrade on `stream` (moved into the pipe). `request` must
// stay alive until `done` has run; `done` runs once on the stream's executor.
void AcceptWebsocket(TcpStream&& stream, const UpgradeRequest& request, std::size_t readMessageMax,
                     AcceptDone done);
void AcceptWebsocket(TlsStream&& stream, const UpgradeRequest& request,
                     std::size_t readMessageMax, AcceptDone done);

}  // namespace net::transport
