// Small text helpers of the server's HTTP side.
#include "net/server/HttpText.h"

#include <mutex>
#include <random>

namespace net::server {
namespace {

// Turns raw request targets into decoded paths and key/value pairs, and makes random ids; apart
// from the id generator nothing here keeps state.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Needs two characters after the sign: "%41" becomes "A", while a cut-off "%4" is copied
    // literally.
    if (c == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

std::map<std::string, std::string> ParseQuery(std::string_view query) {
  std::map<std::string, std::string> result;
  while (!query.empty()) {
    const auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    // Split before decoding, so an escaped "%26" or "%3D" stays part of its key or value. "a=b=c"
    // gives a the value "b=c", and "a" alone gives an empty value.
    std::string key = PercentDecode(pair.substr(0, eq), true);
    std::string value = eq == std::string_view::npos ? "" : PercentDecode(pair.substr(eq + 1), true);
    result[std::move(key)] = std::move(value);
  }
  return result;
}

void SplitTarget(std::string_view target, std::string& path, std::string& query) {
  // Cuts at the first question mark: "/x?y?z" gives "/x" and "y?z".
  const auto q = target.find('?');
  path = std::string(target.substr(0, q));
  query = q == std::string_view::npos ? "" : std::string(target.substr(q + 1));
}

std::string RandomId() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  static std::mutex mutex;
  static std::mt19937_64 rng(std::random_device{}());
  // The generator is shared by all callers and changes with each draw, so it is used under the
  // lock.
  std::lock_guard lock(mutex);
  std::string id(20, 'A');
  // The alphabet has exactly 64 characters, so the remainder picks each equally often and never
  // reaches the terminating zero.
  for (char& c : id) c = kAlphabet[rng() % 64];
  return id;
}

}  // namespace net::server
