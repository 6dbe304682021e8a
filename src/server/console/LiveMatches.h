// A copy of the match service's rooms for the console: made on the server's handler thread (the
// only thread that may read the match service), then read anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/Money.h"

namespace server::match {
class MatchService;
}

namespace server::console {

struct LiveSeat {
  std::string userid, name;
  bool connected = true;
  bool out = false;  // forfeited or left
  bool computer = false;
  int score = 0;
};

struct LiveMatch {
  std::int64_t roomId = 0, matchId = 0;
  std::string kind;   // "online", "privateRoom", "jackpot"
  std::string title;  // the table's title, when it has one
  std::string mode;   // "classic", "quick", "arrow"
  std::string phase;  // "waiting for players", "seated", "playing", "over", "cancelled"
  int seatLimit = 2;
  Paisa entry = 0;
  std::vector<Paisa> prizes;
  std::vector<LiveSeat> seats;
  int turnSeat = -1;  // -1 before play
  int turnDie = 0;
  bool rolled = false;
  int turns = 0;
};

// Call on the handler thread only.
std::vector<LiveMatch> SnapshotMatches(const match::MatchService& service);

}  // namespace server::console
