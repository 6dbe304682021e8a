// Builds a request payload: a flat JSON object whose values are all JSON strings, keys in insertion order.
#pragma once

#include <string>
#include <string_view>

#include "net/Json.h"

// Numbers and flags go out as decimal text, never as bare JSON values:
//   Add("userid", 12)     -> "userid": "12"
//   Add("points", 12.5f)  -> "points": "12.5"   (100.0f -> "100")
//   Add("isBot", true)    -> "isBot": "True"
// A double argument does not compile on purpose: amounts are 32-bit floats throughout the client.
class JsonRequest {
 public:
  JsonRequest();

  // Adds (or, for a key already present, replaces in place) one value.
  JsonRequest& Add(std::string_view key, std::string_view text);
  JsonRequest& Add(std::string_view key, const char* text);
  JsonRequest& Add(std::string_view key, const std::string& text);
  JsonRequest& Add(std::string_view key, int value);
  JsonRequest& Add(std::string_view key, float value);
  JsonRequest& Add(std::string_view key, bool value);

  const net::Json& json() const { return json_; }
  // The payload's JSON text as sent.
  std::string dump() const { return json_.dump(); }

  // The text forms used above, for callers that build text themselves.
  static std::string IntText(int value);
  // Shortest decimal text that reads back as the same float, with no exponent for ordinary
  // magnitudes: 12.5, 100, 0.0001, 1000000.
  static std::string FloatText(float value);
  // "True" or "False".
  static std::string BoolText(bool value);

 private:
  net::Json json_;
};
