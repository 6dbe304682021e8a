// The check of one match's dice: the commitment, this board's seed, every die recomputed from the
// seeds, and every die this board was shown against the record.
#include "round/MatchDiceCheck.h"

#include <map>

namespace {

constexpr const char* kTick = "\u2705 ";
constexpr const char* kCross = "\u274C ";

std::string NotVerified(const std::string& why) { return std::string(kCross) + "Dice not verified: " + why; }

// Indexes count from 0 but the text counts from 1, so index 0 reads "Die 1".
std::string DieName(int index) { return "Die " + std::to_string(index + 1); }

// The line for a verdict of fairdice::Verify that failed.
std::string FailedVerdict(const fairdice::FairRecord& record, const fairdice::Verdict& v) {
  // A negative index means that the failure is not tied to one die, and the verdict's own message
  // is shown. Otherwise the index picks the turn in the record.
  if (v.firstBadDie < 0) return NotVerified(v.message);
  return std::string(kCross) + DieName(v.firstBadDie) + " does not match: shown " +
         std::to_string(record.turns[v.firstBadDie].die) + ", the seeds give " + std::to_string(v.expected);
}

}  // namespace

// Everything known of an earlier match is dropped before the new room and seed are stored.
void MatchDiceCheck::BeginJoin(int roomId, std::string clientSeed) {
  *this = MatchDiceCheck{};
  roomId_ = roomId;
  clientSeed_ = std::move(clientSeed);
  state_ = State::Watching;
}

// Keeps the commitment heard before the first die, which the later reveal is held to. It may still
// be replaced while no die has been shown. After that, a different one is only noted as a change,
// and NoteReveal then fails the match.
void MatchDiceCheck::NoteCommitment(int roomId, const std::string& commitment) {
  if (commitment.empty()) return;
  // True once a reveal has been accepted for checking or a result stands.
  const bool over = state_ != State::Watching && state_ != State::Idle;
  // A roomId_ of 0 means that no room is known yet, so the first room heard of does not count as
  // another one.
  const bool otherRoom = roomId_ != 0 && roomId != roomId_;
  if ((over && (otherRoom || commitment != commitment_)) || (!over && otherRoom && !shown_.empty())) {
    // The next match: what this board knew of the last one says nothing about it.
    *this = MatchDiceCheck{};
  } else if (otherRoom) {
    commitment_.clear();  // the join's room turned out another before any die: its seed still holds
  }
  roomId_ = roomId;
  if (commitment_.empty()) {
    if (!shown_.empty()) return;  // a commitment first heard after a die proves nothing about it
    commitment_ = commitment;
    state_ = State::Watching;
  } else if (commitment != commitment_) {
    if (shown_.empty()) commitment_ = commitment;  // the room changed its seed before any die
    else commitmentChanged_ = true;
  }
}

// A die may arrive before any commitment, so Idle also moves on to Watching. Once the check has
// begun, further dice are ignored and the list being compared stays fixed.
void MatchDiceCheck::NoteAnnounced(std::optional<int> turn, const std::string& holder, int die) {
  if (state_ != State::Watching && state_ != State::Idle) return;
  state_ = State::Watching;
  shown_.push_back({turn, holder, die});
}

// A roll comes without a turn number, so it borrows the number of the latest announcement that has
// one. If that was turn 7 for this roller, a roll of 4 is stored as turn 7 with die 4. If the turn
// belonged to another player, the roll is not stored.
void MatchDiceCheck::NoteRolled(const std::string& roller, int die) {
  if (state_ != State::Watching) return;
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
    if (!it->turn) continue;
    // The loop is left right after this, which matters because push_back can invalidate the
    // iterator.
    if (it->holder == roller) shown_.push_back({it->turn, roller, die});
    return;
  }
}

// Returns true only when the state has moved to Checking and a match record is now expected
// through NoteRecord or NoteNoRecord. False means that the reveal was ignored or that the check
// has already failed.
bool MatchDiceCheck::NoteReveal(std::int64_t matchId, const std::string& commitment, const std::string& serverSeed) {
  if (state_ != State::Watching || serverSeed.empty()) return false;
  if (commitment_.empty() && shown_.empty()) return false;  // this board saw nothing of the match
  matchId_ = matchId;
  serverSeed_ = serverSeed;
  if (commitment_.empty()) {
    Fail(NotVerified("no commitment was shown before the first die"));
  } else if (commitmentChanged_) {
    Fail(NotVerified("the commitment changed during the match"));
  } else if (commitment != commitment_ || fairdice::CommitmentOfHex(serverSeed) != commitment_) {
    Fail(NotVerified("the revealed seed does not match the commitment"));
  } else {
    state_ = State::Checking;
    return true;
  }
  return false;
}

void MatchDiceCheck::NoteRecord(const net::Json& record, const std::string& localUser) {
  if (state_ != State::Checking) return;
  std::string error;
  std::optional<fairdice::FairRecord> fair = fairdice::RecordFromJson(record.dump(), &error);
  // A record that cannot be read, or that belongs to another match, says nothing about the dice.
  // The result is therefore Unchecked and not Failed.
  if (!fair || fair->matchId != matchId_) {
    state_ = State::Unchecked;
    text_ = "Dice not checked: the match record is unreadable";
    return;
  }
  // The record is kept before the comparisons, so it is also there when one of them fails.
  record_ = record;
  if (fair->serverSeed != serverSeed_) return Fail(NotVerified("the record's seed is not the one revealed"));
  Finding f = Check(*fair, record.value("seats", net::Json::array()), commitment_, clientSeed_, localUser, shown_);
  if (!f.ok) return Fail(f.text);
  state_ = State::Verified;
  text_ = f.text;
}

void MatchDiceCheck::NoteNoRecord(const std::string& why) {
  // A late error cannot replace a result that has already been reached.
  if (state_ != State::Checking) return;
  state_ = State::Unchecked;
  text_ = "Dice not checked: " + why;
}

void MatchDiceCheck::Fail(std::string text) {
  state_ = State::Failed;
  text_ = std::move(text);
}

std::string MatchDiceCheck::text() const {
  switch (state_) {
    case State::Idle:
    case State::Watching: return "";
    case State::Checking: return "Checking the dice...";
    default: return text_;
  }
}

// Compares from the general to the particular: commitment, this board's seat and seed, the dice
// computed from the seeds, then the dice shown on this board. When dice are wrong, the earliest
// one is reported.
MatchDiceCheck::Finding MatchDiceCheck::Check(const fairdice::FairRecord& record, const net::Json& seats,
                                              const std::string& commitment,
                                              const std::optional<std::string>& clientSeed,
                                              const std::string& localUser, const std::vector<Shown>& shown) {
  Finding f;
  if (record.commitment != commitment) {
    f.text = NotVerified("the record's commitment is not the one shown before the first turn");
    return f;
  }
  std::vector<std::string> seatUser;
  bool seated = false;
  for (const net::Json& s : seats) {
    // An entry that is not an object still adds an empty name, so that the index in seatUser
    // remains the seat number.
    seatUser.push_back(s.is_object() ? s.value("userid", "") : "");
    if (seatUser.back() != localUser) continue;
    seated = true;
    // Both seeds are normalized, so a mere difference in form does not count. Without a seed of
    // its own the board skips this comparison.
    if (clientSeed &&
        fairdice::NormalizeClientSeed(s.value("client_seed", "")) != fairdice::NormalizeClientSeed(*clientSeed)) {
      f.text = NotVerified("the record does not hold this board's seed");
      return f;
    }
  }
  if (!seated) {
    f.text = NotVerified("this board's seat is not in the record");
    return f;
  }
  const fairdice::Verdict v = fairdice::Verify(record);
  if (!v.ok) {
    f.die = v.firstBadDie;
    f.text = FailedVerdict(record, v);
    // A failure without a die ends the check. With a bad die it goes on, because the dice shown
    // here may reveal an earlier mismatch.
    if (f.die < 0) return f;
  }
  // Every die this board was shown must be the record's die of that turn (a record that agrees
  // with the seeds but not with what the board played proves nothing about the match).
  std::map<int, int> byTurn;
  // Turns without a valid number are left out. If a number occurs twice, emplace keeps the first
  // entry.
  for (std::size_t n = 0; n < record.turns.size(); ++n)
    if (record.turns[n].turn >= 0) byTurn.emplace(record.turns[n].turn, static_cast<int>(n));
  for (const Shown& s : shown) {
    // A die without a turn number cannot be placed in the record, and a record without turn
    // numbers offers nothing to compare with.
    if (!s.turn || byTurn.empty()) continue;
    auto it = byTurn.find(*s.turn);
    if (it == byTurn.end()) {
      // A missing turn does not displace a bad die that has already been found.
      if (f.die >= 0) continue;
      f.text = NotVerified("the die of turn " + std::to_string(*s.turn) + " is not in the record");
      return f;
    }
    const int n = it->second;
    const fairdice::RecordedTurn& t = record.turns[n];
    // The seat number comes from the record, so its range is tested before it is used as an index.
    const bool holderOk = t.seat >= 0 && t.seat < static_cast<int>(seatUser.size()) && seatUser[t.seat] == s.holder;
    // Only an earlier mismatch replaces the one already held: with die index 5 noted, a mismatch
    // at 3 takes over and one at 6 is skipped.
    if ((t.die == s.die && holderOk) || (f.die >= 0 && f.die <= n)) continue;
    f.die = n;
    f.text = std::string(kCross) + DieName(n) + " does not match: this board was shown " + std::to_string(s.die) +
             (holderOk ? ", the record says " + std::to_string(t.die) : " for another seat");
  }
  if (f.die >= 0) return f;
  f.ok = true;
  f.text = std::string(kTick) + "Dice verified";
  return f;
}

// Tests a record only against its own seeds. Nothing this board saw during play enters into it, so
// it also works for a match that was not watched here.
MatchDiceCheck::Finding MatchDiceCheck::CheckRecord(const net::Json& record) {
  Finding f;
  std::optional<fairdice::FairRecord> fair = fairdice::RecordFromJson(record.dump());
  if (!fair) {
    f.text = NotVerified("the match record is unreadable");
    return f;
  }
  const fairdice::Verdict v = fairdice::Verify(*fair);
  f.ok = v.ok;
  f.die = v.firstBadDie;
  f.text = v.ok ? std::string(kTick) + "Dice verified" : FailedVerdict(*fair, v);
  return f;
}
