// Shared pieces of the console tests: the server with its console on loopback, operators made
// through the admin command, an HTTP agent that keeps cookies like a browser, and the player's
// side of deposits, withdrawals and identity checks over the game protocol.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ServerTestKit.h"
#include "server/LudoServer.h"
#include "server/console/OperatorConsole.h"

namespace consoletest {

using servertest::Json;

// The real server on loopback, its console on a port of its own.
class ConsoleServer {
 public:
  ConsoleServer(const std::filesystem::path& data, server::ServerConfig config, server::Clock clock,
                server::console::ConsoleSettings console = {});
  ~ConsoleServer();
  std::uint16_t GamePort() const { return gamePort_; }
  std::uint16_t ConsolePort() const { return consolePort_; }
  std::string ConsoleUrl() const;

 private:
  std::unique_ptr<server::LudoServer> server_;
  std::thread thread_;
  std::uint16_t gamePort_ = 0, consolePort_ = 0;
  bool tls_ = false;
};

// `ludo-server admin operator add NAME` with `password` on standard input; the exit code.
int AddOperator(const std::filesystem::path& data, const std::string& name, const std::string& password);

struct WebAnswer {
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // lower-case names; the last of each
  std::vector<std::string> cookies;             // every Set-Cookie value
  std::string Header(const std::string& name) const;
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

// A blocking HTTP client with a cookie jar of its own; follows no redirects.
class WebAgent {
 public:
  explicit WebAgent(std::string base, std::string caFile = "");
  ~WebAgent();
  WebAnswer Get(const std::string& path);
  WebAnswer Post(const std::string& path, const FormFields& fields, const std::vector<std::string>& headers = {});
  // Fetches the sign-in form and posts it; the answer to the post.
  WebAnswer SignIn(const std::string& name, const std::string& password);
  // The form token of the last page fetched (empty when it had none).
  std::string Csrf() const { return csrf_; }

 private:
  WebAnswer Send(const std::string& path, const std::string* body, const std::vector<std::string>& headers);
  std::string base_, caFile_;
  void* easy_ = nullptr;
  std::string csrf_;
};

std::string FormEncode(const FormFields& fields);
// The first `name="csrf" value="..."` of a page.
std::string CsrfOf(const std::string& html);

// The player's side, over the game protocol.
std::string UploadDocument(servertest::Player& p, const std::vector<unsigned char>& picture);
// Files a deposit with a screenshot; its id.
std::string FileDeposit(servertest::Player& p, const std::string& amount, const std::string& txn);
// Files the CNIC form with two photos; true when accepted.
bool FileKyc(servertest::Player& p, const std::string& firstName);
// Requests a withdrawal to EasyPaisa; the answer.
Json FileWithdrawal(servertest::Player& p, const std::string& amount);
// Gives both players points, seats them in a private two-seat room with `stake` and opens both
// boards (the first turn is given out); the room's id, or "" when that failed.
std::string StartPrivateMatch(const std::filesystem::path& data, servertest::Player& a, servertest::Player& b,
                              const std::string& stake);
// The player's "points" as REQ_GET_COINS reports them.
std::string PointsOf(servertest::Player& p);

}  // namespace consoletest
