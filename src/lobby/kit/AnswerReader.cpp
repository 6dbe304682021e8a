// AnswerReader: the client's reading rules over one answer, first problem kept.
#include "lobby/kit/AnswerReader.h"

#include <charconv>
#include <cmath>

#include "engine/Log.h"

namespace kit {
namespace {

// Turns the fields of one JSON answer into C++ values through a single guarded path. The field
// readers pass a lambda to Read, which runs it only while no problem is recorded and turns a
// thrown payload or JSON error into a message prefixed with the key. Fail keeps the first message,
// and ok() tests whether that text is empty. Lists and objects come back by reference, into the
// answer or to the static empty values here, so the answer must outlive their use.
const net::Json& EmptyList() {
  static const net::Json empty = net::Json::array();
  return empty;
}

const net::Json& EmptyObject() {
  static const net::Json empty = net::Json::object();
  return empty;
}

std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

template <class N>
N Number(std::string_view text, const char* what) {
  // from_chars does not skip leading blanks itself.
  text = Trim(text);
  N value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The text must be used up whole: as an int "12" passes, while "12.5" stops at the point, "" has
  // no digits and a value beyond the type's range sets ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw net::PayloadError(std::string("\"") + std::string(text) + "\" is not " + what);
  // from_chars accepts "inf" and "nan" as floats, so these are refused here.
  if constexpr (std::is_floating_point_v<N>)
    if (!std::isfinite(value)) throw net::PayloadError(std::string("\"") + std::string(text) + "\" is not " + what);
  return value;
}

}  // namespace

AnswerReader::AnswerReader(const net::Json& answer) : answer_(answer) {
  if (!answer.is_object()) Fail("the answer is not an object");
}

template <class F>
auto AnswerReader::Read(std::string_view key, F read) -> decltype(read()) {
  if (!ok()) return {};
  try {
    return read();
  } catch (const net::PayloadError& e) {
    Fail(std::string(key) + ": " + e.what());
  } catch (const nlohmann::json::exception& e) {
    Fail(std::string(key) + ": " + e.what());
  }
  // For List and Object this is a null pointer, which they swap for the shared empty value.
  return {};
}

std::string AnswerReader::Text(std::string_view key) {
  return Read(key, [&] { return net::JsonToString(answer_, key); });
}

std::string AnswerReader::Loose(std::string_view key) {
  return Read(key, [&] { return net::GetValueFromKey(answer_, key); });
}

std::string AnswerReader::Optional(std::string_view key, std::string fallback) {
  // After a problem the fallback is not used: Loose then gives an empty string.
  if (ok() && !Has(key)) return fallback;
  return Loose(key);
}

int AnswerReader::Int(std::string_view key) {
  return Read(key, [&] { return Number<int>(net::GetValueFromKey(answer_, key), "a whole number"); });
}

float AnswerReader::Float(std::string_view key) {
  return Read(key, [&] { return Number<float>(net::GetValueFromKey(answer_, key), "a number"); });
}

const net::Json& AnswerReader::List(std::string_view key) {
  const net::Json* list = Read(key, [&]() -> const net::Json* {
    const net::Json& value = net::Field(answer_, key);
    if (!value.is_array()) throw net::PayloadError("not a list");
    return &value;
  });
  return list ? *list : EmptyList();
}

const net::Json& AnswerReader::Object(std::string_view key) {
  const net::Json* object = Read(key, [&]() -> const net::Json* {
    const net::Json& value = net::Field(answer_, key);
    if (!value.is_object()) throw net::PayloadError("not an object");
    return &value;
  });
  return object ? *object : EmptyObject();
}

std::string AnswerReader::Raw(std::string_view key) {
  return Read(key, [&] { return net::JsonText(net::Field(answer_, key)); });
}

bool AnswerReader::Has(std::string_view key) const {
  return answer_.is_object() && answer_.contains(std::string(key));
}

void AnswerReader::Fail(std::string message) {
  // The message must not be empty, or ok() would still be true.
  if (ok()) error_ = std::move(message);
}

ResultAnswer ReadResultAnswer(AnswerReader& r) {
  ResultAnswer a;
  a.result = r.Loose("result");
  a.message = r.Optional("message");
  return a;
}

namespace detail {
void LogUnreadable(std::string_view event, const std::string& error) {
  engine::LogWarning("[NET] " + std::string(event) + " answer unreadable: " + error);
}
}  // namespace detail

}  // namespace kit
