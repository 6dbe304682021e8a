// Event routing.
#include "server/Router.h"

#include <exception>

#include "net/Log.h"

namespace server {

void Router::Add(std::string event, std::string answer, Handler handler) {
  // Adding an event a second time replaces its earlier answer name and handler.
  routes_[std::move(event)] = Route{std::move(answer), std::move(handler)};
}

bool Router::Handles(std::string_view event) const { return routes_.count(std::string(event)) != 0; }

void Router::Refuse(Session& session, std::string_view event, const std::string& message, bool log) const {
  auto it = routes_.find(std::string(event));
  if (it == routes_.end()) return;
  // No handler runs here, so the request carries a null payload.
  const net::Json none;
  Request req{session, it->first, it->second.answer, none};
  if (log) return ctx_.Refuse(req, message);
  // Built and sent by hand because ctx_.Refuse would also write to the log.
  net::Json answer = net::Json::object();
  answer["result"] = "failed";
  answer["message"] = message;
  ctx_.Reply(req, answer);
}

void Router::Dispatch(Session& session, std::string_view event, const net::Json& payload) const {
  auto it = routes_.find(std::string(event));
  if (it == routes_.end()) {
    // The client chooses the event name, so it is cut to 64 characters to keep a long one from
    // filling the log.
    net::Log("[REQ] unknown event " + std::string(event.substr(0, 64)) + " from connection " + std::to_string(session.id));
    return;
  }
  Request req{session, it->first, it->second.answer, payload};
  try {
    it->second.handler(req);
  } catch (const std::exception& e) {
    net::LogError("[REQ] handler for " + req.event + " failed: " + e.what());
    // The client still gets an answer when its handler throws. A handler that had already replied
    // would be followed by this refusal, so replying belongs last in a handler.
    ctx_.Refuse(req, "The request could not be handled");
  }
}

}  // namespace server
