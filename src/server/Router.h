// Routes each received event to its handler, under the answer name the client listens for. A
// handler that fails on a malformed payload (or on anything else) is stopped, logged and
// answered "failed"; an unknown event is logged and dropped.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/ServerContext.h"

namespace server {

class Router {
 public:
  using Handler = std::function<void(const Request&)>;

  explicit Router(const ServerContext& ctx) : ctx_(ctx) {}

  // Registers `handler` for `event`; its answers go out as `answer`.
  void Add(std::string event, std::string answer, Handler handler);
  void Dispatch(Session& session, std::string_view event, const net::Json& payload) const;
  bool Handles(std::string_view event) const;
  // Answers `event` as refused without running its handler; `log` false keeps it out of the log
  // (refusals a flood repeats). An unknown event is dropped.
  void Refuse(Session& session, std::string_view event, const std::string& message, bool log = true) const;

 private:
  struct Route {
    std::string answer;
    Handler handler;
  };
  const ServerContext& ctx_;
  std::unordered_map<std::string, Route> routes_;
};

}  // namespace server
