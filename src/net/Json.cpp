// Readers and builders of the messaging conventions' JSON.
#include "net/Json.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace net {
namespace {

// Reads values strictly from parsed JSON and writes the plain texts that requests carry. Lookups
// by key go through Field, which throws PayloadError for a non-object or a missing key. The value
// readers then work on the serialised text, where quotes tell a text from a bare number. TryParse
// reports failure by its return value instead.
std::string KeyText(std::string_view key) { return std::string(key); }

template <class Number>
std::string ShortestText(Number value) {
  if (!std::isfinite(value)) {
    return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
  }
  char buffer[512];
  const Number magnitude = std::fabs(value);
  // Magnitudes from 1e-5 up to but not including 1e15 are written without an exponent; outside
  // that range to_chars picks the shorter form, so 1e20 gives "1e+20". Working in the caller's
  // type keeps 0.1f as "0.1".
  const bool ordinary = magnitude == 0 || (magnitude >= Number(1e-5) && magnitude < Number(1e15));
  auto [end, error] = ordinary ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                               : std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  if (text == "-0") text = "0";
  return text;
}

}  // namespace

std::string JsonText(const Json& value) { return value.dump(); }

const Json& Field(const Json& object, std::string_view key) {
  if (!object.is_object()) {
    throw PayloadError("not an object when reading key \"" + KeyText(key) + "\"");
  }
  auto it = object.find(KeyText(key));
  if (it == object.end()) throw PayloadError("missing key \"" + KeyText(key) + "\"");
  return *it;
}

const Json& Item(const Json& array, std::size_t index) {
  if (!array.is_array()) throw PayloadError("not an array when reading item " + std::to_string(index));
  // Needed because operator[] on a const array does not check its index.
  if (index >= array.size()) {
    throw PayloadError("item " + std::to_string(index) + " out of range (" + std::to_string(array.size()) + ")");
  }
  return array[index];
}

std::size_t Count(const Json& value) {
  // The type test matters: size() of a text or number is 1, but here it counts as 0.
  return value.is_array() || value.is_object() ? value.size() : 0;
}

// Returns what stands between the first two quotes of the serialised value. A bare 5 has no quotes
// and throws, while ["x"] gives x. Escapes stay as serialised, so a line break comes back as a
// backslash and n.
std::string JsonToString(const Json& value) {
  const std::string text = JsonText(value);
  const auto first = text.find('"');
  if (first == std::string::npos) throw PayloadError("not a text value: " + text.substr(0, 64));
  const auto second = text.find('"', first + 1);
  return text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

std::string JsonToString(const Json& object, std::string_view key) {
  try {
    return JsonToString(Field(object, key));
  } catch (const PayloadError& e) {
    // Rethrown with the key added, since the inner reader knows only the value.
    throw PayloadError(std::string(e.what()) + " (key \"" + KeyText(key) + "\")");
  }
}

std::string GetValueFromKey(const Json& object, std::string_view key) {
  std::string text = JsonText(Field(object, key));
  // Removes every quote, so 5 and "5" both give 5, and an object {"a":1} gives {a:1}.
  std::erase(text, '"');
  return text;
}

long long BareInt(const Json& value) {
  const std::string text = JsonText(value);
  long long result = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
  // The whole text must be used up: 12 passes, while "12" in quotes, 12.0 and a number too big for
  // long long all throw.
  if (error != std::errc() || end != text.data() + text.size()) {
    throw PayloadError("not a bare integer: " + text.substr(0, 64));
  }
  return result;
}

long long BareInt(const Json& object, std::string_view key) { return BareInt(Field(object, key)); }

double BareFloat(const Json& value) {
  const std::string text = JsonText(value);
  double result = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
  // Whole numbers pass here as well; quoted numbers, null and true throw.
  if (error != std::errc() || end != text.data() + text.size()) {
    throw PayloadError("not a bare number: " + text.substr(0, 64));
  }
  return result;
}

double BareFloat(const Json& object, std::string_view key) { return BareFloat(Field(object, key)); }

std::string IntText(long long value) { return std::to_string(value); }
std::string FloatText(double value) { return ShortestText(value); }
std::string FloatText(float value) { return ShortestText(value); }
std::string BoolText(bool value) { return value ? "True" : "False"; }

Json Request(std::initializer_list<std::pair<std::string_view, std::string>> fields) {
  Json object = Json::object();
  // Values are stored as JSON strings, numbers included, and a repeated key keeps its last value.
  for (const auto& [key, value] : fields) object[KeyText(key)] = value;
  return object;
}

bool TryParse(std::string_view text, Json& out) {
  Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  // `out` is left untouched when the text is not valid JSON.
  if (parsed.is_discarded()) return false;
  out = std::move(parsed);
  return true;
}

}  // namespace net
