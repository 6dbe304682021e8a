// E2eDriver: plays the local seat of a real client as a person would and reports what its board shows.
#pragma once

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/Handle.h"
#include "net/Json.h"

class DebugEntry;
class LudoRoundController;

namespace e2e {

struct DriverOptions {
  std::string reportPath;
  bool idle = false;       // never rolls: misses every turn
  bool race = false;       // moves its most advanced lit pawn (else a random one)
  bool chat = false;       // sends a ready-made message to its own seat on its first turn
  bool emoji = false;      // throws an emoji at seat 1 on its first turn
  bool poorEmoji = false;  // with a balance report of 1 PKR, tries an emoji
  unsigned seed = 1;
};

// Report lines (one JSON object each, "ev" first):
//   entry      {stage, failure}                       the debug entry failed
//   started    {userid, seats:[userid...]}            the game scene's round is up
//   turn       {n, same, resync, stale, holder, detail}  a turn announcement, compared before it
//                                                     is applied with what this board shows
//   game_end   {ranking:[userid...], outerid}         the server's GAME_END
//   chat       {at, kind, value}                      a seat showed a text or an emoji
//   poor_emoji {sent}                                 the too-poor emoji attempt is over
//   result     {ranking:[userid...], place, winText, out:[userid...], chances:{userid:n}}
//   menu       {endGame}                              back in the menu scene
//   finish     {why}
class Driver {
 public:
  Driver(DriverOptions options, DebugEntry* entry);
  // Runs after each frame; returns the exit code once the run is over, else -1.
  int AfterFrame();
  void Finish(const std::string& why);

 private:
  void Write(net::Json line);
  void OnAnnouncement(const net::Json& evt, bool applied);
  void OnGameEnd(const net::Json& evt);
  void PlayLocalSeat(LudoRoundController& round);
  void WatchChat(LudoRoundController& round);
  void Chat(LudoRoundController& round);
  void TryPoorEmoji(LudoRoundController& round);
  void ReportResult(LudoRoundController& round);
  bool Wait(double seconds);  // true once `seconds` of game time have passed since the last reset
  std::string UserOfSeat(const LudoRoundController& round, int seat) const;

  DriverOptions options_;
  engine::Handle<DebugEntry> entry_;
  std::ofstream report_;
  std::mt19937 random_;
  bool inGame_ = false, started_ = false, resultReported_ = false, done_ = false;
  int turns_ = 0;
  bool wasConnected_ = true, resyncNext_ = false;
  double thinkUntil_ = -1;
  double resultSeen_ = -1, menuSeen_ = -1;
  bool chatted_ = false, emojied_ = false, poorTried_ = false;
  double chatAt_ = -1, poorAt_ = -1;
  int poorSentBefore_ = 0;
  std::vector<std::vector<bool>> shown_;  // per seat: bubble, emoji shown last frame
  int exitCode_ = -1;
};

}  // namespace e2e
