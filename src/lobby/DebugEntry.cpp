// DebugEntry: sign-in, table join and match start without the lobby's screens.
#include "lobby/DebugEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "appstate/ExitManager.h"
#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "appstate/UserDataUpdater.h"
#include "board/MatchRules.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "round/FairDiceWitness.h"
#include "net/SocketIOClient.h"
#include "round/OnlineSignIn.h"

namespace {

// Whole seconds, because the table's created_at, server_time and interval are reckoned in seconds;
// the wait for the match start uses milliseconds instead.
std::int64_t NowSeconds() { return engine::EpochMillis() / 1000; }

// A field as its text, whether the server sent it quoted or bare; "" when absent.
std::string Loose(const net::Json& o, const char* key) {
  // A value that is not an object also gives "", so the readers below can be handed a nested field
  // without checking its shape first.
  if (!o.is_object() || !o.contains(key)) return "";
  const net::Json& v = o[key];
  return v.is_string() ? v.get<std::string>() : net::JsonText(v);
}

// Goes through a float and rounds to the nearest whole number, halves away from zero, so an amount
// sent as 2.6 becomes 3. The fallback is returned when the parse throws PayloadError.
int LooseInt(const net::Json& o, const char* key, int fallback) {
  try {
    return static_cast<int>(std::lround(Global::ParseFloat(Loose(o, key))));
  } catch (const net::PayloadError&) {
    return fallback;
  }
}

float LooseFloat(const net::Json& o, const char* key) {
  try {
    return Global::ParseFloat(Loose(o, key));
  } catch (const net::PayloadError&) {
    return 0;
  }
}

// At most 18 digits pass, and the largest such number fits in 64 bits, so std::stoll cannot
// overflow on text accepted here. A sign, a space or a decimal point fails, as does empty text.
bool Digits(const std::string& s) {
  return !s.empty() && s.size() < 19 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Text that is not plain digits counts as 0 instead of throwing: "120" gives 120, while "" and
// "12.5" give 0.
std::int64_t WholeOr0(const std::string& s) { return Digits(s) ? std::stoll(s) : 0; }

}  // namespace

std::optional<DebugEntryOptions> TakeDebugEntryOptions(std::vector<std::string>& args, std::string& error) {
  // Without --table the arguments are the program's own (its --mode included).
  if (std::find(args.begin(), args.end(), "--table") == args.end()) return std::nullopt;
  // The options are gathered into locals and the unknown arguments into rest, so an error inside
  // the loop returns with args still untouched.
  DebugEntryOptions o;
  std::string table;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Picks the field that the next argument is written to; null means the argument is not one of
    // ours. The table id goes to a text variable first, because it must be checked before it is
    // turned into a number.
    std::string* target = a == "--server" ? &o.server : a == "--phone" ? &o.phone : a == "--password" ? &o.password
                        : a == "--register" ? &o.registerName : a == "--table" ? &table : a == "--mode" ? &o.mode
                        : nullptr;
    if (!target) {
      rest.push_back(a);
      continue;
    }
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return std::nullopt;
    }
    *target = args[++i];
    // An empty name would look the same as no --register at all, since Run decides whether to sign
    // up by testing registerName for emptiness.
    if (target == &o.registerName && o.registerName.empty()) {
      error = "--register needs a user name";
      return std::nullopt;
    }
  }
  // From here on args are already stripped, even if one of the checks below still fails.
  args = rest;
  // Also catches "--table" followed by an empty or negative value, and makes the std::stoll
  // further down unable to throw.
  if (!Digits(table)) {
    error = "--table needs a table id (a whole number)";
    return std::nullopt;
  }
  // The password may come from the environment, which other users of the machine cannot read as
  // they can read a command line.
  if (o.password.empty()) {
    // getenv gives null when the variable is not set, and a std::string must not be assigned from
    // null.
    if (const char* fromEnv = std::getenv("LUDO_PASSWORD")) o.password = fromEnv;
  }
  if (o.phone.empty() || o.password.empty()) {
    error = "--table needs --phone and --password (or LUDO_PASSWORD)";
    return std::nullopt;
  }
  // An empty mode is allowed here: ReadTable then takes the mode from the table itself.
  if (!o.mode.empty() && o.mode != "classic" && o.mode != "quick") {
    error = "--mode is classic or quick";
    return std::nullopt;
  }
  o.table = std::stoll(table);
  return o;
}

DebugEntry* StartDebugEntry(const DebugEntryOptions& options) {
  // Has to come before the SocketManager is made below, since the address applies to a socket
  // owner made from now on.
  if (!options.server.empty()) SocketManager::OverrideServerUrl(options.server);
  // The steps and the answer handlers use GameManager::Instance() without a null check, so it must
  // exist before the entry starts. An object that is already there is kept with its state.
  if (!GameManager::Instance()) engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
  if (!Global::Instance()) engine::GameObject::Create("Global")->AddComponent<Global>();
  if (!SocketManager::Instance()) engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
  if (!ExitManager::Instance()) engine::GameObject::Create("ExitManager")->AddComponent<ExitManager>();
  engine::GameObject* o = engine::GameObject::Create("DebugEntry");
  engine::GameObject::DontDestroyOnLoad(o);
  auto* entry = o->AddComponent<DebugEntry>();
  // Run reads the server choice, phone, password and table from this copy, so it must be filled in
  // before Start runs.
  entry->options = options;
  return entry;
}

bool TakeDebugEntryArgs(std::vector<std::string>& args, std::string& error) {
  error.clear();
  std::optional<DebugEntryOptions> options = TakeDebugEntryOptions(args, error);
  // A missing --table and bad options both come back as nullopt; only the bad ones leave text in
  // error. Without --table this returns true and the program carries on as usual.
  if (!options) return error.empty();
  // Set here as well as in StartDebugEntry, because the posted start runs later and the program's
  // own start-up may make the SocketManager before that.
  if (!options->server.empty()) SocketManager::OverrideServerUrl(options->server);
  // The options are captured by value, since the local they come from is gone by the time the
  // posted call runs.
  engine::Engine::Get().Post([o = *options] { StartDebugEntry(o); });
  return true;
}

// ---- The steps

void DebugEntry::Start() {
  if (SocketManager* sm = SocketManager::Instance()) socket_ = sm->GetSocketIOComponent();
  if (!socket_) {
    Fail("no socket client");
    return;
  }
  // The handlers go in before Run sends its first request, so no answer can arrive unheard.
  Listen();
  StartRoutine(Run(engine::Handle<DebugEntry>(this)));
}

// The handlers would otherwise stay registered on the socket client, which is shared and can
// outlive this object.
void DebugEntry::OnDestroy() { StopListening(); }

std::string DebugEntry::StatusText() const {
  const std::string table = "table " + std::to_string(options.table);
  switch (stage) {
    case DebugEntryStage::Connecting: return "Connecting to the server...";
    case DebugEntryStage::Registering: return "Signing up...";
    case DebugEntryStage::SigningIn: return "Signing in...";
    case DebugEntryStage::Settings:
    case DebugEntryStage::Tables: return "Looking for " + table + "...";
    case DebugEntryStage::Joining: return "Joining " + table + "...";
    case DebugEntryStage::Waiting: {
      // Rounds up to whole seconds, so the count reaches 0 only when the time has come: 1500 ms
      // left gives 2499 / 1000 = 2, and 1000 ms gives 1. A start already past shows 0, not a
      // negative number.
      const std::int64_t left = std::max<std::int64_t>(0, (startMs_ - engine::EpochMillis() + 999) / 1000);
      return "Waiting for the match to start: " + std::to_string(left) + " s";
    }
    case DebugEntryStage::Started: return "";
    case DebugEntryStage::Failed: return failure;
  }
  return "";
}

// A line near the foot of the screen says what the entry is doing, so a wait of a minute for the
// table's start or a refusal is not a silent menu.
void DebugEntry::Update() {
  // The label is made on the first update and reused afterwards. It stays visible after a failure
  // so the reason can be read, and is hidden once the match has started.
  if (!status_) {
    // Roots draw by depth: the entry's object goes over the scene's own.
    gameObject()->transform().depth = 90;
    engine::GameObject* line = engine::GameObject::Create("Status", gameObject());
    line->transform().localPosition = {0, -830, 0};
    status_ = line->AddComponent<engine::Label>();
    status_->fontSize = 34;
    status_->bold = true;
    status_->outline = true;
    status_->width = 1000;
  }
  status_->text = StatusText();
  status_->color = stage == DebugEntryStage::Failed ? engine::Color{1, 0.45f, 0.4f, 1} : engine::Color{1, 1, 1, 1};
  status_->gameObject()->SetActive(stage != DebugEntryStage::Started);
}

// Ends the entry: the Failed stage makes the handlers ignore further answers, and Run returns
// right after calling this. The argument may be the failure field itself, which is harmless
// because std::string allows self-assignment. The answer handlers don't call it; they set flags
// and text, and Run calls it when it wakes.
void DebugEntry::Fail(const std::string& why) {
  stage = DebugEntryStage::Failed;
  failure = why;
  engine::LogError("[DEBUG] online entry failed: " + why);
  StopListening();
}

void DebugEntry::Listen() {
  // Wraps a handler so that it runs only while the entry exists and is neither Started nor Failed.
  // Handlers mostly record what came in; Run waits on those flags and decides the next step.
  auto on = [this](const char* event, std::function<void(DebugEntry&, const net::Json&)> fn) {
    auto id = socket_->On(event, [h = engine::Handle<DebugEntry>(this), fn](const net::Json& evt) {
      if (h && h->stage != DebugEntryStage::Started && h->stage != DebugEntryStage::Failed) fn(*h.get(), evt);
    });
    // The event name and id are both kept because Off needs the pair to remove exactly this
    // handler.
    handlers_.emplace_back(event, id);
  };
  // Ends the otherwise unlimited wait for the first connection in Run.
  on("reconnect_failed", [](DebugEntry& e, const net::Json&) { e.connectGaveUp_ = true; });
  on("GET_REGISTER_RESULT", [](DebugEntry& e, const net::Json& evt) {
    e.registerAnswered_ = true;
    e.registerOk_ = net::GetValueFromKey(evt, "result") == "success";
    if (e.registerOk_) {
      engine::Log("[DEBUG] registered " + net::JsonToString(evt, "username") + " (" + net::JsonToString(evt, "userid") + ")");
      return;
    }
    // The server's message is preferred as the reason; without one the bare result word is shown.
    e.registerRefusal_ = evt.contains("message") ? net::GetValueFromKey(evt, "message") : net::GetValueFromKey(evt, "result");
  });
  // Here "success" means the number is free to sign up with; any other result is treated as
  // already registered.
  on("REQ_VALID_PHONE_RESULT", [](DebugEntry& e, const net::Json& evt) {
    e.phoneAnswered_ = true;
    e.phoneFree_ = net::GetValueFromKey(evt, "result") == "success";
  });
  on("GET_LOGIN_RESULT", [](DebugEntry& e, const net::Json& evt) {
    e.loginAnswered_ = true;
    e.loginOk_ = e.ReadLogin(evt);
  });
  on("REQ_GAMESETTINGS_RESULT", [](DebugEntry& e, const net::Json& evt) {
    e.settingsAnswered_ = true;
    e.ReadSettings(evt);
  });
  on("REQ_TOURNAMENT_RESULT", [](DebugEntry& e, const net::Json& evt) {
    e.tablesAnswered_ = true;
    e.tableFound_ = e.ReadTable(evt);
  });
  // The answer steers the join: "success" names an open room to join, "failed" leads to creating
  // one, and "timeout" makes Run wait for the next start and ask again. Any other result sets
  // nothing, so Run's wait ends on its deadline.
  on("REQ_CHECK_ROOMS_RESULT", [](DebugEntry& e, const net::Json& evt) {
    const std::string result = net::GetValueFromKey(evt, "result");
    if (result == "success") {
      GameManager::Instance()->RoomID = Global::BareInt(evt, "roomID");
      e.JoinRoom();
    } else if (result == "failed") {
      e.CreateRoom();
    } else if (result == "timeout") {
      engine::Log("[DEBUG] the table closed for joining; waiting for its next start");
      e.waitNextStart_ = true;
    }
  });
  on("REQ_CREATE_ROOM_RESULT", [](DebugEntry& e, const net::Json& evt) {
    GameManager& gm = *GameManager::Instance();
    if (net::GetValueFromKey(evt, "result") != "success") {
      e.roomFailed_ = true;
      e.failure = "Insufficient coins. Try a lower entry game or top up your wallet.";
      return;
    }
    gm.joinedRoomPlayTime = gm.selectedPlayTime;
    // The room number must be stored before JoinRoom, which sends it and also derives the client
    // seed from it. ReadUserList compares against it too.
    gm.RoomID = Global::BareInt(evt, "roomID");
    e.JoinRoom();
  });
  // Only a refusal matters here. A successful join shows through the user list, which sets
  // listed_, and through the enter-room answer, which sets EnableStartGame.
  on("REQ_JOIN_ROOM_RESULT", [](DebugEntry& e, const net::Json& evt) {
    if (net::GetValueFromKey(evt, "result") == "failed") {
      e.roomFailed_ = true;
      e.failure = "Not enough money!";
    }
  });
  on("REQ_ENTER_ROOM_RESULT", [](DebugEntry& e, const net::Json& evt) {
    if (net::GetValueFromKey(evt, "result") == "success") {
      GameManager::Instance()->EnableStartGame = true;
    } else {
      e.roomFailed_ = true;
      e.failure = "Something Is Wrong \r\n Please Reopen Game Again";
    }
  });
  on("REQ_USERLIST_ROOM_RESULT", [](DebugEntry& e, const net::Json& evt) { e.ReadUserList(evt); });
}

// May be called more than once, for instance by Fail and later by OnDestroy: the list is emptied,
// so a second call has nothing to remove.
void DebugEntry::StopListening() {
  if (socket_)
    for (const auto& [event, id] : handlers_) socket_->Off(event, id);
  handlers_.clear();
}

// Static, with a handle in place of this, because the entry can be destroyed while the routine is
// suspended. After every co_await self must be tested before it is used, and the wait conditions
// test it first for the same reason.
engine::Routine DebugEntry::Run(engine::Handle<DebugEntry> self) {
  // Each wait for an answer ends on its condition, or when the entry is gone, or after the answer
  // time-out.
  double deadline = 0;

  // The first connection is waited for as long as the socket keeps retrying: a server that is
  // down now may be up in a minute, and the connection strip tells the player meanwhile.
  self->socket_->Connect();
  auto connected = [self] { return !self || self->socket_->IsConnected() || self->connectGaveUp_; };
  co_await engine::WaitUntil(connected);
  if (!self) co_return;
  // The wait also ends when the socket gives up, so the connection is tested again.
  if (!self->socket_->IsConnected()) co_return self->Fail("no connection to " + SocketManager::ServerUrl());

  if (!self->options.registerName.empty()) {
    co_await Register(self);
    // A co_return inside Register ends only that routine, so its failure has to be noticed here
    // through the stage.
    if (!self || self->stage == DebugEntryStage::Failed) co_return;
  }

  self->stage = DebugEntryStage::SigningIn;
  {
    // SignInRequest builds the request from the GameManager, so the phone number and password have
    // to be stored there first.
    GameManager& gm = *GameManager::Instance();
    gm._Login_Mode = LOGIN_MODE::phone;
    gm.UserPhone = self->options.phone;
    gm.UserPassword = self->options.password;
    std::optional<JsonRequest> signIn = SignInRequest(gm);
    self->socket_->Emit("REQ_LOGIN", signIn->json());
  }
  deadline = engine::Time::unscaledTime() + self->answerTimeoutSeconds;
  auto loggedIn = [self, deadline] { return !self || self->loginAnswered_ || engine::Time::unscaledTime() > deadline; };
  co_await engine::WaitUntil(loggedIn);
  if (!self) co_return;
  // Covers two cases: a refusal has left the server's reason in failure, while a time-out has left
  // it empty.
  if (!self->loginOk_) co_return self->Fail(self->failure.empty() ? "no answer to the sign-in" : self->failure);

  // Settings come before the tables because ReadTable picks the play time from classictime or
  // fivemingame. A missing answer is only logged, as the GameManager already holds values to go on
  // with.
  self->stage = DebugEntryStage::Settings;
  self->socket_->Emit("REQ_GAME_SETTINGS");
  deadline = engine::Time::unscaledTime() + self->answerTimeoutSeconds;
  auto settings = [self, deadline] { return !self || self->settingsAnswered_ || engine::Time::unscaledTime() > deadline; };
  co_await engine::WaitUntil(settings);
  if (!self) co_return;
  if (!self->settingsAnswered_) engine::LogWarning("[DEBUG] no game settings; built-in values stand");

  self->stage = DebugEntryStage::Tables;
  self->socket_->Emit("REQ_TOURNAMENT");
  deadline = engine::Time::unscaledTime() + self->answerTimeoutSeconds;
  auto tables = [self, deadline] { return !self || self->tablesAnswered_ || engine::Time::unscaledTime() > deadline; };
  co_await engine::WaitUntil(tables);
  if (!self) co_return;
  // The flag is false both when the list never came and when it came without a usable entry for
  // this table.
  if (!self->tableFound_) co_return self->Fail("table " + std::to_string(self->options.table) + " is not offered");
  // Checked here so that no room is asked for without the stake. Points equal to the stake are
  // enough: 50 points pass for a stake of 50.
  if (const GameManager& gm = *GameManager::Instance(); gm.Points < static_cast<float>(gm.RoomStakeMoney)) {
    engine::Log("[DEBUG] account " + gm.UserID + " has " + JsonRequest::FloatText(gm.Points) + " points; table " +
                std::to_string(self->options.table) + " costs " + std::to_string(gm.RoomStakeMoney));
    co_return self->Fail("Insufficient coins. Try a lower entry game or top up your wallet.");
  }

  self->stage = DebugEntryStage::Joining;
  // Up to three tries, since a table may close for joining just as it is asked for. The flag is
  // cleared before each request, or a "timeout" from the previous try would end the new wait at
  // once.
  for (int attempt = 0; attempt < 3; ++attempt) {
    self->waitNextStart_ = false;
    self->CheckRoom();
    deadline = engine::Time::unscaledTime() + self->answerTimeoutSeconds;
    auto joined = [self, deadline] {
      return !self || self->listed_ || self->roomFailed_ || self->waitNextStart_ || engine::Time::unscaledTime() > deadline;
    };
    co_await engine::WaitUntil(joined);
    if (!self) co_return;
    // The order of these tests matters: a refusal wins over a listing, and if none of the three
    // flags is set the wait can only have ended on its deadline.
    if (self->roomFailed_) co_return self->Fail(self->failure);
    if (self->listed_) break;
    if (!self->waitNextStart_) co_return self->Fail("no answer to the room check");
    const std::int64_t next = self->NextStart();
    auto passed = [self, next] { return !self || NowSeconds() > next; };
    co_await engine::WaitUntil(passed);
    if (!self) co_return;
  }
  if (!self->listed_) co_return self->Fail("the table could not be joined");

  // The table starts every interval; the room manager's countdown loads the scene at the start
  // when the server let the player in and listed the room. A moment later, so the server has
  // seated a room that was not full.
  self->stage = DebugEntryStage::Waiting;
  // Half a second after the start. With a next start at second 1000 this is 1,000,500 ms. It is
  // computed once, because NextStart moves on to the following start as soon as this one is
  // reached.
  const std::int64_t startMs = self->NextStart() * 1000 + 500;
  self->startMs_ = startMs;
  engine::Log("[DEBUG] joined room " + std::to_string(GameManager::Instance()->RoomID) + "; the match starts in " +
              std::to_string((startMs - engine::EpochMillis()) / 1000) + " s");
  // A refusal that arrives during the countdown ends the wait early instead of at the start time.
  auto started = [self, startMs] {
    return !self || self->roomFailed_ || engine::EpochMillis() >= startMs;
  };
  co_await engine::WaitUntil(started);
  if (!self) co_return;
  GameManager& gm = *GameManager::Instance();
  if (self->roomFailed_) co_return self->Fail(self->failure);
  // EnableStartGame comes from the enter-room answer, JoinTM and Users from the user list. The
  // match needs both answers and at least two players in the latest list.
  if (!gm.EnableStartGame || !gm.JoinTM || gm.Users.size() < 2) {
    engine::Log("Timer ended. Game not started.");
    co_return self->Fail("No any player online yet.");
  }
  // The stage is set and the handlers are removed before the scene is loaded, so that a late room
  // answer is not handled here while the round controller runs the match.
  self->stage = DebugEntryStage::Started;
  self->StopListening();
  engine::Log("[DEBUG] starting the match in room " + std::to_string(gm.RoomID) + " with " +
              std::to_string(gm.Users.size()) + " players");
  engine::SceneManager::Load("GameScene");
  if (self->onStarted) self->onStarted();
}

// Run awaits this before signing in. Returning without Fail means "go on to the sign-in", which
// holds for a new account and for one that exists already; the same phone number and password are
// used either way.
engine::Routine DebugEntry::Register(engine::Handle<DebugEntry> self) {
  self->stage = DebugEntryStage::Registering;
  // Ask first whether the number is registered, as the login screen does: an existing account just
  // signs in, and the server is never sent a sign-up it must refuse.
  JsonRequest phone;
  phone.Add("phone", self->options.phone);
  self->socket_->Emit("REQ_VALID_PHONE", phone.json());
  double deadline = engine::Time::unscaledTime() + self->answerTimeoutSeconds;
  auto checked = [self, deadline] { return !self || self->phoneAnswered_ || engine::Time::unscaledTime() > deadline; };
  co_await engine::WaitUntil(checked);
  if (!self) co_return;
  // No answer must be told apart from "registered already", as phoneFree_ is false in both cases.
  if (!self->phoneAnswered_) co_return self->Fail("no answer to the phone number check");
  if (!self->phoneFree_) {
    engine::Log("[DEBUG] the phone number is registered already; signing in");
    co_return;
  }
  {
    GameManager& gm = *GameManager::Instance();
    gm._Login_Mode = LOGIN_MODE::phone;
    gm.UserName = self->options.registerName;
    JsonRequest request;
    request.Add("username", self->options.registerName)
        .Add("loginMode", std::string(LoginModeName(gm._Login_Mode)))
        .Add("google_id", "")
        .Add("userphone", self->options.phone)
        .Add("referral", "")
        .Add("useremail", "")
        .Add("userphoto", gm.AvatarURL)
        .Add("device_token", gm.GetDeviceToken())
        .Add("userState", "")
        .Add("password", self->options.password)
        .Add("age_confirmed", "1");
    engine::Log("[DEBUG] signing up as " + self->options.registerName);
    self->socket_->Emit("REQ_REGISTER", request.json());
  }
  deadline = engine::Time::unscaledTime() + self->answerTimeoutSeconds;
  auto registered = [self, deadline] { return !self || self->registerAnswered_ || engine::Time::unscaledTime() > deadline; };
  co_await engine::WaitUntil(registered);
  if (!self) co_return;
  if (!self->registerAnswered_) co_return self->Fail("no answer to the registration");
  if (!self->registerOk_)
    co_return self->Fail(self->registerRefusal_.empty() ? "the registration was refused" : self->registerRefusal_);
}

// ---- Answers

bool DebugEntry::ReadLogin(const net::Json& evt) {
  GameManager& gm = *GameManager::Instance();
  // A refusal leaves the GameManager untouched and puts the reason in failure, where Run picks it
  // up.
  if (net::GetValueFromKey(evt, "result") != "success") {
    failure = evt.contains("message") ? net::GetValueFromKey(evt, "message") : net::GetValueFromKey(evt, "result");
    return false;
  }
  gm.UserName = net::JsonToString(evt, "username");
  gm.UserID = net::JsonToString(evt, "userid");
  gm.AvatarURL = Loose(evt, "photo");
  gm.Points = LooseFloat(evt, "points");
  gm.WinningAmount = GameManager::ConvertToDecimal(LooseFloat(evt, "ant"));
  gm.Bonus = LooseInt(evt, "bonus", 0);
  gm.Level = LooseInt(evt, "level", 0);
  // A missing group leaves both numbers as they were; inside a group that is present, a number
  // that cannot be parsed becomes 0.
  auto pair = [&](const char* key, const char* a, const char* b, int& x, int& y) {
    if (!evt.contains(key)) return;
    x = LooseInt(evt[key], a, 0);
    y = LooseInt(evt[key], b, 0);
  };
  pair("online_multiplayer", "played", "won", gm.Online_Multiplayer.played, gm.Online_Multiplayer.won);
  pair("friend_multiplayer", "played", "won", gm.Friend_Multiplayer.played, gm.Friend_Multiplayer.won);
  pair("tokens_captured", "mine", "opponents", gm.TokensCaptued.mine, gm.TokensCaptued.opponents);
  pair("won_streaks", "current", "best", gm.WonStreaks.current, gm.WonStreaks.best);
  gm.isLogin = true;
  engine::Log("[DEBUG] signed in as " + gm.UserName + " (" + gm.UserID + ")");
  return true;
}

void DebugEntry::ReadSettings(const net::Json& evt) {
  GameManager& gm = *GameManager::Instance();
  // Each current value is passed as its own fallback, so a field that cannot be parsed keeps what
  // the GameManager had.
  gm.KillPoint = LooseInt(evt, "killpoint", gm.KillPoint);
  gm.HomePoint = LooseInt(evt, "homepoint", gm.HomePoint);
  gm.EnableBot = LooseInt(evt, "bot_status", gm.EnableBot);
  gm.Commission = LooseInt(evt, "commission", gm.Commission);
  gm.classictime = LooseInt(evt, "classictime", gm.classictime);
  gm.fivemingame = LooseInt(evt, "fivemingame", gm.fivemingame);
  gm.privatetime = LooseInt(evt, "privatetime", gm.privatetime);
}

bool DebugEntry::ReadTable(const net::Json& evt) {
  GameManager& gm = *GameManager::Instance();
  if (net::GetValueFromKey(evt, "result") != "success" || !evt.contains("tournaments")) return false;
  for (const net::Json& t : evt["tournaments"]) {
    // Ids are compared as text, so 7 and "7" from the server both match. The option went through a
    // number, so "--table 007" looks for "7" as well.
    if (Loose(t, "id") != std::to_string(options.table)) continue;
    const std::int64_t interval = LooseInt(t, "tournament_interval", 0);
    // Without a positive interval no next start can be worked out, so the table counts as not
    // offered.
    if (interval <= 0) return false;
    // The server's start in device time, as the lobby's countdown reckons it.
    const std::int64_t offset = NowSeconds() - WholeOr0(Loose(t, "server_time"));
    // Moves the start onto the device's clock. If the device reads 10060 when server_time is
    // 10000, the offset is 60, and a created_at of 9000 becomes 9060.
    startSeconds_ = WholeOr0(Loose(t, "created_at")) - offset;
    intervalSeconds_ = interval;
    // A mode given on the command line wins over the table's own; anything other than "quick"
    // plays as classic.
    std::string mode = options.mode.empty() ? Loose(t, "game_mode") : options.mode;
    gm._GameMode = mode == "quick" ? GameMode::quick : GameMode::classic;
    gm.speedMode = gm._GameMode == GameMode::quick;
    gm.isPracticeMode = false;
    gm.Online_Bot_Mode = false;
    // The play time from the settings is used when it is above 0, otherwise the built-in 300 for
    // quick or 480 for classic.
    gm.selectedPlayTime = gm.speedMode ? (gm.fivemingame > 0 ? gm.fivemingame : 300)
                                       : (gm.classictime > 0 ? gm.classictime : 480);
    gm.TournamentID = Loose(t, "id");
    gm._Wifi = WIFI::online;
    gm.refreshTime = std::to_string(startSeconds_);
    gm.refreshInterval = std::to_string(interval);
    gm.RoomStakeMoney = LooseInt(t, "bid_amount", 0);
    const std::string four1 = Loose(t, "four_player_winning_1");
    // The prize shown for the room is the four-player first prize, or the two-player one when that
    // field is absent or "0".
    gm.RoomWinMoney = LooseFloat(t, four1 == "0" || four1.empty() ? "two_player_winning" : "four_player_winning_1");
    gm.WinAmt_2 = LooseFloat(t, "two_player_winning");
    gm.WinAmt_4_1 = LooseFloat(t, "four_player_winning_1");
    gm.WinAmt_4_2 = LooseFloat(t, "four_player_winning_2");
    gm.WinAmt_4_3 = LooseFloat(t, "four_player_winning_3");
    const std::string seats = Loose(t, "no_of_player");
    if (seats == "2") gm._GamePlayType = GamePlayType::two;
    else if (seats == "4") gm._GamePlayType = GamePlayType::four;
    return true;
  }
  return false;
}

std::int64_t DebugEntry::NextStart() const {
  const std::int64_t now = NowSeconds();
  // Also keeps the remainder below from dividing by zero before a table has been read.
  if (intervalSeconds_ <= 0) return now;
  std::int64_t elapsed = now - startSeconds_;
  // The double remainder keeps the result right when the start lies ahead and elapsed is negative.
  // With start 100 and interval 60: at 250, elapsed is 150, the remainder 30, and the next start
  // is 280; at 70, elapsed is -30, which becomes 30, and the next start is 100. Exactly on a start
  // the answer is one full interval later.
  std::int64_t left = intervalSeconds_ - (elapsed % intervalSeconds_ + intervalSeconds_) % intervalSeconds_;
  return now + left;
}

void DebugEntry::CheckRoom() {
  GameManager& gm = *GameManager::Instance();
  JsonRequest request;
  // The room is looked up by the table's timing, seats, mode and money, all of which ReadTable has
  // stored in the GameManager beforehand.
  request.Add("refresh_time", gm.refreshTime)
      .Add("refresh_interval", gm.refreshInterval)
      .Add("seat_limit", static_cast<int>(gm._GamePlayType))
      .Add("game_mode", gm._GameMode == GameMode::quick ? "quick" : gm._GameMode == GameMode::arrow ? "arrow" : "classic")
      .Add("wifi_mode", std::string(WifiName(gm._Wifi)))
      .Add("stake_money", gm.RoomStakeMoney)
      .Add("win_money", gm.RoomWinMoney)
      .Add("jackpot_id", gm.JackpotID);
  socket_->Emit("REQ_CHECK_ROOMS", request.json());
  JsonRequest click;
  click.Add("tournament_id", gm.TournamentID);
  socket_->Emit("REQ_CLICK_TOURNAMENT_MEMBER", click.json());
  gm.selectedRoom = true;
  // Each new room check allows the stake to be reported once more, by the first user list that
  // follows.
  coinsReported_ = false;
}

void DebugEntry::CreateRoom() {
  GameManager& gm = *GameManager::Instance();
  JsonRequest request;
  // Sent when the room check found no room to join. The answer carries the new room's number, and
  // its handler goes on to JoinRoom, so the creator joins in the same way as everyone else.
  request.Add("userid", gm.UserID)
      .Add("username", gm.UserName)
      .Add("refresh_time", gm.refreshTime)
      .Add("refresh_interval", gm.refreshInterval)
      .Add("room_title", gm.UserName + " has set a challenge")
      .Add("seat_limit", static_cast<int>(gm._GamePlayType))
      .Add("status", "ready")
      .Add("game_mode", gm.speedMode ? "quick" : "classic")
      .Add("wifi_mode", std::string(WifiName(gm._Wifi)))
      .Add("stake_money", gm.RoomStakeMoney)
      .Add("win_money", gm.RoomWinMoney)
      .Add("tournament_id", gm.TournamentID)
      .Add("jackpot_id", gm.JackpotID);
  socket_->Emit("REQ_CREATE_ROOM", request.json());
}

void DebugEntry::JoinRoom() {
  GameManager& gm = *GameManager::Instance();
  JsonRequest request;
  // Relies on RoomID being current; both callers store it from the server's answer just before
  // calling.
  request.Add("username", gm.UserName)
      .Add("userid", gm.UserID)
      .Add("stake_money", gm.RoomStakeMoney)
      .Add("roomID", gm.RoomID)
      .Add("photo", gm.AvatarURL)
      .Add("jackpot_id", gm.JackpotID)
      .Add("client_seed", FairDiceWitness::SeedForJoin(gm.RoomID));  // this seat's randomness in the match's dice
  socket_->Emit("REQ_JOIN_ROOM", request.json());
}

void DebugEntry::ReadUserList(const net::Json& evt) {
  GameManager& gm = *GameManager::Instance();
  // A list for another room is ignored, so it can neither end Run's wait nor replace the players.
  if (Global::ParseInt(net::GetValueFromKey(evt, "roomid")) != gm.RoomID || !evt.contains("userlist")) return;
  // The list is built afresh and then replaces the old one, so players who have left drop out of
  // the count that Run checks at the start.
  std::vector<UserInfo> users;
  for (const net::Json& u : evt["userlist"]) {
    UserInfo info;
    info.name = net::JsonToString(u, "username");
    info.userid = net::JsonToString(u, "userid");
    info.points = LooseInt(u, "points", 0);
    info.level = LooseInt(u, "level", 0);
    users.push_back(info);
  }
  gm.Users = users;
  gm.JoinTM = true;
  listed_ = true;
  // The user list can come again whenever it changes, while the stake must go out as "BeforePlay"
  // only once for each room check. The flag is set before sending.
  if (coinsReported_) return;
  coinsReported_ = true;
  JsonRequest request;
  request.Add("username", gm.UserName)
      .Add("userid", gm.UserID)
      .Add("points", gm.RoomStakeMoney)
      .Add("updatetype", "BeforePlay")
      .Add("level", gm.Level);
  UserDataUpdater::AddPlayStatistics(request, gm);
  socket_->Emit("REQ_UPDATE_USERINFO", request.json());
}
