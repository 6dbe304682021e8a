// MatchDiceCheck: what this board saw of one online match's dice, and the check of them once the
// server reveals its seed (docs/fair-dice.md). Plain data and rules; no engine, no socket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fairdice/FairDice.h"
#include "net/Json.h"

class MatchDiceCheck {
 public:
  enum class State {
    Idle,      // nothing to check (no online match seen, or it showed no dice)
    Watching,  // the match runs: dice are being noted
    Checking,  // the seed is revealed; the match record is awaited
    Verified,
    Failed,    // a die or the commitment does not hold; text() says which
    Unchecked  // the check could not be made (no record came, a malformed one); text() says why
  };

  // A new join: forgets the last match and keeps the client seed sent with the join ("" for none).
  void BeginJoin(int roomId, std::string clientSeed);
  // dice_commitment of the room's lists. The first one seen is kept; a different one later, after
  // a die was shown, is a fault of its own. Once a check is over, the commitment of another room
  // (or a new one of the same room) begins the watch of the next match, whose client seed this
  // board then does not know (a join that did not take its seed from BeginJoin): that step of the
  // check is left out, the others are made.
  void NoteCommitment(int roomId, const std::string& commitment);
  // A die this board was shown for the turn holder: in an announcement (with the server's turn
  // count when it sends one) or in a roll (which belongs to the last announced turn).
  void NoteAnnounced(std::optional<int> turn, const std::string& holder, int die);
  void NoteRolled(const std::string& roller, int die);
  // The reveal of GAME_END, EXIT_GAME or DICE_REVEAL. True when the record should now be asked
  // for (the commitment holds so far); the verdict is then Checking.
  bool NoteReveal(std::int64_t matchId, const std::string& commitment, const std::string& serverSeed);
  // The record of REQ_MATCH_RECORD_RESULT (its "record" object), checked at once. `localUser` is
  // this board's user id, whose seat must hold this board's client seed.
  void NoteRecord(const net::Json& record, const std::string& localUser);
  // The record did not come, or the server refused it.
  void NoteNoRecord(const std::string& why);

  State state() const { return state_; }
  // The verdict as the result panel shows it ("" while Idle or Watching).
  std::string text() const;
  std::int64_t matchId() const { return matchId_; }
  int roomId() const { return roomId_; }
  // The client seed sent with the join; nullopt when the join did not say.
  const std::optional<std::string>& clientSeed() const { return clientSeed_; }
  const std::string& commitment() const { return commitment_; }
  // The checked record (null until one came).
  const net::Json& record() const { return record_; }

  struct Shown {
    std::optional<int> turn;
    std::string holder;
    int die = 0;
  };
  const std::vector<Shown>& shown() const { return shown_; }

  // The verdict on a record against what a board saw: ok, or the failure as the panel words it.
  struct Finding {
    bool ok = false;
    int die = -1;  // 0-based index of the first bad die, -1 when the failure is not one die
    std::string text;
  };
  // A record alone (a replay's): its seed against its commitment and every die recomputed.
  static Finding CheckRecord(const net::Json& record);
  static Finding Check(const fairdice::FairRecord& record, const net::Json& seats, const std::string& commitment,
                       const std::optional<std::string>& clientSeed, const std::string& localUser,
                       const std::vector<Shown>& shown);

 private:
  void Fail(std::string text);

  State state_ = State::Idle;
  int roomId_ = 0;
  std::optional<std::string> clientSeed_;
  std::string commitment_, serverSeed_;
  bool commitmentChanged_ = false;
  std::int64_t matchId_ = 0;
  std::vector<Shown> shown_;
  net::Json record_;
  std::string text_;
};
