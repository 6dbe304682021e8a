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
    Skipped,  // consumed and dropped as the protocol allows (binary attachments); `reason` for the log
    Invalid,  // malformed or not allowed here; `reason` says why. Nothing was consumed beyond this
              // message, so the caller may drop it and go on, or close the connection.
  };
  struct Result {
    Kind kind = Kind::Skipped;
    Frame frame;
    std::string reason;
  };

  // `maxPayload` bounds one message's size (0 = no bound).
  explicit PacketReader(std::size_t maxPayload = 0) : maxPayload_(maxPayload) {}

  // Feeds one complete websocket message. A binary event (5N-) or binary ack (6N-) is Skipped
  // together with the N binary messages that follow it. A binary message outside such a run, a
  // text frame that is not valid UTF-8 or does not decode, or a message over the bound is Invalid.
  // A message (type 4) text frame arriving while attachments are still awaited abandons them (the
  // frame itself is decoded normally) so one lost frame cannot wedge the stream; heartbeat frames
  // leave the count alone.
  Result Feed(std::string_view message, bool binary);

  // Binary frames still to be swallowed for the current binary packet.
  int PendingAttachments() const { return pendingAttachments_; }

 private:
  std::size_t maxPayload_;
  int pendingAttachments_ = 0;
};

}  // namespace net::socketio
