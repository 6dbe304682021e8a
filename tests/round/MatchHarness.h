// MatchHarness: loads the real game scene headless on a stepped clock and plays the human seats.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "appstate/GameManager.h"
#include "board/LudoDiceController.h"
#include "board/LudoPathController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SceneManager.h"
#include "engine/Widgets.h"
#include "round/LudoRoundController.h"
#include "scenes/GameScene.h"

struct MatchOptions {
  WIFI wifi = WIFI::vsComputer;
  GameMode mode = GameMode::classic;
  int players = 4;
  bool practice = false;
  bool onlineBot = false;
  std::string botMode = "Medium";
  std::uint32_t seed = 7;
  int stake = 0;
  int killPoint = 20;
  int homePoint = 50;
  std::vector<std::string> names;
};

class MatchHarness {
 public:
  static constexpr float kDt = 1.0f / 60.0f;

  // Resets the engine, sets the match choices and loads "GameScene" (built at the end of the
  // first frame); the round's randomness is seeded before any seat takes a turn.
  explicit MatchHarness(const MatchOptions& o) : options(o), pick_(o.seed * 2654435761u + 1) {
    engine::Engine::Get().Reset();
    engine::Platform::UseTestPlatform();
    engine::SetLogToStderr(false);
    auto* gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
    gm->_Wifi = o.wifi;
    gm->_GameMode = o.mode;
    gm->_GamePlayType = static_cast<GamePlayType>(o.players);
    gm->isPracticeMode = o.practice;
    gm->Online_Bot_Mode = o.onlineBot;
    gm->BotMode = o.botMode;
    gm->RoomStakeMoney = o.stake;
    gm->KillPoint = o.killPoint;
    gm->HomePoint = o.homePoint;
    gm->UserName = "Me";
    gm->UserID = "u0";
    gm->playerNames = o.names;
    if (gm->playerNames.empty()) {
      gm->playerNames.push_back("Me");
      for (int i = 1; i < o.players; ++i) gm->playerNames.push_back("Seat " + std::to_string(i));
    }
    scenes::RegisterGameScene();
    engine::SceneManager::Load("GameScene");
    engine::Engine::Get().Tick(kDt);
    round()->Seed(o.seed);
  }
  ~MatchHarness() { engine::Engine::Get().Reset(); }

  static GameManager& gm() { return *GameManager::Instance(); }
  static LudoRoundController* round() { return LudoRoundController::Instance(); }
  static LudoPlayerController* seat(int i) { return round()->PlayerControllers.at(i); }

  void Tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      if (driveHumans) DriveHumans();
      engine::Engine::Get().Tick(kDt);
    }
  }
  void TickSeconds(float seconds) { Tick(static_cast<int>(seconds / kDt + 0.5f)); }

  // Plays until the result is shown or `maxSeconds` of game time have passed; true when over.
  bool RunUntilOver(float maxSeconds) {
    const int frames = static_cast<int>(maxSeconds / kDt);
    for (int i = 0; i < frames && !round()->matchOver(); ++i) Tick();
    return round()->matchOver();
  }

  // A person at the device: taps the turn seat's die when it may roll, then one of the
  // highlighted pawns (a yard pawn, or the square of a track pawn).
  void DriveHumans() {
    LudoRoundController* r = round();
    if (!r || r->matchOver()) return;
    LudoPlayerController* s = r->TurnSeat();
    if (!s || s->isAUTO || !s->DiceController || gm().EndGame) return;
    LudoDiceController* die = s->DiceController;
    if (die->isTurn && !die->isRolled && !die->isRolling) {
      if (engine::Button* tap = die->tapTarget()) tap->Click();
      return;
    }
    if (!die->isRolled || round()->PawnMoved()) return;
    std::vector<LudoPawnController*> lit;
    for (LudoPawnController* p : s->AllPawns())
      if (p->Highlight() && p->Highlight()->activeSelf()) lit.push_back(p);
    if (lit.empty()) return;
    LudoPawnController* p = lit[std::uniform_int_distribution<size_t>(0, lit.size() - 1)(pick_)];
    bool inYard = std::find(s->PawnsStatic.begin(), s->PawnsStatic.end(), p) != s->PawnsStatic.end();
    if (inYard) {
      if (engine::Button* b = p->TapTarget()) b->onClick.empty() ? p->StartMove() : b->Click();
    } else if (LudoPathController* sq = p->CurrentSquare()) {
      if (auto* b = sq->gameObject()->GetComponent<engine::Button>()) b->Click();
    }
  }

  MatchOptions options;
  bool driveHumans = true;

 private:
  std::mt19937 pick_;
};
