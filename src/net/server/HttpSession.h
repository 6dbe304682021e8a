// One accepted TCP (or TLS) connection before it becomes a websocket: reads HTTP requests, hands
// "/socket.io/" upgrades to the Socket.IO side and everything else to the HTTP hook. Internal to
// the server: others start sessions through HttpServe.h.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "net/server/HttpText.h"
#include "net/server/ServerCore.h"
#include "net/transport/Beast.h"
#include "net/transport/ByteStream.h"

namespace net::server {

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  using Request = transport::UpgradeRequest;

  HttpSession(ServerCore& core, transport::ByteStream stream) : core_(core), stream_(std::move(stream)) {}

  // Runs the TLS handshake first on a TLS stream, then reads requests until the connection ends
  // or is upgraded.
  void Run();
  // Writes `response`; then reads the next request unless `close` or the client asked to close.
  void Respond(HttpResponse response, bool close = false);

 private:
  void Log(const std::string& line);
  void ReadRequest();
  // Refuses an over-limit body before it is sent, and answers "Expect: 100-continue".
  void OnHeader(transport::error_code ec);
  void ReadBody();
  void OnRead(transport::error_code ec);
  void OnSocketIoPath(std::shared_ptr<Request> request, const std::string& queryText);
  void Upgrade(std::shared_ptr<Request> request, std::map<std::string, std::string> query);
  void ServeHook(const Request& request, const std::string& path, const std::string& query);
  std::string RemoteAddress();
  void Shut();

  ServerCore& core_;
  transport::ByteStream stream_;
  transport::beast::flat_buffer buffer_;
  std::optional<transport::http::request_parser<transport::http::string_body>> parser_;
  unsigned version_ = 11;
  bool keepAlive_ = true;
};

}  // namespace net::server
