// WalletSettings: hosts read from the environment and the stored settings.
#include "wallet/WalletSettings.h"

#include <cstdlib>

#include "appstate/SocketManager.h"
#include "engine/Platform.h"

namespace wallet {
namespace {

// An environment variable that is set but empty counts as unset, so the stored value is read
// instead.
std::string Setting(const char* variable, const char* stored) {
  if (const char* v = std::getenv(variable); v && *v) return v;
  return engine::Platform::Get().settings().GetString(stored, "");
}

// Strips every trailing slash, since QueryUrl joins host and path with nothing between them and
// the path brings its own leading slash.
std::string WithoutTrailingSlash(std::string host) {
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

}  // namespace

std::string PaymentHost() { return WithoutTrailingSlash(Setting("LUDO_PAYMENT_HOST", "PaymentHost")); }

std::string PayoutHost() {
  std::string host = Setting("LUDO_PAYOUT_HOST", "PayoutHost");
  if (host.empty()) {
    // An unset payout host follows the game server: only the scheme is swapped, port and path
    // stay, and an address with another scheme passes unchanged.
    host = SocketManager::ServerUrl();
    if (host.rfind("wss://", 0) == 0) host = "https://" + host.substr(6);
    else if (host.rfind("ws://", 0) == 0) host = "http://" + host.substr(5);
  }
  return WithoutTrailingSlash(host);
}

std::string QueryUrl(const std::string& host, const std::string& path, const net::HttpFields& fields) {
  return host + path + "?" + net::FormEncode(fields);
}

}  // namespace wallet
