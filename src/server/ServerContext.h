// What every handler group works with: settings, storage, services, the open sessions and the
// outbox, plus the shared steps of a handler (answer, refuse, find the signed-in account).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/Json.h"
#include "server/Accounts.h"
#include "server/ServerClock.h"
#include "server/ServerConfig.h"
#include "server/Session.h"
#include "server/UploadStore.h"
#include "server/Wallet.h"

namespace server {

// One request being handled.
struct Request {
  Session& session;
  std::string event;
  std::string answer;  // the event name the answer goes out under
  const net::Json& payload;
};

// Work of a request that takes milliseconds (password hashing) runs off the handler thread.
class Offloader {
 public:
  virtual ~Offloader() = default;
  // Runs `work` on a worker, then `done` on the handler thread with the same request (its
  // session, event and payload). Meanwhile the connection's later requests wait, so its answers
  // keep their order; when the connection is gone first, `done` does not run. When no worker can
  // take the job, the request is refused ("Server is busy, please try again") and neither runs.
  // `delayMs` holds `done` back at least that long after the work (slowing down guessing).
  virtual void Offload(const Request& req, std::function<void()> work, std::function<void(const Request&)> done,
                       std::int64_t delayMs = 0) = 0;
};

struct ServerContext {
  const ServerConfig& config;
  Store& store;
  Clock clock;
  Outbox& outbox;
  SessionRegistry& sessions;
  Accounts& accounts;
  Wallet& wallet;
  UploadStore& uploads;
  Offloader& offload;
  // Base of the addresses handed out for pictures: "http://127.0.0.1:8470".
  std::string publicBase;
  // Told of every sign-in (registration included) once the connection acts for the account, so
  // that the match service sends the account's pushes there from now on.
  std::function<void(ConnectionId conn, AccountId account)> signedIn;

  // Sends `payload` as the answer to `req`.
  void Reply(const Request& req, const net::Json& payload) const;
  // Answers {"result":"failed","message":...} and logs the refusal.
  void Refuse(const Request& req, const std::string& message) const;
  // {"result":"success"} followed by nothing; handlers add their keys.
  static net::Json Success();
  // The account the connection is signed in as, when the payload's user key (if the request has
  // one: pass its name) names that account. Otherwise refuses the request and returns nullopt.
  std::optional<AccountId> Self(const Request& req, std::string_view userKey = "userid") const;
  // Like Self, then loads the account.
  std::optional<Account> SelfAccount(const Request& req, std::string_view userKey = "userid") const;
  // The full address of an uploaded picture.
  std::string AddressOf(const Upload& upload) const;
};

}  // namespace server
