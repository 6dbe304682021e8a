// The jackpot events: the list, a member's status and scores, joining, and the score report.
#include "net/Log.h"
#include "server/match/MatchService.h"
#include "server/match/Wire.h"

namespace server::match {

// Answers the jackpot events from the configured jackpots and the open editions held by the
// jackpot book. The handlers that read a payload first refuse one naming another user, then work
// on the connection's own account. Joining is the one event here that changes anything: it hands
// over to JackpotBook::Join and turns each result into its own answer. Scores and entries named by
// the client are compared and logged, but neither reaches the book.
void MatchService::OnJackpot(const Context& c, const net::Json&) {
  net::Json list = net::Json::array();
  for (const JackpotConfig& j : settings_.jackpots) {
    net::Json item = net::Json::object();
    item["id"] = std::to_string(j.id);
    item["jackpot_entry"] = std::to_string(WholeRupees(j.entry));
    item["number_of_game"] = std::to_string(j.games);
    list.push_back(std::move(item));
  }
  net::Json answer = net::Json::object();
  answer["result"] = list.empty() ? "failed" : "success";
  answer["jackpot_length"] = list.size();
  answer["jackpots"] = std::move(list);
  Answer(c, "REQ_JACKPOT_RESULT", answer);
}

void MatchService::OnJackpotStatus(const Context& c, const net::Json& p) {
  const std::string_view answer = "REQ_JACKPOT_CHECK_RESULT";
  if (NamesOther(c, p, "userid")) return Refuse(c, "REQ_JACKPOT_STATUS", "the payload names another user", answer);
  net::Json mine = net::Json::array();
  for (const JackpotEditionRecord* edition : jackpots_.EditionsOf(c.player.account)) {
    // Not null here: EditionsOf returned this edition because the account is in it, and the book
    // holds one open edition per jackpot.
    const JackpotMemberRecord* member = jackpots_.MemberOf(edition->jackpotId, c.player.account);
    net::Json item = net::Json::object();
    item["jackpotid"] = std::to_string(edition->jackpotId);
    // Counts the recorded scores, so a series match still being played is not included: 2 recorded
    // out of 5 gives "2" and "5".
    item["current"] = std::to_string(member->scores.size());
    item["total"] = std::to_string(edition->games);
    mine.push_back(std::move(item));
  }
  net::Json result = net::Json::object();
  result["result"] = "success";
  // The size has to be read before the list is moved into the answer on the next line.
  result["length"] = mine.size();
  result["myJackpot"] = std::move(mine);
  Answer(c, answer, result);
}

void MatchService::OnJoinJackpot(const Context& c, const net::Json& p) {
  const std::string_view event = "REQ_JOIN_JACKPOT", answer = "REQ_JOIN_JACKPOT_RESULT";
  if (NamesOther(c, p, "userid")) return Refuse(c, event, "the payload names another user", answer);
  auto jackpotId = WholeField(p, "JackpotID");
  if (!jackpotId) return Refuse(c, event, "no JackpotID", answer);
  const JackpotConfig* config = jackpots_.Config(*jackpotId);
  // A differing entry does not stop the join. The amount taken is the edition's, so the client's
  // figure serves the log alone.
  if (auto claimed = TextField(p, "Entry"); config && claimed && ParseRupees(*claimed) != config->entry)
    net::Log("[JACKPOT] account " + std::to_string(c.player.account) + " names entry " + *claimed + "; the entry is " +
             RupeeText(config->entry));
  net::Json result = net::Json::object();
  result["jackpotid"] = std::to_string(*jackpotId);
  // Join does its own checks and the payment, so each case has just the answer left to send.
  switch (jackpots_.Join(*jackpotId, c.player)) {
    case JackpotBook::JoinResult::Joined:
      net::Log("[JACKPOT] account " + std::to_string(c.player.account) + " joined jackpot " + std::to_string(*jackpotId));
      result["result"] = "success";
      return Answer(c, answer, result);
    case JackpotBook::JoinResult::AlreadyMember:
      result["result"] = "failed";
      result["message"] = "You already joined in this Jackpot";
      return Refuse(c, event, "already a member", answer, result);
    case JackpotBook::JoinResult::Short:
      // Lack of points is answered under a different event from the other outcomes, and without
      // the jackpot id.
      return Refuse(c, event, "not enough points", "REQ_CHECK_JACKPOT_RESULT", Failed("Not enough money !"));
    case JackpotBook::JoinResult::Full:
      result["result"] = "failed";
      result["message"] = "This Jackpot is full";
      return Refuse(c, event, "the edition is full", answer, result);
    case JackpotBook::JoinResult::Unknown:
      return Refuse(c, event, "no such jackpot", answer);
    case JackpotBook::JoinResult::Failed:
      // Join has already taken the member out again by now, so the player can send the same
      // request later.
      return Refuse(c, event, "the ledger refused the entry", answer);
  }
}

// The client's own count and score of the series match it just played: compared with the
// refereed score and logged; the series keeps the referee's.
void MatchService::OnUpdateJackpotList(const Context& c, const net::Json& p) {
  if (NamesOther(c, p, "userid")) return Refuse(c, "REQ_UPDATE_JACKPOTLIST", "the payload names another user");
  auto jackpotId = WholeField(p, "jackpotid");
  const JackpotMemberRecord* member = jackpotId ? jackpots_.MemberOf(*jackpotId, c.player.account) : nullptr;
  auto score = TextField(p, "score");
  // A missing or unknown jackpot id and a player who isn't a member end here without an answer or
  // a log line.
  if (!member) return;
  // The latest recorded score is the one compared. With none recorded yet, "none" matches no
  // number, so a numeric report is logged.
  const std::string own = member->scores.empty() ? "none" : std::to_string(member->scores.back());
  // Compared as text: "07" against a refereed 7 is logged as a difference.
  if (!score || *score != own)
    net::Log("[JACKPOT] account " + std::to_string(c.player.account) + " reports score " + score.value_or("?") +
             "; the refereed score is " + own);
}

void MatchService::OnCheckJackpotInfo(const Context& c, const net::Json& p) {
  const std::string_view answer = "REQ_JACKPOT_MYINFO_RESULT";
  if (NamesOther(c, p, "userid")) return Refuse(c, "REQ_CHECK_JACKPOTINFO", "the payload names another user", answer);
  net::Json mine = net::Json::array();
  for (const JackpotEditionRecord* edition : jackpots_.EditionsOf(c.player.account)) {
    const JackpotMemberRecord* member = jackpots_.MemberOf(edition->jackpotId, c.player.account);
    net::Json item = net::Json::object();
    item["jackpotid"] = std::to_string(edition->jackpotId);
    // The sum over the series so far, sent as a number although the id beside it is text.
    item["score"] = JackpotBook::TotalScore(*member);
    mine.push_back(std::move(item));
  }
  net::Json result = net::Json::object();
  result["result"] = "success";
  result["length"] = mine.size();
  result["myJackpot"] = std::move(mine);
  Answer(c, answer, result);
}

}  // namespace server::match
