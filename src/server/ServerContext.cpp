// Shared handler steps.
#include "server/ServerContext.h"

#include "net/Log.h"

namespace server {

void ServerContext::Reply(const Request& req, const net::Json& payload) const {
  outbox.Emit(req.session.id, req.answer, payload);
}

// Sends the client only `result` "failed" and the message; the event, connection and account go to
// the log. It does not end the handler, so the caller must return after it, as Self does.
void ServerContext::Refuse(const Request& req, const std::string& message) const {
  std::string who = req.session.account ? " (account " + std::to_string(*req.session.account) + ")" : "";
  net::Log("[REQ] " + req.event + " from connection " + std::to_string(req.session.id) + who + " refused: " + message);
  net::Json answer = net::Json::object();
  answer["result"] = "failed";
  answer["message"] = message;
  Reply(req, answer);
}

net::Json ServerContext::Success() {
  net::Json answer = net::Json::object();
  answer["result"] = "success";
  return answer;
}

// An empty result means the refusal has already been sent, so a caller just returns and sends no
// second answer. An empty `userKey` skips the payload checks and leaves only the sign-in check.
std::optional<AccountId> ServerContext::Self(const Request& req, std::string_view userKey) const {
  if (!req.session.account) {
    Refuse(req, "Please sign in first");
    return std::nullopt;
  }
  if (!userKey.empty()) {
    if (!req.payload.is_object()) {
      Refuse(req, "The request must be a JSON object");
      return std::nullopt;
    }
    auto it = req.payload.find(std::string(userKey));
    if (it == req.payload.end()) {
      Refuse(req, "Missing " + std::string(userKey));
      return std::nullopt;
    }
    if (!it->is_string()) {
      Refuse(req, std::string(userKey) + " must be text");
      return std::nullopt;
    }
    // Compared as text with the plain decimal form: for account 42, "42" passes while "042" is
    // refused.
    if (it->get_ref<const std::string&>() != std::to_string(*req.session.account)) {
      net::Log("[AUTH] connection " + std::to_string(req.session.id) + " signed in as " +
               std::to_string(*req.session.account) + " named another account in " + req.event);
      Refuse(req, "This request names another account");
      return std::nullopt;
    }
  }
  return req.session.account;
}

std::optional<Account> ServerContext::SelfAccount(const Request& req, std::string_view userKey) const {
  auto id = Self(req, userKey);
  if (!id) return std::nullopt;
  std::optional<Account> account;
  store.Read([&](StoreTxn& txn) {
    // The record leaves the callback through the captured `account`. The callback reports Ok even
    // when nothing was found; the empty optional tells that case apart below.
    account = txn.AccountById(*id);
    return Status::Ok();
  });
  if (!account) Refuse(req, "Unknown account");
  return account;
}

std::string ServerContext::AddressOf(const Upload& upload) const { return publicBase + UploadStore::AddressPath(upload); }

}  // namespace server
