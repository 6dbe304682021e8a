// In-memory ports.
#include "server/match/MemoryPorts.h"

namespace server::match {

// Keeps the ledger and the match journal in ordinary maps. A posting is checked against the keys
// and the balance before anything changes, so a Failed, Repeated or Short answer leaves the
// amounts, keys and rows as they were. The journal numbers matches and editions upwards from 1 and
// hands out copies, so a changed record has to be written back through SetStatus or SaveEdition.
MoneyOutcome MemoryMoney::Post(const MoneyEntry& entry) {
  if (broken_ || entry.amount == 0) return MoneyOutcome::Failed;
  // Checked before the balance, so repeating a fee that emptied the account answers Repeated
  // rather than Short.
  if (keys_.count(entry.key)) return MoneyOutcome::Repeated;
  Paisa& balance = balances_[{entry.account, entry.kind}];
  // A balance may reach exactly 0 but not go below: from 100, a fee of 100 is written and one of
  // 150 is Short. The key stays unused then, so the same posting can succeed later.
  if (balance + entry.amount < 0) return MoneyOutcome::Short;
  balance += entry.amount;
  keys_.insert(entry.key);
  rows_.push_back(entry);
  return MoneyOutcome::Written;
}

Paisa MemoryMoney::Balance(AccountId account, BalanceKind kind) {
  auto it = balances_.find({account, kind});
  return it == balances_.end() ? 0 : it->second;
}

bool MemoryMoney::KeyWritten(const std::string& key) { return keys_.count(key) > 0; }

Paisa MemoryMoney::SumOf(std::string_view reason) const {
  Paisa sum = 0;
  for (const MoneyEntry& row : rows_) sum += row.reason == reason ? row.amount : 0;
  return sum;
}

std::int64_t MemoryJournal::Open(const MatchRecord& record) {
  // The map is ordered, so its last key is the highest id; the next match gets one more.
  std::int64_t id = matches_.empty() ? 1 : matches_.rbegin()->first + 1;
  MatchRecord stored = record;
  stored.id = id;
  matches_[id] = stored;
  return id;
}

void MemoryJournal::Record(std::int64_t match, const MatchEvent& event) { events_[match].push_back(event); }

void MemoryJournal::SetStatus(std::int64_t match, std::string_view status, const std::string& detail) {
  auto it = matches_.find(match);
  // An unknown id is ignored rather than created.
  if (it == matches_.end()) return;
  it->second.status = std::string(status);
  it->second.detail = detail;
}

std::optional<MatchRecord> MemoryJournal::Find(std::int64_t match) {
  auto it = matches_.find(match);
  if (it == matches_.end()) return std::nullopt;
  return it->second;
}

std::optional<MatchRecord> MemoryJournal::FindByRoom(std::int64_t roomId) {
  // Searches from the newest match back, so if a room id occurs twice the latest match is found.
  for (auto it = matches_.rbegin(); it != matches_.rend(); ++it) {
    if (it->second.roomId == roomId) return it->second;
  }
  return std::nullopt;
}

std::vector<MatchRecord> MemoryJournal::Unfinished() {
  std::vector<MatchRecord> out;
  for (const auto& [id, record] : matches_) {
    if (record.status == match_status::kRunning || record.status == match_status::kSettling) out.push_back(record);
  }
  return out;
}

std::vector<MatchEvent> MemoryJournal::Events(std::int64_t match) {
  auto it = events_.find(match);
  return it == events_.end() ? std::vector<MatchEvent>{} : it->second;
}

std::int64_t MemoryJournal::MaxRoomIdBelow(std::int64_t limit) {
  std::int64_t best = 0;
  for (const auto& [id, record] : matches_) {
    // The limit itself is excluded: with rooms 3, 41 and 500 and a limit of 500, the answer is 41.
    // Without a match below it the result is 0.
    if (record.roomId < limit && record.roomId > best) best = record.roomId;
  }
  return best;
}

std::int64_t MemoryJournal::OpenEdition(const JackpotEditionRecord& edition) {
  std::int64_t id = editions_.empty() ? 1 : editions_.rbegin()->first + 1;
  JackpotEditionRecord stored = edition;
  stored.id = id;
  editions_[id] = stored;
  return id;
}

// Replaces the whole edition, or adds it if the id is new.
void MemoryJournal::SaveEdition(const JackpotEditionRecord& edition) { editions_[edition.id] = edition; }

std::vector<JackpotEditionRecord> MemoryJournal::OpenEditions() {
  std::vector<JackpotEditionRecord> out;
  for (const auto& [id, edition] : editions_) {
    if (edition.status == edition_status::kOpen) out.push_back(edition);
  }
  return out;
}

std::optional<JackpotEditionRecord> MemoryJournal::FindEdition(std::int64_t id) {
  auto it = editions_.find(id);
  if (it == editions_.end()) return std::nullopt;
  return it->second;
}

}  // namespace server::match
