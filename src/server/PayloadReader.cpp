// Payload checks.
#include "server/PayloadReader.h"

#include <cstdlib>

namespace server {

namespace {

// Turns fields of a JSON request into checked values, keeping one error for the whole payload. The
// readers go through Find, which returns null once an error is recorded, so a handler can read
// field after field and test ok() at the end. Text does the common checks, and the amount, count
// and number readers parse what it returns. The two functions at the end check the form of phone
// numbers and birth dates on plain text, apart from any reader.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool HasControl(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

}  // namespace

// Only a reference to the payload is kept, so the payload must outlive the reader. One that is not
// an object fails here, which makes every later Find return null.
PayloadReader::PayloadReader(const net::Json& payload) : payload_(payload) {
  if (!payload_.is_object()) error_ = "The request must be a JSON object";
}

void PayloadReader::Fail(std::string message) {
  // Later problems are dropped, so the message names the first field that failed in reading order.
  if (error_.empty()) error_ = std::move(message);
}

bool PayloadReader::Has(std::string_view key) const {
  return payload_.is_object() && payload_.find(std::string(key)) != payload_.end();
}

// The pointer leads into the payload itself and is null after any earlier failure, not just for a
// missing key.
const net::Json* PayloadReader::Find(std::string_view key) {
  if (!ok()) return nullptr;
  auto it = payload_.find(std::string(key));
  if (it == payload_.end()) {
    Fail("Missing " + std::string(key));
    return nullptr;
  }
  return &*it;
}

std::string PayloadReader::Text(std::string_view key, std::size_t maxLength, bool allowEmpty) {
  const net::Json* value = Find(key);
  if (!value) return {};
  if (!value->is_string()) {
    Fail(std::string(key) + " must be text");
    return {};
  }
  std::string_view text = Trim(value->get_ref<const std::string&>());
  // Measured after trimming, so surrounding blanks do not count towards the limit.
  if (text.size() > maxLength) {
    Fail(std::string(key) + " is too long");
    return {};
  }
  // Tabs at the ends are gone by now, but one inside the text is refused: "\tab\t" reads as "ab",
  // while "a\tb" fails.
  if (HasControl(text)) {
    Fail(std::string(key) + " holds characters that are not allowed");
    return {};
  }
  if (!allowEmpty && text.empty()) {
    Fail(std::string(key) + " must not be empty");
    return {};
  }
  return std::string(text);
}

std::string PayloadReader::Raw(std::string_view key, std::size_t maxLength) {
  const net::Json* value = Find(key);
  if (!value) return {};
  if (!value->is_string()) {
    Fail(std::string(key) + " must be text");
    return {};
  }
  const std::string& text = value->get_ref<const std::string&>();
  if (text.size() > maxLength) {
    Fail(std::string(key) + " is too long");
    return {};
  }
  // Although blanks are kept, control characters are refused here as well, tabs at the ends
  // included.
  if (HasControl(text)) {
    Fail(std::string(key) + " holds characters that are not allowed");
    return {};
  }
  return text;
}

std::string PayloadReader::OptionalText(std::string_view key, std::size_t maxLength) {
  // A key that is present still gets all the checks of Text; only its absence is forgiven.
  if (!Has(key)) return {};
  return Text(key, maxLength);
}

Paisa PayloadReader::WholeRupees(std::string_view key) {
  std::string text = Text(key, 16, false);
  // Without this return an earlier failure would go on to parse an empty text. The 0 returned is
  // no amount, so callers must check ok() before using it.
  if (!ok()) return 0;
  auto amount = ParseWholeRupees(text);
  if (!amount) {
    Fail(std::string(key) + " must be a whole amount above 0");
    return 0;
  }
  return *amount;
}

std::int64_t PayloadReader::Count(std::string_view key, std::int64_t min, std::int64_t max) {
  std::string text = Text(key, 20, false);
  if (!ok()) return 0;
  bool negative = !text.empty() && text[0] == '-';
  std::string_view digits = std::string_view(text).substr(negative ? 1 : 0);
  bool valid = !digits.empty() && digits.size() <= 12;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') valid = false;
    else value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (!valid || value < min || value > max) {
    Fail(std::string(key) + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return 0;
  }
  return value;
}

// Text that does not parse gives nullopt without recording an error, so the request can still
// succeed. A value that is not text, is over 32 bytes or holds control characters does fail the
// reader, through Text.
std::optional<double> PayloadReader::Number(std::string_view key) {
  if (!Has(key)) return std::nullopt;
  std::string text = Text(key, 32);
  if (!ok()) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // The parse must reach the end of the text, so "12.5x" gives nullopt. Text has refused NUL
  // bytes, so c_str() shows strtod the whole value.
  if (text.empty() || end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

bool IsPhoneNumber(std::string_view text) {
  // One '+' at most is removed and does not count as a digit; a second one fails the digit test
  // below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.size() < 10 || text.size() > 15) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsBirthDate(std::string_view s, int currentYear) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  // With the digits checked first, atoi below cannot meet signs, blanks or letters.
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return false;
  int year = std::atoi(std::string(s.substr(0, 4)).c_str());
  int month = std::atoi(std::string(s.substr(5, 2)).c_str());
  int day = std::atoi(std::string(s.substr(8, 2)).c_str());
  // The month must be in range before it indexes kDays. Only the year is compared with today, so a
  // later day of the current year passes.
  if (year < 1900 || year > currentYear || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // 2000-02-29 passes because 2000 divides by 400; 1900-02-29 fails because 1900 divides by 100
  // but not by 400.
  int longest = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= longest;
}

}  // namespace server
