// e2e_menu_client: our real client program (its own start-up, headless, on virtual time) driven by
// taps through the front end's input code, as a person plays it: signs in, then makes or joins a
// private room by its code, or plays the matches of a jackpot series; each match's local seat is
// played by the driver, with one report per match.
//
//   e2e_menu_client --server URL --phone N --password P --report PREFIX [--log FILE] [--speed K]
//                   [--max-real SECONDS] [--seed N]
//                   (--create-room FEE --code-file F | --join-room --code-file F |
//                    --jackpot MATCHES --signal-dir D --first) [--contests] [--shots DIR]
//
// The room's creator shares the code (the desktop copies it) and writes what it copied to the code
// file; the joiner waits for that file. In a series the player given --first opens each series
// room and writes D/open-N when it waits in it; the other waits for that file before its tap on
// PLAY. With --contests the player looks at the contest rankings at the end; --shots keeps
// pictures of the panels on the way. Exit code 0 when every match was played back to the menu; 3 when a step of the menus
// failed (the reason on standard error), 4 on the real-time limit.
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
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "engine/Widgets.h"
#include "frontend/AppStart.h"
#include "frontend/FrontEnd.h"

namespace {

using engine::GameObject;

constexpr float kDt = 1.0f / 60.0f;
const std::string kMenu = "UI Root/Camera/MenuManager/";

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

  // A tap where the button is drawn: pressed and released a frame apart.
  void Tap(GameObject* o, const std::string& what) {
    if (!o || !o->activeInHierarchy()) throw Failed{what + " is not shown"};
    auto* button = o->GetComponent<engine::Button>();
    if (!button) throw Failed{what + " is no button"};
    const engine::Rect r = button->clickRect();
    const float x = r.x + r.width / 2, y = r.y + r.height / 2;
    if (engine::HitTest(x, y) != button) throw Failed{what + " is covered"};
    fe_->input().PointerDown(x, y);
    Advance();
    fe_->input().PointerUp(x, y);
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

  void SignIn(const std::string& phone, const std::string& password) {
    const std::string start = kMenu + "LoginPanel/StartPanel", phonePanel = kMenu + "LoginPanel/PhoneLoginPanel",
                      otp = kMenu + "LoginPanel/OTP_Panel";
    Until([&] { return Shown(start); }, 30, "start panel");
    Tap(start + "/Form/PhoneButton");
    Type(phonePanel + "/Form/Phone", phone);
    Tap(phonePanel + "/Form/Continue");
    Until([&] { return Shown(otp); }, 60, "password panel");
    Type(otp + "/Form/Password", password);
    Tap(otp + "/Form/LoginbuttonButton");
    Until([&] { return Shown(kMenu + "HomePanel") && !Shown(kMenu + "LoginLoading"); }, 60, "home");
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

  // Plays one match with a driver (kept for the rest of the run: its handlers stay registered).
  int PlayMatch(e2e::DriverOptions options) {
    drivers_.push_back(std::make_unique<e2e::Driver>(std::move(options), nullptr));
    e2e::Driver& driver = *drivers_.back();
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string server, phone, password, report, logPath, codeFile, signalDir;
  double speed = 4, maxReal = 180;
  int createFee = 0, jackpotMatches = 0;
  bool join = false, first = false, contests = false;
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
    else {
      std::cerr << "e2e_menu_client: unknown argument " << a << "\n";
      return 2;
    }
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  engine::TestPlatform& platform = engine::Platform::UseTestPlatform();
  platform.settings().SetString("FirstUser", "true");  // a device that has seen the first start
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
    d.race = true;
    d.seed = seed + static_cast<unsigned>(match);
    return d;
  };
  int code = 0;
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
