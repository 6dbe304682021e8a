// AnswerReader: reads the fields of one server answer by the client's reading rules, keeping the
// first problem, so a reader reads every field it needs and checks ok() once.
//
//   LoginAnswer ReadLoginAnswer(kit::AnswerReader& r) {
//     LoginAnswer a;
//     a.result = r.Loose("result");
//     a.userid = r.Text("userid");
//     a.points = r.Float("points");
//     return a;                            // the caller checks r.ok()
//   }
//   std::optional<LoginAnswer> login = kit::ReadAnswer("GET_LOGIN_RESULT", json, ReadLoginAnswer);
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/Json.h"

namespace kit {

// After the first problem every read returns an empty value and the problem stays as it was.
class AnswerReader {
 public:
  // An answer that is not a JSON object is a problem at once.
  explicit AnswerReader(const net::Json& answer);
  // The reader keeps a reference to the answer: a temporary one would be gone at the next read.
  explicit AnswerReader(const net::Json&& answer) = delete;

  // Value text (net::JsonToString): a JSON string; a missing key or a bare value is a problem.
  std::string Text(std::string_view key);
  // The value without its quotes (net::GetValueFromKey): quoted or bare; a missing key is a problem.
  std::string Loose(std::string_view key);
  // Like Loose, but an absent key reads as `fallback`.
  std::string Optional(std::string_view key, std::string fallback = "");
  // A whole number, quoted or bare ("12" or 12).
  int Int(std::string_view key);
  // A finite decimal number, quoted or bare ("12.5" or 12.5).
  float Float(std::string_view key);
  // The value's JSON text unchanged, quotes kept ("\"1\"" or 1).
  std::string Raw(std::string_view key);
  // A JSON array; an empty one after a problem.
  const net::Json& List(std::string_view key);
  // A JSON object (read it with a reader of its own); an empty one after a problem.
  const net::Json& Object(std::string_view key);
  bool Has(std::string_view key) const;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Records a problem the reader found itself (a value out of range); the first one wins.
  void Fail(std::string message);

 private:
  template <class F>
  auto Read(std::string_view key, F read) -> decltype(read());

  const net::Json& answer_;
  std::string error_;
};

// The result of nearly every answer: "result" (quoted or bare) and an optional "message".
struct ResultAnswer {
  std::string result, message;
  bool success() const { return result == "success"; }
};
ResultAnswer ReadResultAnswer(AnswerReader& r);

namespace detail {
void LogUnreadable(std::string_view event, const std::string& error);
}

// Runs `read` over the answer; nullopt, with a "[NET]" log line naming the event and the first
// problem, when the answer is unreadable.
template <class T>
std::optional<T> ReadAnswer(std::string_view event, const net::Json& answer, T (*read)(AnswerReader&)) {
  AnswerReader reader(answer);
  T value{};
  if (reader.ok()) value = read(reader);
  if (!reader.ok()) {
    detail::LogUnreadable(event, reader.error());
    return std::nullopt;
  }
  return value;
}

}  // namespace kit
