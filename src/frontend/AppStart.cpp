// AppStart: scene registration, the app state, and the scripted match set-up.
#include "frontend/AppStart.h"

#include <algorithm>

#include "appstate/AppPrefs.h"
#include "appstate/ExitManager.h"
#include "appstate/GameManager.h"
#include "appstate/SocketManager.h"
#include "board/BotModeSetting.h"
#include "board/LudoPlayerController.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "round/LudoRoundController.h"
#include "scenes/GameScene.h"
#include "lobby/MenuManager.h"
#include "lobby/MultiplayerModeSettings.h"
#include "scenes/MenuScene.h"

namespace frontend {
namespace {

int ColourNumber(const std::string& name) {
  const char* names[6] = {"blue", "red", "green", "yellow", "purple", "orange"};
  for (int i = 0; i < 6; ++i)
    if (name == names[i]) return i + 1;
  return 1;
}

GameManager& AppState() {
  if (!GameManager::Instance()) engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
  return *GameManager::Instance();
}

// The round of the loaded game scene that has not started its first turn yet, seeded once.
engine::Handle<LudoRoundController> seededRound;
// The mode panel the command line's choices were shown on.
engine::Handle<MultiplayerModeSettings> scriptedPanel;
// The round --autoplay last looked at (its warning is given once per round).
engine::Handle<LudoRoundController> autoplayRound;
// --press-back has pressed its key.
bool backPressed = false;
// --tap has clicked its button.
bool tapped = false;
// The menu the command line's panel was opened on.
engine::Handle<MenuManager> directedMenu;

// The panel the command line asks for: --panel, else the mode panel when its choices are given.
std::string WantedPanel(const LaunchOptions& o) {
  if (!o.panel.empty()) return o.panel;
  if (o.playGiven || o.modeGiven || o.seatsGiven || !o.names.empty()) return "MultiplayerModePanel";
  return "";
}

// Opens the asked-for panel once per menu.
void OpenWantedPanel(const LaunchOptions& o) {
  MenuManager* menu = MenuManager::Instance();
  const std::string wanted = WantedPanel(o);
  if (!menu || wanted.empty() || directedMenu.get() == menu) return;
  directedMenu = engine::Handle<MenuManager>(menu);
  if (!menu->OpenDirectly(wanted)) engine::LogWarning("[FRONTEND] the menu has no panel named " + wanted);
}

// Opens the mode panel on the command line's way of play, mode and seat count, as taps would.
void ScriptMenu(const LaunchOptions& o) {
  OpenWantedPanel(o);
  engine::GameObject* o2 = engine::GameObject::Find(scenes::kModePanelPath);
  auto* panel = o2 ? o2->GetComponent<MultiplayerModeSettings>() : nullptr;
  if (!panel || !panel->started() || scriptedPanel.get() == panel) return;
  scriptedPanel = engine::Handle<MultiplayerModeSettings>(panel);
  if (o.playGiven) scenes::ChooseWayOfPlay(o.play == "offline" ? WIFI::offline : WIFI::vsComputer);
  auto press = [&](const std::string& path) {
    if (engine::GameObject* b = o2->child(path))
      if (auto* button = b->GetComponent<engine::Button>()) button->Click();
  };
  std::string group = o.play == "offline" && o.playGiven ? "offlinemodes" : "vscomputermodes";
  if (o.modeGiven) {
    std::string mode = o.mode == "quick" ? "QUICK" : o.mode == "arrow" ? "ARROW" : "CLASSIC";
    press("Modes/Groups/" + group + "/" + mode);
  }
  if (o.seatsGiven) press("Players/PlayersNumber/" + std::to_string(o.seats));
  for (size_t i = 0; i < o.names.size() && i < panel->SelectPlayer.size(); ++i)
    if (engine::GameObject* sel = panel->SelectPlayer[i].get())
      if (engine::GameObject* f = sel->child("PlayerName"))
        if (auto* in = f->GetComponent<engine::Input>()) in->SetValue(o.names[i]);
}

}  // namespace

void ApplyScriptedMatch(const LaunchOptions& o) {
  GameManager& gm = AppState();
  gm._Wifi = o.play == "offline" ? WIFI::offline : WIFI::vsComputer;
  gm._GameMode = o.mode == "quick" ? GameMode::quick : o.mode == "arrow" ? GameMode::arrow : GameMode::classic;
  gm.speedMode = gm._GameMode == GameMode::quick;
  gm._GamePlayType = static_cast<GamePlayType>(std::clamp(o.seats, 2, 6));
  // Colours in order from the chosen one, within the first four on the four-seat board.
  int first = ColourNumber(o.colour);
  int n = (o.seats <= 4 && first <= 4) ? 4 : 6;
  for (int k = 0; k < 6; ++k) gm.playerColors[k] = ((first - 1 + k) % n) + 1;
  gm._PlayerType = static_cast<PlayerType>(gm.playerColors[0]);
  gm.playerNames.clear();
  for (int seat = 0; seat < 6; ++seat) {
    if (seat < int(o.names.size()) && !o.names[seat].empty()) gm.playerNames.push_back(o.names[seat]);
    else if (seat == 0) gm.playerNames.push_back("You");
    else if (gm._Wifi == WIFI::vsComputer) gm.playerNames.push_back("Computer " + std::to_string(seat));
    else gm.playerNames.push_back("Player " + std::to_string(seat + 1));
  }
  ChooseBotMode(gm, rules::ParseBotMode(o.difficulty));
  gm.settingData.sound = !o.mute;
  // The music as the menu would set it from the stored settings: "Music" when stored, else on
  // unless only "Sound" is stored.
  gm.settingData.music = !o.mute && AppPrefs::GetFlag(AppPrefs::Music, !AppPrefs::Has(AppPrefs::Sound));
  gm.Online_Bot_Mode = false;
  gm.isPracticeMode = false;
}

bool StartApp(const LaunchOptions& o) {
  engine::Platform::Get();  // folders and the log file first
  if (!o.server.empty()) SocketManager::OverrideServerUrl(o.server);
  scenes::RegisterMenuScene();
  scenes::RegisterGameScene();
  engine::Time::timeScale = o.timeScale;
  if (!ExitManager::Instance()) engine::GameObject::Create("ExitManager")->AddComponent<ExitManager>();
  if (o.scene == "game") {
    ApplyScriptedMatch(o);
    engine::SceneManager::Load("GameScene");
  } else {
    GameManager& gm = AppState();
    if (o.mute) gm.settingData.sound = false;
    engine::SceneManager::Load("MenuScene");
  }
  return true;
}

void AfterFrame(const LaunchOptions& o) {
  if (o.pressBack && !backPressed) {
    backPressed = true;
    engine::Engine::Get().PressBackKey();
  }
  if (o.mute)  // every scene sets the flags from the stored settings again: silence them after it
    if (GameManager* gm = GameManager::Instance()) gm->settingData.sound = gm->settingData.music = false;
  if (!o.tap.empty() && !tapped) {
    engine::GameObject* target = engine::GameObject::Find(o.tap);
    auto* button = target && target->activeInHierarchy() ? target->GetComponent<engine::Button>() : nullptr;
    if (button) {
      tapped = true;
      button->Click();
    }
  }
  if (o.scene == "menu") ScriptMenu(o);
  LudoRoundController* round = LudoRoundController::Instance();
  if (!round) return;
  if (o.seed && seededRound.get() != round) {
    seededRound = engine::Handle<LudoRoundController>(round);
    round->Seed(*o.seed);
  }
  if (!o.autoplay) return;
  // Seats are played by themselves only where this device plays them. Online, the other seats are
  // played on their own devices, and a local seat set to automatic play gives up its turns (the
  // server does not play for it), so the online turns stay the player's.
  const GameManager* gm = GameManager::Instance();
  if (gm && gm->_Wifi != WIFI::offline && gm->_Wifi != WIFI::vsComputer && !gm->Online_Bot_Mode) {
    if (autoplayRound.get() != round) engine::LogWarning("[FRONTEND] --autoplay plays only matches on this device");
    autoplayRound = engine::Handle<LudoRoundController>(round);
    return;
  }
  for (LudoPlayerController* seat : round->PlayerControllers)
    if (seat) seat->isAUTO = true;
}

}  // namespace frontend
