// The Asio names the connection-level code uses (no Beast): the I/O context, timers, TCP and the
// OpenSSL context. Beast.h adds the websocket and HTTP layers for the few files that drive them.
#pragma once

#include <fcntl.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

namespace net::transport {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;
using error_code = boost::system::error_code;

// Every I/O context here is run by exactly one thread, its implicit strand: connections, timers,
// resolver and acceptor all use the context's own executor (a strand per connection would only
// add a queue and a lock to every completion). Streams name this concrete executor rather than
// the type-erased any_io_executor: that keeps each Beast operation's instantiation small.
using IoExecutor = asio::io_context::executor_type;
using IoSocket = tcp::socket::rebind_executor<IoExecutor>::other;
using Timer = asio::steady_timer::rebind_executor<IoExecutor>::other;
using Resolver = tcp::resolver::rebind_executor<IoExecutor>::other;
using Acceptor = tcp::acceptor::rebind_executor<IoExecutor>::other;

// Asio 1.74 opens sockets without close-on-exec; a process the owner spawns must not inherit them
// (an inherited listening socket would keep the port "open" after we stop).
inline void SetCloseOnExec(int fd) {
  if (fd >= 0) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

}  // namespace net::transport
