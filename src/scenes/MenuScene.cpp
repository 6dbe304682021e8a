// MenuScene: the background, the title, the mode panel, the exit confirmation, and the sign-in and
// home panels (MenuSceneLogin.cpp).
#include "scenes/MenuScene.h"

#include <algorithm>
#include <array>
#include <string>

#include "appstate/GameManager.h"
#include "board/BotModeSetting.h"
#include "engine/Platform.h"
#include "engine/SceneManager.h"
#include "lobby/ExitPanelManager.h"
#include "lobby/MenuManager.h"
#include "lobby/MultiplayerModeSettings.h"
#include "scenes/MenuSceneWidgets.h"

namespace scenes {
namespace {

using engine::GameObject;
using namespace ui;

constexpr int kWayGroup = 1, kDifficultyGroup = 2, kModeGroup = 3, kSeatGroup = 4, kOfflineModeGroup = 5;

// Music and sound follow the stored settings; with neither stored, both are on.
void ApplyStoredSoundSettings(GameManager& gm) {
  auto& settings = engine::Platform::Get().settings();
  auto music = settings.GetString("Music"), sound = settings.GetString("Sound");
  if (!music && !sound) {
    gm.settingData.music = gm.settingData.sound = true;
    return;
  }
  gm.settingData.music = music && *music == "True";
  gm.settingData.sound = sound && *sound == "True";
}

GameManager& EnsureAppState() {
  if (!GameManager::Instance()) GameObject::Create("GameManager")->AddComponent<GameManager>();
  return *GameManager::Instance();
}

void BuildTitle(GameObject* camera) {
  GameObject* title = Node("Title", camera, 0, 800);
  AddSprite(Node("Crown", title, 0, 112), "crown", 110, 88);
  AddLabel(Node("Logo", title), "LUDO", 150, kGold, true, true);
  AddLabel(Node("Tagline", title, 0, -86), "Pass & play  \u00B7  vs computer", 32, {1, 1, 1, 0.75f});
}

void SectionTitle(GameObject* parent, const std::string& text, float y) {
  AddLabel(Node("Title_" + text, parent, 0, y), text, 34, kGold, true);
}

void BuildWayTabs(GameObject* panel) {
  GameObject* tabs = Node("PlayTabs", panel, 0, 560);
  GameManager& gm = *GameManager::Instance();
  auto* offline = MakeChoice(tabs, "Offline", "PASS & PLAY", -232, 0, 440, 108, kWayGroup, "button_blue", 40);
  auto* computer = MakeChoice(tabs, "Computer", "VS COMPUTER", 232, 0, 440, 108, kWayGroup, "button_blue", 40);
  offline->AddOnClick([] { ChooseWayOfPlay(WIFI::offline); });
  computer->AddOnClick([] { ChooseWayOfPlay(WIFI::vsComputer); });
  (gm._Wifi == WIFI::offline ? offline : computer)->Set(true);
}

void BuildDifficulty(GameObject* panel) {
  GameObject* row = Node("Difficulty", panel, 0, 420);
  SectionTitle(row, "DIFFICULTY", 0);
  GameManager& gm = *GameManager::Instance();
  rules::BotMode current = rules::ParseBotMode(gm.BotMode);
  const std::array<rules::BotMode, 3> modes{rules::BotMode::Easy, rules::BotMode::Medium, rules::BotMode::Hard};
  for (int i = 0; i < 3; ++i) {
    std::string name(rules::BotModeName(modes[i]));
    auto* t = MakeChoice(row, name, name, -300.0f + 300 * i, -72, 280, 88, kDifficultyGroup, "button_orange", 36);
    rules::BotMode mode = modes[i];
    t->AddOnClick([mode] {
      if (GameManager* g = GameManager::Instance()) ChooseBotMode(*g, mode);
    });
    if (mode == current) t->Set(true);
  }
}

// One group of the three mode buttons per way of play; the panel shows the one that applies.
GameObject* BuildModeGroup(GameObject* parent, const std::string& name, MultiplayerModeSettings* panel, bool bind) {
  GameObject* group = Node(name, parent);
  const char* labels[3] = {"CLASSIC", "QUICK", "ARROW"};
  for (int i = 0; i < 3; ++i) {
    auto* t = MakeChoice(group, labels[i], labels[i], -300.0f + 300 * i, 0, 280, 88, bind ? kModeGroup : kOfflineModeGroup,
                         "button_purple", 36);
    if (bind) panel->GameModes.push_back(engine::Handle<engine::Button>(t));
    else t->AddOnClick([panel = engine::Handle<MultiplayerModeSettings>(panel), i] {
      if (panel) panel->ChooseMode(i);
    });
  }
  return group;
}

void BuildModes(GameObject* panelObject, MultiplayerModeSettings* panel) {
  GameObject* row = Node("Modes", panelObject, 0, 262);
  SectionTitle(row, "MODE", 0);
  GameObject* groups = Node("Groups", row, 0, -72);
  panel->vscomputermodes = BuildModeGroup(groups, "vscomputermodes", panel, true);
  panel->offlinemodes = BuildModeGroup(groups, "offlinemodes", panel, false);
  panel->onlinemodes = Node("onlinemodes", groups);
  panel->privatemodes = Node("privatemodes", groups);
  Node("PlayOnline", panel->onlinemodes.get());
  Node("PlayPrivate", panel->privatemodes.get());
}

void BuildSeatCount(GameObject* panelObject, MultiplayerModeSettings* panel) {
  GameObject* row = Node("Players", panelObject, 0, 104);
  SectionTitle(row, "PLAYERS", 0);
  GameObject* holder = Node("PlayersNumber", row, 0, -72);
  panel->PlayersNumber = holder;
  Node("Caption", holder);  // child 0: the toggles of 2..6 seats are children 1..5
  for (int seats = 2; seats <= 6; ++seats) {
    auto* t = MakeChoice(holder, std::to_string(seats), std::to_string(seats), -340.0f + 170 * (seats - 2), 0, 150, 88,
                         kSeatGroup, "button_green", 44);
    panel->NumberOfPlayers.push_back(engine::Handle<engine::Button>(t));
  }
}

// Seat selectors: a pawn to tap (turns every seat's colour) and the seat's name.
void BuildSelectors(GameObject* panelObject, MultiplayerModeSettings* panel) {
  GameObject* area = Node("Seats", panelObject, 0, -62);
  AddLabel(Node("Hint", area), "TAP A PAWN TO CHANGE COLOURS", 30, {1, 1, 1, 0.7f}, true);
  GameObject* row = Node("SelectPlayer", area);
  for (int seat = 0; seat < 6; ++seat) {
    float x = seat % 2 == 0 ? -232 : 232, y = -80.0f - 108 * (seat / 2);
    GameObject* selector = Node("Seat" + std::to_string(seat + 1), row, x, y);
    AddSprite(selector, "seat_panel", 448, 104);
    GameObject* pawn = Node("Pawn", selector, -172, 4);
    AddSprite(pawn, "pawn_blue", 84, 84);
    auto* tap = pawn->AddComponent<engine::Button>();
    tap->width = tap->height = 96;
    MakeField(selector, "PlayerName", 48, 0, 320, 80, MultiplayerModeSettings::DefaultName(WIFI::offline, seat), 14);
    panel->SelectPlayer.push_back(engine::Handle<GameObject>(selector));
  }
}

void BuildStakes(GameObject* panelObject, MultiplayerModeSettings* panel) {
  GameObject* row = Node("Stakes", panelObject, 0, -470);
  auto* minus = MakeButton(row, "Less", "button_grey", "-", -330, 0, 100, 84, 48);
  auto* plus = MakeButton(row, "More", "button_grey", "+", 330, 0, 100, 84, 48);
  engine::Handle<MultiplayerModeSettings> h(panel);
  minus->AddOnClick([h] { if (h) h->PreviousStake(); });
  plus->AddOnClick([h] { if (h) h->NextStake(); });
  AddLabel(Node("EntryCaption", row, -150, 24), "ENTRY", 28, kGold, true);
  AddLabel(Node("PrizeCaption", row, 150, 24), "PRIZE", 28, kGold, true);
  panel->stake_money = AddLabel(Node("stake_money", row, -150, -18), "0", 40, kWhite, true);
  panel->win_money = AddLabel(Node("win_money", row, 150, -18), "0", 40, kWhite, true);
  row->SetActive(!panel->stakes.empty());
}

void BuildModePanel(GameObject* camera) {
  GameObject* panelObject = Node("MultiplayerModePanel", camera, 0, 0);
  auto* panel = panelObject->AddComponent<MultiplayerModeSettings>();
  AddSprite(Node("Bg", panelObject, 0, -40), "popup_bg", 1010, 1440);
  BuildWayTabs(panelObject);
  BuildDifficulty(panelObject);
  BuildModes(panelObject, panel);
  BuildSeatCount(panelObject, panel);
  BuildSelectors(panelObject, panel);
  BuildStakes(panelObject, panel);
  panel->boardPreview = AddSprite(Node("BoardPreview", panelObject, 0, -398), "board_thumb4p_blue");
  auto* play = MakeButton(panelObject, "Play", "button_green", "PLAY", 0, -625, 560, 140, 66);
  play->AddOnClick([h = engine::Handle<MultiplayerModeSettings>(panel)] { if (h) h->OnStart(); });
}

}  // namespace

void ChooseWayOfPlay(WIFI wifi) {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  gm->_Wifi = wifi;
  gm->Online_Bot_Mode = false;
  GameObject* panel = GameObject::Find(kModePanelPath);
  if (!panel) return;
  if (GameObject* tab = panel->child(wifi == WIFI::offline ? "PlayTabs/Offline" : "PlayTabs/Computer"))
    if (auto* t = tab->GetComponent<engine::Toggle>(); t && !t->value) t->Set(true);
  // The rows flow from the top; the difficulty row is there only against the computer.
  float y = 430;
  for (const char* row : {"Difficulty", "Modes", "Players", "Seats"}) {
    GameObject* o = panel->child(row);
    if (!o) continue;
    bool on = std::string(row) != "Difficulty" || wifi == WIFI::vsComputer;
    o->SetActive(on);
    if (!on) continue;
    o->transform().localPosition.y = y;
    y -= 150;
  }
  if (auto* settings = panel->GetComponent<MultiplayerModeSettings>()) settings->Refresh();
  // The pass-and-play buttons show the chosen mode too.
  const char* labels[3] = {"CLASSIC", "QUICK", "ARROW"};
  int mode = static_cast<int>(gm->_GameMode);
  if (GameObject* b = panel->child(std::string("Modes/Groups/offlinemodes/") + labels[std::clamp(mode, 0, 2)]))
    if (auto* t = b->GetComponent<engine::Toggle>()) t->Set(true);
}

void BuildMenuScene() {
  GameManager& gm = EnsureAppState();
  ApplyStoredSoundSettings(gm);
  ApplyStoredBotMode(gm);
  if (gm._Wifi != WIFI::offline) gm._Wifi = WIFI::vsComputer;
  gm.Online_Bot_Mode = false;
  gm.isPracticeMode = false;
  GameObject* root = GameObject::Create("UI Root");
  GameObject* camera = Node("Camera", root);
  AddSprite(Node("Background", camera), "screen_bg", 1080, 1920);
  BuildTitle(camera);
  BuildModePanel(camera);
  MenuManager::Build(root, camera, ExitPanelManager::Build(camera));
  ChooseWayOfPlay(gm._Wifi);
  BuildSignInAndHome(gm, camera);
}

void RegisterMenuScene() { engine::SceneManager::Register("MenuScene", BuildMenuScene); }

}  // namespace scenes
