// Reads and checks the fields of one request payload. The first problem found is kept as a clear
// message for the "failed" answer; later reads then return empty values, so a handler reads all
// its fields and checks ok() once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/Json.h"
#include "server/Money.h"

namespace server {

class PayloadReader {
 public:
  explicit PayloadReader(const net::Json& payload);

  // A text value (a JSON string; numbers are refused). Leading and trailing blanks are trimmed.
  // Control characters are refused. `maxLength` counts bytes.
  std::string Text(std::string_view key, std::size_t maxLength, bool allowEmpty = true);
  // Text taken exactly as sent, blanks included (passwords).
  std::string Raw(std::string_view key, std::size_t maxLength);
  // Like Text, but an absent key reads as empty text.
  std::string OptionalText(std::string_view key, std::size_t maxLength);
  // Whole rupees, above zero, at most kMaxAmount ("500").
  Paisa WholeRupees(std::string_view key);
  // A whole number from min to max given as decimal text ("12").
  std::int64_t Count(std::string_view key, std::int64_t min, std::int64_t max);
  // A signed decimal number given as text ("-50", "12.5"); read only to be logged or ignored.
  std::optional<double> Number(std::string_view key);
  bool Has(std::string_view key) const;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Records a problem found by the handler itself (the first one wins).
  void Fail(std::string message);

 private:
  const net::Json* Find(std::string_view key);

  const net::Json& payload_;
  std::string error_;
};

// Phone numbers: 10 to 15 digits, an optional leading '+'.
bool IsPhoneNumber(std::string_view text);
// Dates of birth: YYYY-MM-DD, a real calendar date between 1900 and today's year.
bool IsBirthDate(std::string_view text, int currentYear);

}  // namespace server
