// e2e_menu_client: our real client program (its own start-up, headless, on virtual time) driven by
// taps through the front end's input code, as a person plays it: signs in, then makes or joins a
// private room by its code, plays the matches of a jackpot series, or joins a table of the lobby;
// each match's local seat is played by the driver, with one report per match.
//
//   e2e_menu_client --server URL --phone N --password P --report PREFIX [--log FILE] [--speed K]
//                   [--max-real SECONDS] [--seed N]
//                   (--create-room FEE --code-file F | --join-room --code-file F |
//                    --jackpot MATCHES --signal-dir D --first | --lobby-table ID [--play normal|race])
//                   [--contests] [--shots DIR]
//
// The room's creator shares the code (the desktop copies it) and writes what it copied to the code
// file; the joiner waits for that file. In a series the player given --first opens each series
// room and writes D/open-N when it waits in it; the other waits for that file before its tap on
// PLAY. With --contests the player looks at the contest rankings at the end; --shots keeps
// pictures of the panels on the way. Exit code 0 when every match was played back to the menu; 3 when a step of the menus
// failed (the reason on standard error), 4 on the real-time limit.
//
// With --lobby-table the device is a new one (its first start is passed by taps); the person plays
// ONLINE on home, JOIN on that table, waits and plays the match; the match's report is PREFIX.match
// and PREFIX itself gets these lines:
//   signed_in {userid}             home after the sign-in
//   lobby     {tables:[id...], timer}  the table list as shown, and the chosen table's countdown
//   refused   {event, reason, raced}  the join was refused (the person tries the next start)
//   retry     {message}            the table started without another player: back to the lobby
//   waiting   {players:[name...]}  the search screen, once per change of the room's players
//   message   {text}               the message line while waiting, once per new text
//   computer  {wifi, bot, stake, names:[...], computer:[bool...]}  a board of computer seats opened
//   home      {points, winnings, pointsLabel, winningsLabel}  home after the match, after a fresh
//                                  balance answer
//   failed    {why, message}       a step did not come
// Its exit code is 0 once home was reached again after the match.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "E2eDriver.h"
#include "appstate/GameManager.h"
#include "board/LudoPlayerController.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SceneManager.h"
#include "engine/TestPlatform.h"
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

constexpr float kDt = 1.0f / 60.0f;
const std::string kMenu = "UI Root/Camera/MenuManager/";
const std::string kHome = kMenu + "HomePanel";
const std::string kLobby = kMenu + "LobbyScreen";

struct Failed {
  std::string why;
};

class MenuPlayer {
 public:
  MenuPlayer(std::unique_ptr<frontend::FrontEnd> fe, double speed, double maxReal)
      : fe_(std::move(fe)), speed_(speed), maxReal_(maxReal), t0_(std::chrono::steady_clock::now()) {}

  // One frame of virtual time, paced to `speed` times the wall clock.
  void Advance() {
    for (;;) {
      const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
      if (real > maxReal_) throw Failed{"timeout"};
      if (virtual_ + kDt <= speed_ * real) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fe_->Frame(kDt, false);
    virtual_ += kDt;
  }
  void Wait(double gameSeconds) {
    const double end = virtual_ + gameSeconds;
    while (virtual_ < end) Advance();
  }
  void Until(const std::function<bool()>& done, double gameSeconds, const std::string& what) {
    const double end = virtual_ + gameSeconds;
    while (!done()) {
      if (virtual_ > end) throw Failed{"no " + what + "; message: " + Message()};
      Advance();
    }
  }

  static GameObject* Named(GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->name() == name) return root;
    for (GameObject* c : root->children())
      if (GameObject* f = Named(c, name)) return f;
    return nullptr;
  }
  static GameObject* At(const std::string& path) { return GameObject::Find(path); }
  static bool Shown(const std::string& path) {
    GameObject* o = At(path);
    return o && o->activeInHierarchy();
  }

  // Where a tap on the button lands: its middle, when it is shown there and not covered; else why not.
  struct Place {
    float x = 0, y = 0;
    std::string problem;
  };
  static Place WhereToTap(GameObject* o, const std::string& what) {
    if (!o || !o->activeInHierarchy()) return {0, 0, what + " is not shown"};
    auto* button = o->GetComponent<engine::Button>();
    if (!button) return {0, 0, what + " is no button"};
    const engine::Rect r = button->clickRect();
    const float x = r.x + r.width / 2, y = r.y + r.height / 2;
    if (engine::HitTest(x, y) != button) return {0, 0, what + " is covered"};
    return {x, y, ""};
  }
  // A tap where the button is drawn: pressed and released a frame apart.
  void Tap(GameObject* o, const std::string& what) {
    const Place p = WhereToTap(o, what);
    if (!p.problem.empty()) throw Failed{p.problem};
    fe_->input().PointerDown(p.x, p.y);
    Advance();
    fe_->input().PointerUp(p.x, p.y);
    Advance();
  }
  void Tap(const std::string& path) { Tap(At(path), path); }
  void Type(const std::string& path, const std::string& text) {
    Tap(path);
    fe_->input().TypeText(text);
    Advance();
  }
  static std::string Message() {
    GameObject* line = At(kMenu + "messagePanel");
    if (!line || !line->activeSelf()) return "";
    auto* label = line->child("message") ? line->child("message")->GetComponent<engine::Label>() : nullptr;
    return label ? label->text : "";
  }
  static std::string LabelOf(GameObject* o) {
    auto* l = o ? o->GetComponent<engine::Label>() : nullptr;
    return l ? l->text : "";
  }

  // The button that passes the first-start notice or the tutorial's page now, if one shows.
  static GameObject* FirstStartButton() {
    for (const char* panel : {"ResponsibilityPanel", "tutorialScreen"}) {
      GameObject* o = nullptr;
      for (GameObject* root : GameObject::Roots())
        if ((o = Named(root, panel))) break;
      if (!o || !o->activeInHierarchy()) continue;
      for (auto* b : o->GetComponentsInChildren<engine::Button>(true)) {
        const std::string name = b->gameObject()->name();
        if (!b->gameObject()->activeInHierarchy()) continue;  // the tutorial's last button waits for its page
        if ((name.find("Agree") != std::string::npos || name.find("Next") != std::string::npos ||
             name.find("Forward") != std::string::npos || name.find("Skip") != std::string::npos) &&
            WhereToTap(b->gameObject(), name).problem.empty())
          return b->gameObject();
      }
    }
    return nullptr;
  }

  // Past the first start (a new device's notice and tutorial, passed as a person passes them), then
  // the phone number and the password, and home with its balances' first answers.
  void SignIn(const std::string& phone, const std::string& password) {
    const std::string start = kMenu + "LoginPanel/StartPanel", phonePanel = kMenu + "LoginPanel/PhoneLoginPanel",
                      otp = kMenu + "LoginPanel/OTP_Panel";
    double lastTry = -1;
    Until(
        [&] {
          if (Shown(start)) return true;
          if (virtual_ - lastTry >= 0.5) {
            lastTry = virtual_;
            if (GameObject* b = FirstStartButton()) Tap(b, b->name());
          }
          return false;
        },
        60, "start panel");
    Tap(start + "/Form/PhoneButton");
    Type(phonePanel + "/Form/Phone", phone);
    Tap(phonePanel + "/Form/Continue");
    Until([&] { return Shown(otp); }, 60, "password panel");
    Type(otp + "/Form/Password", password);
    Tap(otp + "/Form/LoginbuttonButton");
    Until(
        [&] {
          const GameManager* gm = GameManager::Instance();
          return gm && gm->isLogin && Shown(kHome) && !Shown(kMenu + "LoginLoading");
        },
        60, "home");
    Wait(1.0);  // the balances' first answers
  }

  // The search screen waits in the room: the server listed this player in it.
  void UntilWaitingInRoom() {
    Until([&] { return Shown(kMenu + "SearchScreen") && LabelOf(Named(At(kMenu + "SearchScreen"), "Joined")) == "1 player in the room"; },
          60, "wait in the room");
  }

  std::string CreateRoom(int fee) {
    Tap(kMenu + "HomePanel/Modes/PlaywithFriend");
    Wait(0.6);
    GameObject* friends = At(kMenu + "PlayWithFriendsPanel");
    Tap(Named(friends, "twoPlayers"), "2 PLAYERS");
    Type(Named(friends, "inputEntry")->path(), std::to_string(fee));
    Shot("friends-create");
    Tap(Named(friends, "Create"), "CREATE ROOM");
    UntilWaitingInRoom();
    Wait(0.6);
    Shot("room-search-creator");
    GameObject* lobby = At(kMenu + "SearchScreen");
    Tap(Named(lobby, "ShareButton"), "SHARE CODE");
    const std::string copied = engine::Platform::Get().Clipboard();
    const std::string mark = "Room Code: ";
    const auto at = copied.find(mark);
    if (at == std::string::npos) throw Failed{"the copied invitation has no room code: " + copied};
    const std::string code = copied.substr(at + mark.size(), copied.find('\n', at) - at - mark.size());
    if (code != LabelOf(Named(lobby, "joinNumber"))) throw Failed{"the copied code is not the one shown"};
    Shot("room-code-shared");
    return code;
  }

  void JoinRoom(const std::string& code) {
    Tap(kMenu + "HomePanel/Modes/PlaywithFriend");
    Wait(0.6);
    GameObject* friends = At(kMenu + "PlayWithFriendsPanel");
    Tap(Named(friends, "Tab1"), "JOIN ROOM tab");
    Type(Named(friends, "inputRoomCode")->path(), code);
    Shot("friends-join");
    Tap(Named(At(kMenu + "PlayWithFriendsPanel/Popup/Body/JoinRoomPanel"), "Join"), "JOIN ROOM");
    UntilShownOrStarted(kMenu + "SearchScreen");
  }

  void UntilShownOrStarted(const std::string& path) {
    Until([&] { return Shown(path) || !At(kMenu); }, 60, path);
  }

  // Opens the jackpot list, joins the first jackpot when not a member yet, waits for `signal` (when
  // not empty) and taps PLAY.
  void PlayJackpot(const std::filesystem::path& waitFor) {
    Tap(kMenu + "HomePanel/Modes/Jackpots");
    GameObject* panel = At(kMenu + "JackpotPanel");
    auto row = [&] { return Named(panel, "Jackpot0"); };
    auto loaded = [&] {
      GameObject* loading = Named(panel, "loading");
      return row() && row()->activeSelf() && loading && !loading->activeSelf();
    };
    Until(loaded, 60, "jackpot list");
    Wait(0.6);
    Shot("jackpot-list-" + std::to_string(++jackpotShows_));
    if (Named(row(), "Join")->activeSelf()) {
      Tap(Named(row(), "Join"), "JOIN");
      Until([&] { return Named(row(), "Play")->activeSelf(); }, 60, "joined jackpot (" + Message() + ")");
    }
    if (!waitFor.empty()) Until([&] { return std::filesystem::exists(waitFor); }, 120, waitFor.string());
    Shot("jackpot-joined-" + std::to_string(jackpotShows_));
    Tap(Named(row(), "Play"), "PLAY");
    UntilShownOrStarted(kMenu + "SearchScreen");
    Wait(0.3);
    Shot("jackpot-search-" + std::to_string(jackpotShows_));
  }

  // A driver for one match (kept for the rest of the run: its handlers stay registered).
  e2e::Driver& NewDriver(e2e::DriverOptions options) {
    drivers_.push_back(std::make_unique<e2e::Driver>(std::move(options), nullptr));
    return *drivers_.back();
  }
  // Plays one match with a driver.
  int PlayMatch(e2e::DriverOptions options) {
    e2e::Driver& driver = NewDriver(std::move(options));
    try {
      for (;;) {
        Advance();
        if (const int code = driver.AfterFrame(); code >= 0) return code;
      }
    } catch (const Failed& f) {
      driver.Finish(f.why);
      throw;
    }
  }

  // A picture of the screen as drawn now, when a folder for them was given.
  void Shot(const std::string& name) {
    if (shots.empty()) return;
    fe_->Redraw();
    if (auto img = fe_->Capture()) {
      std::vector<uint8_t> png = engine::EncodePNG(*img);
      std::ofstream(std::filesystem::path(shots) / (name + ".png"), std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
  }

  // Opens the contest rankings from the jackpot list, one picture per tab, and goes home.
  void LookAtContests() {
    Tap(kMenu + "HomePanel/Modes/Jackpots");
    Until([&] { return Shown(kMenu + "JackpotPanel/Popup/Body/Contests"); }, 30, "jackpot list");
    Wait(1.0);
    Tap(kMenu + "JackpotPanel/Popup/Body/Contests");
    GameObject* panel = At(kMenu + "ContestPanel");
    for (int tab = 0; tab < 3; ++tab) {
      if (tab > 0) Tap(Named(panel, "Tab" + std::to_string(tab)), "contest tab");
      Wait(1.0);
      Shot("contest-" + std::to_string(tab));
    }
  }

  std::string shots;
  frontend::FrontEnd& fe() { return *fe_; }

  void Reset() {
    drivers_.clear();
    engine::Engine::Get().Reset();
    fe_.reset();
  }

 private:
  std::unique_ptr<frontend::FrontEnd> fe_;
  double speed_, maxReal_;
  std::chrono::steady_clock::time_point t0_;
  double virtual_ = 0;
  std::vector<std::unique_ptr<e2e::Driver>> drivers_;
  int jackpotShows_ = 0;
};

// At a table of the lobby after the sign-in: PLAY ONLINE, JOIN on the table (again at its next
// start when the table started without another player), the wait, the match. One step a frame,
// each waiting for what the screen shows; its taps are released in the frame after their press.
class LobbyPerson {
 public:
  LobbyPerson(MenuPlayer& player, std::ofstream& report, std::int64_t table)
      : player_(player), report_(report), table_(table), since_(Now()) {}

  // After each frame; false once the person gave up (a failed line written).
  bool Act();
  bool seated() const { return stage_ >= Stage::Waiting; }

  void Write(const net::Json& line) {
    report_ << line.dump() << "\n";
    report_.flush();
  }
  bool Fail(const std::string& why) {
    Write({{"ev", "failed"}, {"why", why}, {"message", MenuPlayer::Message()}});
    return false;
  }

 private:
  enum class Stage { Home, Lobby, Waiting, Done };

  bool Tap(const std::string& path) {
    const MenuPlayer::Place p = MenuPlayer::WhereToTap(GameObject::Find(path), path);
    if (!p.problem.empty()) return false;
    player_.fe().input().PointerDown(p.x, p.y);
    pendingUp_ = {p.x, p.y};
    upDue_ = true;
    return true;
  }
  static double Now() { return engine::Time::unscaledTime(); }
  // Until `seconds` of game time passed since the stage began: then a step's wait has failed.
  bool Late(double seconds) const { return Now() - since_ > seconds; }
  void Next(Stage s) {
    stage_ = s;
    since_ = Now();
  }
  bool Lobby();
  bool Waiting();

  MenuPlayer& player_;
  std::ofstream& report_;
  std::int64_t table_;
  Stage stage_ = Stage::Home;
  double since_;
  bool failed_ = false, upDue_ = false, tapped_ = false, shotLobby_ = false;
  std::pair<float, float> pendingUp_{0, 0};
  std::string players_ = "-", message_;
};

bool LobbyPerson::Act() {
  if (failed_) return false;
  if (upDue_) {
    upDue_ = false;
    player_.fe().input().PointerUp(pendingUp_.first, pendingUp_.second);
    return true;
  }
  bool going = true;
  switch (stage_) {
    case Stage::Home: {
      // The sign-in waited a second for the balances; half a second more, then PLAY ONLINE.
      GameObject* play = MenuPlayer::Named(GameObject::Find(kHome), "PlayOnline");
      if (Late(0.5) && play && Tap(play->path())) Next(Stage::Lobby);
      going = Late(20) ? Fail("no PLAY ONLINE") : true;
      break;
    }
    case Stage::Lobby:
      going = Lobby();
      break;
    case Stage::Waiting:
      going = Waiting();
      break;
    case Stage::Done:
      break;
  }
  failed_ = !going;
  return going;
}

bool LobbyPerson::Lobby() {
  RoomManager* rooms = RoomManager::Instance();
  const LobbyTable* table = rooms ? rooms->Table(table_) : nullptr;
  if (tapped_ && MenuPlayer::Shown(kMenu + "SearchScreen")) {
    Next(Stage::Waiting);
    return true;
  }
  if (!MenuPlayer::Shown(kLobby) || !table) return Late(20) ? Fail("no table " + std::to_string(table_)) : true;
  const std::string row = kLobby + "/Tables/" + std::to_string(table_);
  if (!shotLobby_) {
    shotLobby_ = true;
    net::Json ids = net::Json::array();
    for (const LobbyTable& t : rooms->tables()) ids.push_back(t.id);
    Write({{"ev", "lobby"}, {"tables", ids}, {"timer", MenuPlayer::LabelOf(GameObject::Find(row + "/Timer"))}});
    player_.Shot("lobby");
  }
  // A table about to start takes nobody: a person waits for its next round.
  if (!tapped_ && MillisToStart(*table, engine::EpochMillis()) < 2500) return true;
  if (tapped_ && rooms->stage() == RoomManager::Stage::Idle) {
    // Refused: the message says why; the person tries the next start once more.
    Write({{"ev", "refused"}, {"event", "join"}, {"reason", MenuPlayer::Message()}, {"raced", false}});
    tapped_ = false;
  }
  if (!tapped_) tapped_ = Tap(row + "/Join");
  return Late(90) ? Fail("not seated at the table") : true;
}

bool LobbyPerson::Waiting() {
  if (const std::string line = MenuPlayer::Message(); line != message_) {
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
      if (!list.empty()) player_.Shot("search");
    }
  }
  if (engine::SceneManager::ActiveSceneName() == "GameScene") {
    Next(Stage::Done);
    return true;
  }
  // The table started without another player: back in the lobby, the person joins its next start.
  if (!MenuPlayer::Shown(kMenu + "SearchScreen") && MenuPlayer::Shown(kLobby) && rooms &&
      rooms->stage() == RoomManager::Stage::Idle) {
    Write({{"ev", "retry"}, {"message", MenuPlayer::Message()}});
    tapped_ = false;
    players_ = "-";
    Next(Stage::Lobby);
  }
  return true;
}

// What a board of computer seats shows.
net::Json ComputerBoard() {
  LudoRoundController* round = LudoRoundController::Instance();
  const GameManager& gm = *GameManager::Instance();
  net::Json names = net::Json::array(), computer = net::Json::array();
  for (int i = 0; round && i < round->playerCount && i < static_cast<int>(round->PlayerControllers.size()); ++i) {
    names.push_back(round->UserDetails[i].username);
    computer.push_back(round->PlayerControllers[i]->isComputer);
  }
  return {{"ev", "computer"}, {"wifi", std::string(gm._Wifi == WIFI::vsComputer ? "vsComputer" : "other")},
          {"bot", gm.Online_Bot_Mode}, {"stake", gm.RoomStakeMoney}, {"names", names}, {"computer", computer}};
}

// Signs in, plays the match at the lobby's table and reports home after it; the exit code.
int PlayAtLobbyTable(MenuPlayer& player, const std::string& phone, const std::string& password, std::int64_t table,
                     const std::string& reportPath, e2e::DriverOptions d) {
  std::ofstream report(reportPath, std::ios::trunc);
  e2e::Driver* driver = nullptr;
  try {
    player.SignIn(phone, password);
    LobbyPerson at(player, report, table);
    at.Write({{"ev", "signed_in"}, {"userid", GameManager::Instance()->UserID}});
    double homeSince = -1;
    bool computerReported = false;
    int driverCode = -1;
    for (;;) {
      player.Advance();
      if (!at.Act()) return 3;
      // The driver follows the match from the moment the player sits at the table.
      if (!driver && at.seated()) driver = &player.NewDriver(d);
      if (driver && driverCode < 0) driverCode = driver->AfterFrame();
      GameManager* gm = GameManager::Instance();
      if (!computerReported && gm && gm->Online_Bot_Mode && LudoRoundController::Instance() &&
          engine::SceneManager::ActiveSceneName() == "GameScene") {
        computerReported = true;
        at.Write(ComputerBoard());
      }
      if (driverCode > 0) return driverCode;
      if (driverCode == 0 && MenuPlayer::Shown(kHome)) {
        // Home again: a fresh balance answer (the poll runs every 5 s), then the balances shown.
        if (homeSince < 0) homeSince = engine::Time::unscaledTime();
        if (engine::Time::unscaledTime() - homeSince > 6.5) {
          at.Write({{"ev", "home"},
                    {"points", gm->Points},
                    {"winnings", gm->WinningAmount},
                    {"pointsLabel", MenuPlayer::LabelOf(GameObject::Find(kHome + "/Balances/Points/Value"))},
                    {"winningsLabel", MenuPlayer::LabelOf(GameObject::Find(kHome + "/Balances/Winnings/Value"))}});
          return 0;
        }
      }
    }
  } catch (const Failed& f) {
    report << net::Json{{"ev", "failed"}, {"why", f.why}, {"message", MenuPlayer::Message()}}.dump() << "\n";
    if (driver) driver->Finish(f.why);
    return f.why == "timeout" ? 4 : 3;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string server, phone, password, report, logPath, codeFile, signalDir;
  double speed = 4, maxReal = 180;
  int createFee = 0, jackpotMatches = 0;
  std::int64_t lobbyTable = 0;
  bool join = false, first = false, contests = false, race = true;
  std::string shots;
  unsigned seed = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
    if (a == "--server") server = value();
    else if (a == "--phone") phone = value();
    else if (a == "--password") password = value();
    else if (a == "--report") report = value();
    else if (a == "--log") logPath = value();
    else if (a == "--speed") speed = std::stod(value());
    else if (a == "--max-real") maxReal = std::stod(value());
    else if (a == "--seed") seed = static_cast<unsigned>(std::stoul(value()));
    else if (a == "--create-room") createFee = std::stoi(value());
    else if (a == "--join-room") join = true;
    else if (a == "--code-file") codeFile = value();
    else if (a == "--jackpot") jackpotMatches = std::stoi(value());
    else if (a == "--signal-dir") signalDir = value();
    else if (a == "--first") first = true;
    else if (a == "--shots") shots = value();
    else if (a == "--contests") contests = true;
    else if (a == "--lobby-table") lobbyTable = std::stoll(value());
    else if (a == "--play") race = value() == "race";
    else {
      std::cerr << "e2e_menu_client: unknown argument " << a << "\n";
      return 2;
    }
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  engine::TestPlatform& platform = engine::Platform::UseTestPlatform();
  if (lobbyTable == 0) platform.settings().SetString("FirstUser", "true");  // a device that has seen the first start
  engine::SetLogToStderr(false);
  if (!logPath.empty()) engine::OpenLogFile(logPath, 64 << 20, 1);
  std::string error;
  auto fe = frontend::FrontEnd::Create(frontend::LaunchOptions::Video::Headless, 540, 960, error);
  if (!fe) {
    std::cerr << "e2e_menu_client: no off-screen front end: " << error << "\n";
    return 2;
  }
  frontend::LaunchOptions options;
  options.video = frontend::LaunchOptions::Video::Headless;
  options.mute = true;
  options.server = server;
  if (!frontend::StartApp(options)) {
    std::cerr << "e2e_menu_client: the app did not start\n";
    return 2;
  }
  MenuPlayer player(std::move(fe), speed, maxReal);
  player.shots = shots;
  auto driverOptions = [&](int match) {
    e2e::DriverOptions d;
    d.reportPath = report + "." + std::to_string(match);
    d.race = race;
    d.seed = seed + static_cast<unsigned>(match);
    return d;
  };
  int code = 0;
  if (lobbyTable != 0) {
    e2e::DriverOptions d = driverOptions(0);
    d.reportPath = report + ".match";
    code = PlayAtLobbyTable(player, phone, password, lobbyTable, report, d);
    player.Reset();
    engine::CloseLogFile();
    return code;
  }
  try {
    player.SignIn(phone, password);
    if (createFee > 0) {
      const std::string roomCode = player.CreateRoom(createFee);
      std::ofstream(codeFile + ".tmp") << roomCode;
      std::filesystem::rename(codeFile + ".tmp", codeFile);
      code = player.PlayMatch(driverOptions(1));
    } else if (join) {
      player.Until([&] { return std::filesystem::exists(codeFile); }, 300, "room code file");
      std::string roomCode;
      std::ifstream(codeFile) >> roomCode;
      player.JoinRoom(roomCode);
      code = player.PlayMatch(driverOptions(1));
    } else {
      for (int match = 1; match <= jackpotMatches && code == 0; ++match) {
        const std::filesystem::path open = std::filesystem::path(signalDir) / ("open-" + std::to_string(match));
        player.PlayJackpot(first ? std::filesystem::path() : open);
        if (first) {
          player.UntilWaitingInRoom();
          std::ofstream(open) << "waiting";
        }
        code = player.PlayMatch(driverOptions(match));
        if (code == 0 && match < jackpotMatches) player.Wait(2.5);  // home and its balances again
      }
    }
    if (code == 0 && contests) {
      player.Wait(2.5);
      player.LookAtContests();
    }
  } catch (const Failed& f) {
    std::cerr << "e2e_menu_client: " << f.why << "\n";
    code = f.why == "timeout" ? 4 : 3;
  }
  player.Reset();
  engine::CloseLogFile();
  return code;
}
