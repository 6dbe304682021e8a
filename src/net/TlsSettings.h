// TLS settings shared by the websocket client and the HTTP client.
#pragma once

#include <string>

namespace net {

struct TlsSettings {
  // Verify the server's certificate chain and host name (on unless a test turns it off).
  bool verifyPeer = true;
  // Extra PEM file of trusted CAs, added to the system's trust store (e.g. a test CA).
  std::string caFile;
};

}  // namespace net
