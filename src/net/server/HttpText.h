// Small text helpers of the server's HTTP side: percent-decoding, query strings, random ids.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace net::server {

// Decodes %XX escapes (and '+' as space when `plusIsSpace`); a bad escape is kept as it is.
std::string PercentDecode(std::string_view text, bool plusIsSpace);
// Splits "a=1&b=x%20y" into its decoded pairs (a later duplicate wins).
std::map<std::string, std::string> ParseQuery(std::string_view query);
// Splits a request target into its path and query parts.
void SplitTarget(std::string_view target, std::string& path, std::string& query);
// A random URL-safe id of 20 characters (like the official server's ids).
std::string RandomId();

}  // namespace net::server
