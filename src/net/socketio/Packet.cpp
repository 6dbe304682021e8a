// Engine.IO v4 / Socket.IO v5 packet encoding and decoding.
#include "net/socketio/Packet.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace net::socketio {
namespace {

// Turns Socket.IO packets into websocket text and back. Encoders write the type digits first and
// then any JSON. On the way in, DecodeFrame takes off the Engine.IO type and hands a message's
// remainder to DecodeSio, which reads attachment count, namespace, ack id and payload strictly in
// that order. ToEvent can then split an event's array for handlers. A refusal comes back as a
// reason in Decoded, and no state is kept between calls.
constexpr std::array<std::string_view, 6> kReservedEvents = {
    "connect", "connect_error", "disconnect", "disconnecting", "newListener", "removeListener"};

std::string Dump(const Json& value) {
  // Text we did not validate (a user's name, say) must never make encoding throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leaves `value` empty, which is what makes the result test false. Callers name T explicitly
// because the argument does not reveal it.
template <class T>
Decoded<T> Refuse(std::string reason) {
  Decoded<T> result;
  result.error = std::move(reason);
  return result;
}

template <class T>
Decoded<T> Accept(T value) {
  Decoded<T> result;
  result.value = std::move(value);
  return result;
}

// Runs only when text remains after the packet header, so a bare CONNECT is accepted by DecodeSio
// without passing through here.
bool IsValidPayload(SioType type, const Json& data) {
  switch (type) {
    case SioType::Connect:
      return data.is_object();
    case SioType::Disconnect:
      return false;  // only reached when some payload is present: DISCONNECT carries none
    case SioType::ConnectError:
      return data.is_object() || data.is_string();
    case SioType::Event:
    case SioType::BinaryEvent:
      // The empty check must come before data[0], which is undefined on an empty const array. A
      // numeric name is allowed; a string name must not be reserved.
      return data.is_array() && !data.empty() &&
             (data[0].is_number() || (data[0].is_string() && !IsReservedEventName(data[0].get_ref<const std::string&>())));
    case SioType::Ack:
    case SioType::BinaryAck:
      return data.is_array();
  }
  return false;
}

bool IsSioType(char c) { return c >= '0' && c <= '6'; }

}  // namespace

bool IsReservedEventName(std::string_view name) {
  for (auto reserved : kReservedEvents) {
    if (reserved == name) return true;
  }
  return false;
}

std::string EncodeOpen(const OpenInfo& info) {
  Json open = Json::object();
  open["sid"] = info.sid;
  open["upgrades"] = Json::array();
  open["pingInterval"] = info.pingIntervalMs;
  open["pingTimeout"] = info.pingTimeoutMs;
  open["maxPayload"] = info.maxPayload;
  return "0" + Dump(open);
}

std::string EncodePing() { return "2"; }
std::string EncodePong() { return "3"; }

std::string EncodeConnect(const Json* auth) {
  // A null pointer and a JSON null both give the bare packet.
  if (auth == nullptr || auth->is_null()) return "40";
  return "40" + Dump(*auth);
}

std::string EncodeConnectReply(std::string_view socketSid) {
  Json reply = Json::object();
  reply["sid"] = std::string(socketSid);
  return "40" + Dump(reply);
}

std::string EncodeConnectError(std::string_view message) {
  Json error = Json::object();
  error["message"] = std::string(message);
  return "44" + Dump(error);
}

std::string EncodeDisconnect() { return "41"; }

std::string EncodeEvent(std::string_view name, const Json* payload, std::optional<std::uint64_t> ackId) {
  std::string text = "42";
  // The id sits between the type and the array with no separator: name "hi" with id 7 gives
  // 427["hi"].
  if (ackId) text += std::to_string(*ackId);
  // Written by hand so a 1 MiB payload is serialised once, not copied into an array first.
  text += "[";
  text += Dump(Json(std::string(name)));
  // Only a null pointer omits the argument; a payload holding JSON null is sent as an explicit
  // null.
  if (payload != nullptr) {
    text += ",";
    text += Dump(*payload);
  }
  text += "]";
  return text;
}

std::string EncodeAck(std::uint64_t ackId, const Json& args) {
  // A value that is not an array is wrapped as the single argument: id 5 with true gives
  // 435[true].
  return "43" + std::to_string(ackId) + Dump(args.is_array() ? args : Json::array({args}));
}

std::string EncodeSio(const SioPacket& packet) {
  std::string text = "4";
  // The enumerators' values are the wire characters themselves, so the cast yields the digit to
  // send.
  text += static_cast<char>(packet.type);
  if (packet.type == SioType::BinaryEvent || packet.type == SioType::BinaryAck) {
    text += std::to_string(packet.attachments) + "-";
  }
  // The root namespace is implied by its absence. Any other ends with a comma, which keeps it
  // apart from the id: a binary event with 1 attachment, namespace /a and id 3 starts 451-/a,3.
  if (!packet.nsp.empty() && packet.nsp != "/") text += packet.nsp + ",";
  if (packet.ackId) text += std::to_string(*packet.ackId);
  if (!packet.data.is_null()) text += Dump(packet.data);
  return text;
}

Decoded<SioPacket> DecodeSio(std::string_view text) {
  if (text.empty()) return Refuse<SioPacket>("empty Socket.IO packet");
  if (!IsSioType(text[0])) return Refuse<SioPacket>("unknown Socket.IO packet type");
  SioPacket packet;
  // Valid only because IsSioType has already limited the character to '0' through '6'.
  packet.type = static_cast<SioType>(text[0]);
  std::size_t i = 1;

  if (packet.type == SioType::BinaryEvent || packet.type == SioType::BinaryAck) {
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    // At most six digits keeps the count at or below 999999, which fits an int, so the from_chars
    // result below needs no check.
    if (i == start || i >= text.size() || text[i] != '-' || i - start > 6) {
      return Refuse<SioPacket>("illegal attachment count");
    }
    std::from_chars(text.data() + start, text.data() + i, packet.attachments);
    ++i;  // the '-'
  }

  // Without a leading slash the default "/" stays. Without a comma the namespace runs to the end
  // of the text, as in 1/chat.
  if (i < text.size() && text[i] == '/') {
    const auto comma = text.find(',', i);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    packet.nsp = std::string(text.substr(i, end - i));
    i = comma == std::string_view::npos ? text.size() : comma + 1;
  }

  if (i < text.size() && IsDigit(text[i])) {
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    std::uint64_t id = 0;
    auto [end, error] = std::from_chars(text.data() + start, text.data() + i, id);
    // An id above 18446744073709551615 does not fit 64 bits and is refused rather than wrapped.
    if (error != std::errc() || end != text.data() + i) return Refuse<SioPacket>("ack id out of range");
    packet.ackId = id;
  }

  if (i < text.size()) {
    Json data;
    if (!TryParse(text.substr(i), data)) return Refuse<SioPacket>("invalid JSON payload");
    if (!IsValidPayload(packet.type, data)) return Refuse<SioPacket>("payload not allowed for this packet type");
    packet.data = std::move(data);
  } else if (packet.type == SioType::Event || packet.type == SioType::BinaryEvent) {
    // An event needs at least its name; the other types may end after the header, leaving `data`
    // null.
    return Refuse<SioPacket>("event without arguments");
  }
  return Accept(std::move(packet));
}

Decoded<Frame> DecodeFrame(std::string_view text) {
  if (text.empty()) return Refuse<Frame>("empty frame");
  const char type = text[0];
  if (type < '0' || type > '6') return Refuse<Frame>("unknown Engine.IO packet type");
  Frame frame;
  frame.type = static_cast<EioType>(type);
  if (frame.type != EioType::Message) frame.payload = std::string(text.substr(1));
  if (frame.type == EioType::Message) {
    auto sio = DecodeSio(text.substr(1));
    if (!sio) return Refuse<Frame>(sio.error);
    frame.sio = std::move(sio.value);
  }
  return Accept(std::move(frame));
}

Decoded<OpenInfo> DecodeOpen(std::string_view json) {
  Json open;
  if (!TryParse(json, open) || !open.is_object()) return Refuse<OpenInfo>("open packet is not a JSON object");
  OpenInfo info;
  auto sid = open.find("sid");
  auto interval = open.find("pingInterval");
  auto timeout = open.find("pingTimeout");
  if (sid == open.end() || !sid->is_string()) return Refuse<OpenInfo>("open packet without sid");
  // The unsigned test also turns away negative and fractional numbers.
  if (interval == open.end() || !interval->is_number_unsigned() || timeout == open.end() ||
      !timeout->is_number_unsigned()) {
    return Refuse<OpenInfo>("open packet without ping interval and time-out");
  }
  constexpr std::uint64_t kMaxMs = std::numeric_limits<int>::max();
  info.sid = sid->get<std::string>();
  // The limit is applied in 64 bits before narrowing, so 3000000000 becomes 2147483647 instead of
  // a negative interval.
  info.pingIntervalMs = static_cast<int>(std::min<std::uint64_t>(interval->get<std::uint64_t>(), kMaxMs));
  info.pingTimeoutMs = static_cast<int>(std::min<std::uint64_t>(timeout->get<std::uint64_t>(), kMaxMs));
  // Optional: when absent or not an unsigned number, the default from OpenInfo stays.
  if (auto max = open.find("maxPayload"); max != open.end() && max->is_number_unsigned()) {
    info.maxPayload = max->get<std::size_t>();
  }
  return Accept(std::move(info));
}

// Takes the packet by value so that the arguments can be moved out of its array instead of copied.
// Binary events are refused here too.
Decoded<Event> ToEvent(SioPacket packet) {
  if (packet.type != SioType::Event || !packet.data.is_array() || packet.data.empty()) {
    return Refuse<Event>("not an event");
  }
  Json& name = packet.data[0];
  Event event;
  if (name.is_string()) {
    event.name = name.get<std::string>();
  } else if (name.is_number()) {
    // A numeric name becomes its JSON text, so handlers see 7 as "7".
    event.name = name.dump();
  } else {
    return Refuse<Event>("event name is not text");
  }
  // ["move",1,2] gives payload 1 and extra [2]; with a name alone, the payload stays null.
  if (packet.data.size() > 1) event.payload = std::move(packet.data[1]);
  for (std::size_t i = 2; i < packet.data.size(); ++i) event.extra.push_back(std::move(packet.data[i]));
  event.ackId = packet.ackId;
  return Accept(std::move(event));
}

}  // namespace net::socketio
