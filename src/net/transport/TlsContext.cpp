// Building the OpenSSL contexts of the transports.
#include "net/transport/TlsContext.h"

#include "net/Log.h"

namespace net::transport {

// Prepares OpenSSL contexts for both roles. The client side logs trouble with its trust roots and
// carries on, while the server side stops at the first failure and hands the reason back.
void ConfigureClientContext(ssl::context& context, const TlsSettings& settings) {
  context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                      ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  if (!settings.verifyPeer) {
    LogWarning("[NET] TLS certificate verification is off");
    context.set_verify_mode(ssl::verify_none);
    return;
  }
  context.set_verify_mode(ssl::verify_peer);
  // The roots add up: the CA file comes on top of the system store, so a failed load only means
  // fewer trusted issuers.
  error_code ec;
  context.set_default_verify_paths(ec);
  if (ec) LogWarning("[NET] System trust store not loaded: " + ec.message());
  if (!settings.caFile.empty()) {
    context.load_verify_file(settings.caFile, ec);
    if (ec) LogError("[NET] CA file " + settings.caFile + " not loaded: " + ec.message());
  }
}

bool ConfigureServerContext(ssl::context& context, const std::string& certFile, const std::string& keyFile,
                            std::string& error) {
  context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                      ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  error_code ec;
  context.use_certificate_chain_file(certFile, ec);
  if (ec) {
    error = "certificate " + certFile + ": " + ec.message();
    return false;
  }
  // Loaded after the chain, because OpenSSL then compares the key with the certificate and a
  // mismatched pair fails here.
  context.use_private_key_file(keyFile, ssl::context::pem, ec);
  if (ec) {
    error = "key " + keyFile + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace net::transport
