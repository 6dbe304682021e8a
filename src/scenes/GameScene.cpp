// GameScene: builds the game scene and links its objects to the round controller and the panels.
#include "scenes/GameScene.h"

#include "appstate/GameManager.h"
#include "board/BotIntel.h"
#include "board/LudoChatScene.h"
#include "board/LudoChatUserNameSelectionButton.h"
#include "board/LudoPlayerController.h"
#include "board/MatchRules.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Widgets.h"
#include "round/FairDiceWitness.h"
#include "round/GameUIController.h"
#include "round/LudoRoundController.h"
#include "round/MatchReplay.h"
#include "round/TimerManager.h"
#include "scenes/GameSceneLooks.h"
#include "scenes/ConnectionStatusView.h"
#include "scenes/MenuSceneWidgets.h"
#include "scenes/ReplayScene.h"

namespace scenes {
namespace {

using engine::GameObject;
using ui::AddLabel;
using ui::AddSprite;
using ui::Node;

template <class T>
T* Widget(GameObject* root, const char* path) {
  GameObject* o = root->child(path);
  return o ? o->GetComponent<T>() : nullptr;
}

// Wires a control of the screen (`root` is the camera, which also plays its click).
void OnClick(GameObject* root, const char* path, std::function<void()> fn) {
  if (auto* b = Widget<engine::Button>(root, path)) {
    AddClickSound(b, root);
    b->AddOnClick(std::move(fn));
  }
}

engine::Prefab RankRow() {
  return [](GameObject* parent) {
    GameObject* row = GameObject::Create("Row", parent);
    AddSprite(row, "rank_row", 820, 120);
    AddLabel(Node("RankNo", row, -340, 0), "", 34, ui::kGold, true);
    auto* avatar = Node("Avatar", row, -230, 0)->AddComponent<engine::Texture>();
    avatar->width = avatar->height = 92;
    avatar->placeholder = "avatar_default";
    AddLabel(Node("Username", row, -40, 18), "", 32, ui::kWhite, true);
    AddLabel(Node("Score", row, -40, -28), "", 26, ui::kWhite);
    AddLabel(Node("+balance", row, 280, 0), "", 32, ui::kGold, true);
    return row;
  };
}

engine::Prefab PrizeRow() {
  return [](GameObject* parent) {
    GameObject* row = GameObject::Create("Row", parent);
    AddSprite(row, "prize_row", 680, 80);
    AddLabel(Node("Rankno", row, -200, 0), "", 32, ui::kWhite, true);
    AddLabel(Node("prize", row, 200, 0), "", 32, ui::kGold, true);
    return row;
  };
}

void LinkRound(LudoRoundController* round, GameObject* camera, const BuiltBoard& four, const BuiltBoard& six) {
  round->Loading = camera->child("Loading");
  round->MyPoints = Widget<engine::Label>(camera, "TopBar/MyPoints");
  round->WinMoneyLabel = Widget<engine::Label>(camera, "TopBar/WinMoneyLabel");
  round->WinmoneyUI = camera->child("TopBar/WinmoneyUI");
  round->BidsUI = camera->child("TopBar/BidsUI");
  round->prizePool = Widget<engine::Label>(camera, "TopBar/prizePool");
  round->CoinEffect = camera->child("CoinEffect");
  round->Firework = camera->child("GameEndPopup/Firework");
  round->Line4p = four.line;
  round->Board4p = four.board;
  round->Pawns4p = four.pawns;
  round->Yards4P = four.yards;
  round->Paths4p = four.paths;
  round->Line6p = six.line;
  round->Board6p = six.board;
  round->Pawns6p = six.pawns;
  round->Yards6P = six.yards;
  round->Paths6p = six.paths;
  round->DiceController = camera->child("Game/DiceController");
  for (int i = 0; i < 4; ++i) {
    round->players4p[i] = four.seats[i];
    round->moverNameList[i] = Widget<engine::Label>(four.seats[i]->gameObject(), "MoverName/Label");
  }
  for (int i = 0; i < 6; ++i) round->players6p[i] = six.seats[i];
  round->GameEndPopup = camera->child("GameEndPopup");
  round->RankGrid = camera->child("GameEndPopup/PopupAnimation/RankGrid");
  round->RankItem = RankRow();
  round->winText = Widget<engine::Label>(camera, "GameEndPopup/PopupAnimation/winText");
  round->resultLine = Widget<engine::Label>(camera, "GameEndPopup/PopupAnimation/WinLine");
  round->prizeDistribution = camera->child("PrizeDistribution");
  round->prizeTrans = camera->child("PrizeDistribution/PrizeTrans");
  round->prizeItem = PrizeRow();
  round->DisconnectedPanel = camera->child("DisconnectedPanel");
  round->ExitPanel = camera->child("ExitPanel");
}

// The bottom buttons aim the chat panel as a tap on a seat's name does: CHAT at the player's own
// seat (the ready-made messages), EMOJI at the first opponent seated (the emoji grid).
void AimChat(bool atOpponent) {
  LudoRoundController* round = LudoRoundController::Instance();
  if (!round) return;
  const auto& seats = round->PlayerControllers;
  for (size_t i = atOpponent ? 1 : 0; i < seats.size() && (atOpponent || i == 0); ++i) {
    GameObject* name = seats[i] ? seats[i]->gameObject()->child("Nickname") : nullptr;
    if (auto* aim = name ? name->GetComponent<ChatUserNameSelectionButton>() : nullptr) {
      aim->OnClick();
      return;
    }
  }
}

void WireControls(GameObject* camera, LudoRoundController* round, GameUIController* ui) {
  engine::Handle<LudoRoundController> r(round);
  engine::Handle<GameUIController> u(ui);
  OnClick(camera, "TopBar/ExitButton", [r] { if (r) r->ClickExitGame(); });
  OnClick(camera, "ExitPanel/Yes", [r] { if (r) r->ClickYes(); });
  OnClick(camera, "ExitPanel/No", [r] { if (r) r->ClickNo(); });
  OnClick(camera, "TopBar/PrizePoolButton", [r] { if (r) r->Click_PrizePool(); });
  OnClick(camera, "PrizeDistribution/GotItButton", [r] { if (r) r->Click_Gotit(); });
  OnClick(camera, "GameEndPopup/PopupAnimation/CloseButton", [r] { if (r) r->CloseRankingPanel(); });
  // REPLAY leaves the match as CONTINUE does, then plays it again instead of the menu.
  OnClick(camera, "GameEndPopup/PopupAnimation/ReplayButton", [r] {
    const FairDiceWitness* witness = FairDiceWitness::Instance();
    if (!r || !witness) return;
    r->results().GameForceEnd();
    r->results().CancelGame();
    r->LeaveGame();
    OpenMatchReplay(witness->check().matchId());
  });
  OnClick(camera, "UserProfilePanel/Close", [camera = engine::Handle<GameObject>(camera)] {
    if (camera) camera->child("UserProfilePanel")->SetActive(false);
  });
  OnClick(camera, "TopBar/RulesButton", [u] { if (u) u->OpenGameRule(); });
  OnClick(camera, "RulesPanel/Close", [u] { if (u) u->CloseGameRule(); });
  OnClick(camera, "ChatPanel/Close", [u] { if (u) u->CloseChat(); });
  OnClick(camera, "SettingsPanel/Close", [u] { if (u) u->CloseSettings(); });
  OnClick(camera, "ChatButton0", [] { AimChat(false); });
  OnClick(camera, "ChatButton1", [] { AimChat(true); });
}

}  // namespace

void BuildGameScene() {
  if (!GameManager::Instance()) GameObject::Create("GameManager")->AddComponent<GameManager>();
  // Everything is built inactive and woken at the end, so each component wakes with its scene
  // links in place; the round controller wakes last, after the seats, pawns and squares.
  GameObject* root = GameObject::Create("UI Root");
  root->SetActive(false);
  GameObject* camera = Node("Camera", root);
  AddSprite(Node("Background", camera), "game_bg", 1080, 1920);
  GameObject* game = Node("Game", camera);
  BuiltBoard four = BuildBoard(game, rules::BoardKind::FourSeat);
  BuiltBoard six = BuildBoard(game, rules::BoardKind::SixSeat);
  // The six-seat board's shared die object, which the round shows with that board. Every seat rolls
  // its own die on its panel, so it has no art: the match clock uses this place.
  Node("DiceController", game, 0, -780);
  BuildSeats(camera, four);
  BuildSeats(camera, six);
  BuildPanels(camera);
  // An online match has its own reconnect panel with its countdown; the other kinds get the strip.
  if (!IsOnlineWifi(GameManager::Instance()->_Wifi)) BuildConnectionStatus(camera);
  auto* ui = camera->AddComponent<GameUIController>();
  ui->chatPanel = camera->child("ChatPanel");
  ui->settingsPanel = camera->child("SettingsPanel");
  ui->rulesPanel = camera->child("RulesPanel");
  ui->chatButtons[0] = camera->child("ChatButton0");
  ui->chatButtons[1] = camera->child("ChatButton1");
  ui->warningBanner = camera->child("WarningBanner");
  std::vector<LudoPlayerController*> allSeats = four.seats;
  allSeats.insert(allSeats.end(), six.seats.begin(), six.seats.end());
  engine::Handle<GameUIController> slides(ui);
  BuildChat(camera, ui->chatPanel, allSeats, [slides] { if (slides) slides->OpenChat(); },
            [slides] { if (slides) slides->CloseChat(); });
  DressChatSheet(ui->chatPanel);
  BuildTurnCue(camera);

  GameObject* clockObject = GameObject::Create("TimerManager");
  clockObject->SetActive(false);
  auto* clock = clockObject->AddComponent<TimerManager>();
  clock->timerObject = camera->child("MatchClock");
  clock->timerText = Widget<engine::Label>(camera, "MatchClock/TimerText");
  GameObject* botObject = GameObject::Create("BotIntel");
  botObject->SetActive(false);
  botObject->AddComponent<BotIntel>();
  GameObject* roundObject = GameObject::Create("LudoRoundController");
  roundObject->SetActive(false);
  auto* round = roundObject->AddComponent<LudoRoundController>();
  LinkRound(round, camera, four, six);
  WireControls(camera, round, ui);

  root->SetActive(true);
  clockObject->SetActive(true);
  botObject->SetActive(true);
  roundObject->SetActive(true);
}

void RegisterGameScene() {
  engine::SceneManager::Register("GameScene", BuildGameScene);
  RegisterReplayScene();  // the result panel's REPLAY opens it
}

}  // namespace scenes
