// What the match service needs from the rest of the server: the time, the players on the
// connections, the ledger, the way out to the connections, and the journal of every match.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/Json.h"
#include "server/Money.h"
#include "server/StoreRecords.h"

namespace server::match {

using ConnectionId = std::uint64_t;

// A signed-in player as the session layer knows them; `userid` is the protocol's text of the
// account id, the key every payload names the player by.
struct Player {
  AccountId account = 0;
  std::string userid;
  std::string name;
  std::string photo;
  int level = 1;
};

// Wall-clock milliseconds since 1970. Every timer of the match service reads this and nothing
// else, so tests step it instead of sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowMs() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::int64_t NowMs() const override;
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t startMs = 1'700'000'000'000) : nowMs_(startMs) {}
  std::int64_t NowMs() const override { return nowMs_; }
  void Advance(std::int64_t ms) { nowMs_ += ms; }
  void Set(std::int64_t ms) { nowMs_ = ms; }

 private:
  std::int64_t nowMs_;
};

// The way out to the players. Sends never block and never fail: an event for a connection
// that is gone is dropped by the transport.
class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void Emit(ConnectionId to, std::string_view event, const net::Json& payload) = 0;
};

// One signed ledger row to write.
struct MoneyEntry {
  AccountId account = 0;
  BalanceKind kind = BalanceKind::Points;
  Paisa amount = 0;       // signed, never 0
  std::string reason;     // "entry_fee", "entry_refund", "prize", "emoji", ...
  std::string reference;  // "match:12", "jackpot:3"
  std::string key;        // unique natural key of the money event
};

enum class MoneyOutcome {
  Written,   // the row is committed
  Repeated,  // a row with this key was written before; nothing new is written
  Short,     // a debit larger than the balance of its kind; nothing is written
  Failed,    // the store refused (disk, unknown account); nothing is written
};

std::string_view OutcomeName(MoneyOutcome outcome);

// The money ledger as the match service uses it. Each Post is one committed transaction.
class MoneyPort {
 public:
  virtual ~MoneyPort() = default;
  virtual MoneyOutcome Post(const MoneyEntry& entry) = 0;
  // Several rows in one transaction, each with its own outcome (a Short row is left out, the
  // others are written); a fault of the store fails them all. One disk flush for a whole table.
  virtual std::vector<MoneyOutcome> PostAll(const std::vector<MoneyEntry>& entries) {
    std::vector<MoneyOutcome> outcomes;
    for (const MoneyEntry& e : entries) outcomes.push_back(Post(e));
    return outcomes;
  }
  virtual Paisa Balance(AccountId account, BalanceKind kind) = 0;
  virtual bool KeyWritten(const std::string& key) = 0;
};

// One seat's part in a refereed match, for its play counts.
struct PlayTally {
  AccountId account = 0;
  bool friendly = false;  // a private room (friends), else a table or jackpot match (online)
  bool won = false;       // its game entry is a "Win"
  int capturedByIt = 0;   // opponents' pawns it captured
  int capturedFromIt = 0; // its own pawns captured
};

// Where the game history of refereed matches goes, written at settlement: one entry per seat,
// and each seat's play counts (both in one change).
class MatchHistory {
 public:
  virtual ~MatchHistory() = default;
  virtual void Record(const std::vector<GameRecord>& games, const std::vector<PlayTally>& tallies) = 0;
};

struct SeatRecord {
  AccountId account = 0;
  std::string userid;
  std::string name;
};

namespace match_status {
inline constexpr const char* kRunning = "running";    // seated, fees may have been taken
inline constexpr const char* kSettling = "settling";  // the result and its prizes are fixed, being paid
inline constexpr const char* kFinished = "finished";
inline constexpr const char* kCancelled = "cancelled";  // every entry fee returned
}  // namespace match_status

// A refereed match as the journal keeps it.
struct MatchRecord {
  std::int64_t id = 0;
  std::int64_t roomId = 0;
  std::string kind;        // "online", "privateRoom", "jackpot"
  std::string source;      // "table:3", "jackpot:2", "private"
  std::string rules;       // JSON text: players, mode, yard start, kill and home points, first seat
  Paisa entry = 0;         // per seat
  std::vector<SeatRecord> seats;
  std::string status = match_status::kRunning;
  std::string detail;      // JSON text: the settlement plan (settling) or the result (finished)
  std::int64_t createdMs = 0;
};

// One recorded step of a match, enough to replay it.
struct MatchEvent {
  std::int64_t timeMs = 0;
  std::string kind;    // "turn", "roll", "move", "skip", "miss", "out", "drop", "rejoin", "start", "end", ...
  int seat = -1;
  int value = 0;       // die for turn/roll, pawn for move
  std::string detail;  // free text ("startmove:0", "timeout")
};

struct JackpotMemberRecord {
  AccountId account = 0;
  std::string userid;
  std::string name;
  std::vector<int> scores;  // one per refereed series match, in order
};

namespace edition_status {
inline constexpr const char* kOpen = "open";
inline constexpr const char* kSettled = "settled";
inline constexpr const char* kRefunded = "refunded";
}  // namespace edition_status

// One run of a configured jackpot: its members, their series scores and its outcome.
struct JackpotEditionRecord {
  std::int64_t id = 0;
  std::int64_t jackpotId = 0;
  Paisa entry = 0;
  int games = 0;
  int maxMembers = 0;
  std::string status = edition_status::kOpen;
  std::int64_t openedMs = 0;
  std::int64_t closesMs = 0;
  std::vector<JackpotMemberRecord> members;
};

// Record of matches and jackpot editions. A change is durable at the latest with the next money
// row written after it (the service orders its writes so); events may wait in a buffer until
// Flush or the match's next status change.
class MatchJournal {
 public:
  virtual ~MatchJournal() = default;
  // Stores a new match (its id is assigned) and returns the id.
  virtual std::int64_t Open(const MatchRecord& record) = 0;
  virtual void Record(std::int64_t match, const MatchEvent& event) = 0;
  virtual void SetStatus(std::int64_t match, std::string_view status, const std::string& detail) = 0;
  virtual std::optional<MatchRecord> Find(std::int64_t match) = 0;
  // The latest match played in room `roomId`.
  virtual std::optional<MatchRecord> FindByRoom(std::int64_t roomId) = 0;
  // Matches left running or settling (after a restart: the ones to cancel or finish paying).
  virtual std::vector<MatchRecord> Unfinished() = 0;
  virtual std::vector<MatchEvent> Events(std::int64_t match) = 0;
  // Largest room id below `limit` used by any stored match (0 when none).
  virtual std::int64_t MaxRoomIdBelow(std::int64_t limit) = 0;
  virtual void Flush() = 0;

  virtual std::int64_t OpenEdition(const JackpotEditionRecord& edition) = 0;
  virtual void SaveEdition(const JackpotEditionRecord& edition) = 0;
  virtual std::vector<JackpotEditionRecord> OpenEditions() = 0;
  virtual std::optional<JackpotEditionRecord> FindEdition(std::int64_t id) = 0;
};

}  // namespace server::match
