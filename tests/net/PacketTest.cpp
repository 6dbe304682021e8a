// In-memory tests of the packet codec and the per-connection reader.
#include <gtest/gtest.h>

#include "net/socketio/Packet.h"
#include "net/socketio/PacketReader.h"

using namespace net;
using namespace net::socketio;

// The expected strings are whole wire frames. The first digit is the Engine.IO type (4 for a
// message, 0 for open) and, after a 4, the second is the Socket.IO type: 0 connect, 1 disconnect,
// 2 event, 3 ack, 4 connect error. Comparing exact text also pins the key order and the absence of
// spaces in the JSON.
TEST(Packet, EncodesAsTheOfficialPeersDo) {
  Json payload = Request({{"user", "bob"}, {"points", "100"}});
  EXPECT_EQ(EncodeEvent("REQ_LOGIN", &payload), R"(42["REQ_LOGIN",{"user":"bob","points":"100"}])");
  EXPECT_EQ(EncodeEvent("REQ_BANKDETAILS", nullptr), R"(42["REQ_BANKDETAILS"])");
  // Ack id 0 is a real id, so 42 is followed by 0 and gives 420. An encoder that took 0 for "no
  // id" would print 42["x"].
  EXPECT_EQ(EncodeEvent("x", nullptr, 0), R"(420["x"])");
  EXPECT_EQ(EncodeAck(456, Json::parse(R"([1,"2",{"3":[false]}])")), R"(43456[1,"2",{"3":[false]}])");
  EXPECT_EQ(EncodeConnect(), "40");
  Json auth = {{"token", "123"}};
  EXPECT_EQ(EncodeConnect(&auth), R"(40{"token":"123"})");
  EXPECT_EQ(EncodeConnectReply("abc"), R"(40{"sid":"abc"})");
  EXPECT_EQ(EncodeConnectError("Invalid namespace"), R"(44{"message":"Invalid namespace"})");
  EXPECT_EQ(EncodeDisconnect(), "41");
  EXPECT_EQ(EncodeOpen({"s1", 300, 200, 1000000}),
            R"(0{"sid":"s1","upgrades":[],"pingInterval":300,"pingTimeout":200,"maxPayload":1000000})");
  Json unicode = "h\xC3\xA9llo \xF0\x9F\x8E\xB2";
  EXPECT_EQ(EncodeEvent("u", &unicode), "42[\"u\",\"h\xC3\xA9llo \xF0\x9F\x8E\xB2\"]");
}

TEST(Packet, InvalidUtf8InOurOwnTextNeverThrows) {
  // The literal is split because a hex escape swallows every hex digit after it, and b is one. The
  // byte FF never occurs in valid UTF-8. Only the absence of an exception is checked, not the text
  // produced.
  Json bad = std::string("a\xFF" "b");
  EXPECT_NO_THROW(EncodeEvent("x", &bad));
}

// DecodeSio gets the text without the Engine.IO digit. The parts come in the order type,
// attachment count with a dash, namespace with a comma, ack id, JSON. So 61-/admin,1[...] reads as
// type 6, one attachment, namespace /admin, ack id 1.
TEST(Packet, DecodesEveryPacketShape) {
  struct Case {
    const char* text;
    SioType type;
    const char* nsp;
    // Optional, so that a missing id and id 0 stay apart: 2["foo"] expects none, 20["zero"]
    // expects 0.
    std::optional<std::uint64_t> ack;
    int attachments;
    const char* data;  // dump of data, "null" when absent
  };
  const Case cases[] = {
      {"0", SioType::Connect, "/", {}, 0, "null"},
      {"0{\"sid\":\"x\"}", SioType::Connect, "/", {}, 0, R"({"sid":"x"})"},
      {"0/admin,", SioType::Connect, "/admin", {}, 0, "null"},
      {"0/admin,{\"token\":\"x\"}", SioType::Connect, "/admin", {}, 0, R"({"token":"x"})"},
      {"1", SioType::Disconnect, "/", {}, 0, "null"},
      {"1/admin,", SioType::Disconnect, "/admin", {}, 0, "null"},
      {"2[\"foo\"]", SioType::Event, "/", {}, 0, R"(["foo"])"},
      {"212[\"foo\",{\"a\":[1,2]}]", SioType::Event, "/", 12, 0, R"(["foo",{"a":[1,2]}])"},
      {"20[\"zero\"]", SioType::Event, "/", 0, 0, R"(["zero"])"},
      {"2/admin,13[\"x\"]", SioType::Event, "/admin", 13, 0, R"(["x"])"},
      {"3456[1,\"2\",{\"3\":[false]}]", SioType::Ack, "/", 456, 0, R"([1,"2",{"3":[false]}])"},
      {"3/admin,13[]", SioType::Ack, "/admin", 13, 0, "[]"},
      {"4{\"message\":\"Not authorized\"}", SioType::ConnectError, "/", {}, 0, R"({"message":"Not authorized"})"},
      {"51-[\"baz\",{\"_placeholder\":true,\"num\":0}]", SioType::BinaryEvent, "/", {}, 1,
       R"(["baz",{"_placeholder":true,"num":0}])"},
      {"61-/admin,1[{\"_placeholder\":true,\"num\":0}]", SioType::BinaryAck, "/admin", 1, 1,
       R"([{"_placeholder":true,"num":0}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = DecodeSio(c.text);
    // An ASSERT, because the checks below dereference the value; a row that fails to decode ends
    // the test here.
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded.value->type, c.type);
    EXPECT_EQ(decoded.value->nsp, c.nsp);
    EXPECT_EQ(decoded.value->ackId, c.ack);
    EXPECT_EQ(decoded.value->attachments, c.attachments);
    EXPECT_EQ(decoded.value->data.dump(), c.data);
  }
}

// Two rows probe number limits. The count 99999999 would fit an int, so its refusal needs a cap on
// attachments. The last ack id has more digits than the largest 64-bit value and must be refused,
// not wrapped.
TEST(Packet, RefusesMalformedText) {
  const char* bad[] = {
      "",                       // empty
      "7",                      // unknown Socket.IO type
      "a[\"x\"]",               // not a type digit
      "2",                      // event without arguments
      "2{}",                    // event payload not an array
      "2[]",                    // empty array
      "2[{}]",                  // name not text
      "2[\"connect\"]",         // reserved name
      "2[\"disconnect\",1]",    // reserved name
      "2abc[\"x\"]",            // bad ack id
      "2[\"x\"",                // truncated JSON
      "2[\"x\"]]",              // trailing garbage
      "1{}",                    // disconnect with payload
      "0[1]",                   // connect payload not an object
      "3{}",                    // ack payload not an array
      "5[\"x\"]",               // binary without count
      "5a-[\"x\"]",             // bad count
      "599999999-[\"x\"]",      // absurd count
      "299999999999999999999999[\"x\"]",  // ack id overflow
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(DecodeSio(text));
  }
  // DecodeFrame takes the frame with its Engine.IO digit. A lone 4 announces a message but lacks
  // the Socket.IO type that must follow.
  EXPECT_FALSE(DecodeFrame(""));
  EXPECT_FALSE(DecodeFrame("9"));
  EXPECT_FALSE(DecodeFrame("x"));
  EXPECT_FALSE(DecodeFrame("4"));
}

TEST(Packet, DecodesEngineFramesAndTheOpenPacket) {
  // Only the first element spells out std::pair; the list's element type is deduced from it and
  // the other braces convert to it.
  for (auto [text, type] : {std::pair{"2", EioType::Ping}, {"3", EioType::Pong}, {"1", EioType::Close}, {"6", EioType::Noop}}) {
    auto frame = DecodeFrame(text);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame.value->type, type);
    EXPECT_FALSE(frame.value->sio);
  }
  auto open = DecodeFrame(R"(0{"sid":"lv_VI97","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");
  ASSERT_TRUE(open);
  // Opening takes two steps: DecodeFrame removes the leading 0 and leaves the JSON in payload,
  // then DecodeOpen reads its fields.
  auto info = DecodeOpen(open.value->payload);
  ASSERT_TRUE(info) << info.error;
  EXPECT_EQ(info.value->sid, "lv_VI97");
  EXPECT_EQ(info.value->pingIntervalMs, 25000);
  EXPECT_EQ(info.value->pingTimeoutMs, 20000);
  EXPECT_EQ(info.value->maxPayload, 1000000u);
  // Refused in turn: missing intervals, a sid that is a number, cut-off JSON and a negative
  // interval.
  EXPECT_FALSE(DecodeOpen(R"({"sid":"x"})"));
  EXPECT_FALSE(DecodeOpen(R"({"sid":1,"pingInterval":1,"pingTimeout":1})"));
  EXPECT_FALSE(DecodeOpen("{"));
  EXPECT_FALSE(DecodeOpen(R"({"sid":"x","pingInterval":-1,"pingTimeout":1})"));
}

TEST(Packet, EventSplitsNameAndArguments) {
  // In 27[...] the 2 is the event type and the 7 the ack id. The first array element becomes the
  // name, the second the payload, and the rest go to extra.
  auto packet = DecodeSio(R"(27["GAME_END",{"a":"1"},2,3])");
  ASSERT_TRUE(packet);
  auto event = ToEvent(*packet.value);
  ASSERT_TRUE(event);
  EXPECT_EQ(event.value->name, "GAME_END");
  EXPECT_EQ(event.value->payload.dump(), R"({"a":"1"})");
  EXPECT_EQ(event.value->extra.dump(), "[2,3]");
  EXPECT_EQ(event.value->ackId, 7u);
  auto bare = ToEvent(*DecodeSio(R"(2["PING_ONLY"])").value);
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare.value->payload.is_null());
  // A numeric name is accepted and turned into text, so 5 becomes "5", whereas an object in that
  // place is refused by DecodeSio.
  auto numeric = ToEvent(*DecodeSio("2[5,1]").value);
  ASSERT_TRUE(numeric);
  EXPECT_EQ(numeric.value->name, "5");
}

TEST(Packet, RoundTripsThroughEncodeSio) {
  SioPacket packet;
  packet.type = SioType::Event;
  packet.nsp = "/room";
  packet.ackId = 3;
  packet.data = Json::array({"n", {{"k", "v"}}});
  // EncodeSio puts the Engine.IO digit in front and DecodeSio starts at the Socket.IO type, so the
  // first character has to go.
  auto decoded = DecodeSio(EncodeSio(packet).substr(1));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded.value->nsp, "/room");
  EXPECT_EQ(decoded.value->ackId, 3u);
  EXPECT_EQ(decoded.value->data, packet.data);
}

TEST(PacketReader, SwallowsBinaryAttachmentsWithoutLosingSync) {
  PacketReader reader;
  // 452- means message, binary event, two attachments. The reader drops the event itself but must
  // remember that two binary frames still belong to it.
  auto header = reader.Feed(R"(452-["pic",{"_placeholder":true,"num":0},{"_placeholder":true,"num":1}])", false);
  EXPECT_EQ(header.kind, PacketReader::Kind::Skipped);
  EXPECT_EQ(reader.PendingAttachments(), 2);
  EXPECT_EQ(reader.Feed("2", false).kind, PacketReader::Kind::Frame);  // a ping may come between
  EXPECT_EQ(reader.PendingAttachments(), 2);
  // The length is given because the data starts with a zero byte; built from the bare literal, the
  // string would be empty.
  EXPECT_EQ(reader.Feed(std::string("\x00\x01\x02", 3), true).kind, PacketReader::Kind::Skipped);
  EXPECT_EQ(reader.Feed("\xFF\xFE", true).kind, PacketReader::Kind::Skipped);
  // Both attachments are used up, so a normal event must decode again; a miscount would show here.
  auto next = reader.Feed(R"(42["after",1])", false);
  ASSERT_EQ(next.kind, PacketReader::Kind::Frame);
  EXPECT_EQ(next.frame.sio->data.dump(), R"(["after",1])");
  // A further binary frame is out of place.
  EXPECT_EQ(reader.Feed("\x01", true).kind, PacketReader::Kind::Invalid);
}

TEST(PacketReader, RefusesBadMessagesAndKeepsGoing) {
  // One reader takes all the messages, so the good one at the end proves that a refusal leaves no
  // state behind. The limit is 64 bytes and the long message has 65.
  PacketReader reader(64);
  // C3 needs a continuation byte from 80 to BF, and 28 is not one. Below, ED A0 80 would be the
  // surrogate U+D800, and C0 AF is a two-byte spelling of the slash.
  EXPECT_EQ(reader.Feed("42[\"x\",\"\xC3\x28\"]", false).kind, PacketReader::Kind::Invalid);  // bad UTF-8
  EXPECT_EQ(reader.Feed("42[\"x\",\"\xED\xA0\x80\"]", false).kind, PacketReader::Kind::Invalid);  // surrogate
  EXPECT_EQ(reader.Feed("42[\"x\",\"\xC0\xAF\"]", false).kind, PacketReader::Kind::Invalid);  // overlong
  EXPECT_EQ(reader.Feed(std::string(65, '2'), false).kind, PacketReader::Kind::Invalid);     // over limit
  EXPECT_EQ(reader.Feed("8", false).kind, PacketReader::Kind::Invalid);
  EXPECT_EQ(reader.Feed("42[\"x\",", false).kind, PacketReader::Kind::Invalid);
  auto good = reader.Feed("42[\"ok\",\"\xE2\x82\xAC\"]", false);
  EXPECT_EQ(good.kind, PacketReader::Kind::Frame);
}
