// The shared helpers: answer readers, image text forms and the HTTP calls.
#include "appstate/Global.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "appstate/NetLogBridge.h"
#include "engine/Base64.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace {

// Turns values from server answers into strict C++ types, renders JSON for logs, converts images
// to and from Base64, and runs HTTP calls through one client owned by the Global instance. The
// readers are static and throw net::PayloadError, while image and network failures end in a log
// line. Awake builds the client and OnDestroy releases it. The HTTP callbacks capture an
// engine::Handle and test it before doing their work, so a late completion does not touch a
// destroyed object.
std::string WithoutQuotes(std::string text) {
  std::erase(text, '"');
  return text;
}

std::string_view TrimSpace(std::string_view text) {
  constexpr std::string_view space = " \t\r\n";
  auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

// Matches by substring after lowercasing, so "UserPassword" and "tokens_captured" both count as
// hidden. The unsigned char parameter matters because std::tolower is undefined for negative char
// values.
bool IsSecretKey(std::string_view key) {
  std::string lower(key);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  constexpr std::array<std::string_view, 4> hidden{"password", "token", "secret", "photo_data"};
  return std::any_of(hidden.begin(), hidden.end(),
                     [&](std::string_view h) { return lower.find(h) != std::string::npos; });
}

// Builds a masked copy by recursion and leaves the input unchanged. A hidden key masks its whole
// value, nested objects and arrays included; array elements have no key of their own, so only keys
// inside them are tested.
template <class Json>
Json Redacted(const Json& data) {
  if (data.is_object()) {
    Json out = Json::object();
    for (auto it = data.begin(); it != data.end(); ++it)
      out[it.key()] = IsSecretKey(it.key()) ? Json("***") : Redacted(it.value());
    return out;
  }
  if (data.is_array()) {
    Json out = Json::array();
    for (const auto& item : data) out.push_back(Redacted(item));
    return out;
  }
  return data;
}

// Checks the range before narrowing, since a plain cast would turn 2147483648 into a wrong int
// instead of stopping the read.
int ToInt32(long long value) {
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    throw net::PayloadError("integer out of range");
  return static_cast<int>(value);
}

}  // namespace

std::string Global::JsonToString(std::string_view target, std::string_view s) {
  // An empty separator would be found at position 0 twice and make every value read as "".
  if (s.empty()) throw net::PayloadError("empty separator");
  auto first = target.find(s);
  if (first == std::string_view::npos) throw net::PayloadError("value is not quoted text");
  auto start = first + s.size();
  auto end = target.find(s, start);
  // With no closing separator the rest of the text is kept, so "abc with only its opening quote
  // still gives abc.
  return std::string(target.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::string Global::GetValueFromKey(const net::Json& data, std::string_view key) {
  return net::GetValueFromKey(data, key);
}

std::string Global::GetValueFromKey(const nlohmann::json& data, std::string_view key) {
  if (!data.is_object()) throw net::PayloadError("payload is not an object");
  auto it = data.find(key);
  if (it == data.end()) throw net::PayloadError("missing key \"" + std::string(key) + "\"");
  // Dumping with the replace handler substitutes invalid UTF-8 instead of throwing a library
  // exception that is not a PayloadError. Quotes inside nested values go too: {"a":"b"} becomes
  // {a:b}.
  return WithoutQuotes(it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

int Global::BareInt(const net::Json& data, std::string_view key) { return ToInt32(net::BareInt(data, key)); }

float Global::BareFloat(const net::Json& data, std::string_view key) {
  double value = net::BareFloat(data, key);
  // A value such as 1e39 is finite as a double but becomes infinite as a float, so the test must
  // follow the narrowing.
  if (!std::isfinite(static_cast<float>(value))) throw net::PayloadError("number out of range");
  return static_cast<float>(value);
}

int Global::ParseInt(std::string_view text) {
  auto t = TrimSpace(text);
  int value = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars stops at the first character it cannot use, so "12abc" yields 12 without an error;
  // comparing ptr with the end rejects it. A leading plus sign is refused as well.
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) throw net::PayloadError("value is not an integer");
  return value;
}

float Global::ParseFloat(std::string_view text) {
  auto t = TrimSpace(text);
  float value = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars accepts "inf" and "nan" as floats, hence the extra isfinite test.
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(value))
    throw net::PayloadError("value is not a number");
  return value;
}

std::string Global::PrintJsonObject(const net::Json& data) {
  return Redacted(data).dump(-1, ' ', false, net::Json::error_handler_t::replace);
}

std::string Global::PrintJsonObject(const nlohmann::json& data) {
  return Redacted(data).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Global::TextureToBase64String(const engine::Image& texture) {
  if (texture.empty()) return "";
  return engine::Base64Encode(engine::EncodeJPEG(texture, 25));
}

void Global::DownloadAndSetImageFromBye(std::string_view base64String, engine::Texture* rawImage) {
  auto bytes = engine::Base64Decode(base64String);
  std::optional<engine::Image> image;
  if (bytes) image = engine::DecodeImage(*bytes);
  if (!image) {
    engine::LogError("Failed to load texture from Base64 data.");
    return;
  }
  // Replaces the pointer only after a successful decode; other holders of the previous image keep
  // it alive.
  if (rawImage) rawImage->image = std::make_shared<engine::Image>(std::move(*image));
}

void Global::Awake() {
  if (!ClaimSingleton()) return;
  RouteNetLogToEngine();
  net::HttpClientSettings settings;
  settings.post = [](std::function<void()> job) { engine::Engine::Get().Post(std::move(job)); };
  http_ = std::make_unique<net::HttpClient>(std::move(settings));
}

void Global::OnDestroy() { http_.reset(); }

// A call made while no client exists builds one with the same posting as Awake. Don't keep the
// reference, because OnDestroy destroys the client behind it.
net::HttpClient& Global::http() {
  if (!http_) {
    net::HttpClientSettings settings;
    settings.post = [](std::function<void()> job) { engine::Engine::Get().Post(std::move(job)); };
    http_ = std::make_unique<net::HttpClient>(std::move(settings));
  }
  return *http_;
}

void Global::DownloadImageFromURL(std::string url,
                                  std::function<void(std::shared_ptr<engine::Image>)> successCallback) {
  http().GetImageBytes(std::move(url), [self = engine::Handle<Global>(this),
                                         done = std::move(successCallback)](const std::string& bytes) {
    if (!self) return;
    // The span only views the body's bytes, so decoding has to finish inside this callback.
    auto image = engine::DecodeImage(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!image) {
      engine::LogError("Error downloading image: the data is not a PNG or JPEG image");
      return;
    }
    if (done) done(std::make_shared<engine::Image>(std::move(*image)));
  });
}

void Global::CallGetAPI(std::string url, std::function<void(const std::string&)> onCompleted) {
  http().GetText(std::move(url), [self = engine::Handle<Global>(this),
                                  done = std::move(onCompleted)](const std::string& text) {
    if (self && done) done(text);
  });
}

void Global::CallPostAPI(std::string url, net::HttpFields form,
                         std::function<void(const std::string&)> onCompleted) {
  auto self = engine::Handle<Global>(this);
  http().PostFormText(
      std::move(url), std::move(form),
      [self, done = std::move(onCompleted)](const std::string& text) {
        if (self && done) done(text);
      },
      [self](const std::string& message) {
        if (self && self->showMessage) self->showMessage(message);
      });
}
