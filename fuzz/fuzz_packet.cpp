// Fuzzes the Engine.IO / Socket.IO decoder: any message, text or binary, in any order, must decode
// or be refused without a crash, and what decodes must encode back to an equal packet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/socketio/Packet.h"
#include "net/socketio/PacketReader.h"

using namespace net::socketio;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A packet that decodes must survive encode + decode unchanged (when its JSON survives a print,
// which numbers out of double range do not).
void CheckRoundTrip(const SioPacket& packet) {
  net::Json reparsed;
  if (!net::TryParse(packet.data.dump(), reparsed) || reparsed != packet.data) return;
  const std::string encoded = EncodeSio(packet);
  auto again = DecodeSio(std::string_view(encoded).substr(1));
  Check(again.value.has_value());
  Check(again.value->type == packet.type);
  Check(again.value->nsp == packet.nsp);
  Check(again.value->ackId == packet.ackId);
  Check(again.value->attachments == packet.attachments);
  Check(again.value->data == packet.data);
}

}  // namespace

// Input: a run of messages, each a header byte (low bit: binary; other bits: length / 2, with
// 0x7F meaning "the rest") followed by its bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PacketReader reader(64 * 1024);
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    const auto header = static_cast<std::uint8_t>(input[0]);
    input.remove_prefix(1);
    const bool binary = (header & 1) != 0;
    std::size_t length = header >> 1;
    if (length == 0x7F || length > input.size()) length = input.size();
    const std::string_view message = input.substr(0, length);
    input.remove_prefix(length);

    auto result = reader.Feed(message, binary);
    Check(reader.PendingAttachments() >= 0);
    if (result.kind != PacketReader::Kind::Frame) continue;
    const Frame& frame = result.frame;
    Check(!binary);
    if (frame.type == EioType::Open) (void)DecodeOpen(frame.payload);
    if (!frame.sio) continue;
    CheckRoundTrip(*frame.sio);
    if (frame.sio->type == SioType::Event) {
      auto event = ToEvent(*frame.sio);
      Check(event.value.has_value());  // the decoder already checked the event's form
      Check(!IsReservedEventName(event.value->name));
    }
  }
  return 0;
}
