// LudoRoundController: one match in the game scene, from seating to the result and the menu return.
#pragma once

#include <array>
#include <deque>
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

namespace engine {
class GameObject;
class Label;
}  // namespace engine
namespace net {
class SocketIOClient;
}
class JsonRequest;
namespace online {
struct SeatReport;
}

// One per game scene (a per-scene singleton on the object "LudoRoundController"). The work is split
// by concern: set-up and seating (LudoRoundSetup.cpp), the turn cycle (LudoRoundTurns.cpp), the
// end of the match and the menu return (LudoRoundResults.cpp), the server's turn messages
// (LudoRoundOnline.cpp) and connection resilience (LudoRoundResilience.cpp).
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
  int firstTurnId = 0;
  UserInfo firstUser;
  std::vector<UserInfo> buffUsers;
  std::string turnuser;
  int diceNumber = 1;
  int rollEvent = 0;
  // Finishing order as board positions (the seats' TurnId), best first.
  std::vector<int> Ranking;
  std::shared_ptr<net::SocketIOClient> socket;
  std::string socketID;
  float turnTimeoutSeconds = 12;
  bool alreadyPlayedTimer = false;
  bool isConnected = true;
  std::string outerid, outerName, ActualPoint;
  bool _justReconnected = false;
  double _reconnectGraceUntil = 0;

  // ---- Set-up (LudoRoundSetup.cpp)
  void ReArray();
  void GetUserInfo(const std::string& userid);
  void GetUserInfoResult(const net::Json& evt);
  void HideLoader();
  // Shows the loading cover for `seconds` (the match clock's resume uses 4 s).
  void ShowLoaderFor(float seconds);
  void DisableEvents();

  // ---- Turns (LudoRoundTurns.cpp)
  void OnNext_Turn();
  void Initialize_Dices() override;
  void TurnOff() override;
  void SetTurnUser();
  void AssignTurnToUser(const std::string& userid, int diceValue);
  void UpdatePawnPositions(int playerIndex, const std::vector<std::string>& moved,
                           const std::vector<std::string>& statics, const std::vector<std::string>& completed);
  void StartTurnTimer();
  void StopTurnTimer();
  void PlayTimer();
  void StopPlay();
  void Replay();
  void showOuters(const std::string& id);
  void hidenOuters(const std::string& id);
  void SetPlayTime(int seconds) override;

  // ---- Online requests and the server's turn messages (LudoRoundOnline.cpp)
  void Roll_Event() override;
  bool LocalMayRoll() const override;
  bool LocalMayMove() const override;
  void Move_StartToken_Event(int tokenIndex) override;
  void Move_Token_Event(int tokenIndex) override;
  void ChangeAutoStatus(bool isAuto) override;
  void OnGetTurnUser(const net::Json& evt);
  void OnGetNextTurn(const net::Json& evt);
  void OnGetRollDiceResult(const net::Json& evt);
  void OnGetMoveTokenResult(const net::Json& evt);
  void OnGetAUTOResult(const net::Json& evt);
  void OnTurnTimerUpdate(const net::Json& evt);
  void OnTurnSkipped(const net::Json& evt);
  void OnPlayerOut(const net::Json& evt);
  // The server refused this board's roll or move (`event` is the request): nothing moves, the
  // player reads why, and a refused move may be chosen again while the turn is still theirs.
  void OnRequestRefused(std::string_view event, const std::string& reason);
  // A pawn of some seat is walking on this board (a move is playing out).
  bool PawnWalking() const;
  // This board is still playing out what the server sent before: a pawn walks, a die rolls, or a
  // seat checks its moves after a roll. The server's turn messages wait until it is done.
  bool BoardBusy() const;
  // Longest wait of a turn message for a busy board, in seconds of game time; after it the
  // message is taken up anyway (a board stuck mid-animation must not stop the match).
  float turnMessageWaitLimit = 10;
  // The holder's die on this board has rolled or is rolling: its turn is under way.
  bool HolderMidTurn() const;

  // GAME_END's "ranking" (players best first, each with its "userid"), when the server sends one,
  // becomes Ranking as board positions, seats it leaves out following in seat order; false (and
  // Ranking untouched) when there is none or it names no seat.
  bool RankingFromServer(const net::Json& evt);

  // ---- Connection resilience (LudoRoundResilience.cpp)
  // The connection is lost / back: pause the board with the reconnect countdown, or reconnect.
  void ShowWarning();
  void HidenWarning();
  void GetReconnect(const net::Json& evt);
  void OnGameStateSync(const net::Json& evt);
  void GetPausedResult(const net::Json& evt);
  void GetResumedResult(const net::Json& evt);
  void OnOpponentDisconnected(const net::Json& evt);
  void OnGameAlreadyEnded(const net::Json& evt);
  void OnHeartbeatAck(const net::Json& evt);
  // The reconnect countdown's label ("Reconnecting... 00:SS"); DisconnectedPanel/Timer when unset.
  engine::Label* Timer = nullptr;
  // On-screen log of the reconnection steps (optional).
  engine::Label* log = nullptr;
  bool _gameStateRequested = false;
  // Longest time the countdown waits for the connection before leaving the match.
  float reconnectLimitSeconds = 60;

  // ---- Results (LudoRoundResults.cpp)
  void OnRank(int winner) override;
  void OnSeatFinished(int seat) override;
  void ShowGameOverScreen();
  void ShowRankResult(const std::string& outerid);
  void OnGetEndGameResult(const net::Json& evt);
  void CloseRankingPanel();
  void ClickExitGame();
  void ClickYes();
  void ClickNo();
  void UserForceLeaveGame();
  void LeaveGame() override;
  void ExitGameScene();
  void CancelGame();
  void GameForceEnd();
  void OnGetLeaveRoomResult(const net::Json& evt);
  void OnGetExitGame(const net::Json& evt);
  void GetUpdateUserInfoResult(const net::Json& evt);
  void Click_PrizePool();
  void Click_Gotit();
  void AddGameHistory(float point, const std::string& status);
  void UpdateUserInfo(float money);
  void UpdateJackpotInfo();
  // Counts the MyPoints label up from `current` to `target` in 0.8 s.
  void Count(float target, float current);
  // The prize of each place: more than two players [WinAmt_4_1, WinAmt_4_2, WinAmt_4_3, 0], two
  // players [RoomWinMoney, 0]; a place beyond the list wins 0.
  std::vector<float> PrizeList() const;
  float PrizeOf(int place) const;
  // The result panel is showing.
  bool resultShown() const;

  // ---- Hooks for the online and resilience issues (LudoRoundOnline.cpp, LudoRoundResilience.cpp)
  // Registers the match handlers of the server events on `socket` (each id kept for DisableEvents).
  void RegisterMatchHandlers();
  // The heartbeat (every match) and the connection watch (online), started when the controller starts.
  void StartHeartbeat();
  void StartConnectionWatch();

  // Sees every request the round sends (before the socket, which drops it when not connected);
  // for tools and tests.
  std::function<void(std::string_view event, const net::Json& payload)> onEmit;
  // Sees each turn-holder answer when the board takes it up, before it changes anything;
  // `applied` is false when the answer was stale and dropped. For tools and tests.
  std::function<void(const net::Json& evt, bool applied)> onTurnAnswer;
  // Sees every refusal of a roll or move request of this board (the request's event, the reason).
  std::function<void(std::string_view event, const std::string& reason)> onRefusal;
  // The result has been shown (ShowRankResult ran).
  bool matchOver() const { return matchOver_; }

  bool IsAnyPanelOpen() const override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  // Set-up steps.
  void LayOutBoard();
  void LayOutFourSeatBoard();
  void LayOutSixSeatBoard();
  void SetUpDice();
  void SetUpMode();
  void NameSeats();
  void AddSeat(LudoPlayerController* seat);
  void SetUpComputerPlayer();
  // Emits through the socket when there is one (dropped with a log line when not connected).
  void Emit(std::string_view event, const JsonRequest& request);
  int SeatOfUser(const std::string& userid) const;
  int SeatIndexOfPosition(int position) const;
  LudoPlayerController* LocalSeat() const;
  void PauseSeats();
  void BuildRankRows();
  void ReportLocalResult(int place);
  void ShowResultLine(int place);
  void StartStopAll();

  static engine::Routine LoaderRoutine(engine::Handle<LudoRoundController> self, float seconds);
  static engine::Routine TurnTimeoutRoutine(engine::Handle<LudoRoundController> self, float seconds);
  static engine::Routine PlayTimerRoutine(engine::Handle<LudoRoundController> self);
  static engine::Routine StopAllRoutine(engine::Handle<LudoRoundController> self);
  static engine::Routine CountRoutine(engine::Handle<LudoRoundController> self, float target, float current);
  static engine::Routine MenuReturnRoutine(engine::Handle<LudoRoundController> self);

  // Online turn and connection state (LudoRoundOnline.cpp, LudoRoundResilience.cpp).
  void ApplySeatReports(const std::vector<online::SeatReport>& seats);
  // Steps common to both turn announcements: log, stop the fall-back, start the match clock, lift the cover.
  void BeginAnnouncement(const std::string& logLine);
  void ReleaseOtherSeats(const std::string& holder);
  bool AnnouncementIsStale(const std::string& holder, int dice, std::optional<int> turn = std::nullopt);
  // The local user holds the turn on this board and it has taken up every message about turns.
  bool LocalHoldsTurn() const;
  void StartReconnectCountdown();
  void StopReconnectCountdown();
  void AppendLog(const std::string& line);
  static engine::Routine ConnectionWatch(engine::Handle<LudoRoundController> self);
  static engine::Routine ReconnectCountdown(engine::Handle<LudoRoundController> self);
  static engine::Routine ShowWarningLater(engine::Handle<LudoRoundController> self);
  static engine::Routine Reconnection(engine::Handle<LudoRoundController> self, std::string oldSocketId);
  static engine::Routine ContinueRoutine(engine::Handle<LudoRoundController> self, int roomid, std::string status,
                                         int path, std::string mover, std::string reconnecter);
  static engine::Routine GraceEnd(engine::Handle<LudoRoundController> self, double until);
  engine::RoutineHandle reconnectCountdown_, graceEnd_;
  // The roll of the current turn has been shown (a move echo before it is out of order); the
  // local user's move of this turn has been sent (a second tap sends nothing).
  bool rollSeen_ = false;
  bool moveSent_ = false;
  // The local user's roll of this turn has been sent; the server said this turn is no longer the
  // local user's (a refusal): until the next announcement a tap sends nothing.
  bool rollSent_ = false;
  bool turnGone_ = false;
  // The server's count of the turn this board gave out last, and of the last one it played out
  // (when the server sends counts): an answer naming a turn already played out here is stale.
  std::optional<int> givenTurn_, endedTurn_;
  // This board has played its turn out and asked for the next holder, with no answer yet.
  bool awaitingTurn_ = false;
  // Turn-holder requests sent on this connection with no answer yet, and how many of those
  // answers describe a turn this board has already taken up from the holder's roll (dropped
  // when they come: the board asks again when that turn ends).
  int asksOutstanding_ = 0;
  int staleAnswers_ = 0;

  // The server's turn messages in the order they came, while the board is busy.
  using MessageHandler = void (LudoRoundController::*)(const net::Json&);
  struct PendingMessage {
    const char* event;
    MessageHandler handler;
    net::Json payload;
    double since;
  };
  std::deque<PendingMessage> pendingMessages_;
  // Runs the handler now when nothing waits and the board is not busy, else queues it.
  void TakeTurnMessage(const char* event, MessageHandler handler, const net::Json& payload);
  void DrainTurnMessages();
  void RunTurnMessage(const PendingMessage& message);
  // The requests in flight on a lost connection will get no answer.
  void ForgetAsks();
  // REQ_RESUME for the local user, logging `logLine` once sent.
  void SendResume(const std::string& logLine);
  // The "Lose" of a player leaving the match; false (nothing sent) once its result was reported.
  bool ReportLeftMatch();


  engine::RoutineHandle turnTimer_;
  engine::RoutineHandle playTimer_;
  std::vector<std::pair<std::string, std::uint64_t>> handlers_;
  bool matchOver_ = false;
  bool resultReported_ = false;  // the match's history entry went out
  bool resumeOwed_ = false;      // a REQ_PAUSE went out and its REQ_RESUME not yet
  bool claimed_ = false;
};
