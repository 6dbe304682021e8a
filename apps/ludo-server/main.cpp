// ludo-server: runs the game server, or with "admin" the operators' commands on its data folder.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "net/Log.h"
#include "server/AdminCommands.h"
#include "server/LudoServer.h"
#include "server/console/OperatorConsole.h"

namespace {

// Chooses between three jobs: printing the help, running an operators' command on a data folder,
// or serving games until a signal arrives. main decides by the first argument; for the server,
// Parse collects the options as plain strings and RunServer then checks the port, loads the
// settings, creates the server, attaches the console if asked, and starts listening. The signal
// handler reaches the running server through gServer, so that pointer has to be set before the
// handlers are installed. In the server's path, exit code 2 means bad input and 1 means the server
// or its console could not be set up.
const char* kUsage =
    "usage: ludo-server --port PORT --data DIR [--config FILE] [--host HOST] [--console HOST:PORT]\n"
    "       ludo-server admin --data DIR [--config FILE] COMMAND ...\n"
    "       ludo-server --help\n"
    "\n"
    "Runs the reference game server: Socket.IO over websocket on ws://HOST:PORT/socket.io/, and on the\n"
    "same port plain HTTP for uploaded pictures (/files/TOKEN.png|jpg) and a local stand-in for the\n"
    "payout paths /cashfree/add_beneficiary, /cashfree/add_upi_beneficiary, /cashfree/transfer_balance.\n"
    "\n"
    "  --port PORT     port to listen on; 0 picks a free one\n"
    "  --data DIR      data folder: ludo.db (SQLite, write-ahead log) and uploads/; created when missing\n"
    "  --config FILE   settings (JSON); every key is optional, defaults suit local play (see docs/server.md)\n"
    "  --host HOST     address to listen on (default 127.0.0.1, loopback only; overrides the file's \"host\")\n"
    "  --console HOST:PORT  also serve the operators' web console there (off unless given; 127.0.0.1:8471\n"
    "                  keeps it on this machine). Operators: ludo-server admin ... operator add NAME\n"
    "  --console-cert FILE, --console-key FILE  serve the console over TLS (PEM chain and key)\n"
    "  --help          this text\n"
    "\n"
    "The first line on standard output is \"listening on HOST:PORT\". Logs go to standard error.\n"
    "SIGINT or SIGTERM stops the server; every answered money event is already committed.\n"
    "\n"
    "Settings file (JSON, every key optional; unknown keys are refused; details in docs/server.md):\n"
    "  host, public_url (base of picture addresses when reached under another name)\n"
    "  game: commission, min_withdraw, max_withdraw, refer_bonus, signup_bonus, bot_status, botmode,\n"
    "        killpoint, homepoint, appversion, fivemingame, classictime, privatetime,\n"
    "        maintainance_mode, withdrawal_method, website_url, website_name\n"
    "  links: whatsapp, telegram, instagram, linkedin, pinterest, github, facebook, youtube, twitter,\n"
    "         primarycontact, secondrycontact, primarymail, support_mail\n"
    "  support_links: facebook, instagram, whatsapp, youtube, website_url\n"
    "  payment_methods: easypaisa | jazzcash | sadapay | bank: enabled, title, number, remarks\n"
    "                   (bank also bank_name, iban)\n"
    "  deposit: min, max          offers: [{bid_value, extra_amount}]   ad_pictures: [{img, link}]\n"
    "  leaderboard_size           max_upload_bytes (at most 5 MiB)\n"
    "  signin: max_failures, address_max_failures, window_seconds, lockout_seconds\n"
    "  password_hash: opslimit, memlimit (Argon2id; 0 = interactive defaults)\n"
    "  google: verifier (\"none\" refuses Google sign-in; \"test\" for tests), test_secret\n"
    "\n";

// Null except from just before the handlers are installed until Run has returned.
server::LudoServer* gServer = nullptr;

// Only requests the stop; RunServer finishes the shutdown once Run returns. The handlers stay
// installed after that, so the null check covers a signal that comes late.
void OnSignal(int) {
  if (gServer) gServer->RequestStop();
}

// An empty string means the option was not given. The port stays text until RunServer checks it.
struct Options {
  std::string port, data, config, host, console, consoleCert, consoleKey;
};

// Reads strict name and value pairs; a repeated option keeps its last value. Only --port and
// --data are required.
bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A name in last place has no value: with "--port 80 --data", argc is 4 and i is 3, so the
    // line is refused.
    if (i + 1 >= argc) return false;
    std::string v = argv[++i];
    if (a == "--port") o.port = v;
    else if (a == "--data") o.data = v;
    else if (a == "--config") o.config = v;
    else if (a == "--host") o.host = v;
    else if (a == "--console") o.console = v;
    else if (a == "--console-cert") o.consoleCert = v;
    else if (a == "--console-key") o.consoleKey = v;
    else return false;
  }
  return !o.port.empty() && !o.data.empty();
}

int RunServer(const Options& o) {
  char* end = nullptr;
  long port = std::strtol(o.port.c_str(), &end, 10);
  // strtol stops at the first character that is no digit, so "80x" leaves end short of the text's
  // end and is refused.
  if (end != o.port.c_str() + o.port.size() || port < 0 || port > 65535) {
    std::cerr << "ludo-server: --port must be a number from 0 to 65535\n";
    return 2;
  }
  server::ServerConfig config = server::DefaultConfig();
  if (!o.config.empty()) {
    auto loaded = server::LoadConfig(o.config);
    if (!loaded) {
      std::cerr << "ludo-server: " << loaded.reason() << "\n";
      return 2;
    }
    config = loaded.value();
  }
  // Has to follow the load, which replaces the whole config including host.
  if (!o.host.empty()) config.host = o.host;
  auto created = server::LudoServer::Create(config, o.data, static_cast<std::uint16_t>(port));
  if (!created) {
    std::cerr << "ludo-server: " << created.reason() << "\n";
    return 1;
  }
  server::LudoServer& s = *created.value();
  if (!o.console.empty()) {
    auto console = server::console::ParseConsoleAddress(o.console);
    if (!console) {
      std::cerr << "ludo-server: " << console.reason() << "\n";
      return 2;
    }
    // The certificate and key options are read only here, so without --console they have no
    // effect.
    console->certFile = o.consoleCert;
    console->keyFile = o.consoleKey;
    auto enabled = s.EnableConsole(console.value());
    if (!enabled) {
      std::cerr << "ludo-server: console: " << enabled.reason() << "\n";
      return 1;
    }
  }
  if (!s.Start()) {
    std::cerr << "ludo-server: cannot listen on " << config.host << ":" << port << "\n";
    return 1;
  }
  gServer = &s;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // Prints the port the server reports, since --port 0 leaves the choice open. std::endl flushes,
  // so a program reading this through a pipe sees it at once.
  std::cout << "listening on " << config.host << ":" << s.Port() << std::endl;
  if (s.ConsolePort() != 0) std::cout << "console on " << o.console.substr(0, o.console.rfind(':')) << ":" << s.ConsolePort() << std::endl;
  net::Log("[SERVER] listening on " + config.host + ":" + std::to_string(s.Port()) + ", data in " + o.data);
  s.Run();
  gServer = nullptr;
  net::Log("[SERVER] stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Help counts only as the first argument; after other options Parse refuses it and main returns
  // 2.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage << server::AdminUsage();
    return 0;
  }
  if (!args.empty() && args[0] == "admin") {
    // The word "admin" is dropped, so RunAdmin sees only what follows it, and its result becomes
    // the exit code.
    return server::RunAdmin(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
  }
  Options options;
  if (!Parse(argc, argv, options)) {
    std::cerr << kUsage;
    return 2;
  }
  return RunServer(options);
}
