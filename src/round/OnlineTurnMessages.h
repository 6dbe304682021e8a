// OnlineTurnMessages: the server's turn, presence and reconnection messages read into plain records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "net/Json.h"

// Each reader follows the client's reading rules: "value text" is the JSON value text (the text
// between the first pair of double quotes, so a bare number fails), "bare" is an unquoted number.
// A reader either returns the whole record or throws net::PayloadError naming what failed, so a
// malformed message changes nothing; the socket client's handler guard logs it with the event.
// Values the board cannot hold (a die outside 1..6, missed turns outside 0..3, a pawn index
// outside 0..3) are malformed too.
namespace online {

// One seat's state in a turn announcement or a resume notice (allusers item).
struct SeatReport {
  std::string userid;
  int timechance = 0;
  std::vector<std::string> moved, statics, completed;  // position lists split at ","
};

// REQ_TURNUSER_RESULT: turnuser (value text), dice (value text, integer), allusers; turn (value
// text, optional: the server's count of turns played, which tells one turn from the next when the
// same seat plays again with the same die).
struct TurnAnnouncement {
  std::string turnuser;
  int dice = 1;
  std::vector<SeatReport> allusers;
  std::optional<int> turn;
};
TurnAnnouncement ReadTurnUserResult(const net::Json& evt);

// REQ_NEXT_TURN: turnuserid (value text), dicenumber (bare integer); turn as above.
struct NextTurn {
  std::string turnuser;
  int dice = 1;
  std::optional<int> turn;
};
NextTurn ReadNextTurn(const net::Json& evt);

// REQ_ROLL_DICE_RESULT: roller (value text), dice (value text, integer).
struct RollResult {
  std::string roller;
  int dice = 1;
};
RollResult ReadRollDiceResult(const net::Json& evt);

// REQ_MOVE_TOKEN_RESULT: status, mover (value text), path (value text, integer 0..3).
struct MoveResult {
  std::string status, mover;
  int path = 0;
  bool startMove() const { return status == "startmove"; }
};
MoveResult ReadMoveTokenResult(const net::Json& evt);

// REQ_AUTO_RESULT: user, auto (value text).
struct AutoResult {
  std::string user;
  bool on = false;  // auto == "True"
};
AutoResult ReadAutoResult(const net::Json& evt);

// TURN_TIMER_UPDATE: turnuser (value text, optional), remaining_sec (value text, optional, read
// leniently: 0 when absent or not a number).
struct TimerUpdate {
  std::optional<std::string> turnuser;
  int remainingSeconds = 0;
};
TimerUpdate ReadTimerUpdate(const net::Json& evt);

// TURN_SKIPPED: userid (value text; nullopt when absent), reason (value text, "timeout" when absent).
struct SkipNotice {
  std::optional<std::string> userid;
  std::string reason = "timeout";
};
SkipNotice ReadTurnSkipped(const net::Json& evt);

// A refused request's answer ("result" present and not "success"): the server's reason, its
// "message" ("refused" when absent); nullopt for any other answer.
std::optional<std::string> ReadRefusal(const net::Json& evt);

// PLAYER_OUT and OPPONENT_DISCONNECTED: userid (value text; nullopt when absent).
std::optional<std::string> ReadUserId(const net::Json& evt);

// RECONNECT_RESULT and GAME_STATE_SYNC: roomid (bare integer), reconnecter (value text), and the
// optional status, mover, path, turnuser, dice (value text). A missing or empty path is 10: no
// move pending. A dice that is no number is left out.
struct StateReport {
  static constexpr int kNoPendingMove = 10;
  int roomid = 0;
  std::string reconnecter;
  std::string status, mover, turnuser;
  int path = kNoPendingMove;
  std::optional<int> dice;
};
StateReport ReadStateReport(const net::Json& evt);

// REQ_PAUSE_RESULT: roomid (value text, integer), outerid, outerName (value text).
struct PauseNotice {
  int roomid = 0;
  std::string outerid, outerName;
};
PauseNotice ReadPauseResult(const net::Json& evt);

// REQ_RESUME_RESULT: roomid (value text, integer), outerID (value text), allusers.
struct ResumeNotice {
  int roomid = 0;
  std::string outerID;
  std::vector<SeatReport> allusers;
};
ResumeNotice ReadResumeResult(const net::Json& evt);

// GAME_ALREADY_ENDED: message (value text), "Your previous game has finished" when absent.
std::string ReadAlreadyEndedMessage(const net::Json& evt);

// A position list: "0,12,27" -> {"0","12","27"}; "" -> {}.
std::vector<std::string> SplitPositions(const std::string& text);

}  // namespace online
