// Signed-in operators of the console: one random session token per sign-in (the cookie), with a
// CSRF token of its own that every form carries. Sessions end after kIdleSeconds without a
// request, kMaxSeconds after sign-in, or at sign-out. Used on the console's thread only.
#pragma once

#include <string>
#include <unordered_map>

#include "server/StoreRecords.h"

namespace server::console {

struct ConsoleSession {
  std::string token;  // the cookie's value
  std::string csrf;   // the hidden field of every form
  std::string operatorName;
  std::string flash;  // a one-time message for the next page ("Deposit 3 approved")
  bool flashIsError = false;
  EpochSeconds createdAt = 0, lastSeen = 0;
};

class ConsoleSessions {
 public:
  static constexpr EpochSeconds kIdleSeconds = 30 * 60;
  static constexpr EpochSeconds kMaxSeconds = 12 * 3600;

  ConsoleSession& Open(const std::string& operatorName, EpochSeconds now);
  // The live session of `token`, its idle clock restarted; nullptr when there is none or it has
  // expired (it is then forgotten).
  ConsoleSession* Find(const std::string& token, EpochSeconds now);
  void Close(const std::string& token);
  std::size_t Count() const { return sessions_.size(); }

 private:
  void Sweep(EpochSeconds now);

  std::unordered_map<std::string, ConsoleSession> sessions_;
  EpochSeconds lastSweep_ = 0;
};

}  // namespace server::console
