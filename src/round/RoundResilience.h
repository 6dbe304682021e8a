// RoundResilience: the round's connection resilience: heartbeat, connection watch and reconnect
// countdown, reconnection and state sync, pause and resume notices, other players going away.
#pragma once

#include <string>

#include "engine/Handle.h"
#include "engine/Routine.h"
#include "net/Json.h"

class LudoRoundController;
namespace engine {
class Label;
}

// Part of the round (one per LudoRoundController, living as long as it). It pauses the board while
// the connection is down, counts down to leaving, and brings the board back in line with the
// server once the connection returns.
class RoundResilience {
 public:
  explicit RoundResilience(LudoRoundController& round) : round_(round) {}

  // The heartbeat (every match with a socket; it also remembers the connection's session id) and
  // the connection watch (online), started when the round starts.
  void StartHeartbeat();
  void StartConnectionWatch();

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
  // The app goes to the background / comes back (REQ_PAUSE, then REQ_RESUME and a state sync).
  void OnApplicationPause(bool paused);

  // The connection is up as far as this board knows.
  bool isConnected() const { return isConnected_; }
  // The session id of the connection the board plays on (sent as old_socketID on a reconnection).
  const std::string& socketID() const { return socketID_; }
  // Inside the grace window after the local user's own reconnection: the board asks for no turn.
  bool InsideReconnectGrace() const;
  // The grace window has been left: asking for turns goes on as before.
  void EndReconnectGrace() { justReconnected_ = false; }
  bool justReconnected() const { return justReconnected_; }
  // The player last reported away (REQ_PAUSE_RESULT of this room).
  const std::string& outerid() const { return outerid_; }
  const std::string& outerName() const { return outerName_; }

  // The reconnect countdown's label ("Reconnecting... 00:SS"); DisconnectedPanel/Timer when unset.
  engine::Label* Timer = nullptr;
  // On-screen log of the reconnection steps (optional).
  engine::Label* log = nullptr;
  // Longest time the countdown waits for the connection before leaving the match.
  float reconnectLimitSeconds = 60;

 private:
  void StartReconnectCountdown();
  void StopReconnectCountdown();
  void AppendLog(const std::string& line);
  // REQ_RESUME for the local user, logging `logLine` once sent.
  void SendResume(const std::string& logLine);

  static engine::Routine Heartbeat(engine::Handle<LudoRoundController> round);
  static engine::Routine ConnectionWatch(engine::Handle<LudoRoundController> round);
  static engine::Routine ReconnectCountdown(engine::Handle<LudoRoundController> round);
  static engine::Routine ShowWarningLater(engine::Handle<LudoRoundController> round);
  static engine::Routine Reconnection(engine::Handle<LudoRoundController> round, std::string oldSocketId);
  static engine::Routine ContinueRoutine(engine::Handle<LudoRoundController> round, int roomid, std::string status,
                                         int path, std::string mover, std::string reconnecter);
  static engine::Routine GraceEnd(engine::Handle<LudoRoundController> round, double until);

  LudoRoundController& round_;
  std::string socketID_;
  bool isConnected_ = true;
  bool justReconnected_ = false;
  double reconnectGraceUntil_ = 0;
  bool gameStateRequested_ = false;
  bool resumeOwed_ = false;  // a REQ_PAUSE went out and its REQ_RESUME not yet
  std::string outerid_, outerName_;
  engine::RoutineHandle reconnectCountdown_, graceEnd_;
};
