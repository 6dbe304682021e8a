// LudoRoundController: one match in the game scene, from seating to the result and the menu return.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appstate/Records.h"
#include "board/RoundControllerBase.h"
#include "engine/Handle.h"
#include "engine/Prefab.h"
#include "engine/Routine.h"
#include "net/Json.h"
#include "round/OnlineTurnHandlers.h"
#include "round/RoundResilience.h"
#include "round/RoundResults.h"

namespace engine {
class GameObject;
class Label;
}  // namespace engine
namespace net {
class SocketIOClient;
}
class JsonRequest;

// One per game scene (a per-scene singleton on the object "LudoRoundController"). It sets the match
// up and wires its parts: set-up and seating (LudoRoundSetup.cpp), the turn cycle
// (LudoRoundTurns.cpp), the online turn messages and requests (OnlineTurnHandlers), connection
// resilience (RoundResilience) and the end of the match (RoundResults).
class LudoRoundController : public RoundControllerBase {
 public:
  static LudoRoundController* Instance();

  // ---- Scene links (the game scene sets them before the controller wakes)
  engine::GameObject* Loading = nullptr;
  engine::Label* MyPoints = nullptr;
  engine::Label* WinMoneyLabel = nullptr;
  engine::GameObject* WinmoneyUI = nullptr;
  engine::GameObject* BidsUI = nullptr;
  engine::Label* prizePool = nullptr;
  engine::GameObject* CoinEffect = nullptr;
  engine::GameObject* Firework = nullptr;
  engine::GameObject *Line4p = nullptr, *Board4p = nullptr, *Pawns4p = nullptr, *Yards4P = nullptr,
                     *Paths4p = nullptr;
  engine::GameObject *Line6p = nullptr, *Board6p = nullptr, *Pawns6p = nullptr, *Yards6P = nullptr,
                     *Paths6p = nullptr, *DiceController = nullptr;
  std::array<LudoPlayerController*, 4> players4p{};
  std::array<LudoPlayerController*, 6> players6p{};
  std::array<engine::Label*, 4> moverNameList{};
  engine::GameObject* GameEndPopup = nullptr;
  engine::GameObject* RankGrid = nullptr;
  engine::Prefab RankItem;
  engine::Label* winText = nullptr;
  // Shown under the result's title: the local player's result as a sentence (optional).
  engine::Label* resultLine = nullptr;
  engine::GameObject* prizeDistribution = nullptr;
  engine::Prefab prizeItem;
  engine::GameObject* prizeTrans = nullptr;
  engine::GameObject* DisconnectedPanel = nullptr;
  engine::GameObject* ExitPanel = nullptr;

  // ---- State
  UserInfo firstUser;
  std::string turnuser;
  int diceNumber = 1;
  // Finishing order as board positions (the seats' TurnId), best first.
  std::vector<int> Ranking;
  std::shared_ptr<net::SocketIOClient> socket;
  float turnTimeoutSeconds = 12;
  // Longest wait of a turn message for a busy board, in seconds of game time; after it the
  // message is taken up anyway (a board stuck mid-animation must not stop the match).
  float turnMessageWaitLimit = 10;

  // The round's parts: the online turn messages, connection resilience, and the end of the match.
  OnlineTurnHandlers& turns() { return turns_; }
  RoundResilience& resilience() { return resilience_; }
  RoundResults& results() { return results_; }

  // ---- Set-up (LudoRoundSetup.cpp)
  void ReArray();
  // Shows the loading cover for `seconds` (the match clock's resume uses 4 s).
  void ShowLoaderFor(float seconds);
  void DisableEvents() { turns_.DisableEvents(); }

  // ---- Turns (LudoRoundTurns.cpp)
  void OnNext_Turn();
  void Initialize_Dices() override;
  void TurnOff() override;
  void SetTurnUser() { turns_.SetTurnUser(); }
  void PlayTimer();
  void StopTurnTimer();
  void StopPlay();
  void Replay();
  void showOuters(const std::string& id);
  void hidenOuters(const std::string& id);
  void SetPlayTime(int seconds) override;
  // Index in PlayerControllers of the seat of `userid` in the app state's user list; -1 when none.
  int SeatOfUser(const std::string& userid) const;

  // ---- Online requests (OnlineTurnHandlers)
  void Roll_Event() override { turns_.Roll_Event(); }
  bool LocalMayRoll() const override { return turns_.LocalMayRoll(); }
  bool LocalMayMove() const override { return turns_.LocalMayMove(); }
  void Move_StartToken_Event(int tokenIndex) override { turns_.Move_StartToken_Event(tokenIndex); }
  void Move_Token_Event(int tokenIndex) override { turns_.Move_Token_Event(tokenIndex); }
  void ChangeAutoStatus(bool isAuto) override { turns_.ChangeAutoStatus(isAuto); }
  // A pawn of some seat is walking on this board (a move is playing out).
  bool PawnWalking() const { return turns_.PawnWalking(); }
  // Sends a request through the socket when there is one (dropped with a log line when not
  // connected); onEmit sees it first.
  void Emit(std::string_view event, const JsonRequest& request);

  // ---- The end of the match (RoundResults)
  void OnRank(int winner) override;
  void OnSeatFinished(int seat) override;
  void LeaveGame() override;
  void ShowGameOverScreen();
  void ShowRankResult(const std::string& outerid);
  void CloseRankingPanel();
  void ClickExitGame();
  void ClickYes();
  void ClickNo();
  void UserForceLeaveGame();
  void Click_PrizePool();
  void Click_Gotit();
  // The result has been shown (ShowRankResult ran) / the result panel is showing.
  bool matchOver() const { return results_.matchOver(); }
  bool resultShown() const { return results_.resultShown(); }

  // Sees every request the round sends (before the socket, which drops it when not connected);
  // for tools and tests.
  std::function<void(std::string_view event, const net::Json& payload)> onEmit;
  // Sees each turn-holder answer when the board takes it up, before it changes anything;
  // `applied` is false when the answer was stale and dropped. For tools and tests.
  std::function<void(const net::Json& evt, bool applied)> onTurnAnswer;
  // Sees every refusal of a roll or move request of this board (the request's event, the reason).
  std::function<void(std::string_view event, const std::string& reason)> onRefusal;

  bool IsAnyPanelOpen() const override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  friend class OnlineTurnHandlers;
  friend class RoundResilience;
  friend class RoundResults;

  // Set-up steps (LudoRoundSetup.cpp).
  void LayOutBoard();
  void LayOutFourSeatBoard();
  void LayOutSixSeatBoard();
  void SetUpDice();
  void SetUpMode();
  void NameSeats();
  void AddSeat(LudoPlayerController* seat);
  void GetUserInfo(const std::string& userid);
  void GetUserInfoResult(const net::Json& evt);
  void HideLoader();
  static engine::Routine LoaderRoutine(engine::Handle<LudoRoundController> self, float seconds);

  // The turn cycle (LudoRoundTurns.cpp).
  void AssignTurnToUser(const std::string& userid, int diceValue);
  void UpdatePawnPositions(int playerIndex, const std::vector<std::string>& moved,
                           const std::vector<std::string>& statics, const std::vector<std::string>& completed);
  void StartTurnTimer();
  static engine::Routine TurnTimeoutRoutine(engine::Handle<LudoRoundController> self, float seconds);
  static engine::Routine PlayTimerRoutine(engine::Handle<LudoRoundController> self);

  int firstTurnId = 0;
  std::vector<UserInfo> buffUsers;
  int rollEvent = 0;
  bool alreadyPlayedTimer = false;
  // This board's side of the online turn messages (asks, stale answers, turn counts, the local
  // user's requests of the turn, the messages waiting for the board).
  OnlineTurnHandlers turns_{*this};
  RoundResilience resilience_{*this};
  RoundResults results_{*this};
  engine::RoutineHandle turnTimer_;
  engine::RoutineHandle playTimer_;
  bool claimed_ = false;
};
