// The shared helpers: answer readers, request building, JsonHelper, logging form, buttons, images.
#include <nlohmann/json.hpp>

#include "AppStateFixture.h"
#include "appstate/Global.h"
#include "appstate/JsonHelper.h"
#include "appstate/JsonRequest.h"
#include "appstate/Records.h"
#include "engine/Base64.h"
#include "engine/Widgets.h"

namespace {

using net::Json;

// Parses into the net::Json model, which keeps members in the order of the text; the printing test
// below relies on that. Tests that also need the plain nlohmann model call its parse directly.
Json Parse(const char* text) { return Json::parse(text); }

TEST(JsonValueText, SecondPieceOfTheQuotedTextOrAFailure) {
  struct Case {
    const char* payload;
    const char* expected;  // nullptr: the read fails
  };
  const Case cases[] = {
      {R"({"v":"success"})", "success"},
      {R"({"v":""})", ""},
      {R"({"v":"a\"b"})", "a\\"},
      {R"({"v":"1500.50"})", "1500.50"},
      {R"({"v":"ünïcode ✓"})", "ünïcode ✓"},
      {R"({"v":5})", nullptr},
      {R"({"v":true})", nullptr},
      {R"({"v":null})", nullptr},
      {R"({"w":"x"})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    Json data = Parse(c.payload);
    // Wrapped in a lambda so the same read can be compared in one branch and expected to throw in
    // the other.
    auto read = [&] {
      return Global::JsonToString(net::JsonText(net::Field(data, "v")), "\"");
    };
    if (c.expected) {
      EXPECT_EQ(read(), c.expected);
      EXPECT_EQ(net::JsonToString(data, "v"), c.expected);
    } else {
      EXPECT_THROW(read(), net::PayloadError);
      EXPECT_THROW(net::JsonToString(data, "v"), net::PayloadError);
    }
  }
}

TEST(JsonValueText, GetValueFromKeyDropsEveryQuoteOnBothModels) {
  const char* payloads[] = {R"({"k":"7"})", R"({"k":7})"};
  for (const char* p : payloads) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Global::GetValueFromKey(Parse(p), "k"), "7");
    EXPECT_EQ(Global::GetValueFromKey(nlohmann::json::parse(p), "k"), "7");
  }
  // Unlike the splitting reader, this one removes the quotes and keeps all the rest, so a\"b
  // becomes a\b with the backslash left in.
  EXPECT_EQ(Global::GetValueFromKey(Parse(R"({"k":"a\"b"})"), "k"), "a\\b");
  EXPECT_THROW(Global::GetValueFromKey(Parse(R"({"x":1})"), "k"), net::PayloadError);
  EXPECT_THROW(Global::GetValueFromKey(nlohmann::json::parse(R"({"x":1})"), "k"), net::PayloadError);
  // An array has no keys, and that too must arrive as PayloadError, not as the JSON library's own
  // exception.
  EXPECT_THROW(Global::GetValueFromKey(nlohmann::json::parse("[1]"), "k"), net::PayloadError);
}

TEST(JsonValueText, BareReadsTakeUnquotedNumbersOnly) {
  Json data = Parse(R"({"i":5,"neg":-3,"f":12.5,"q":"5","big":3000000000,"frac":5.5})");
  EXPECT_EQ(Global::BareInt(data, "i"), 5);
  EXPECT_EQ(Global::BareInt(data, "neg"), -3);
  EXPECT_EQ(Global::BareFloat(data, "f"), 12.5f);
  EXPECT_EQ(Global::BareFloat(data, "i"), 5.0f);
  EXPECT_THROW(Global::BareInt(data, "q"), net::PayloadError);
  EXPECT_THROW(Global::BareFloat(data, "q"), net::PayloadError);
  // 3000000000 is above the largest 32-bit int, 2147483647, so it is refused instead of wrapping
  // round.
  EXPECT_THROW(Global::BareInt(data, "big"), net::PayloadError);
  EXPECT_THROW(Global::BareInt(data, "frac"), net::PayloadError);
  EXPECT_THROW(Global::BareInt(data, "none"), net::PayloadError);

  EXPECT_EQ(Global::ParseInt("12"), 12);
  EXPECT_EQ(Global::ParseInt(" -4 "), -4);
  EXPECT_EQ(Global::ParseFloat("1500.50"), 1500.5f);
  // Spaces around a number are accepted above, but quotes, trailing letters, empty text, a
  // fraction and a value beyond int are each refused.
  for (const char* bad : {"\"12\"", "12a", "", "1.5", "99999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Global::ParseInt(bad), net::PayloadError);
  }
  // "inf" and "nan" are refused although the standard C parsers take them, and 1e99 is beyond the
  // largest float, about 3.4e38.
  for (const char* bad : {"\"1.5\"", "abc", "inf", "nan", "1e99"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Global::ParseFloat(bad), net::PayloadError);
  }
}

TEST(RequestBuilding, EveryValueIsAJsonStringInInsertionOrder) {
  JsonRequest request;
  // Add returns the request, so calls chain. Booleans become "True" and "False". The literal "Ali"
  // must be taken as text: in C++ a char pointer converts to bool more readily than to
  // std::string, so an overload set without a pointer form would store "True".
  request.Add("userid", 12).Add("points", 100.0f).Add("amount", 12.5f).Add("auto", true).Add("bot", false)
      .Add("name", "Ali").Add("code", std::string("ABC123"));
  EXPECT_EQ(request.dump(),
            R"({"userid":"12","points":"100","amount":"12.5","auto":"True","bot":"False","name":"Ali","code":"ABC123"})");
  request.Add("userid", 13);  // replaced where it stands
  // Replacing a value must not move its key to the end, because the order of the members is part
  // of what dump() gives.
  EXPECT_EQ(request.json().begin().key(), "userid");
  EXPECT_EQ(request.json()["userid"], "13");
}

TEST(RequestBuilding, FloatsUseTheShortestPlainDecimal) {
  struct Case {
    float value;
    const char* text;
  };
  // Large and small values must not slip into exponent form, negative zero loses its sign, and
  // 16777216 is 2 to the 24th, the point beyond which a float no longer holds every whole number.
  const Case cases[] = {{12.5f, "12.5"}, {100.0f, "100"},      {0.1f, "0.1"},   {1000000.0f, "1000000"},
                        {-7.25f, "-7.25"}, {0.0f, "0"},        {-0.0f, "0"},    {1500.5f, "1500.5"},
                        {0.0001f, "0.0001"}, {16777216.0f, "16777216"}};
  for (const auto& c : cases) EXPECT_EQ(JsonRequest::FloatText(c.value), c.text);
  EXPECT_EQ(JsonRequest::IntText(-42), "-42");
}

TEST(JsonHelperTest, ArraysRoundTripThroughTheItemsWrapper) {
  std::vector<UserInfo> users{{"u1", "Ali", 100, 2}, {"u2", "Sara", 50, 1}};
  std::string text = JsonHelper::ToJson(users);
  // The members come out in alphabetical order, not in the order the UserInfo fields are filled
  // above.
  EXPECT_EQ(text, R"({"Items":[{"level":2,"name":"Ali","points":100,"userid":"u1"},)"
                  R"({"level":1,"name":"Sara","points":50,"userid":"u2"}]})");
  auto back = JsonHelper::FromJson<UserInfo>(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].name, "Sara");
  EXPECT_EQ(back[0].points, 100);

  std::string pretty = JsonHelper::ToJson(users, true);
  EXPECT_NE(pretty.find("{\n    \"Items\": [\n"), std::string::npos);
  EXPECT_EQ(JsonHelper::FromJson<UserInfo>(pretty).size(), 2u);

  EXPECT_TRUE(JsonHelper::FromJson<UserInfo>(R"({"Items":[]})").empty());
  // Broken text, a missing Items member and a field of the wrong type all surface as the same
  // PayloadError, so a caller has one exception to catch.
  EXPECT_THROW(JsonHelper::FromJson<UserInfo>("{not json"), net::PayloadError);
  EXPECT_THROW(JsonHelper::FromJson<UserInfo>(R"({"Other":[]})"), net::PayloadError);
  EXPECT_THROW(JsonHelper::FromJson<UserInfo>(R"({"Items":[{"points":"many"}]})"), net::PayloadError);
}

TEST(PrintJsonObjectTest, PrintsTheObjectWithSecretsHidden) {
  Json data = Parse(R"({"userphone":"03001234567","password":"hunter22","inner":{"device_token":"tok-123456789"},)"
                    R"("list":[{"photo_data":"AAAA"}],"result":"success"})");
  // Secrets are replaced by key at the top level, in a nested object and inside an array. The
  // phone number is not hidden, and the order of members is kept.
  std::string text = Global::PrintJsonObject(data);
  EXPECT_EQ(text, R"({"userphone":"03001234567","password":"***","inner":{"device_token":"***"},)"
                  R"("list":[{"photo_data":"***"}],"result":"success"})");
  EXPECT_EQ(Global::PrintJsonObject(nlohmann::json::parse(R"({"a":1})")), R"({"a":1})");
}

// A click target that records what it receives, with one handler taking an int and one taking a
// string, so both kinds of bound value are covered.
class Picker : public engine::Component {
 public:
  std::vector<int> picked;
  std::vector<std::string> names;
  void Pick(int index) { picked.push_back(index); }
  void Name(const std::string& name) { names.push_back(name); }
};

class GlobalHelpersTest : public AppStateTest {};

TEST_F(GlobalHelpersTest, AddOnClickEventCallsTheMethodWithItsValueUntilTheTargetGoes) {
  auto* picker = Make<Picker>("Screen");
  auto* row = Make<engine::Button>("Row");
  // The value is fixed when the handler is added, and several handlers can share one button: a
  // single click runs all three.
  Global::AddOnClickEvent(picker, row, &Picker::Pick, 3);
  Global::AddOnClickEvent(picker, row, &Picker::Name, std::string("room-7"));
  std::vector<int> free;
  // This form names no target, so it is not tied to the life of an object and still runs after the
  // picker is gone. The lambda holds free by reference, so free must outlive the last click.
  Global::AddOnClickEvent(row, [&](int v) { free.push_back(v); }, 9);
  row->Click();
  EXPECT_EQ(picker->picked, std::vector<int>{3});
  EXPECT_EQ(picker->names, std::vector<std::string>{"room-7"});
  EXPECT_EQ(free, std::vector<int>{9});

  engine::GameObject::Destroy(picker->gameObject());
  // Destroy is completed by a frame, so one must run before the click that should find no target.
  Tick();
  row->Click();  // the target is gone: its handlers do nothing
  EXPECT_EQ(free, (std::vector<int>{9, 9}));
}

TEST_F(GlobalHelpersTest, TextureGoesOutAsBase64OfAQuality25Jpeg) {
  engine::Image image = engine::MakeImage(16, 8, 200, 30, 30);
  std::string text = Global::TextureToBase64String(image);
  auto bytes = engine::Base64Decode(text);
  ASSERT_TRUE(bytes.has_value());
  // Compares the bytes with a direct encoding at quality 25, so a change of quality or format
  // fails. The pixels themselves are not compared, as JPEG does not keep them exactly.
  EXPECT_EQ(*bytes, engine::EncodeJPEG(image, 25));
  EXPECT_EQ(engine::SniffImageFormat(*bytes), engine::ImageFormat::JPEG);
  auto decoded = engine::DecodeImage(*bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, 16);
  // An image without pixels gives empty text, not an error.
  EXPECT_EQ(Global::TextureToBase64String(engine::Image{}), "");
}

TEST_F(GlobalHelpersTest, Base64PictureIsShownAndBadBytesAreLogged) {
  auto* view = Make<engine::Texture>("Avatar");
  auto png = engine::EncodePNG(engine::MakeImage(5, 3, 1, 2, 3));
  Global::DownloadAndSetImageFromBye(engine::Base64Encode(png), view);
  ASSERT_NE(view->image, nullptr);
  EXPECT_EQ(view->image->width, 5);
  EXPECT_EQ(view->image->height, 3);
  // Kept so the loop below can tell by pointer that a failed load leaves the picture already shown
  // in place.
  auto shown = view->image;

  // Two different failures: text that is not Base64 at all, and valid Base64 whose bytes are not
  // an image. Both end in the same log line.
  for (std::string bad : {std::string("not base64 at all!"), engine::Base64Encode(std::string_view("plain text"))}) {
    SCOPED_TRACE(bad);
    log.Clear();
    Global::DownloadAndSetImageFromBye(bad, view);
    EXPECT_TRUE(log.Contains("Failed to load texture from Base64 data."));
    EXPECT_EQ(view->image, shown);
  }
}

}  // namespace
