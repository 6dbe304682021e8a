// A small HTTP listener on 127.0.0.1 for a browser coming back to this app (the loopback redirect
// of a sign-in in the system browser, RFC 8252 section 7.3).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "net/MainQueue.h"

namespace net {

struct LoopbackRequest {
  std::string method;                         // "GET", ...
  std::string path;                           // decoded: "/"
  std::map<std::string, std::string> query;  // decoded pairs
};

struct LoopbackPage {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
};

// Answers one request. Call it once, on the owner's thread (later calls are ignored, and so are
// calls after the listener is gone). Dropping it uncalled closes that connection unanswered.
using LoopbackReply = std::function<void(LoopbackPage page)>;
using LoopbackHandler = std::function<void(const LoopbackRequest& request, LoopbackReply reply)>;

struct LoopbackListenerSettings {
  // Where the handler runs (the engine's next-frame queue in the game). Required.
  Poster post;
  // A connection that sends no complete request within this time is closed.
  int readTimeoutMs = 10000;
  // Connections open at once; more are closed as they arrive (browsers open spare ones).
  std::size_t maxConnections = 16;
};

// Threads: one I/O thread of its own. Requests (headers only, bodies refused) are handed to the
// handler through `post`, one per connection; every answer carries "Connection: close" and the
// connection ends after it. Nothing but 127.0.0.1 is listened on.
class LoopbackListener {
 public:
  explicit LoopbackListener(LoopbackListenerSettings settings);
  // Stops accepting, lets answers being written finish, closes every other connection and joins
  // the thread (quickly: nothing waits on a peer). No handler runs after it starts.
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // Binds 127.0.0.1 on a free port and accepts. The error text, empty on success. Once only.
  // The handler may destroy the listener (an answer it gave first still goes out).
  std::string Listen(LoopbackHandler handler);
  std::uint16_t Port() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace net
