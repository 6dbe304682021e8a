// Test certificates made at test time with the openssl tool: a CA, a server certificate for
// localhost / 127.0.0.1 signed by it, and one signed by it for another name only.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace nettest {

struct TestCerts {
  std::filesystem::path dir;
  std::string caFile, certFile, keyFile;            // valid for localhost and 127.0.0.1
  std::string otherCertFile, otherKeyFile;          // valid for other.example only
  bool ok = false;

  TestCerts() {
    dir = std::filesystem::temp_directory_path() / ("ludo-net-certs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string d = dir.string();
    caFile = d + "/ca.pem";
    certFile = d + "/server.pem";
    keyFile = d + "/server.key";
    otherCertFile = d + "/other.pem";
    otherKeyFile = d + "/other.key";
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string script =
        "cd '" + d + "' && "
        "openssl req -x509 " + ec + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Ludo Test CA' "
        "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign && "
        "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > server.ext && "
        "printf 'subjectAltName=DNS:other.example\\nbasicConstraints=CA:FALSE\\n' > other.ext && "
        "openssl req " + ec + " -keyout server.key -out server.csr -subj '/CN=localhost' && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "-extfile server.ext && "
        "openssl req " + ec + " -keyout other.key -out other.csr -subj '/CN=other.example' && "
        "openssl x509 -req -in other.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out other.pem -days 2 "
        "-extfile other.ext";
    ok = std::system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0;
  }

  ~TestCerts() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

}  // namespace nettest
