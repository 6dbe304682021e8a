// HTTP sessions of the server: the only place Beast's HTTP operations are instantiated.
#include "net/server/HttpSession.h"

#include "net/Log.h"
#include "net/server/HttpServe.h"
#include "net/transport/WsAccept.h"

namespace net::server {

namespace http = transport::http;
using transport::error_code;

// Takes an accepted connection through a loop of reading a request, answering it and reading the
// next. ReadRequest, OnHeader, ReadBody and OnRead follow one another as callbacks, and OnRead
// chooses between the HTTP hook and the Socket.IO upgrade. Respond either goes back to ReadRequest
// or ends in Shut. The pending callback holds the session through shared_from_this, which is why
// sessions must be made with make_shared. Parser, version and keep-alive flag belong to the
// current request, while the buffer carries over.
void ServePlainConnection(ServerCore& core, transport::StrandSocket socket) {
  std::make_shared<HttpSession>(core, transport::MakePlainStream(std::move(socket)))->Run();
}

void ServeTlsConnection(ServerCore& core, transport::StrandSocket socket, transport::ssl::context& tls) {
  std::make_shared<HttpSession>(core, transport::MakeTlsStream(std::move(socket), tls))->Run();
}

void HttpSession::Run() {
  if (!stream_.IsTls()) return ReadRequest();
  // Bounds the handshake, so a silent client cannot hold the connection; ReadRequest then sets its
  // own deadline.
  stream_.Lowest().expires_after(std::chrono::seconds(10));
  stream_.async_handshake(transport::ssl::stream_base::server, [self = shared_from_this()](error_code ec) {
    if (ec) return self->Log("TLS handshake failed: " + ec.message());
    self->ReadRequest();
  });
}

void HttpSession::Respond(HttpResponse response, bool close) {
  auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(response.status),
                                                                  version_);
  // The defaults go in before the response's own headers, so a handler that names one of them
  // replaces it.
  res->set(http::field::server, "ludo-net");
  res->set(http::field::content_type, response.contentType);
  for (auto& [name, value] : response.headers) {
    // Every cookie is a header of its own; any other name given twice keeps the last value.
    if (transport::beast::iequals(name, "set-cookie")) res->insert(name, value);
    else res->set(name, value);
  }
  res->body() = std::move(response.body);
  res->keep_alive(keepAlive_ && !close);
  // Derives Content-Length from the body, so it has to come after the body is set.
  res->prepare_payload();
  // The write only refers to the message, so the callback's copy of `res` keeps it alive until the
  // write ends.
  http::async_write(stream_, *res, [self = shared_from_this(), res](error_code ec, std::size_t) {
    if (ec || !res->keep_alive()) return self->Shut();
    self->ReadRequest();
  });
}

void HttpSession::Log(const std::string& line) { net::Log("[NET] HTTP " + line); }

void HttpSession::ReadRequest() {
  // A Beast parser handles a single message, hence a new one per request. buffer_ is kept, since
  // it may already hold the first bytes of the next request.
  parser_.emplace();
  parser_->body_limit(core_.settings.maxHttpBody);
  // One deadline for header and body together: ReadBody does not renew it.
  stream_.Lowest().expires_after(std::chrono::seconds(30));
  http::async_read_header(stream_, buffer_, *parser_,
                          [self = shared_from_this()](error_code ec, std::size_t) { self->OnHeader(ec); });
}

void HttpSession::OnHeader(error_code ec) {
  if (ec) return OnRead(ec);
  const auto& header = parser_->get();
  // Stored before any refusal below, because Respond builds its answer from both.
  keepAlive_ = header.keep_alive();
  version_ = header.version();
  // Judged by the declared length alone. A chunked body declares none and is caught by the
  // parser's body_limit while it is read.
  if (parser_->content_length() && *parser_->content_length() > core_.settings.maxHttpBody) {
    return OnRead(http::error::body_limit);
  }
  if (transport::beast::iequals(header[http::field::expect], "100-continue")) {
    auto proceed = std::make_shared<http::response<http::empty_body>>(http::status::continue_, version_);
    // The body is read only after the interim response is written, as the client may be holding it
    // back until then.
    return http::async_write(stream_, *proceed, [self = shared_from_this(), proceed](error_code ec, std::size_t) {
      if (ec) return self->Shut();
      self->ReadBody();
    });
  }
  ReadBody();
}

void HttpSession::ReadBody() {
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](error_code ec, std::size_t) { self->OnRead(ec); });
}

void HttpSession::OnRead(error_code ec) {
  if (ec == http::error::body_limit) {
    // The rest of the refused body is still unread and would be taken for the next request, so the
    // connection cannot be reused.
    keepAlive_ = false;
    return Respond({413, "text/plain; charset=utf-8", "Payload Too Large", {}}, true);
  }
  if (ec) {
    // A client that closes between requests gives end_of_stream, which is a normal end and not
    // logged.
    if (ec != http::error::end_of_stream && !transport::IsOrdinaryClose(ec)) Log("read failed: " + ec.message());
    return Shut();
  }
  // Moves the message out of the parser. It is shared because an upgrade needs it after this
  // method has returned.
  auto request = std::make_shared<Request>(parser_->release());
  version_ = request->version();
  keepAlive_ = request->keep_alive();
  std::string path, query;
  SplitTarget(std::string_view(request->target().data(), request->target().size()), path, query);
  // A prefix test on the undecoded path: "/socket.io/?EIO=4" matches, while "/socket.io" without
  // the final slash goes to the hook.
  if (core_.settings.socketIo && path.rfind("/socket.io/", 0) == 0) return OnSocketIoPath(std::move(request), query);
  ServeHook(*request, path, query);
}

void HttpSession::OnSocketIoPath(std::shared_ptr<Request> request, const std::string& queryText) {
  auto query = ParseQuery(queryText);
  if (!transport::websocket::is_upgrade(*request)) {
    // Long-polling is not offered: websocket only.
    return Respond({400, "application/json", R"({"code":0,"message":"Transport unknown"})", {}}, true);
  }
  std::string refusal;
  // The first failed check names the refusal: "EIO=3&transport=polling" is answered with the
  // protocol version error. A missing key reads as an empty string and is refused too.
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

void HttpSession::Upgrade(std::shared_ptr<Request> request, std::map<std::string, std::string> query) {
  // The websocket outlives the request, so the HTTP deadline must not stay armed on the socket.
  stream_.Lowest().expires_never();
  ServerCore& core = core_;
  const Request& upgrade = *request;
  // The stream moves out of the session here, so the callback captures the core and not the
  // session. It also holds `request`, because `upgrade` refers into it.
  transport::AcceptWebsocket(std::move(stream_), upgrade, core.settings.maxPayload,
                             [&core, request, query = std::move(query)](std::shared_ptr<transport::Pipe> pipe,
                                                                        error_code ec) mutable {
                               if (ec) return net::Log("[NET] Websocket upgrade failed: " + ec.message());
                               core.Adopt(std::move(pipe), std::move(query));
                             });
}

void HttpSession::ServeHook(const Request& request, const std::string& path, const std::string& query) {
  HttpRequest out;
  out.method = std::string(request.method_string());
  out.target = std::string(request.target());
  // A plus sign stays as it is in the path but means a space in the query: "/a+b?q=a+b" gives path
  // "/a+b" and q "a b".
  out.path = PercentDecode(path, false);
  out.query = ParseQuery(query);
  for (const auto& field : request) {
    std::string name(field.name_string());
    // Lower-cased so that handlers can look a header up by one spelling; a repeated field leaves
    // its last value.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.headers[name] = std::string(field.value());
  }
  out.body = request.body();
  out.remoteAddress = RemoteAddress();
  auto self = shared_from_this();
  core_.ServeHttp(std::move(out), [self](HttpResponse response) {
    auto executor = self->stream_.get_executor();
    // The hook may answer from another thread, so the response is posted to the stream's executor.
    // No read is started until it is written, which keeps answers in request order.
    transport::asio::post(executor, [self, response = std::move(response)]() mutable {
      self->Respond(std::move(response));
    });
  });
}

std::string HttpSession::RemoteAddress() {
  error_code ec;
  // Fails when the peer has already gone; "?" then stands in for the address.
  auto endpoint = stream_.Lowest().socket().remote_endpoint(ec);
  return ec ? "?" : endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

void HttpSession::Shut() {
  error_code ec;
  // Ends the sending side before closing. The error is ignored, since the peer may have
  // disconnected first.
  stream_.Lowest().socket().shutdown(transport::tcp::socket::shutdown_send, ec);
  stream_.Lowest().close();
}

}  // namespace net::server
