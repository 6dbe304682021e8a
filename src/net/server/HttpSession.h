// One accepted TCP (or TLS) connection before it becomes a websocket: reads HTTP requests, hands
// "/socket.io/" upgrades to the Socket.IO side and everything else to the HTTP hook. Include it only
// from PlainHttpSession.cpp and TlsHttpSession.cpp (one instantiation per stream type); others
// start sessions through HttpServe.h.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/Log.h"
#include "net/server/HttpText.h"
#include "net/server/ServerCore.h"
#include "net/transport/Beast.h"
#include "net/transport/WsAccept.h"

namespace net::server {

template <class Stream>  // transport::TcpStream or transport::TlsStream
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  static constexpr bool kTls = std::is_same_v<Stream, transport::TlsStream>;
  using Request = transport::UpgradeRequest;

  HttpSession(ServerCore& core, Stream&& stream) : core_(core), stream_(std::move(stream)) {}

  void Run() {
    if constexpr (kTls) {
      transport::beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(10));
      stream_.async_handshake(transport::ssl::stream_base::server,
                              [self = this->shared_from_this()](transport::error_code ec) {
                                if (ec) return self->Log("TLS handshake failed: " + ec.message());
                                self->ReadRequest();
                              });
    } else {
      ReadRequest();
    }
  }

  void Respond(HttpResponse response, bool close = false) {
    namespace http = transport::http;
    auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(response.status),
                                                                    version_);
    res->set(http::field::server, "ludo-net");
    res->set(http::field::content_type, response.contentType);
    for (auto& [name, value] : response.headers) res->set(name, value);
    res->body() = std::move(response.body);
    res->keep_alive(keepAlive_ && !close);
    res->prepare_payload();
    http::async_write(stream_, *res, [self = this->shared_from_this(), res](transport::error_code ec, std::size_t) {
      if (ec || !res->keep_alive()) return self->Shut();
      self->ReadRequest();
    });
  }

 private:
  void Log(const std::string& line) { net::Log("[NET] HTTP " + line); }

  void ReadRequest() {
    parser_.emplace();
    parser_->body_limit(core_.settings.maxHttpBody);
    transport::beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(30));
    transport::http::async_read_header(stream_, buffer_, *parser_,
                                       [self = this->shared_from_this()](transport::error_code ec, std::size_t) {
                                         self->OnHeader(ec);
                                       });
  }

  // Refuses an over-limit body before it is sent, and answers "Expect: 100-continue".
  void OnHeader(transport::error_code ec) {
    namespace http = transport::http;
    if (ec) return OnRead(ec);
    const auto& header = parser_->get();
    keepAlive_ = header.keep_alive();
    version_ = header.version();
    if (parser_->content_length() && *parser_->content_length() > core_.settings.maxHttpBody) {
      return OnRead(http::error::body_limit);
    }
    if (transport::beast::iequals(header[http::field::expect], "100-continue")) {
      auto proceed = std::make_shared<http::response<http::empty_body>>(http::status::continue_, version_);
      return http::async_write(stream_, *proceed,
                               [self = this->shared_from_this(), proceed](transport::error_code ec, std::size_t) {
                                 if (ec) return self->Shut();
                                 self->ReadBody();
                               });
    }
    ReadBody();
  }

  void ReadBody() {
    transport::http::async_read(stream_, buffer_, *parser_,
                                [self = this->shared_from_this()](transport::error_code ec, std::size_t) {
                                  self->OnRead(ec);
                                });
  }

  void OnRead(transport::error_code ec) {
    namespace http = transport::http;
    if (ec == http::error::body_limit) {
      keepAlive_ = false;
      return Respond({413, "text/plain; charset=utf-8", "Payload Too Large", {}}, true);
    }
    if (ec) {
      if (ec != http::error::end_of_stream && !transport::IsOrdinaryClose(ec)) Log("read failed: " + ec.message());
      return Shut();
    }
    auto request = std::make_shared<Request>(parser_->release());
    version_ = request->version();
    keepAlive_ = request->keep_alive();
    std::string path, query;
    SplitTarget(std::string_view(request->target().data(), request->target().size()), path, query);
    if (path.rfind("/socket.io/", 0) == 0) return OnSocketIoPath(std::move(request), query);
    ServeHook(*request, path, query);
  }

  void OnSocketIoPath(std::shared_ptr<Request> request, const std::string& queryText) {
    auto query = ParseQuery(queryText);
    if (!transport::websocket::is_upgrade(*request)) {
      // Long-polling is not offered: websocket only.
      return Respond({400, "application/json", R"({"code":0,"message":"Transport unknown"})", {}}, true);
    }
    std::string refusal;
    if (query["EIO"] != "4") {
      refusal = "Unsupported protocol version";
    } else if (query["transport"] != "websocket") {
      refusal = "Transport unknown";
    } else if (query.count("sid") != 0) {
      refusal = "Session ID unknown";
    }
    if (!refusal.empty()) {
      Log("upgrade refused: " + refusal);
      return Respond({400, "text/html", refusal, {}}, true);
    }
    Upgrade(std::move(request), std::move(query));
  }

  void Upgrade(std::shared_ptr<Request> request, std::map<std::string, std::string> query) {
    transport::beast::get_lowest_layer(stream_).expires_never();
    ServerCore& core = core_;
    const Request& upgrade = *request;
    transport::AcceptWebsocket(std::move(stream_), upgrade, core.settings.maxPayload,
                               [&core, request, query = std::move(query)](std::shared_ptr<transport::Pipe> pipe,
                                                                          transport::error_code ec) mutable {
                                 if (ec) return net::Log("[NET] Websocket upgrade failed: " + ec.message());
                                 core.Adopt(std::move(pipe), std::move(query));
                               });
  }

  void ServeHook(const Request& request, const std::string& path, const std::string& query) {
    HttpRequest out;
    out.method = std::string(request.method_string());
    out.target = std::string(request.target());
    out.path = PercentDecode(path, false);
    out.query = ParseQuery(query);
    for (const auto& field : request) {
      std::string name(field.name_string());
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.headers[name] = std::string(field.value());
    }
    out.body = request.body();
    out.remoteAddress = RemoteAddress();
    auto self = this->shared_from_this();
    core_.ServeHttp(std::move(out), [self](HttpResponse response) {
      auto executor = self->stream_.get_executor();
      transport::asio::post(executor, [self, response = std::move(response)]() mutable {
        self->Respond(std::move(response));
      });
    });
  }

  std::string RemoteAddress() {
    transport::error_code ec;
    auto endpoint = transport::beast::get_lowest_layer(stream_).socket().remote_endpoint(ec);
    return ec ? "?" : endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
  }

  void Shut() {
    transport::error_code ec;
    transport::beast::get_lowest_layer(stream_).socket().shutdown(transport::tcp::socket::shutdown_send, ec);
    transport::beast::get_lowest_layer(stream_).close();
  }

  ServerCore& core_;
  Stream stream_;
  transport::beast::flat_buffer buffer_;
  std::optional<transport::http::request_parser<transport::http::string_body>> parser_;
  unsigned version_ = 11;
  bool keepAlive_ = true;
};

}  // namespace net::server
