// HTTP routes.
#include "server/HttpRoutes.h"

#include "net/Log.h"

namespace server {

namespace {

net::HttpResponse Text(int status, std::string body) {
  net::HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  r.headers.push_back({"X-Content-Type-Options", "nosniff"});
  return r;
}

net::HttpResponse JsonAnswer(const char* status, const std::string& message) {
  net::Json body = net::Json::object();
  body["status"] = status;
  body["message"] = message;
  net::HttpResponse r = Text(200, body.dump());
  r.contentType = "application/json";
  return r;
}

std::string QueryValue(const net::HttpRequest& request, const char* key) {
  auto it = request.query.find(key);
  return it == request.query.end() ? std::string() : it->second.substr(0, 64);
}

net::HttpResponse ServePicture(const ServerContext& ctx, const net::HttpRequest& request) {
  auto token = UploadStore::TokenOfAddress(request.path);
  auto upload = token ? ctx.uploads.Find(*token) : std::nullopt;
  if (!upload || request.path != UploadStore::AddressPath(*upload)) return Text(404, "Not found");
  auto bytes = ctx.uploads.ReadBytes(*upload);
  if (!bytes) return Text(404, "Not found");
  net::HttpResponse r = Text(200, std::move(*bytes));
  r.contentType = upload->mime;
  bool shared = upload->kind == upload_kind::kAvatar;
  r.headers.push_back({"Cache-Control", shared ? "public, max-age=86400" : "private, no-store"});
  r.headers.push_back({"Content-Disposition", "inline"});
  return r;
}

// The payout details that count are those the signed-in player saved over the game connection;
// these unauthenticated calls can neither change them nor pay anything. Nobody is signed in on
// them, so the answer is the same whichever id they name (known, unknown or malformed): they must
// not tell who has an account.
net::HttpResponse PayoutPath(const net::HttpRequest& request) {
  std::string player = QueryValue(request, "playerid");
  net::Log("[HTTP] " + request.path + " for player " + player.substr(0, 32) + " answered by the local stand-in");
  if (request.path == "/cashfree/transfer_balance")
    return JsonAnswer("failed", "Payouts are made only for withdrawal requests approved by an operator.");
  return JsonAnswer("success", "Beneficiary noted. Payouts use the details saved in your profile.");
}

}  // namespace

net::HttpResponse HandleHttp(const ServerContext& ctx, const net::HttpRequest& request) {
  if (request.method != "GET" && request.method != "HEAD") return Text(405, "Method not allowed");
  if (request.path.rfind("/files/", 0) == 0) return ServePicture(ctx, request);
  if (request.path == "/cashfree/add_beneficiary" || request.path == "/cashfree/add_upi_beneficiary" ||
      request.path == "/cashfree/transfer_balance")
    return PayoutPath(request);
  return Text(404, "Not found");
}

}  // namespace server
