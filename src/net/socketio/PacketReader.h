// Stateful reader of one connection's incoming websocket messages: decodes text frames and consumes
// the binary attachment frames that follow a binary event so the stream never desynchronises.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "net/socketio/Packet.h"

namespace net::socketio {

class PacketReader {
 public:
  enum class Kind {
    Frame,    // `frame` holds a decoded packet to act on
    Skipped,  // consumed and dropped (binary attachments, noop); `reason` says why, for the log
    Fatal,    // the stream cannot go on: close the connection; `reason` says why
  };
  struct Result {
    Kind kind = Kind::Skipped;
    Frame frame;
    std::string reason;
  };

  // `maxPayload` bounds one message's size (0 = no bound).
  explicit PacketReader(std::size_t maxPayload = 0) : maxPayload_(maxPayload) {}

  // Feeds one complete websocket message. A binary event (5N-) or binary ack (6N-) is dropped
  // together with the N binary messages that follow it; a binary message outside such a run, a
  // malformed text frame, or a message over the bound is Fatal.
  Result Feed(std::string_view message, bool binary);

  // Binary frames still to be swallowed for the current binary packet.
  int PendingAttachments() const { return pendingAttachments_; }

 private:
  std::size_t maxPayload_;
  int pendingAttachments_ = 0;
};

}  // namespace net::socketio
