// E2eDriver: plays the local seat of a real client as a person would and reports what its board shows.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <functional>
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
  // Taps like an impatient person: at random moments, whoever holds the turn, on its own die and
  // pawns, the other seats' dice and pawns and the empty board, often twice in a row. The taps
  // are pointer presses and releases at world points, delivered the way the mouse's are.
  bool impatient = false;
  std::function<void(float worldX, float worldY, bool down)> pointer;
  unsigned seed = 1;
};

// Report lines (one JSON object each, "ev" first):
//   entry      {stage, failure}                       the debug entry failed
//   started    {userid, seats:[userid...]}            the game scene's round is up
//   turn       {n, same, resync, stale, holder, detail}  a turn announcement, compared before it
//                                                     is applied with what this board shows
//   game_end   {ranking:[userid...], outerid}         the server's GAME_END
//   chat       {at, kind, value}                      a seat showed a text or an emoji
//   photo      {at, name, width, height, rgba}        a seat's picture came (rgba: its centre)
//   poor_emoji {sent}                                 the too-poor emoji attempt is over
//   result     {ranking:[userid...], place, winText, out:[userid...], chances:{userid:n},
//               board:{userid:{moved, home}}}             the result panel, and where the pawns stand
//   dice       {text, match, replay}                  the result panel's dice line once checked
//                                                     (and whether REPLAY is offered)
//   menu       {endGame}                              back in the menu scene
//   taps       {die, pawn, other, board, double}      the impatient taps made, by target
//   refused    {event, reason, raced}                 the server refused a request of this board;
//                                                     raced: its turn's clock ran out on the server
//                                                     (TURN_SKIPPED) or the match ended between the
//                                                     request and the refusal
//   missed     {}                                     the server timed out a turn of this seat
//   asked_after_end {}                                the board asked for a turn after GAME_END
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
  void TapImpatiently(LudoRoundController& round);
  void WatchRequests(LudoRoundController& round);
  void ReportTaps();
  void WatchChat(LudoRoundController& round);
  void WatchPhotos(LudoRoundController& round);
  void Chat(LudoRoundController& round);
  void TryPoorEmoji(LudoRoundController& round);
  void ReportResult(LudoRoundController& round);
  bool Wait(double seconds);  // true once `seconds` of game time have passed since the last reset
  std::string UserOfSeat(const LudoRoundController& round, int seat) const;

  DriverOptions options_;
  engine::Handle<DebugEntry> entry_;
  std::ofstream report_;
  std::mt19937 random_;
  bool inGame_ = false, started_ = false, resultReported_ = false, diceReported_ = false, done_ = false;
  int turns_ = 0;
  bool wasConnected_ = true, resyncNext_ = false;
  double thinkUntil_ = -1;
  double resultSeen_ = -1, menuSeen_ = -1;
  bool chatted_ = false, emojied_ = false, poorTried_ = false;
  double chatAt_ = -1, poorAt_ = -1;
  int poorSentBefore_ = 0;
  std::vector<const void*> photos_;  // per seat: the picture last reported
  std::vector<std::vector<bool>> shown_;  // per seat: bubble, emoji shown last frame
  int exitCode_ = -1;
  // Impatient taps: the next press (game time), a release due after a frame, a repeat of the last
  // point (a double tap), and the counts by target.
  double nextTap_ = -1;
  int releaseIn_ = 0;
  bool repeat_ = false;
  float tapX_ = 0, tapY_ = 0;
  std::map<std::string, int> taps_;
  bool tapsReported_ = false;
  // Server timeouts of this seat and GAME_END seen, and their counts when each request was sent.
  int timeouts_ = 0, ends_ = 0;
  std::map<std::string, std::pair<int, int>> sentAt_;
};

}  // namespace e2e
