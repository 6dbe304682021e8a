// Jackpot editions.
#include "server/match/JackpotBook.h"

#include <algorithm>
#include <numeric>

#include "net/Log.h"
#include "server/match/Prizes.h"

namespace server::match {

// Keeps one open edition per jackpot in memory, saves changes to the journal and moves the money
// through the ledger under the keys built here. Join opens an edition when needed and takes the
// entry, RecordScore adds series scores, and Tick settles or refunds an edition once it is
// complete or past its closing time. After a restart Load has to run first, since the other
// methods look for editions in open_ alone. The keys make retries possible: edition 12, account 7
// and "entry" give "jackpot:12:7:entry", and posting it again counts as Repeated instead of moving
// money twice.
std::string EditionKey(std::int64_t editionId, AccountId account, std::string_view what) {
  return "jackpot:" + std::to_string(editionId) + ":" + std::to_string(account) + ":" + std::string(what);
}

JackpotBook::JackpotBook(const MatchSettings& settings, const Clock& clock, Outbox& out, MoneyPort& money,
                         MatchJournal& journal)
    : settings_(settings), clock_(clock), out_(out), money_(money), journal_(journal) {}

void JackpotBook::Load() {
  open_.clear();
  for (JackpotEditionRecord& edition : journal_.OpenEditions()) open_[edition.jackpotId] = std::move(edition);
}

const JackpotConfig* JackpotBook::Config(std::int64_t jackpotId) const {
  for (const JackpotConfig& j : settings_.jackpots) {
    if (j.id == jackpotId) return &j;
  }
  return nullptr;
}

const JackpotEditionRecord* JackpotBook::OpenEditionOf(std::int64_t jackpotId) const {
  auto it = open_.find(jackpotId);
  // Points into the map, so it holds until Tick erases the edition or Load refills the map.
  return it == open_.end() ? nullptr : &it->second;
}

const JackpotMemberRecord* JackpotBook::MemberOf(std::int64_t jackpotId, AccountId account) const {
  const JackpotEditionRecord* edition = OpenEditionOf(jackpotId);
  if (!edition) return nullptr;
  for (const JackpotMemberRecord& m : edition->members) {
    // Points into the edition's member vector, which a later Join may reallocate; don't keep it
    // across one.
    if (m.account == account) return &m;
  }
  return nullptr;
}

JackpotBook::JoinResult JackpotBook::Join(std::int64_t jackpotId, const Player& player) {
  const JackpotConfig* config = Config(jackpotId);
  if (!config) return JoinResult::Unknown;
  if (MemberOf(jackpotId, player.account)) return JoinResult::AlreadyMember;
  auto it = open_.find(jackpotId);
  if (it != open_.end() && static_cast<int>(it->second.members.size()) >= it->second.maxMembers) return JoinResult::Full;
  // Tested before an edition is opened, so a player who can't pay doesn't start one and its
  // closing time.
  if (money_.Balance(player.account, BalanceKind::Points) < config->entry) return JoinResult::Short;
  if (it == open_.end()) {
    JackpotEditionRecord edition;
    edition.jackpotId = jackpotId;
    // The terms are copied, so an edition already open keeps its entry, games and limit if the
    // settings differ later.
    edition.entry = config->entry;
    edition.games = config->games;
    edition.maxMembers = config->maxMembers;
    edition.openedMs = clock_.NowMs();
    edition.closesMs = edition.openedMs + config->durationSeconds * 1000;
    // The journal's id is needed before the first posting, because the ledger keys contain it.
    edition.id = journal_.OpenEdition(edition);
    it = open_.emplace(jackpotId, edition).first;
  }
  // The member is written before the entry is taken, so a crash between the two can only leave a
  // member without an entry (who is neither refunded nor counted in the pool), never the reverse.
  JackpotEditionRecord& edition = it->second;
  edition.members.push_back({player.account, player.userid, player.name, {}});
  journal_.SaveEdition(edition);
  MoneyOutcome paid = money_.Post({player.account, BalanceKind::Points, -edition.entry, "jackpot_entry",
                                   "jackpot:" + std::to_string(edition.id), EditionKey(edition.id, player.account, "entry")});
  net::Log("[MONEY] jackpot " + std::to_string(edition.id) + " entry of account " + std::to_string(player.account) +
           ": " + std::string(OutcomeName(paid)));
  // Repeated means this account's entry for this edition is already in the ledger, so the
  // membership stands.
  if (paid == MoneyOutcome::Written || paid == MoneyOutcome::Repeated) return JoinResult::Joined;
  // The member was appended last in this same call, so dropping the last element undoes exactly
  // that.
  edition.members.pop_back();
  journal_.SaveEdition(edition);
  return paid == MoneyOutcome::Short ? JoinResult::Short : JoinResult::Failed;
}

int JackpotBook::GamesLeft(std::int64_t jackpotId, AccountId account, int inPlay) const {
  const JackpotMemberRecord* member = MemberOf(jackpotId, account);
  const JackpotEditionRecord* edition = OpenEditionOf(jackpotId);
  if (!member || !edition) return 0;
  // With 5 games, 2 scores recorded and 1 match in play, 2 are left; the floor at 0 covers a count
  // that exceeds the series.
  return std::max(0, edition->games - static_cast<int>(member->scores.size()) - inPlay);
}

void JackpotBook::RecordScore(std::int64_t editionId, AccountId account, int score) {
  for (auto& [jackpotId, edition] : open_) {
    if (edition.id != editionId) continue;
    for (JackpotMemberRecord& m : edition.members) {
      // A score beyond the series length is dropped, so no more than edition.games scores ever
      // count towards the total.
      if (m.account == account && static_cast<int>(m.scores.size()) < edition.games) m.scores.push_back(score);
    }
    journal_.SaveEdition(edition);
    return;
  }
}

int JackpotBook::TotalScore(const JackpotMemberRecord& member) {
  return std::accumulate(member.scores.begin(), member.scores.end(), 0);
}

bool JackpotBook::Complete(const JackpotEditionRecord& edition) const {
  // An edition with free places is not complete even if its members have played everything; it
  // waits for more members or for closesMs.
  if (static_cast<int>(edition.members.size()) < edition.maxMembers) return false;
  return std::all_of(edition.members.begin(), edition.members.end(),
                     [&](const JackpotMemberRecord& m) { return static_cast<int>(m.scores.size()) >= edition.games; });
}

void JackpotBook::Tick(const std::function<std::optional<ConnectionId>(AccountId)>& connectionOf) {
  for (auto it = open_.begin(); it != open_.end();) {
    JackpotEditionRecord& edition = it->second;
    if ((Complete(edition) || clock_.NowMs() >= edition.closesMs) && Settle(edition, connectionOf)) {
      // Erased only after settlement succeeded, since Settle works on pointers into this edition.
      // A failed one stays in the map and the next Tick tries it again.
      it = open_.erase(it);
    } else {
      ++it;
    }
  }
}

bool JackpotBook::Settle(JackpotEditionRecord& edition,
                         const std::function<std::optional<ConnectionId>(AccountId)>& connectionOf) {
  std::vector<const JackpotMemberRecord*> ranked;
  for (const JackpotMemberRecord& m : edition.members) {
    // Ranks just the members whose entry is in the ledger, which leaves out one saved before a
    // crash that prevented the payment.
    if (money_.KeyWritten(EditionKey(edition.id, m.account, "entry"))) ranked.push_back(&m);
  }
  // One paid member has nobody to play against, so the entry goes back instead of a prize less
  // commission.
  if (ranked.size() < 2) return Refund(edition);
  // The stable sort keeps joining order among equal totals: with 40, 55 and 55, the second member
  // to join wins over the third.
  std::stable_sort(ranked.begin(), ranked.end(), [](const JackpotMemberRecord* a, const JackpotMemberRecord* b) {
    return TotalScore(*a) > TotalScore(*b);
  });
  const Paisa prize = JackpotPrize(edition.entry, static_cast<int>(ranked.size()), settings_.commission);
  const JackpotMemberRecord& winner = *ranked.front();
  if (prize > 0) {
    MoneyOutcome paid = money_.Post({winner.account, BalanceKind::Winnings, prize, "prize",
                                     "jackpot:" + std::to_string(edition.id), EditionKey(edition.id, winner.account, "prize")});
    net::Log("[MONEY] jackpot " + std::to_string(edition.id) + " prize " + RupeeText(prize) + " to account " +
             std::to_string(winner.account) + ": " + std::string(OutcomeName(paid)));
    // Repeated passes as paid: an earlier attempt wrote the prize, and what remains is to save the
    // status.
    if (paid == MoneyOutcome::Failed || paid == MoneyOutcome::Short) return false;  // tried again next tick
  }
  // The status follows the money. If a crash comes between them, the edition is settled again and
  // the prize key prevents a second payment.
  edition.status = edition_status::kSettled;
  journal_.SaveEdition(edition);
  PushScores(edition, ranked, prize, connectionOf);
  return true;
}

bool JackpotBook::Refund(JackpotEditionRecord& edition) {
  bool complete = true;
  for (const JackpotMemberRecord& m : edition.members) {
    // A member without an entry row paid nothing, so gets nothing back.
    if (!money_.KeyWritten(EditionKey(edition.id, m.account, "entry"))) continue;
    MoneyOutcome paid = money_.Post({m.account, BalanceKind::Points, edition.entry, "jackpot_refund",
                                     "jackpot:" + std::to_string(edition.id), EditionKey(edition.id, m.account, "refund")});
    net::Log("[MONEY] jackpot " + std::to_string(edition.id) + " refund to account " + std::to_string(m.account) + ": " +
             std::string(OutcomeName(paid)));
    // One failure doesn't stop the loop. On the next attempt the refunds already written return
    // Repeated, and just the missing ones move money.
    complete = complete && (paid == MoneyOutcome::Written || paid == MoneyOutcome::Repeated);
  }
  if (!complete) return false;  // tried again next tick
  edition.status = edition_status::kRefunded;
  journal_.SaveEdition(edition);
  return true;
}

void JackpotBook::PushScores(const JackpotEditionRecord& edition, const std::vector<const JackpotMemberRecord*>& ranked,
                             Paisa prize, const std::function<std::optional<ConnectionId>(AccountId)>& connectionOf) {
  net::Json infos = net::Json::array();
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    net::Json row = net::Json::object();
    row["jackpotid"] = std::to_string(edition.jackpotId);
    row["userid"] = ranked[i]->userid;
    row["username"] = ranked[i]->name;
    // The rows are in ranking order, so row 0 is the winner and carries the whole prize; the
    // others show zero.
    row["entry"] = RupeeText(i == 0 ? prize : 0);
    row["score"] = TotalScore(*ranked[i]);
    infos.push_back(std::move(row));
  }
  net::Json push = net::Json::object();
  push["result"] = "success";
  push["length"] = infos.size();
  push["jackpotInfos"] = std::move(infos);
  // Goes to the members with a connection, including any left out of the ranking for want of an
  // entry.
  for (const JackpotMemberRecord& m : edition.members) {
    if (auto conn = connectionOf(m.account)) out_.Emit(*conn, "REQ_JACKPOT_SCORELIST", push);
  }
}

std::vector<const JackpotEditionRecord*> JackpotBook::EditionsOf(AccountId account) const {
  std::vector<const JackpotEditionRecord*> out;
  for (const auto& [jackpotId, edition] : open_) {
    for (const JackpotMemberRecord& m : edition.members) {
      if (m.account == account) out.push_back(&edition);
    }
  }
  return out;
}

}  // namespace server::match
