// Engine.IO v4 and Socket.IO v5 packets: encoding and decoding of one websocket text frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/Json.h"

namespace net::socketio {

// Engine.IO packet types (the first character of a text frame).
enum class EioType : char {
  Open = '0',
  Close = '1',
  Ping = '2',
  Pong = '3',
  Message = '4',
  Upgrade = '5',
  Noop = '6',
};

// Socket.IO packet types (the character after the Engine.IO '4').
enum class SioType : char {
  Connect = '0',
  Disconnect = '1',
  Event = '2',
  Ack = '3',
  ConnectError = '4',
  BinaryEvent = '5',
  BinaryAck = '6',
};

// The handshake values of the Engine.IO open packet.
struct OpenInfo {
  std::string sid;
  int pingIntervalMs = 25000;
  int pingTimeoutMs = 20000;
  std::size_t maxPayload = 1000000;
};

// One decoded Socket.IO packet. `data` is null when the packet carries no JSON.
struct SioPacket {
  SioType type = SioType::Event;
  std::string nsp = "/";
  std::optional<std::uint64_t> ackId;
  int attachments = 0;  // binary frames that follow (BinaryEvent / BinaryAck only)
  Json data;
};

// One decoded text frame: its Engine.IO type, the raw text after the type character (left empty
// for Message, whose content is decoded into `sio` instead), and for Message the Socket.IO packet.
struct Frame {
  EioType type = EioType::Noop;
  std::string payload;
  std::optional<SioPacket> sio;
};

// Result of a decode: a value or the reason it was refused (never both).
template <class T>
struct Decoded {
  std::optional<T> value;
  std::string error;
  explicit operator bool() const { return value.has_value(); }
};

// An event as handlers see it: its name and its first argument (null when sent with none).
// Further arguments are kept in `extra` (the official peers may send them).
struct Event {
  std::string name;
  Json payload;
  Json extra = Json::array();
  std::optional<std::uint64_t> ackId;
};

// Names the Socket.IO server refuses as event names (they are its own lifecycle events).
bool IsReservedEventName(std::string_view name);

// --- encoding: each returns the full text of one websocket frame ---
std::string EncodeOpen(const OpenInfo& info);        // 0{"sid":..,"upgrades":[],...}
std::string EncodePing();                            // 2
std::string EncodePong();                            // 3
std::string EncodeConnect(const Json* auth = nullptr);            // 40 or 40{...}
std::string EncodeConnectReply(std::string_view socketSid);       // 40{"sid":".."}
std::string EncodeConnectError(std::string_view message);         // 44{"message":".."}
std::string EncodeDisconnect();                                   // 41
// 42["name"] or 42["name",payload]; with an ack id 42<id>[...].
std::string EncodeEvent(std::string_view name, const Json* payload,
                        std::optional<std::uint64_t> ackId = std::nullopt);
// 43<id>[args...]; `args` must be an array.
std::string EncodeAck(std::uint64_t ackId, const Json& args);
std::string EncodeSio(const SioPacket& packet);

// --- decoding ---
// Decodes one text frame. Refuses (with a reason) an empty frame, an unknown type, a Message whose
// Socket.IO part is malformed (bad type, bad namespace, bad ack id, truncated or invalid JSON,
// payload not of the form its type requires).
Decoded<Frame> DecodeFrame(std::string_view text);
// Decodes the Socket.IO packet inside a Message frame (the text after the '4').
Decoded<SioPacket> DecodeSio(std::string_view text);
// Parses the open packet's JSON (the text after the '0').
Decoded<OpenInfo> DecodeOpen(std::string_view json);
// Splits an Event packet's array into name and arguments; refuses a non-array, an empty array or a
// name that is not a string.
Decoded<Event> ToEvent(SioPacket packet);

}  // namespace net::socketio
