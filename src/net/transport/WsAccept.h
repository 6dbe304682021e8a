// The server side of a websocket upgrade: turns an HTTP connection whose upgrade request has been
// read into a Pipe.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "net/transport/Beast.h"
#include "net/transport/ByteStream.h"
#include "net/transport/Pipe.h"

namespace net::transport {

// The new pipe and the outcome of the upgrade; Start() the pipe only on success.
using AcceptDone = std::function<void(std::shared_ptr<Pipe> pipe, error_code ec)>;

// Answers `request` with the websocket upgrade on `stream` (moved into the pipe). `request` must
// stay alive until `done` has run; `done` runs once on the stream's executor.
void AcceptWebsocket(ByteStream&& stream, const UpgradeRequest& request, std::size_t readMessageMax,
                     AcceptDone done);

}  // namespace net::transport
