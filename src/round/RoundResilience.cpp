// RoundResilience: heartbeat, connection watch and reconnect countdown, reconnection and state
// sync, pause and resume notices, other players going away and coming back.
#include "round/RoundResilience.h"

#include <cmath>
#include <cstdio>

#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/JsonRequest.h"
#include "board/LudoDiceController.h"
#include "board/LudoPathController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "board/MatchRules.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "net/SocketIOClient.h"
#include "round/LudoRoundController.h"
#include "round/OnlineSignIn.h"
#include "round/OnlineTurnMessages.h"

namespace {

// Length of the grace window in seconds on the engine's real-time clock: opened at 100.0 it closes
// at 105.0, and GraceEnd sleeps until that same moment.
constexpr float kGraceSeconds = 5.0f;

bool OnlineMatch() { return IsOnlineWifi(GameManager::Instance()->_Wifi); }

// Seat of the last profile entry naming `userid`; 0 when none does.
int LastSeatOfUserDetail(const LudoRoundController& round, const std::string& userid) {
  // The loop does not stop at a match, so a user id held by entries 1 and 3 gives 3. Both sizes
  // bound the index, so the result fits PlayerControllers whenever that list is not empty. An
  // unknown user also gives 0, which a caller cannot tell from a real match at seat 0.
  int found = 0;
  for (size_t i = 0; i < round.UserDetails.size() && i < round.PlayerControllers.size(); ++i)
    if (round.UserDetails[i].userid == userid) found = static_cast<int>(i);
  return found;
}

// "Reconnecting... 00:SS": whole seconds, halves to even, at least two digits.
std::string CountdownText(float seconds) {
  const long whole = std::lrint(seconds);  // default rounding mode: halves to even
  char buf[48];
  // Seconds are not carried into minutes: 7.2 reads "00:07", while 59.6 and the default limit of
  // 60 both read "00:60".
  std::snprintf(buf, sizeof buf, "Reconnecting... 00:%02ld", whole);
  return buf;
}

}  // namespace

// Runs as long as the round does. It holds a handle rather than a plain pointer because the round
// can go away during a wait, so the handle is tested again after each one.
engine::Routine RoundResilience::Heartbeat(engine::Handle<LudoRoundController> self) {
  while (self) {
    co_await engine::WaitRealSeconds(5.0f);
    if (!self) co_return;
    // A lost connection just skips this beat. The loop goes on, so beats resume by themselves
    // after a reconnection and StartHeartbeat need not be called again.
    if (!self->socket || !self->socket->IsConnected()) continue;
    try {
      GameManager& gm = *GameManager::Instance();
      JsonRequest request;
      request.Add("roomid", gm.RoomID).Add("userid", gm.UserID);
      // An exception thrown here would end the loop for the rest of the match; caught and logged,
      // it costs one beat.
      self->socket->Emit("HEARTBEAT", request.json());
    } catch (const std::exception& e) {
      engine::LogWarning(std::string("Heartbeat emit failed: ") + e.what());
    }
  }
}

void RoundResilience::StartHeartbeat() {
  if (!round_.socket) return;
  // Remembered while the connection is up, because after a drop Reconnection has to name the old
  // session to the server.
  socketID_ = round_.socket->SessionId();
  round_.StartRoutine(Heartbeat(engine::Handle<LudoRoundController>(&round_)));
}

// An acknowledgement changes nothing: ConnectionWatch judges the connection by the socket's own
// IsConnected.
void RoundResilience::OnHeartbeatAck(const net::Json&) {}

bool RoundResilience::InsideReconnectGrace() const {
  // The window closes by time alone, while justReconnected_ stays set until EndReconnectGrace. The
  // two can therefore differ: after the deadline this is false and justReconnected() is still
  // true.
  return justReconnected_ && engine::Time::realtimeSinceStartup() < reconnectGraceUntil_;
}

// ---- Connection watch

void RoundResilience::StartConnectionWatch() {
  // The scene is searched just for what was not set beforehand. Panel and label may both stay
  // null; the code that uses them checks.
  if (!round_.DisconnectedPanel) round_.DisconnectedPanel = engine::GameObject::Find("UI Root/Camera/DisconnectedPanel");
  if (!Timer && round_.DisconnectedPanel)
    if (engine::GameObject* t = round_.DisconnectedPanel->child("Timer")) Timer = t->GetComponent<engine::Label>();
  if (round_.socket) round_.StartRoutine(ConnectionWatch(engine::Handle<LudoRoundController>(&round_)));
}

// Polls the socket once a frame. ShowWarning and HidenWarning each return at once unless
// isConnected_ has to change, so a drop that lasts 300 frames still pauses the board and starts
// its countdown once.
engine::Routine RoundResilience::ConnectionWatch(engine::Handle<LudoRoundController> self) {
  while (self) {
    if (self->socket) {
      if (self->socket->IsConnected()) self->resilience().HidenWarning();
      else self->resilience().ShowWarning();
    }
    co_await engine::NextFrame();
  }
}

void RoundResilience::ShowWarning() {
  if (!isConnected_) return;
  // The flag changes before the check for a shown result, so that HidenWarning notices the
  // connection's return even when no warning was put up.
  isConnected_ = false;
  // Answers to requests in flight are lost with the connection.
  round_.turns().ForgetAsks();
  if (round_.resultShown()) return;
  // The board stays stopped until Replay: GetReconnect calls it once the server reports this room,
  // or HidenWarning does in a match that is not online.
  round_.StopPlay();
  round_.StartRoutine(ShowWarningLater(engine::Handle<LudoRoundController>(&round_)));
}

engine::Routine RoundResilience::ShowWarningLater(engine::Handle<LudoRoundController> self) {
  co_await engine::NextFrame();
  // Back already, or the result came up meanwhile: nothing to show.
  if (!self || self->resilience().isConnected_ || !OnlineMatch() || self->resultShown()) co_return;
  if (engine::GameObject* panel = self->DisconnectedPanel) {
    // The panel carries one notice for this board's own loss and one for the opponent's. Both are
    // set here, so that a notice left on earlier does not show beside the right one.
    panel->SetActive(true);
    if (engine::GameObject* mine = panel->child("MyConnectError")) mine->SetActive(true);
    if (engine::GameObject* other = panel->child("OpponentConnectError")) other->SetActive(false);
  }
  // Started even without a panel: the limit for leaving the match holds whether or not the player
  // can see the count.
  self->resilience().StartReconnectCountdown();
}

void RoundResilience::HidenWarning() {
  if (isConnected_) return;
  isConnected_ = true;
  if (round_.DisconnectedPanel) round_.DisconnectedPanel->SetActive(false);
  if (Timer) Timer->gameObject()->SetActive(false);
  StopReconnectCountdown();
  // An online board waits for the server's state before it plays on; any other match has nothing
  // to fetch and resumes at once. socketID_ still names the dropped connection here, and the
  // routine takes it by value, so its later update of the member does not change what is sent.
  if (OnlineMatch()) round_.StartRoutine(Reconnection(engine::Handle<LudoRoundController>(&round_), socketID_));
  else round_.Replay();
}

void RoundResilience::StartReconnectCountdown() {
  // Ends a countdown still running, so that two of them do not write to the same label and both
  // leave the match.
  StopReconnectCountdown();
  reconnectCountdown_ = round_.StartRoutine(ReconnectCountdown(engine::Handle<LudoRoundController>(&round_)));
}

void RoundResilience::StopReconnectCountdown() {
  if (reconnectCountdown_.running()) round_.StopRoutine(reconnectCountdown_);
}

engine::Routine RoundResilience::ReconnectCountdown(engine::Handle<LudoRoundController> self) {
  if (engine::Label* timer = self->resilience().Timer) timer->gameObject()->SetActive(true);
  // Counts up from 0 towards reconnectLimitSeconds, although the label belongs to a countdown.
  float counter = 0;
  while (self) {
    RoundResilience& r = self->resilience();
    // Tested before the limit, so a connection that returns in the very frame the limit is reached
    // keeps the player in the match.
    if (self->socket && self->socket->IsConnected()) {
      engine::Log("[NET] CheckDisconnectTime — socket alive again, exiting loop.");
      co_return;
    }
    if (r.Timer) r.Timer->text = CountdownText(counter);
    if (counter >= r.reconnectLimitSeconds) {
      engine::LogWarning("[NET] No reconnect within " + std::to_string(static_cast<int>(r.reconnectLimitSeconds)) +
                         "s — exiting game.");
      self->results().ExitGameScene();
      co_return;
    }
    co_await engine::NextFrame();
    // Unscaled time keeps the count running at real speed even if the game's time scale is lowered
    // or stopped.
    counter += engine::Time::unscaledDeltaTime();
  }
}

// ---- Reconnection

engine::Routine RoundResilience::Reconnection(engine::Handle<LudoRoundController> self, std::string oldSocketId) {
  {
    const GameManager& gm = *GameManager::Instance();
    // A new connection acts for nobody until it signs in again; the server takes the account over
    // from the dropped connection, then seats it again on RECONNECTED.
    if (std::optional<JsonRequest> signIn = SignInRequestFromAppState(gm)) self->Emit("REQ_LOGIN", *signIn);
    JsonRequest request;
    // old_socketID names the connection that was lost, not the new one the request travels on.
    request.Add("roomid", gm.RoomID).Add("username", gm.UserName).Add("userid", gm.UserID).Add("old_socketID", oldSocketId);
    self->Emit("RECONNECTED", request);
  }
  self->resilience().AppendLog("RECONNECTED sent");
  // The app came back while the connection was down: the others still see the seat away.
  if (self->resilience().resumeOwed_ && !engine::Engine::Get().applicationPaused())
    self->resilience().SendResume("[NET] REQ_RESUME sent after the reconnection");
  co_await engine::NextFrame();
  if (!self) co_return;
  // Updated after RECONNECTED was built from the old id; the next drop will then name this
  // connection.
  if (self->socket) self->resilience().socketID_ = self->socket->SessionId();
  co_await engine::WaitSeconds(0.5f);
  // The flag is shared by overlapping runs of this routine after quick drops. If one run asks at
  // 0.5 s and holds the flag until 1.5 s, another that gets here at 1.2 s gives up, so one sync
  // request goes out instead of two.
  if (!self || self->resilience().gameStateRequested_) co_return;
  self->resilience().gameStateRequested_ = true;
  JsonRequest sync;
  sync.Add("roomid", GameManager::Instance()->RoomID).Add("userid", GameManager::Instance()->UserID);
  self->Emit("REQ_GAME_STATE_SYNC", sync);
  co_await engine::WaitSeconds(1.0f);
  if (self) self->resilience().gameStateRequested_ = false;
}

void RoundResilience::GetReconnect(const net::Json& evt) {
  GameManager& gm = *GameManager::Instance();
  online::StateReport r = online::ReadStateReport(evt);
  // A report without a holder or a die value leaves what the board already knows in place.
  if (!r.turnuser.empty()) round_.turnuser = r.turnuser;
  if (r.dice) round_.diceNumber = *r.dice;
  StopReconnectCountdown();
  if (r.roomid == gm.RoomID) {
    round_.Replay();
    if (round_.DisconnectedPanel) round_.DisconnectedPanel->SetActive(false);
  }
  const bool mine = r.reconnecter == gm.UserID;
  if (mine) {
    justReconnected_ = true;
    // The deadline is stored before GraceEnd starts, because the routine gets it by value and must
    // wake at the moment InsideReconnectGrace turns false.
    reconnectGraceUntil_ = engine::Time::realtimeSinceStartup() + kGraceSeconds;
    engine::Log("[RECONNECT] grace window opened for me.");
    // A state sync after the reconnection opens the window again: one ask when the last closes.
    if (graceEnd_.running()) round_.StopRoutine(graceEnd_);
    graceEnd_ = round_.StartRoutine(GraceEnd(engine::Handle<LudoRoundController>(&round_), reconnectGraceUntil_));
  }
  const bool holding = round_.turnuser == gm.UserID;
  // True when exactly one of the two holds. If the local user came back and another user holds the
  // turn, the routine carries on the interrupted turn. If the local user holds it and somebody
  // else came back, the routine starts but stops at its own check. A local user who came back and
  // holds the turn gets no automatic play.
  if (mine != holding)
    round_.StartRoutine(ContinueRoutine(engine::Handle<LudoRoundController>(&round_), r.roomid, r.status, r.path,
                                        r.mover, r.reconnecter));
}

// The board that came back missed the turns played meanwhile and no seat of it holds a turn: when
// the grace window closes it asks once for the turn holder, whose answer brings every seat's pawns
// into line. A board that got a turn meanwhile asks nothing (a repeated hand-out would restart it).
engine::Routine RoundResilience::GraceEnd(engine::Handle<LudoRoundController> self, double until) {
  co_await engine::WaitRealSeconds(static_cast<float>(until - engine::Time::realtimeSinceStartup()));
  // The round may be gone or the match decided by the time the window closes; then nobody is asked
  // for a turn.
  if (!self || self->matchOver() || GameManager::Instance()->EndGame) co_return;
  for (LudoPlayerController* seat : self->PlayerControllers)
    if (seat->DiceController && seat->DiceController->isTurn) co_return;
  self->SetTurnUser();
}

void RoundResilience::OnGameStateSync(const net::Json& evt) {
  engine::Log("[STATE] GAME_STATE_SYNC received — forwarding to GetReconnect path");
  try {
    // A state sync is read exactly like a reconnection report, so one that names the local user as
    // the reconnecter also opens the grace window again.
    GetReconnect(evt);
  } catch (const std::exception& e) {
    engine::LogWarning(std::string("OnGameStateSync error: ") + e.what());
  }
}

engine::Routine RoundResilience::ContinueRoutine(engine::Handle<LudoRoundController> self, int roomid,
                                                 std::string status, int path, std::string mover,
                                                 std::string reconnecter) {
  co_await engine::NextFrame();
  if (!self || roomid != GameManager::Instance()->RoomID) co_return;
  // Another player came back while the local user holds the turn: the local board plays on.
  if (reconnecter != GameManager::Instance()->UserID) co_return;
  // LastSeatOfUserDetail answers 0 for an unknown user, which is a usable index only when there is
  // at least one seat.
  if (self->PlayerControllers.empty()) co_return;
  // The turn has passed on from the reported mover, so the reported pawn move is out of date. At
  // most the present holder's die is rolled, and just when it has the turn and has not rolled yet,
  // which prevents a second roll.
  if (self->turnuser != mover) {
    LudoPlayerController* holder = self->PlayerControllers[LastSeatOfUserDetail(*self.get(), self->turnuser)];
    LudoDiceController* die = holder->DiceController;
    if (die && die->isTurn && !die->isRolled) {
      die->Dice_Roll();
      self->resilience().AppendLog("continue: roll of " + self->turnuser);
    }
    co_return;
  }
  const int i = LastSeatOfUserDetail(*self.get(), mover);
  LudoDiceController* die = self->PlayerControllers[i]->DiceController;
  if (!die) co_return;
  // Three cases: a die with the turn and no roll is rolled first; a die already rolled goes
  // straight on to the pawn move; a die with neither has nothing to continue.
  if (die->isTurn && !die->isRolled) {
    die->Dice_Roll();
    self->resilience().AppendLog("continue: roll of " + mover);
    // The pawn move below needs a finished roll, so the routine gives the die four seconds. The
    // round can end meanwhile, hence the check after it.
    co_await engine::WaitSeconds(4.0f);
    if (!self) co_return;
  } else if (!die->isRolled) {
    co_return;
  }
  if (path == online::StateReport::kNoPendingMove) co_return;
  LudoPlayerController* seat = self->PlayerControllers[i];
  // The status decides which list `path` indexes: PawnsStatic for "startmove", PawnsMoved for
  // "pathmove". Path 2 with two pawns in the chosen list is out of range and moves nothing, as
  // does any other status.
  if (status == "startmove") {
    if (path >= 0 && path < static_cast<int>(seat->PawnsStatic.size())) {
      self->PlayServerYardMove(seat->PawnsStatic[path]);
      self->resilience().AppendLog("continue: startmove " + std::to_string(path));
    }
  } else if (status == "pathmove") {
    if (path >= 0 && path < static_cast<int>(seat->PawnsMoved.size()))
      if (LudoPathController* square = seat->PawnsMoved[path]->CurrentSquare()) {
        self->SquareChosen(square);
        self->resilience().AppendLog("continue: pathmove " + std::to_string(path));
      }
  }
}

void RoundResilience::AppendLog(const std::string& line) {
  engine::Log("[RECONNECT] " + line);
  // Each step adds a line to the label, and the text is not cleared here. Without a label the step
  // still reaches the engine log.
  if (log) log->text += line + "\n";
}

// ---- Pause and resume

// Every REQ_PAUSE that went out is followed by its REQ_RESUME: when the app comes back while the
// connection is down, the reconnection routine sends the resume it owes once the seat is back.
void RoundResilience::OnApplicationPause(bool paused) {
  // Returning to the app while the connection is down stops here with resumeOwed_ untouched, which
  // is how Reconnection learns that a resume is still due.
  if (!OnlineMatch() || !round_.socket || !round_.socket->IsConnected()) return;
  GameManager& gm = *GameManager::Instance();
  if (paused) {
    try {
      JsonRequest request;
      request.Add("roomid", gm.RoomID).Add("outerName", gm.UserName).Add("outerID", gm.UserID).Add("Timer", gm.Timer);
      round_.Emit("REQ_PAUSE", request);
      // Set after Emit has returned, so a pause that failed to go out leaves no resume owed.
      resumeOwed_ = true;
      engine::Log("[NET] OnApplicationPause(true) → REQ_PAUSE sent");
    } catch (const std::exception& e) {
      engine::LogWarning(std::string("REQ_PAUSE emit failed: ") + e.what());
    }
    return;
  }
  SendResume("[NET] OnApplicationPause(false) → REQ_RESUME sent");
  // The sync has its own try block, and SendResume catches its own errors, so a failed resume does
  // not hold back the request for the current state.
  try {
    JsonRequest sync;
    sync.Add("roomid", gm.RoomID).Add("userid", gm.UserID);
    round_.Emit("REQ_GAME_STATE_SYNC", sync);
    engine::Log("[NET] OnApplicationPause(false) → REQ_GAME_STATE_SYNC sent");
  } catch (const std::exception& e) {
    engine::LogWarning(std::string("GAME_STATE_SYNC emit failed: ") + e.what());
  }
}

void RoundResilience::SendResume(const std::string& logLine) {
  GameManager& gm = *GameManager::Instance();
  try {
    JsonRequest request;
    request.Add("roomid", gm.RoomID).Add("outerName", gm.UserName).Add("outerID", gm.UserID);
    round_.Emit("REQ_RESUME", request);
    // Cleared after Emit has returned. If it throws, the resume stays owed and the next
    // reconnection tries again.
    resumeOwed_ = false;
    engine::Log(logLine);
  } catch (const std::exception& e) {
    engine::LogWarning(std::string("REQ_RESUME emit failed: ") + e.what());
  }
}

void RoundResilience::GetPausedResult(const net::Json& evt) {
  GameManager& gm = *GameManager::Instance();
  engine::Log("pause result ga89f " + Global::PrintJsonObject(evt));
  if (round_.resultShown()) return;
  online::PauseNotice p = online::ReadPauseResult(evt);
  // Cleared before the room is compared, so a notice for another room leaves outerid() and
  // outerName() empty instead of naming an earlier player.
  outerid_.clear();
  outerName_.clear();
  if (p.roomid != gm.RoomID) return;
  outerid_ = p.outerid;
  outerName_ = p.outerName;
  engine::Log(outerName_ + " are now background status -------------");
  round_.showOuters(outerid_);
  // The seat shows its away mark until the player is back (HidenOut hides it).
  const int i = round_.SeatOfUser(outerid_);
  if (i >= 0 && i < static_cast<int>(round_.PlayerControllers.size()) && round_.PlayerControllers[i]->backmode)
    round_.PlayerControllers[i]->backmode->SetActive(true);
}

void RoundResilience::GetResumedResult(const net::Json& evt) {
  GameManager& gm = *GameManager::Instance();
  if (round_.resultShown()) return;
  online::ResumeNotice r = online::ReadResumeResult(evt);
  engine::Log("roomid > " + std::to_string(r.roomid));
  if (r.roomid != gm.RoomID) return;
  if (round_.DisconnectedPanel) round_.DisconnectedPanel->SetActive(false);
  round_.hidenOuters(r.outerID);
  if (r.outerID == gm.UserID) {
    // The seat whose time resumes is that of the turn holder, not of the user who came back.
    // SeatOfUser's answer is checked at both ends before it is used as an index.
    const int holder = round_.SeatOfUser(round_.turnuser);
    if (holder >= 0 && holder < static_cast<int>(round_.PlayerControllers.size()))
      round_.PlayerControllers[holder]->ResumedTime();
  }
  round_.turns().ApplySeatReports(r.allusers);
}

// ---- Others going away, an ended match

void RoundResilience::OnOpponentDisconnected(const net::Json& evt) {
  try {
    std::optional<std::string> id = online::ReadUserId(evt);
    // Without a user id there is no seat to mark. The turn itself is not touched here; the player
    // is just shown as away.
    if (!id) return;
    engine::LogWarning("[NET] opponent " + *id + " disconnected — server will skip their turn after watchdog.");
    round_.showOuters(*id);
  } catch (const std::exception& e) {
    engine::LogWarning(std::string("OnOpponentDisconnected error: ") + e.what());
  }
}

void RoundResilience::OnGameAlreadyEnded(const net::Json& evt) {
  try {
    const std::string message = online::ReadAlreadyEndedMessage(evt);
    engine::LogWarning("[NET] GAME_ALREADY_ENDED → " + message);
    // The server's word alone does not end a match this board still plays: the result is shown
    // when EndGame is already set. The empty argument makes ShowRankResult use the ranking, since
    // no user is named as having left.
    if (GameManager::Instance()->EndGame) round_.ShowRankResult("");
    else engine::LogWarning("[NET] Ignoring GAME_ALREADY_ENDED — local game still running.");
  } catch (const std::exception& e) {
    engine::LogWarning(std::string("OnGameAlreadyEnded error: ") + e.what());
  }
}
