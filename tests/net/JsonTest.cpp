// The messaging conventions' readers and builders, the backoff, URLs and the owner's queue.
#include <gtest/gtest.h>

#include "net/Json.h"
#include "net/MainQueue.h"
#include "net/Url.h"
#include "net/socketio/Backoff.h"

using namespace net;

// Checks the payload readers and builders, the reconnect delays, the URL parser and the owner's
// queue by calling them directly, without sockets or threads. The readers have to throw
// PayloadError for a missing value or one of the wrong kind, which lets a message handler give up
// on a bad payload at one place. The builders turn numbers and flags into the text that requests
// carry. Each test makes its own objects, so their order does not matter.
TEST(Json, JsonValueTextReadsQuotedValuesOnly) {
  const Json answer = Json::parse(R"({"result":"success","n":5,"empty":"","quote":"a\"b","t":true,"z":null})");
  EXPECT_EQ(JsonToString(answer, "result"), "success");
  EXPECT_EQ(JsonToString(answer, "empty"), "");
  // The value is a"b, escaped in JSON as a\"b. Reading stops at that inner quote and keeps the
  // backslash before it, so the rest of the text is lost.
  EXPECT_EQ(JsonToString(answer, "quote"), "a\\");
  for (const char* key : {"n", "t", "z", "missing"}) {
    SCOPED_TRACE(key);
    EXPECT_THROW(JsonToString(answer, key), PayloadError);
  }
  EXPECT_THROW(JsonToString(Json::array(), "result"), PayloadError);
}

TEST(Json, GetValueFromKeyStripsQuotesOfAnyValue) {
  const Json answer = Json::parse(R"({"a":"7","b":7,"c":{"x":"y"}})");
  EXPECT_EQ(GetValueFromKey(answer, "a"), "7");
  EXPECT_EQ(GetValueFromKey(answer, "b"), "7");
  // Quotes go from the inside of a nested value as well, so the result is no longer valid JSON.
  EXPECT_EQ(GetValueFromKey(answer, "c"), "{x:y}");
  EXPECT_THROW(GetValueFromKey(answer, "d"), PayloadError);
}

TEST(Json, BareValuesRefuseQuotedText) {
  const Json answer = Json::parse(R"({"n":5,"f":12.5,"s":"5","neg":-3})");
  EXPECT_EQ(BareInt(answer, "n"), 5);
  EXPECT_EQ(BareInt(answer, "neg"), -3);
  EXPECT_DOUBLE_EQ(BareFloat(answer, "f"), 12.5);
  EXPECT_THROW(BareInt(answer, "s"), PayloadError);
  // A fraction is refused, not cut down to 12.
  EXPECT_THROW(BareInt(answer, "f"), PayloadError);
  EXPECT_THROW(BareFloat(answer, "s"), PayloadError);
  EXPECT_THROW(BareInt(answer, "missing"), PayloadError);
}

TEST(Json, RequestsCarryEveryValueAsText) {
  const Json request = Request({{"userid", IntText(12)}, {"points", FloatText(100.0)}, {"amount", FloatText(12.5)},
                                {"rate", FloatText(0.1f)}, {"flag", BoolText(true)}});
  // Keys keep the order they were given in. Numbers use their shortest form, so 100.0 has no
  // decimals and 0.1f does not show its float error, and flags are written with a capital.
  EXPECT_EQ(request.dump(), R"({"userid":"12","points":"100","amount":"12.5","rate":"0.1","flag":"True"})");
  EXPECT_EQ(FloatText(-0.0), "0");
  EXPECT_EQ(FloatText(1e20), "1e+20");
  EXPECT_EQ(FloatText(3.0f), "3");
}

TEST(Json, ItemsFieldsAndCounts) {
  const Json data = Json::parse(R"({"list":[{"id":"1"},{"id":"2"}]})");
  EXPECT_EQ(Count(Field(data, "list")), 2u);
  EXPECT_EQ(JsonToString(Item(Field(data, "list"), 1), "id"), "2");
  EXPECT_THROW(Item(Field(data, "list"), 2), PayloadError);
  EXPECT_THROW(Item(data, 0), PayloadError);
  // Counting something that is not a list gives zero, while Item throws for it.
  EXPECT_EQ(Count(Json(5)), 0u);
  Json parsed;
  EXPECT_FALSE(TryParse("{\"a\":", parsed));
  EXPECT_TRUE(TryParse("[1]", parsed));
}

TEST(Backoff, MatchesTheOfficialClient) {
  const socketio::Backoff backoff;  // 1000 ms, doubling, 5000 ms cap, factor 0.5
  EXPECT_EQ(backoff.DelayMs(0, 0.0), 1000);
  EXPECT_EQ(backoff.DelayMs(0, 0.25), 875);   // floor(2.5) even: down by floor(0.125 * 1000)
  EXPECT_EQ(backoff.DelayMs(0, 0.1), 1050);   // floor(1) odd: up by 50
  // floor(9.5) is 9, odd, so up by floor(0.475 * 1000).
  EXPECT_EQ(backoff.DelayMs(0, 0.95), 1475);
  EXPECT_EQ(backoff.DelayMs(3, 0.0), 5000);   // capped
  EXPECT_EQ(backoff.DelayMs(1000, 0.5), 5000);  // no overflow
  // The spread is half the base either way: 2000 gives 1000 to 3000, and 4000 gives 2000 to 6000,
  // which the cap cuts to 5000.
  for (int i = 0; i < 100; ++i) {
    const double draw = i / 100.0;
    EXPECT_GE(backoff.DelayMs(0, draw), 500);
    EXPECT_LE(backoff.DelayMs(0, draw), 1500);
    EXPECT_GE(backoff.DelayMs(1, draw), 1000);
    EXPECT_LE(backoff.DelayMs(1, draw), 3000);
    EXPECT_GE(backoff.DelayMs(2, draw), 2000);
    EXPECT_LE(backoff.DelayMs(2, draw), 5000);
  }
}

TEST(Url, ParsesTheTransportsAddresses) {
  struct Case {
    const char* text;
    bool ok;
    bool secure;
    const char* host;
    const char* port;
    const char* target;
  };
  // The rows cover the default ports 443 and 80, a scheme in capitals, a dropped fragment, IPv6
  // brackets taken off the host, and a query without a path, which gets a slash in front.
  const Case cases[] = {
      {"ws://127.0.0.1:8470", true, false, "127.0.0.1", "8470", "/"},
      {"wss://game.example.com", true, true, "game.example.com", "443", "/"},
      {"HTTP://h:1/a/b?c=d#frag", true, false, "h", "1", "/a/b?c=d"},
      {"https://[::1]:9/x", true, true, "::1", "9", "/x"},
      {"http://h?x=1", true, false, "h", "80", "/?x=1"},
      {"ftp://h", false, false, "", "", ""},
      {"ws://", false, false, "", "", ""},
      {"ws://h:port", false, false, "", "", ""},
      {"127.0.0.1:80", false, false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = ParseUrl(c.text);
    ASSERT_EQ(url.has_value(), c.ok);
    // A rejected address has no value to look into.
    if (!c.ok) continue;
    EXPECT_EQ(url->secure, c.secure);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->target, c.target);
  }
}

TEST(MainQueue, JobsPostedWhileDrainingWaitForTheNextDrain) {
  MainQueue queue;
  std::vector<int> ran;
  queue.Post([&] {
    ran.push_back(1);
    queue.Post([&] { ran.push_back(3); });
  });
  queue.Post([&] { ran.push_back(2); });
  // Two jobs, not three: a job that keeps posting itself therefore cannot hold one Drain forever.
  EXPECT_EQ(queue.Drain(), 2);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(queue.Drain(), 1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}
