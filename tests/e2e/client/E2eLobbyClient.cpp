// e2e_lobby_client: our real client program (the app's own start-up, headless, on virtual time) that
// a person drives by taps through the front end's input code: past the first start, sign-in by
// phone and password, PLAY ONLINE on home, JOIN on a table of the lobby, the wait, the match (its
// local seat played by the driver), and home again with the server's balances.
//
//   e2e_lobby_client --server URL --phone N --password P --table ID --report FILE [--log FILE]
//                    [--speed K] [--play normal|race] [--shots DIR] [--max-real SECONDS] [--seed N]
//
// Report lines as e2e_client's (E2eDriver.h), and:
//   signed_in {userid}             home after the sign-in
//   lobby     {tables:[id...], timer}  the table list as shown, and the chosen table's countdown
//   waiting   {players:[name...]}  the search screen, once per change of the room's players
//   message   {text}               the message line while waiting, once per new text
//   computer  {wifi, bot, stake, names:[...], computer:[bool...]}  a board of computer seats opened
//   home      {points, winnings, pointsLabel, winningsLabel}  home after the match, after a fresh
//                                  balance answer
//   failed    {why, message}       a step did not come
// Exit code 0 when home was reached again after the match.
#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "E2eDriver.h"
#include "appstate/GameManager.h"
#include "appstate/SocketManager.h"
#include "board/LudoPlayerController.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "frontend/AppStart.h"
#include "frontend/FrontEnd.h"
#include "lobby/MenuManager.h"
#include "lobby/RoomManager.h"
#include "lobby/SearchUserManager.h"
#include "round/LudoRoundController.h"

namespace {

using engine::GameObject;

const std::string kMenu = "UI Root/Camera/MenuManager/";
const std::string kStart = kMenu + "LoginPanel/StartPanel";
const std::string kPhone = kMenu + "LoginPanel/PhoneLoginPanel";
const std::string kOtp = kMenu + "LoginPanel/OTP_Panel";
const std::string kHome = kMenu + "HomePanel";
const std::string kLobby = kMenu + "LobbyScreen";

bool Shown(const std::string& path) {
  GameObject* o = GameObject::Find(path);
  return o && o->activeInHierarchy();
}

GameObject* FindNamed(GameObject* from, const std::string& name) {
  if (from->name() == name) return from;
  for (GameObject* c : from->children())
    if (GameObject* f = FindNamed(c, name)) return f;
  return nullptr;
}

GameObject* FindNamed(const std::string& name) {
  for (GameObject* root : GameObject::Roots())
    if (GameObject* f = FindNamed(root, name)) return f;
  return nullptr;
}

std::string LabelText(const std::string& path) {
  GameObject* o = GameObject::Find(path);
  auto* l = o ? o->GetComponent<engine::Label>() : nullptr;
  return l ? l->text : "";
}

std::string MessageLine() {
  MenuManager* m = MenuManager::Instance();
  if (!m || !m->messagePanel || !m->messagePanel->activeSelf()) return "";
  return m->messagePanel->child("message")->GetComponent<engine::Label>()->text;
}

// The person at the device: one step at a time, each waiting for what the screen shows.
class Person {
 public:
  Person(frontend::FrontEnd& fe, std::ofstream& report, std::string phone, std::string password, std::int64_t table,
         std::string shots)
      : fe_(fe), report_(report), phone_(std::move(phone)), password_(std::move(password)), table_(table),
        shots_(std::move(shots)) {}

  // After each frame; false once the person gave up (a failed line written).
  bool Act();
  bool failed() const { return failed_; }
  bool seated() const { return stage_ >= Stage::Waiting; }

 private:
  enum class Stage { FirstStart, Phone, Password, SigningIn, Home, Lobby, Waiting, Done };

  void Write(net::Json line) {
    report_ << line.dump() << "\n";
    report_.flush();
  }
  bool Fail(const std::string& why) {
    net::Json line{{"ev", "failed"}, {"why", why}, {"message", MessageLine()}};
    Write(line);
    failed_ = true;
    return false;
  }
  // A tap where the button is drawn, through the input code: false when it is hidden or covered.
  bool Tap(const std::string& path) {
    GameObject* o = GameObject::Find(path);
    auto* button = o && o->activeInHierarchy() ? o->GetComponent<engine::Button>() : nullptr;
    if (!button) return false;
    const engine::Rect r = button->clickRect();
    const float x = r.x + r.width / 2, y = r.y + r.height / 2;
    if (engine::HitTest(x, y) != button) return false;
    fe_.input().PointerDown(x, y);
    pendingUp_ = {x, y};
    upDue_ = true;
    return true;
  }
  bool Type(const std::string& path, const std::string& text) {
    if (!Tap(path)) return false;
    typeDue_ = text;
    return true;
  }
  void Shot(const std::string& name) {
    if (shots_.empty()) return;
    fe_.Redraw();
    if (auto img = fe_.Capture()) {
      std::vector<uint8_t> png = engine::EncodePNG(*img);
      std::ofstream(std::filesystem::path(shots_) / (name + ".png"), std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
  }
  double Now() const { return engine::Time::unscaledTime(); }
  // Until `seconds` of game time passed since the stage began: then a step's wait has failed.
  bool Late(double seconds) const { return Now() - since_ > seconds; }
  void Next(Stage s) {
    stage_ = s;
    since_ = Now();
  }
  void PassFirstStart();

  frontend::FrontEnd& fe_;
  std::ofstream& report_;
  std::string phone_, password_;
  std::int64_t table_;
  std::string shots_;
  Stage stage_ = Stage::FirstStart;
  double since_ = 0, lastTry_ = -1;
  bool failed_ = false, upDue_ = false, typed_ = false, tapped_ = false, shotLobby_ = false;
  std::pair<float, float> pendingUp_{0, 0};
  std::string typeDue_;
  std::string players_ = "-", message_;
};

// Notice, tutorial and splash, passed as a person passes them.
void Person::PassFirstStart() {
  if (Now() - lastTry_ < 0.5) return;
  lastTry_ = Now();
  for (const char* panel : {"ResponsibilityPanel", "tutorialScreen"}) {
    GameObject* o = FindNamed(panel);
    if (!o || !o->activeInHierarchy()) continue;
    for (auto* b : o->GetComponentsInChildren<engine::Button>(true)) {
      const std::string name = b->gameObject()->name();
      if (!b->gameObject()->activeInHierarchy()) continue;
      if (name.find("Agree") != std::string::npos || name.find("Next") != std::string::npos ||
          name.find("Forward") != std::string::npos || name.find("Skip") != std::string::npos) {
        if (Tap(b->gameObject()->path())) return;
      }
    }
  }
}

bool Person::Act() {
  if (failed_) return false;
  // A press is released in the next frame, and typing follows the tap that focused the field.
  if (upDue_) {
    upDue_ = false;
    fe_.input().PointerUp(pendingUp_.first, pendingUp_.second);
    return true;
  }
  if (!typeDue_.empty()) {
    fe_.input().TypeText(typeDue_);
    typeDue_.clear();
    return true;
  }
  GameManager* gm = GameManager::Instance();
  switch (stage_) {
    case Stage::FirstStart:
      if (Shown(kStart) && Tap(kStart + "/Form/PhoneButton")) {
        Next(Stage::Phone);
        typed_ = false;
        return true;
      }
      PassFirstStart();
      return Late(60) ? Fail("no start panel") : true;
    case Stage::Phone:
      if (!Shown(kPhone)) return Late(10) ? Fail("no phone panel") : true;
      if (!typed_) {
        typed_ = Type(kPhone + "/Form/Phone", phone_);
        return true;
      }
      if (Tap(kPhone + "/Form/Continue")) {
        Next(Stage::Password);
        typed_ = false;
      }
      return true;
    case Stage::Password:
      if (!Shown(kOtp)) return Late(20) ? Fail("no password panel") : true;
      if (!typed_) {
        typed_ = Type(kOtp + "/Form/Password", password_);
        return true;
      }
      if (Tap(kOtp + "/Form/LoginbuttonButton")) Next(Stage::SigningIn);
      return true;
    case Stage::SigningIn:
      if (!(gm && gm->isLogin && Shown(kHome))) return Late(30) ? Fail("not signed in") : true;
      Write({{"ev", "signed_in"}, {"userid", gm->UserID}});
      Next(Stage::Home);
      tapped_ = false;
      return true;
    case Stage::Home:
      // The first balance answer, then PLAY ONLINE.
      if (Late(1.5) && FindNamed("PlayOnline") && Tap(FindNamed("PlayOnline")->path())) Next(Stage::Lobby);
      return Late(20) ? Fail("no PLAY ONLINE") : true;
    case Stage::Lobby: {
      RoomManager* rooms = RoomManager::Instance();
      const LobbyTable* table = rooms ? rooms->Table(table_) : nullptr;
      if (tapped_ && Shown(kMenu + "SearchScreen")) {
        Next(Stage::Waiting);
        return true;
      }
      if (!Shown(kLobby) || !table) return Late(20) ? Fail("no table " + std::to_string(table_)) : true;
      if (!shotLobby_) {
        shotLobby_ = true;
        net::Json ids = net::Json::array();
        for (const LobbyTable& t : rooms->tables()) ids.push_back(t.id);
        Write({{"ev", "lobby"}, {"tables", ids}, {"timer", LabelText(kLobby + "/Tables/" + std::to_string(table_) + "/Timer")}});
        Shot("lobby");
      }
      // A table about to start takes nobody: a person waits for its next round.
      if (!tapped_ && MillisToStart(*table, engine::EpochMillis()) < 2500) return true;
      if (tapped_ && rooms->stage() == RoomManager::Stage::Idle) {
        // Refused: the message says why; the person tries the next start once more.
        Write({{"ev", "refused"}, {"event", "join"}, {"reason", MessageLine()}, {"raced", false}});
        tapped_ = false;
      }
      if (!tapped_) tapped_ = Tap(kLobby + "/Tables/" + std::to_string(table_) + "/Join");
      return Late(90) ? Fail("not seated at the table") : true;
    }
    case Stage::Waiting: {
      if (const std::string line = MessageLine(); line != message_) {
        message_ = line;
        if (!line.empty()) Write({{"ev", "message"}, {"text", line}});
      }
      RoomManager* rooms = RoomManager::Instance();
      if (rooms) {
        std::string names;
        net::Json list = net::Json::array();
        for (const UserInfo& u : rooms->roomPlayers()) {
          names += u.name + ",";
          list.push_back(u.name);
        }
        if (names != players_) {
          players_ = names;
          Write({{"ev", "waiting"}, {"players", list}});
          if (!list.empty()) Shot("search");
        }
      }
      if (engine::SceneManager::ActiveSceneName() == "GameScene") {
        Next(Stage::Done);
        return true;
      }
      // The table started without another player: back in the lobby, the person joins its next start.
      if (!Shown(kMenu + "SearchScreen") && Shown(kLobby) && rooms && rooms->stage() == RoomManager::Stage::Idle) {
        Write({{"ev", "retry"}, {"message", MessageLine()}});
        tapped_ = false;
        players_ = "-";
        Next(Stage::Lobby);
      }
      return true;
    }
    case Stage::Done:
      return true;
  }
  return true;
}

// What a board of computer seats shows, once.
void ReportComputerBoard(std::ofstream& report) {
  LudoRoundController* round = LudoRoundController::Instance();
  const GameManager& gm = *GameManager::Instance();
  net::Json names = net::Json::array(), computer = net::Json::array();
  for (int i = 0; round && i < round->playerCount && i < static_cast<int>(round->PlayerControllers.size()); ++i) {
    names.push_back(round->UserDetails[i].username);
    computer.push_back(round->PlayerControllers[i]->isComputer);
  }
  net::Json line{{"ev", "computer"}, {"wifi", std::string(gm._Wifi == WIFI::vsComputer ? "vsComputer" : "other")},
                 {"bot", gm.Online_Bot_Mode}, {"stake", gm.RoomStakeMoney}, {"names", names}, {"computer", computer}};
  report << line.dump() << "\n";
  report.flush();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string server, phone, password, reportPath, logPath, shots;
  std::int64_t table = 0;
  double speed = 4, maxReal = 150;
  e2e::DriverOptions d;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
    if (a == "--server") server = value();
    else if (a == "--phone") phone = value();
    else if (a == "--password") password = value();
    else if (a == "--table") table = std::stoll(value());
    else if (a == "--report") reportPath = value();
    else if (a == "--log") logPath = value();
    else if (a == "--shots") shots = value();
    else if (a == "--speed") speed = std::stod(value());
    else if (a == "--max-real") maxReal = std::stod(value());
    else if (a == "--seed") d.seed = static_cast<unsigned>(std::stoul(value()));
    else if (a == "--play") d.race = value() == "race";
    else {
      std::cerr << "e2e_lobby_client: unknown argument " << a << "\n";
      return 2;
    }
  }
  if (server.empty() || phone.empty() || password.empty() || table == 0 || reportPath.empty()) {
    std::cerr << "e2e_lobby_client: --server, --phone, --password, --table and --report are needed\n";
    return 2;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  engine::Platform::UseTestPlatform();
  engine::SetLogToStderr(false);
  if (!logPath.empty()) engine::OpenLogFile(logPath, 64 << 20, 1);
  std::string error;
  std::unique_ptr<frontend::FrontEnd> fe =
      frontend::FrontEnd::Create(frontend::LaunchOptions::Video::Headless, 540, 960, error);
  if (!fe) {
    std::cerr << "e2e_lobby_client: no off-screen front end: " << error << "\n";
    return 2;
  }
  frontend::LaunchOptions options;
  options.video = frontend::LaunchOptions::Video::Headless;
  options.mute = true;
  options.server = server;
  frontend::StartApp(options);
  fe->Frame(1.0f / 60, false);

  d.reportPath = reportPath + ".match";
  std::ofstream report(reportPath, std::ios::trunc);
  Person person(*fe, report, phone, password, table, shots);
  std::unique_ptr<e2e::Driver> driver;

  const float dt = 1.0f / 60.0f;
  const auto t0 = std::chrono::steady_clock::now();
  double virtualSeconds = 0, homeSince = -1;
  bool computerReported = false;
  int code = -1, driverCode = -1;
  while (code < 0) {
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (real > maxReal) {
      report << net::Json{{"ev", "failed"}, {"why", "timeout"}, {"message", MessageLine()}}.dump() << "\n";
      if (driver) driver->Finish("timeout");
      code = 4;
      break;
    }
    int steps = 0;
    while (virtualSeconds + dt <= speed * real && steps < 16 && code < 0) {
      fe->Frame(dt, false);
      virtualSeconds += dt;
      ++steps;
      if (!person.Act()) code = 3;
      // The driver follows the match from the moment the player sits at the table.
      if (!driver && person.seated()) driver = std::make_unique<e2e::Driver>(d, nullptr);
      if (driver && driverCode < 0) driverCode = driver->AfterFrame();
      GameManager* gm = GameManager::Instance();
      if (!computerReported && gm && gm->Online_Bot_Mode && LudoRoundController::Instance() &&
          engine::SceneManager::ActiveSceneName() == "GameScene") {
        computerReported = true;
        ReportComputerBoard(report);
      }
      if (driverCode > 0) code = driverCode;
      if (driverCode == 0 && Shown(kHome)) {
        // Home again: a fresh balance answer (the poll runs every 5 s), then the balances shown.
        if (homeSince < 0) homeSince = engine::Time::unscaledTime();
        if (engine::Time::unscaledTime() - homeSince > 6.5) {
          net::Json line{{"ev", "home"},
                         {"points", gm->Points},
                         {"winnings", gm->WinningAmount},
                         {"pointsLabel", LabelText(kHome + "/Balances/Points/Value")},
                         {"winningsLabel", LabelText(kHome + "/Balances/Winnings/Value")}};
          report << line.dump() << "\n";
          code = 0;
        }
      }
    }
    if (steps == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  report.flush();
  engine::Engine::Get().Reset();
  fe.reset();
  engine::CloseLogFile();
  return code;
}
