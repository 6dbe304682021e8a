// Settings of tables, private rooms, jackpots, emoji prices and match timing, with defaults for
// local play; every duration is a setting so that tests can shorten it.
#pragma once

#include <cstdint>
#include <vector>

#include "net/Json.h"
#include "rules/BoardGeometry.h"
#include "server/Money.h"
#include "server/Result.h"

namespace server::match {

// A paid table of the lobby: a match starts every `intervalSeconds` from `originSeconds`.
struct TableConfig {
  std::int64_t id = 0;
  std::string title;
  int seats = 2;                // 2 or 4
  int winnersCode = 0;          // the lobby's filter value: 0 for two seats, 1..3 prize places of four
  Paisa entry = 0;              // whole rupees
  std::vector<Paisa> prizes;    // by place, best first: 1 for two seats, 3 for four
  std::int64_t intervalSeconds = 300;
  std::int64_t originSeconds = 0;  // epoch seconds of one start (the lobby's "created_at")
  rules::GameMode mode = rules::GameMode::classic;
};

// A configured jackpot: each member pays `entry` once and plays `games` refereed matches; the
// best total score takes the pool less the commission.
struct JackpotConfig {
  std::int64_t id = 0;
  Paisa entry = 0;  // whole rupees
  int games = 5;
  int maxMembers = 5;
  std::int64_t durationSeconds = 7 * 24 * 3600;  // an edition closes at the latest this long after it opened
};

struct MatchTimings {
  std::int64_t turnMs = 20000;         // to roll and move
  std::int64_t turnGraceMs = 2000;     // added to the turn for the time messages travel
  std::int64_t timerUpdateMs = 5000;   // TURN_TIMER_UPDATE period
  std::int64_t reconnectMs = 60000;    // a dropped seat is kept this long
  std::int64_t startGraceMs = 20000;   // seats have this long after the start to open the board
  std::int64_t joinCutoffMs = 3000;    // a table closes for joining this long before its start
  std::int64_t emptyRoomMs = 120000;   // a created room nobody joined is closed after this
  std::int64_t classicPlayMs = 480000;
  std::int64_t quickPlayMs = 300000;
  std::int64_t privatePlayMs = 900000;
  std::int64_t jackpotPlayMs = 480000;
};

struct MatchSettings {
  MatchTimings timings;
  int commission = 10;  // percent kept by the house
  int killPoint = 10;
  int homePoint = 20;
  Paisa minPrivateEntry = 10 * kPaisaPerRupee;
  Paisa maxPrivateEntry = 100000 * kPaisaPerRupee;
  // Price of each emoji by its index in the client's emoji grid.
  std::vector<Paisa> emojiPrices;
  std::vector<TableConfig> tables;
  std::vector<JackpotConfig> jackpots;
  // Flood guard per connection: sustained events per second and burst.
  int eventsPerSecond = 40;
  int eventBurst = 120;
  std::int64_t chatGapMs = 1000;  // shortest time between two chat lines of one player
  std::size_t maxChatLength = 120;
};

// Defaults: a few two- and four-seat tables, one jackpot, emoji at 1.5 PKR.
MatchSettings DefaultMatchSettings();

// `base` overlaid with the keys of `json` (an object; see the README for the keys). Unknown
// keys, wrong types and values out of range are refused with a reason naming the key.
Result<MatchSettings> ParseMatchSettings(const net::Json& json, MatchSettings base = DefaultMatchSettings());

// Whether the settings are sound: positive times, known seat counts, whole-rupee entries, and
// prizes of a table that never exceed what its seats pay in.
Status ValidateMatchSettings(const MatchSettings& settings);

}  // namespace server::match
