// DebugEntry: a way into an online match without the lobby's screens: connect, sign up or sign in
// with a phone number and password, join a table, and load the game scene when the table starts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "net/Json.h"

namespace net {
class SocketIOClient;
}
namespace engine {
class Label;
}

struct DebugEntryOptions {
  std::string server;  // ws://host:port; empty keeps the configured address
  std::string phone, password;
  // Non-empty: sign up first with this user name; a phone number already registered signs in.
  std::string registerName;
  std::int64_t table = 0;
  // "classic" or "quick": the table list does not say which a table plays (the lobby knows it
  // from the tab the player chose); empty reads an optional "game_mode" of the table, else classic.
  std::string mode;
};

// When `args` hold "--table ID", strips "--server URL --phone N --password P [--register NAME]
// --table ID [--mode classic|quick]" from them (other arguments stay, in order). Nullopt, with
// `args` left alone, when --table is absent; `error` is set (and nullopt returned) when one of them
// lacks its value, --register is empty or --table/--phone/--password is missing or bad. Without
// --password the environment's LUDO_PASSWORD is taken.
std::optional<DebugEntryOptions> TakeDebugEntryOptions(std::vector<std::string>& args, std::string& error);

// The entry's steps, in order (Registering only with a user name to sign up); it stops at Failed
// with `failure` set (and the reason logged).
enum class DebugEntryStage { Connecting, Registering, SigningIn, Settings, Tables, Joining, Waiting, Started, Failed };

// One app-wide object (kept across scene loads). Its answers' handlers live until the game scene
// is loaded; from then on the round controller owns the match.
class DebugEntry : public engine::Component {
 public:
  DebugEntryOptions options;
  DebugEntryStage stage = DebugEntryStage::Connecting;
  std::string failure;
  // Longest wait for each answer, in seconds of game time. The first connection has no limit: it is
  // waited for while the socket keeps retrying.
  float answerTimeoutSeconds = 30;
  // Called once when the game scene has been asked to load (tools and tests).
  std::function<void()> onStarted;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  // What the entry shows on screen now: its step, the wait for the match, or why it failed.
  std::string StatusText() const;

 private:
  static engine::Routine Run(engine::Handle<DebugEntry> self);
  // Signs up; a refusal for a phone number that is registered already passes on to the sign-in,
  // any other fails the entry with the server's message.
  static engine::Routine Register(engine::Handle<DebugEntry> self);
  void Listen();
  void StopListening();
  void Fail(const std::string& why);
  bool ReadLogin(const net::Json& evt);
  void ReadSettings(const net::Json& evt);
  bool ReadTable(const net::Json& evt);
  void CheckRoom();
  void CreateRoom();
  void JoinRoom();
  void ReadUserList(const net::Json& evt);
  // Device-clock epoch seconds of the table's next start.
  std::int64_t NextStart() const;

  std::shared_ptr<net::SocketIOClient> socket_;
  std::vector<std::pair<std::string, std::uint64_t>> handlers_;
  bool connectGaveUp_ = false;  // the socket stopped retrying before it connected
  bool loginAnswered_ = false, loginOk_ = false, settingsAnswered_ = false, tablesAnswered_ = false;
  bool registerAnswered_ = false, registerOk_ = false, phoneAnswered_ = false, phoneFree_ = false;
  std::string registerRefusal_;
  bool tableFound_ = false, roomFailed_ = false, waitNextStart_ = false, listed_ = false, coinsReported_ = false;
  std::int64_t startSeconds_ = 0, intervalSeconds_ = 0;
  // Epoch milliseconds of the match start while the entry waits for it.
  std::int64_t startMs_ = 0;
  engine::Label* status_ = nullptr;
};

// Makes the app-wide objects the entry needs (the app state, the helpers, the socket owner, the exit
// notice) when they do not exist and starts a DebugEntry with `options` (the server address applies
// to a socket owner made from now on). The caller has registered "GameScene".
DebugEntry* StartDebugEntry(const DebugEntryOptions& options);

// For the program's main: strips the options from `args` as TakeDebugEntryOptions does and, when
// they are given, arranges for the entry to start with the first frame (after the program's own
// start-up). False with `error` set on bad options.
bool TakeDebugEntryArgs(std::vector<std::string>& args, std::string& error);
