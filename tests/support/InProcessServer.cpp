/*
 * Start prepares a data folder, creates the server on it and runs it on a thread, and the
 * destructor undoes this in reverse. A failed start takes the same way out, because the host
 * already owns the folder.
 */
#include "InProcessServer.h"

#include <stdlib.h>

#include <fstream>
#include <system_error>

#include "server/ServerConfig.h"

namespace testsupport {

std::unique_ptr<InProcessServer> InProcessServer::Start(const std::string& tag, const net::Json& match,
                                                        std::string* error) {
  auto fail = [error](std::string reason) -> std::unique_ptr<InProcessServer> {
    if (error) *error = std::move(reason);
    return nullptr;
  };
  std::string pattern = (std::filesystem::temp_directory_path() / ("ludo-" + tag + "-XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's in place, so pattern is the real folder from here
  // on.
  if (!mkdtemp(pattern.data())) return fail("no temporary folder for the server's data");
  std::unique_ptr<InProcessServer> host(new InProcessServer);
  host->data_ = pattern;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // server is created.
  if (!match.is_null()) std::ofstream(host->data_ / "match.json") << match.dump();
  server::ServerConfig config = server::DefaultConfig();
  config.passwordOpslimit = 1;
  config.passwordMemlimit = 8192;
  auto created = server::LudoServer::Create(config, host->data_, 0);
  if (!created) return fail(created.reason());
  host->server_ = std::move(created.value());
  if (!host->server_->Start()) return fail("the server did not start");
  host->thread_ = std::thread([server = host->server_.get()] { server->Run(); });
  return host;
}

InProcessServer::~InProcessServer() {
  if (server_) server_->RequestStop();
  // The thread runs on a plain pointer to the server, so it must end before server_ is reset.
  if (thread_.joinable()) thread_.join();
  server_.reset();
  std::error_code ec;
  std::filesystem::remove_all(data_, ec);
}

}  // namespace testsupport
