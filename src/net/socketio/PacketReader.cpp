// Stateful reader of one connection's incoming websocket messages.
#include "net/socketio/PacketReader.h"

#include "net/socketio/Utf8.h"

namespace net::socketio {
namespace {

PacketReader::Result Make(PacketReader::Kind kind, std::string reason) {
  PacketReader::Result result;
  result.kind = kind;
  result.reason = std::move(reason);
  return result;
}

}  // namespace

PacketReader::Result PacketReader::Feed(std::string_view message, bool binary) {
  if (maxPayload_ != 0 && message.size() > maxPayload_) {
    pendingAttachments_ = 0;
    return Make(Kind::Invalid, "message of " + std::to_string(message.size()) + " bytes over the limit of " +
                                   std::to_string(maxPayload_));
  }
  if (binary) {
    if (pendingAttachments_ > 0) {
      --pendingAttachments_;
      return Make(Kind::Skipped, "binary attachment dropped");
    }
    return Make(Kind::Invalid, "binary frame outside a binary packet");
  }
  if (!IsValidUtf8(message)) return Make(Kind::Invalid, "text frame is not valid UTF-8");
  auto decoded = DecodeFrame(message);
  if (!decoded) return Make(Kind::Invalid, decoded.error);
  Frame& frame = *decoded.value;
  // A message frame ends any attachment run (the peer broke it off; we resynchronise on this
  // frame); heartbeats may pass between the header and its attachments.
  if (frame.type == EioType::Message) pendingAttachments_ = 0;
  if (frame.sio && (frame.sio->type == SioType::BinaryEvent || frame.sio->type == SioType::BinaryAck)) {
    pendingAttachments_ = frame.sio->attachments;
    return Make(Kind::Skipped, "binary packet with " + std::to_string(frame.sio->attachments) +
                                   " attachment(s) dropped (binary is not supported)");
  }
  Result result;
  result.kind = Kind::Frame;
  result.frame = std::move(frame);
  return result;
}

}  // namespace net::socketio
