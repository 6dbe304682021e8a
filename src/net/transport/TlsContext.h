// Building the OpenSSL contexts of the transports.
#pragma once

#include <string>

#include "net/TlsSettings.h"
#include "net/transport/Asio.h"

namespace net::transport {

// A client context: TLS 1.2 or later; with verification, the system trust store plus
// `settings.caFile`. A CA file that cannot be read is logged and verification stays on.
void ConfigureClientContext(ssl::context& context, const TlsSettings& settings);

// A server context from a PEM chain and key; false (with `error` set) when they cannot be loaded.
bool ConfigureServerContext(ssl::context& context, const std::string& certFile, const std::string& keyFile,
                            std::string& error);

}  // namespace net::transport
