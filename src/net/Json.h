// JSON model of the network layer and the readers/builders of the client's messaging conventions.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace net {

// Insertion-ordered, so requests keep the key order each request defines and a received object
// prints back as it came.
using Json = nlohmann::ordered_json;

// Thrown by the readers below when a payload lacks the form a handler reads (missing key, bare
// number where text is read, ...). Handler guards catch it (and nlohmann's json::exception) and
// log the event name; nothing else should.
class PayloadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value's JSON text as the model prints it (strings quoted, no spaces): "\"abc\"", "5", "null".
std::string JsonText(const Json& value);

// `object[key]`; throws PayloadError when `object` is not an object or has no such key.
const Json& Field(const Json& object, std::string_view key);
// `array[index]`; throws PayloadError when not an array or out of range.
const Json& Item(const Json& array, std::size_t index);
// Number of items of an array or keys of an object; 0 for anything else.
std::size_t Count(const Json& value);

// JSON value text: the JSON text split at every double quote, second piece kept. Throws
// PayloadError when the text holds no double quote (a bare number, true, null). A string with an
// escaped quote is cut at it ("a\"b" gives "a\\").
std::string JsonToString(const Json& value);
std::string JsonToString(const Json& object, std::string_view key);

// The named value's JSON text with every double quote removed (works for quoted and bare values).
std::string GetValueFromKey(const Json& object, std::string_view key);

// Bare values: the JSON text parsed as a whole decimal integer / a decimal number. A quoted value,
// or text with anything after the number, throws PayloadError.
long long BareInt(const Json& value);
long long BareInt(const Json& object, std::string_view key);
double BareFloat(const Json& value);
double BareFloat(const Json& object, std::string_view key);

// Numbers as request text: ints as plain digits, floats in the shortest round-trip form with no
// exponent for ordinary magnitudes (12.5, 100, 0.1), bools as "True" / "False".
std::string IntText(long long value);
std::string FloatText(double value);
// A float is printed as the shortest text that reads back as that float (0.1f gives "0.1").
std::string FloatText(float value);
std::string BoolText(bool value);

// A request object whose values are all JSON strings, keys in the order given.
Json Request(std::initializer_list<std::pair<std::string_view, std::string>> fields);

// Parses text into Json without throwing; returns false (and leaves `out` alone) on bad JSON.
bool TryParse(std::string_view text, Json& out);

}  // namespace net
