// The payloads every interoperability test sends both ways.
#pragma once

#include <string>
#include <vector>

#include "net/Json.h"

namespace peers {

// Returns a fixed, ordered list of JSON values, from nested containers, escapes and non-ASCII text
// to empty values and a string of 1 << 20 = 1,048,576 bytes. The tests match echoes to it by
// index.
inline std::vector<net::Json> PayloadShapes() {
  using net::Json;
  return {
      Json::parse(R"({"a":{"b":{"c":[1,2,{"d":"e"}]}},"n":null,"t":true,"f":1.5,"z":"last"})"),
      Json::parse(R"([1,"two",[3,[4]],{"five":5}])"),
      Json("h\xC3\xA9llo \xF0\x9F\x8E\xB2 \xE4\xB8\xAD\xE6\x96\x87 \"quoted\" \\ back\nline \xE2\x80\xA8"),
      Json::parse(R"({"userid":"12","points":"100.5","emoji":"\ud83d\ude00"})"),
      Json(42),
      Json(-1.25),
      Json(""),
      Json::object(),
      Json::array(),
      Json(false),
      Json(std::string(1 << 20, 'x')),  // 1 MiB
  };
}

}  // namespace peers
