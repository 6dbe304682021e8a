// Watching a finished online match again from its record (the record of REQ_MATCH_RECORD, the
// shape of docs/fair-dice.md section 4): the board of "ReplayScene" plays it step by step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/Json.h"
#include "rules/MatchState.h"

// Opens the replay of match `matchId`, one of the signed-in player's: at once when the record is
// here already (the match just checked), else once the record has come from the server (after
// the sign-in, when there is none yet). Any screen may call it (the result panel, history rows).
void OpenMatchReplay(std::int64_t matchId);
// Opens the replay of a record already read (a saved `ludo-server admin replay --json` file).
void OpenRecordReplay(net::Json record);

// `--replay MATCH_ID` or `--replay FILE.json` taken out of `args`: false with `error` set when the
// value is missing or unusable; true otherwise (the replay opens once the app runs).
bool TakeReplayArgs(std::vector<std::string>& args, std::string& error);

// What the replay scene plays: the record it was opened with, or why there is none yet ("" when
// it is being fetched).
struct ReplaySource {
  std::int64_t matchId = 0;
  net::Json record;     // null until it came
  std::string failure;  // the server's refusal or the fetch's failure
};
const ReplaySource& CurrentReplay();

// The match replayed from its events with the rules core, one step at a time.
class MatchReplayModel {
 public:
  // False (and `error` set) for a record that is not a replayable match.
  bool Load(const net::Json& record, std::string& error);

  struct Step {
    std::string kind;  // the record's event kind
    int seat = -1;
    int value = 0;     // the die of a turn or roll, the pawn of a move
    std::int64_t timeMs = 0;
  };
  // Plays the next event; false at the end (or when a move the rules refuse stops the replay:
  // failure() then says which).
  bool Next();
  bool AtEnd() const { return next_ >= steps_.size() || !failure_.empty(); }
  std::size_t stepIndex() const { return next_; }
  std::size_t stepCount() const { return steps_.size(); }
  // The step last played (nullopt before the first).
  std::optional<Step> last() const;
  // Game time to wait before the next step at 1x: the recorded gap, kept between 0.25 and 2 s.
  double GapBeforeNext() const;

  const rules::MatchState& state() const { return state_; }
  int die() const { return die_; }            // the die of the turn under way (0 before the first)
  int dieSeat() const { return dieSeat_; }
  int diceCount() const { return dice_; }
  const std::string& failure() const { return failure_; }
  std::vector<std::string> seatNames;

 private:
  rules::MatchState state_{};
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int die_ = 0, dieSeat_ = -1, dice_ = 0;
  std::string failure_;
};
