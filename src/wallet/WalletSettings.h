// WalletSettings: the hosts the wallet's web calls go to, each a setting: the environment first,
// then the stored settings, else the default. No credential of a payment gateway is held here:
// the game server makes gateway orders for the client.
#pragma once

#include <string>

#include "net/HttpClient.h"

namespace wallet {

// The web payment site (LUDO_PAYMENT_HOST, stored "PaymentHost"); "" when not set up.
std::string PaymentHost();
// The operator's payout paths (LUDO_PAYOUT_HOST, stored "PayoutHost"); by default the game
// server's own address over HTTP (ws:// → http://, wss:// → https://).
std::string PayoutHost();
// host + path + "?" + the fields escaped for a URL query, in order.
std::string QueryUrl(const std::string& host, const std::string& path, const net::HttpFields& fields);

}  // namespace wallet
