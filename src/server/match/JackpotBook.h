// The configured jackpots and their editions: membership paid through the ledger, the series
// scores of refereed matches, and the settlement of an edition with its score-list push.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "server/match/MatchPorts.h"
#include "server/match/MatchSettings.h"

namespace server::match {

class JackpotBook {
 public:
  JackpotBook(const MatchSettings& settings, const Clock& clock, Outbox& out, MoneyPort& money, MatchJournal& journal);

  // Reloads the open editions from the journal (after a restart).
  void Load();

  const JackpotConfig* Config(std::int64_t jackpotId) const;
  // The open edition of a jackpot, when there is one.
  const JackpotEditionRecord* OpenEditionOf(std::int64_t jackpotId) const;
  const JackpotMemberRecord* MemberOf(std::int64_t jackpotId, AccountId account) const;

  enum class JoinResult { Joined, AlreadyMember, Full, Short, Failed, Unknown };
  // Takes the entry from the player's points and adds them to the open edition (opening one
  // when none is open). Nothing changes unless the result is Joined.
  JoinResult Join(std::int64_t jackpotId, const Player& player);

  // Series matches the member may still play: games − played − `inPlay`; 0 for non-members.
  int GamesLeft(std::int64_t jackpotId, AccountId account, int inPlay) const;

  // Adds the score of one refereed series match to the member's series.
  void RecordScore(std::int64_t editionId, AccountId account, int score);

  // Settles every edition whose members have all played their games, or whose time is up.
  // `connectionOf` finds a member's connection for the score-list push.
  void Tick(const std::function<std::optional<ConnectionId>(AccountId)>& connectionOf);

  // Every open edition the account is a member of.
  std::vector<const JackpotEditionRecord*> EditionsOf(AccountId account) const;

  static int TotalScore(const JackpotMemberRecord& member);

 private:
  bool Complete(const JackpotEditionRecord& edition) const;
  // Both return false when the ledger refused a row; the edition stays open and is tried again.
  bool Settle(JackpotEditionRecord& edition, const std::function<std::optional<ConnectionId>(AccountId)>& connectionOf);
  bool Refund(JackpotEditionRecord& edition);
  void PushScores(const JackpotEditionRecord& edition, const std::vector<const JackpotMemberRecord*>& ranked,
                  Paisa prize, const std::function<std::optional<ConnectionId>(AccountId)>& connectionOf);

  const MatchSettings& settings_;
  const Clock& clock_;
  Outbox& out_;
  MoneyPort& money_;
  MatchJournal& journal_;
  std::map<std::int64_t, JackpotEditionRecord> open_;  // by jackpot id
};

std::string EditionKey(std::int64_t editionId, AccountId account, std::string_view what);

}  // namespace server::match
