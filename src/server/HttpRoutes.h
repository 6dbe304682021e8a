// The plain HTTP paths on the game port: uploaded pictures by their token address, and a local
// stand-in for the admin server's payout paths, which records requests but moves no money (money
// leaves only through a withdrawal an operator approves).
#pragma once

#include "net/SocketIOServer.h"
#include "server/ServerContext.h"

namespace server {

net::HttpResponse HandleHttp(const ServerContext& ctx, const net::HttpRequest& request);

}  // namespace server
