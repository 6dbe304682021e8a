// OnlineTurnHandlers: the online turn protocol of a round: the requests a seat sends, the
// server's turn messages that every board plays, and the registration of the match's server handlers.
#include "round/OnlineTurnHandlers.h"

#include <algorithm>

#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/JsonRequest.h"
#include "board/LudoDiceController.h"
#include "board/LudoPathController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "board/MatchRules.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "net/Json.h"
#include "net/SocketIOClient.h"
#include "round/GameUIController.h"
#include "round/LudoRoundController.h"
#include "round/OnlineTurnMessages.h"
#include "round/RoundText.h"
#include "rules/OnlineIndex.h"

OnlineTurnHandlers::OnlineTurnHandlers(LudoRoundController& round) : round_(round) {}

namespace {

// A handler of one of the round's parts, called on the part of the round it is given.
template <class F>
auto Resilience(F part) {
  return [part](LudoRoundController& round, const net::Json& evt) { (round.resilience().*part)(evt); };
}
template <class F>
auto Results(F part) {
  return [part](LudoRoundController& round, const net::Json& evt) { (round.results().*part)(evt); };
}
template <class F>
auto Turns(F part) {
  return [part](LudoRoundController& round, const net::Json& evt) { (round.turns().*part)(evt); };
}

}  // namespace

void OnlineTurnHandlers::RegisterMatchHandlers() {
  if (!round_.socket) return;
  auto on = [this](const char* event, MessageHandler handler) {
    auto id = round_.socket->On(event, [h = engine::Handle<LudoRoundController>(&round_), handler](const net::Json& payload) {
      if (h) handler(*h.get(), payload);
    });
    handlers_.emplace_back(event, id);
  };
  // The messages that change whose turn it is or where the pawns stand are taken up in order,
  // each once the board has played out the ones before it. A refusal of this board's own roll or
  // move changes neither and is shown at once.
  auto inTurn = [this](const char* event, MessageHandler handler) {
    const std::string_view name(event);
    const bool answersOwnRequest = name == "REQ_ROLL_DICE_RESULT" || name == "REQ_MOVE_TOKEN_RESULT";
    const std::string request(name.substr(0, name.size() - std::string_view("_RESULT").size()));
    auto id = round_.socket->On(event, [h = engine::Handle<LudoRoundController>(&round_), event, handler,
                                        answersOwnRequest, request](const net::Json& payload) {
      if (!h) return;
      OnlineTurnHandlers& turns = h->turns();
      if (answersOwnRequest) {
        if (std::optional<std::string> reason = online::ReadRefusal(payload)) return turns.OnRequestRefused(request, *reason);
      }
      turns.TakeTurnMessage(event, handler, payload);
    });
    handlers_.emplace_back(event, id);
  };
  inTurn("RECONNECT_RESULT", Resilience(&RoundResilience::GetReconnect));
  inTurn("REQ_TURNUSER_RESULT", Turns(&OnlineTurnHandlers::OnGetTurnUser));
  inTurn("REQ_NEXT_TURN", Turns(&OnlineTurnHandlers::OnGetNextTurn));
  inTurn("REQ_ROLL_DICE_RESULT", Turns(&OnlineTurnHandlers::OnGetRollDiceResult));
  inTurn("REQ_MOVE_TOKEN_RESULT", Turns(&OnlineTurnHandlers::OnGetMoveTokenResult));
  on("REQ_LEAVE_ROOM_RESULT", Results(&RoundResults::OnGetLeaveRoomResult));
  on("REQ_AUTO_RESULT", Turns(&OnlineTurnHandlers::OnGetAUTOResult));
  on("GAME_END", Results(&RoundResults::OnGetEndGameResult));
  on("GET_USERINFO_RESULT", &LudoRoundController::GetUserInfoResult);
  on("REQ_UPDATE_USERINFO_RESULT", Results(&RoundResults::GetUpdateUserInfoResult));
  inTurn("REQ_PAUSE_RESULT", Resilience(&RoundResilience::GetPausedResult));  // in order with the resume notices
  inTurn("REQ_RESUME_RESULT", Resilience(&RoundResilience::GetResumedResult));
  on("EXIT_GAME", Results(&RoundResults::OnGetExitGame));
  on("OPPONENT_DISCONNECTED", Resilience(&RoundResilience::OnOpponentDisconnected));
  inTurn("PLAYER_OUT", Turns(&OnlineTurnHandlers::OnPlayerOut));
  on("TURN_TIMER_UPDATE", Turns(&OnlineTurnHandlers::OnTurnTimerUpdate));
  inTurn("TURN_SKIPPED", Turns(&OnlineTurnHandlers::OnTurnSkipped));
  inTurn("GAME_STATE_SYNC", Resilience(&RoundResilience::OnGameStateSync));
  on("HEARTBEAT_ACK", Resilience(&RoundResilience::OnHeartbeatAck));
  on("GAME_ALREADY_ENDED", Resilience(&RoundResilience::OnGameAlreadyEnded));
}

bool OnlineTurnHandlers::BoardBusy() const {
  if (PawnWalking()) return true;
  for (const LudoPlayerController* seat : round_.PlayerControllers) {
    if (seat->moveCheckPending()) return true;
    if (const LudoDiceController* die = seat->DiceController; die && die->rollShowing()) return true;
  }
  return false;
}

void OnlineTurnHandlers::TakeTurnMessage(const char* event, const MessageHandler& handler, const net::Json& payload) {
  // The protocol lives in the round with these handlers: the bound handler never outlives it.
  auto run = [this, handler](const net::Json& p) { handler(round_, p); };
  protocol_.Take(event, run, payload, BoardBusy(), engine::Time::unscaledTime());
}

void OnlineTurnHandlers::DrainTurnMessages() {
  if (!protocol_.MessagesWait()) return;
  protocol_.Drain([this] { return BoardBusy(); }, [this] { return round_.matchOver(); }, engine::Time::unscaledTime(),
                      round_.turnMessageWaitLimit);
}

void OnlineTurnHandlers::ForgetAsks() { protocol_.ForgetAsks(); }

void OnlineTurnHandlers::DisableEvents() {
  if (round_.socket)
    for (const auto& [event, id] : handlers_) round_.socket->Off(event, id);
  handlers_.clear();
}

void OnlineTurnHandlers::SetTurnUser() {
  GameManager& gm = *GameManager::Instance();
  if (round_.resilience_.InsideReconnectGrace()) {
    engine::LogWarning("[TURN] REQ_TURNUSER skipped — inside reconnect grace.");
    return;
  }
  round_.resilience_.EndReconnectGrace();
  engine::Log("Sending REQ_TURNUSER to server...");
  auto positions = [](const std::vector<LudoPawnController*>& pawns) {
    std::vector<int> out;
    for (const LudoPawnController* p : pawns) out.push_back(p->currentPath);
    return rules::JoinPositions(out);
  };
  JsonRequest request;
  request.Add("roomid", gm.RoomID).Add("dice", round_.MoveSteps).Add("username", gm.UserName).Add("userid", gm.UserID);
  const int mine = round_.SeatOfUser(gm.UserID);
  if (mine >= 0 && mine < static_cast<int>(round_.PlayerControllers.size())) {
    const LudoPlayerController* s = round_.PlayerControllers[mine];
    request.Add("myTimechance", s->timeChance)
        .Add("pawns_moved", positions(s->PawnsMoved))
        .Add("pawns_statics", positions(s->PawnsStatic))
        .Add("pawns_completed", positions(s->PawnsCompleted));
  }
  const int holder = round_.SeatOfUser(round_.turnuser);
  if (holder >= 0 && holder < static_cast<int>(round_.PlayerControllers.size())) {
    const LudoPlayerController* s = round_.PlayerControllers[holder];
    request.Add("turnuserTimechance", s->timeChance)
        .Add("pawns_turn_moved", positions(s->PawnsMoved))
        .Add("pawns_turn_statics", positions(s->PawnsStatic))
        .Add("pawns_turn_completed", positions(s->PawnsCompleted))
        .Add("turnuser", round_.turnuser);
  }
  round_.Emit("REQ_TURNUSER", request);
  protocol_.Asked(round_.socket && round_.socket->IsConnected());
}

void OnlineTurnHandlers::Roll_Event() {
  GameManager& gm = *GameManager::Instance();
  engine::Log(round_.turnuser + " Roll Dice " + std::to_string(round_.rollEvent));
  if (round_.turnuser != gm.UserID) return;
  // One roll per turn, and only while the turn is the local user's on this board.
  if (!LocalMayRoll()) {
    engine::Log("[TURN] roll not sent: the local user may not roll now");
    return;
  }
  JsonRequest request;
  request.Add("roomid", gm.RoomID).Add("roller", round_.turnuser).Add("dice", round_.diceNumber);
  round_.Emit("REQ_ROLL_DICE", request);
  round_.rollEvent += 1;
  protocol_.RollSent();
}

bool OnlineTurnHandlers::LocalHoldsTurn() const {
  GameManager& gm = *GameManager::Instance();
  if (round_.matchOver() || gm.EndGame || protocol_.turnGone() || protocol_.awaiting()) return false;
  if (!round_.socket || !round_.socket->IsConnected() || !round_.resilience_.isConnected()) return false;
  if (round_.TurnId != 0 || round_.turnuser.empty() || round_.turnuser != gm.UserID || round_.PlayerControllers.empty()) return false;
  const LudoDiceController* die = round_.PlayerControllers[0]->DiceController;
  if (!die || !die->isTurn) return false;
  // A message about turns waits for this board (it plays a move out): the turn may be over. Only
  // the echo of the local user's own roll may wait while the local user moves.
  return protocol_.OnlyRollEchoesWait();
}

bool OnlineTurnHandlers::LocalMayRoll() const {
  if (!IsOnlineWifi(GameManager::Instance()->_Wifi)) return true;
  return LocalHoldsTurn() && !protocol_.rollSent() && !protocol_.rollSeen();
}

bool OnlineTurnHandlers::LocalMayMove() const {
  GameManager& gm = *GameManager::Instance();
  if (!IsOnlineWifi(gm._Wifi)) return true;
  if (!LocalHoldsTurn() || protocol_.moveSent() || round_.PawnMoved() || PawnWalking()) return false;
  // The move follows the roll: this board has sent it or shown the server's, and settled the value.
  const LudoDiceController* die = round_.PlayerControllers[0]->DiceController;
  return (protocol_.rollSent() || protocol_.rollSeen()) && die->isRolled;
}

void OnlineTurnHandlers::Move_StartToken_Event(int tokenIndex) {
  GameManager& gm = *GameManager::Instance();
  if (round_.turnuser != gm.UserID) {
    engine::LogError("Check turnuser logic again");
    return;
  }
  // One move per turn, after the roll: the pawn moves when the server's echo arrives, so a second
  // tap before it would name a second move.
  if (!LocalMayMove()) {
    engine::Log("[TURN] move not sent: the local user may not move now");
    return;
  }
  protocol_.MoveSent();
  JsonRequest request;
  request.Add("roomid", gm.RoomID).Add("mover", round_.turnuser).Add("path", tokenIndex).Add("status", "startmove");
  round_.Emit("REQ_MOVE_TOKEN", request);
}

void OnlineTurnHandlers::Move_Token_Event(int tokenIndex) {
  GameManager& gm = *GameManager::Instance();
  if (round_.turnuser != gm.UserID && round_.TurnId != 0) {
    engine::LogError("Check turnuser logic again");
    return;
  }
  if (tokenIndex < 0) return;
  if (!LocalMayMove()) {
    engine::Log("[TURN] move not sent: the local user may not move now");
    return;
  }
  protocol_.MoveSent();
  JsonRequest request;
  request.Add("roomid", gm.RoomID).Add("mover", round_.turnuser).Add("path", tokenIndex).Add("status", "pathmove");
  round_.Emit("REQ_MOVE_TOKEN", request);
}

void OnlineTurnHandlers::ChangeAutoStatus(bool isAuto) {
  GameManager& gm = *GameManager::Instance();
  JsonRequest request;
  request.Add("roomid", gm.RoomID).Add("user", gm.UserName).Add("auto", isAuto);
  round_.Emit("REQ_AUTO", request);
}

// ---- The server's turn messages

void OnlineTurnHandlers::BeginAnnouncement(const std::string& logLine) {
  GameManager& gm = *GameManager::Instance();
  engine::Log(logLine);
  round_.StopTurnTimer();
  if (!round_.alreadyPlayedTimer && !gm.EndGame) round_.PlayTimer();
  round_.SetClockLapsed(false);
  round_.HideLoader();
  protocol_.NewTurn();
}

bool OnlineTurnHandlers::PawnWalking() const {
  for (const LudoPlayerController* seat : round_.PlayerControllers)
    for (const LudoPawnController* pawn : seat->AllPawns())
      if (pawn->walking()) return true;
  return false;
}

bool OnlineTurnHandlers::HolderMidTurn() const {
  const int i = round_.SeatOfUser(round_.turnuser);
  if (i < 0 || i >= static_cast<int>(round_.PlayerControllers.size())) return false;
  const LudoDiceController* die = round_.PlayerControllers[i]->DiceController;
  return die && die->isTurn && (die->isRolled || die->isRolling || die->rollShowing());
}

// Boards run apart a little: each asks for the holder when it has played a turn out and the server
// answers at once, so a board that runs behind may hear the next roll before its own answer, or
// its answer while it still plays a move out:
// - an announcement that comes while a move plays out here is stale by the time the move ends,
//   and the board asks again then;
// - an announcement of the turn that is already under way here (its roll shown) changes nothing
//   (the same holder and die, and the same turn count when the server sends counts);
// - an answer naming the turn this board has played out (its count, when the server sends one, is
//   the one given out last) comes while the server still times that turn: given out again it
//   would offer a roll or a move the server no longer takes. The server's push of the next turn
//   follows.
bool OnlineTurnHandlers::AnnouncementIsStale(const std::string& holder, int dice, std::optional<int> turn) {
  if (protocol_.NamesTurnPlayedOut(turn)) {
    engine::Log("[TURN] answer names turn " + std::to_string(*turn) + ", played out here: waiting for the next");
    return true;
  }
  if (PawnWalking()) {
    engine::Log("[TURN] announcement while a move plays out here: asking again when it has");
    return true;
  }
  const bool anotherTurn = protocol_.NamesAnotherTurn(turn);
  if (holder == round_.turnuser && dice == round_.diceNumber && HolderMidTurn() && !anotherTurn) {
    engine::Log("[TURN] announcement of the turn under way here: kept as it is");
    round_.StartTurnTimer();
    return true;
  }
  return false;
}

void OnlineTurnHandlers::ApplySeatReports(const std::vector<online::SeatReport>& seats) {
  for (const online::SeatReport& report : seats) {
    const int i = round_.SeatOfUser(report.userid);
    if (i < 0 || i >= static_cast<int>(round_.PlayerControllers.size())) continue;
    LudoPlayerController* seat = round_.PlayerControllers[i];
    seat->timeChance = report.timechance;
    seat->TimerCheck1();
    for (const std::string& p : report.moved) engine::Log("^^^ " + p);
    round_.UpdatePawnPositions(i, report.moved, report.statics, report.completed);
  }
}

// The server passes a turn on by itself (a skip, a time-out, a player away): the seat that held it
// on this board never finished its move, so its clock would run on and end the new holder's turn.
// Only the named holder may hold a turn.
void OnlineTurnHandlers::ReleaseOtherSeats(const std::string& holder) {
  const int keep = round_.SeatOfUser(holder);
  for (int i = 0; i < static_cast<int>(round_.PlayerControllers.size()); ++i) {
    LudoPlayerController* seat = round_.PlayerControllers[i];
    if (i == keep) continue;
    if (seat->clockRunning() || (seat->DiceController && seat->DiceController->isTurn)) seat->TurnOff();
  }
}

void OnlineTurnHandlers::OnGetTurnUser(const net::Json& evt) {
  protocol_.AnswerCame();
  // A refused request (the match is over, or not this room's) names no holder.
  if (evt.is_object() && evt.contains("result") && evt["result"] != "success") {
    engine::Log("[TURN] REQ_TURNUSER refused: " + Global::PrintJsonObject(evt));
    protocol_.DropStaleAnswer();
    return;
  }
  // Read whole before anything changes: a malformed announcement leaves the board as it is.
  online::TurnAnnouncement a = online::ReadTurnUserResult(evt);
  if (protocol_.DropStaleAnswer()) {
    engine::Log("[TURN] answer for a turn this board took up from the roll: dropped");
    if (round_.onTurnAnswer) round_.onTurnAnswer(evt, false);
    return;
  }
  const bool stale = AnnouncementIsStale(a.turnuser, a.dice, a.turn);
  if (round_.onTurnAnswer) round_.onTurnAnswer(evt, !stale);
  if (stale) return;
  BeginAnnouncement("OnGetTurnUser received: " + Global::PrintJsonObject(evt));
  protocol_.Given(a.turn);
  round_.turnuser = a.turnuser;
  round_.diceNumber = a.dice;
  ApplySeatReports(a.allusers);
  ReleaseOtherSeats(round_.turnuser);
  round_.AssignTurnToUser(round_.turnuser, round_.diceNumber);
  round_.StartTurnTimer();
}

void OnlineTurnHandlers::OnGetNextTurn(const net::Json& evt) {
  online::NextTurn n = online::ReadNextTurn(evt);
  if (AnnouncementIsStale(n.turnuser, n.dice)) return;
  BeginAnnouncement("OnGetNextTurn received: " + Global::PrintJsonObject(evt));
  protocol_.Given(n.turn);
  round_.turnuser = n.turnuser;
  round_.diceNumber = n.dice;
  ReleaseOtherSeats(round_.turnuser);
  round_.AssignTurnToUser(round_.turnuser, round_.diceNumber);
  round_.StartTurnTimer();
}

void OnlineTurnHandlers::OnGetRollDiceResult(const net::Json& evt) {
  online::RollResult r = online::ReadRollDiceResult(evt);
  const int i = round_.SeatOfUser(r.roller);
  if (i < 0 || i >= static_cast<int>(round_.PlayerControllers.size())) {
    engine::LogWarning("[TURN] roll of " + r.roller + " ignored: not seated here.");
    return;
  }
  // A board that has played its turn out and still waits for its answer hears the roll of the
  // next turn first: the server has moved on, and the roll names the holder (the same seat again
  // after a six). The answers still to come describe this turn or an earlier one; the board asks
  // again when this turn ends. Otherwise only the turn holder rolls: a roll for anyone else is out
  // of order and would steal the turn.
  if (protocol_.awaiting() && !PawnWalking()) {
    protocol_.RollBeforeAnswer();
    BeginAnnouncement("[TURN] roll of " + r.roller + " before this board's answer: the roller holds the turn");
    protocol_.Given(std::nullopt);
    round_.turnuser = r.roller;
    round_.diceNumber = r.dice;
    ReleaseOtherSeats(round_.turnuser);
    round_.AssignTurnToUser(round_.turnuser, round_.diceNumber);
  } else if (r.roller != round_.turnuser) {
    engine::LogWarning("[TURN] roll of " + r.roller + " ignored: " + round_.turnuser + " holds the turn.");
    return;
  }
  // The server speaks: the local fall-back counts its silence from here.
  round_.StartTurnTimer();
  round_.TurnId = i;
  protocol_.RollShown();
  LudoPlayerController* seat = round_.PlayerControllers[i];
  if (!seat->DiceController) return;
  seat->DiceController->value = r.dice;
  seat->DiceController->Dice_Roll();
}

void OnlineTurnHandlers::OnGetMoveTokenResult(const net::Json& evt) {
  online::MoveResult m = online::ReadMoveTokenResult(evt);
  const int i = round_.SeatOfUser(m.mover);
  if (i < 0 || i >= static_cast<int>(round_.PlayerControllers.size())) {
    engine::LogWarning("[TURN] move of " + m.mover + " ignored: not seated here.");
    return;
  }
  if (m.mover != round_.turnuser || !protocol_.rollSeen()) {
    engine::LogWarning("[TURN] move of " + m.mover + " ignored: " +
                       (m.mover != round_.turnuser ? round_.turnuser + " holds the turn." : std::string("no roll shown yet.")));
    return;
  }
  round_.StartTurnTimer();
  protocol_.MoveShown();
  LudoPlayerController* seat = round_.PlayerControllers[i];
  if (m.startMove()) {
    if (m.path >= static_cast<int>(seat->PawnsStatic.size())) {
      engine::LogWarning("[TURN] startmove of yard pawn " + std::to_string(m.path) + " ignored: not in the yard.");
      return;
    }
    round_.PlayServerYardMove(seat->PawnsStatic[m.path]);
    return;
  }
  engine::Log("jojojojo");
  if (m.path >= static_cast<int>(seat->PawnsMoved.size())) {
    engine::LogWarning("[TURN] pathmove of track pawn " + std::to_string(m.path) + " ignored: not on the track.");
    return;
  }
  LudoPawnController* pawn = seat->PawnsMoved[m.path];
  LudoPathController* square = pawn->CurrentSquare();
  if (!square) return;
  // The square plays its first pawn of the seat; pawns of one seat sharing a square look alike,
  // but the server moved this one, so it goes first and every board keeps the same track order.
  auto it = std::find(square->Pawns.begin(), square->Pawns.end(), pawn);
  if (it != square->Pawns.end()) std::rotate(square->Pawns.begin(), it, it + 1);
  round_.SquareChosen(square);
}

void OnlineTurnHandlers::OnGetAUTOResult(const net::Json& evt) {
  GameManager& gm = *GameManager::Instance();
  online::AutoResult a = online::ReadAutoResult(evt);
  if (a.user != gm.UserName) return;
  for (size_t i = 0; i < gm.Users.size() && i < round_.PlayerControllers.size(); ++i) {
    if (gm.Users[i].name != a.user) continue;
    round_.PlayerControllers[i]->isAUTO = a.on;
    return;
  }
}

void OnlineTurnHandlers::OnTurnTimerUpdate(const net::Json& evt) {
  try {
    online::TimerUpdate t = online::ReadTimerUpdate(evt);
    engine::Log("[TIMER] server: " + t.turnuser.value_or(round_.turnuser) + " has " + std::to_string(t.remainingSeconds) +
                "s left (informational only — avatar clock owns its own decrement)");
    // The server is timing the turn: it is not silent, so the local fall-back waits on.
    if (round_.turnTimer_.running()) round_.StartTurnTimer();
  } catch (const std::exception& e) {
    engine::LogWarning(std::string("OnTurnTimerUpdate error: ") + e.what());
  }
}

void OnlineTurnHandlers::OnTurnSkipped(const net::Json& evt) {
  try {
    online::SkipNotice s = online::ReadTurnSkipped(evt);
    if (!s.userid) return;
    engine::LogWarning("[TURN] " + *s.userid + " was skipped (" + s.reason + ").");
    if (s.userid->empty()) return;
    round_.showOuters(*s.userid);
    for (size_t i = 0; i < round_.UserDetails.size() && i < round_.PlayerControllers.size(); ++i) {
      if (round_.UserDetails[i].userid != *s.userid) continue;
      if (LudoDiceController* die = round_.PlayerControllers[i]->DiceController) {
        die->isTurn = false;
        die->isRolled = false;
      }
      break;
    }
  } catch (const std::exception& e) {
    engine::LogWarning(std::string("OnTurnSkipped error: ") + e.what());
  }
}

void OnlineTurnHandlers::OnPlayerOut(const net::Json& evt) {
  try {
    std::optional<std::string> id = online::ReadUserId(evt);
    if (!id) return;
    engine::LogWarning("[NET] player " + *id + " marked OUT (3 missed turns).");
    round_.showOuters(*id);
  } catch (const std::exception& e) {
    engine::LogWarning(std::string("OnPlayerOut error: ") + e.what());
  }
}

// ---- Refusals of this board's requests

void OnlineTurnHandlers::OnRequestRefused(std::string_view event, const std::string& reason) {
  engine::LogWarning("[TURN] " + std::string(event) + " refused by the server: " + reason);
  const bool turnOver = reason == "not your turn" || reason == "the match is over" ||
                        reason == "the match is not running" || reason.starts_with("not seated");
  if (turnOver) {
    // The server has moved on: this board waits for its next turn message.
    protocol_.TurnGone();
  } else if (event == "REQ_MOVE_TOKEN") {
    protocol_.MoveRefused();
  } else if (event == "REQ_ROLL_DICE" && reason != "already rolled") {
    // The roll did not happen: the die shows its tappable face again, nothing is lit.
    protocol_.RollRefused();
    if (!protocol_.rollSeen() && !round_.PlayerControllers.empty()) {
      LudoPlayerController* mine = round_.PlayerControllers[0];
      mine->OnDisable_PawnHighlight();
      if (LudoDiceController* die = mine->DiceController; die && die->isTurn) {
        die->OnEnable_DiceInit();
        die->isRolling = false;
      }
    }
  }
  GameUIController::Notify(RefusalWords(event, reason));
  if (round_.onRefusal) round_.onRefusal(event, reason);
}
