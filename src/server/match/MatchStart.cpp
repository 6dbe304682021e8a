// Seating a match (entry fees through the ledger), settling it (prizes through the ledger),
// cancelling it (every fee returned), and the recovery of unfinished matches after a restart.
#include <algorithm>

#include "net/Log.h"
#include "rules/MatchEnd.h"
#include "server/match/MatchService.h"
#include "server/match/Prizes.h"

namespace server::match {

namespace {

// Moves a match through the money ledger and the journal, from seating to its end or its recovery
// after a restart. SeatMatch opens a journal record, charges the fees and creates the referee;
// AfterMatch later sends the room to Settle or CancelMatch, and both finish with CloseRoom. Ledger
// keys are built from match, account and purpose, as in "match:12:7:entry", so a posting tried
// again is recognised as a repeat. The journal status tells Recover what is left to do: a settling
// match has its saved plan paid, another unfinished one has its fees returned.
std::string MatchKey(std::int64_t matchId, AccountId account, std::string_view what) {
  return "match:" + std::to_string(matchId) + ":" + std::to_string(account) + ":" + std::string(what);
}

std::string MatchRef(std::int64_t matchId) { return "match:" + std::to_string(matchId); }

std::string Tag(std::int64_t matchId) { return "[MATCH] match " + std::to_string(matchId) + ": "; }

// Repeated counts as success, because that key was already posted by an earlier attempt. An empty
// list also gives true, so a match without prizes or fees does not hold up its final status.
bool AllWritten(const std::vector<MoneyOutcome>& outcomes) {
  return std::all_of(outcomes.begin(), outcomes.end(), [](MoneyOutcome o) {
    return o == MoneyOutcome::Written || o == MoneyOutcome::Repeated;
  });
}

}  // namespace

// ---- Seating ----------------------------------------------------------------------------------

void MatchService::SeatMatch(Room& room) {
  // A copy, because room.members is replaced below by the seats that paid, while the original list
  // is still needed to find who dropped out and whether the user list changed.
  const std::vector<RoomMember> candidates = room.members;
  // The journal must come first: the id it returns is part of every fee's ledger key. The record
  // lists all candidates, even those whose fee then fails, so a refund has to check who really
  // paid.
  const std::int64_t matchId = journal_.Open(MakeRecord(room, candidates));
  std::vector<RoomMember> seated = TakeEntryFees(room, matchId, candidates);
  for (const RoomMember& m : candidates) {
    // Candidates missing from the paid list lose their room mapping and get a GAME_END with an
    // empty outerid. It goes straight to their connection, since no referee exists yet to
    // broadcast it.
    bool paid = std::any_of(seated.begin(), seated.end(), [&](const RoomMember& s) { return s.player.account == m.player.account; });
    if (paid) continue;
    roomOf_.erase(m.player.account);
    net::Json end = net::Json::object();
    end["outerid"] = "";
    end["roomid"] = std::to_string(room.id);
    out_.Emit(m.conn, "GAME_END", end);
  }
  room.members = seated;
  // With two candidates and one failed fee, one seat remains: its fee goes back under the refund
  // key, it gets the same GAME_END and the room closes. The return matters, as nothing may use the
  // room after that.
  if (seated.size() < 2) {
    net::Log(Tag(matchId) + "fewer than two seats paid; not started");
    if (auto record = journal_.Find(matchId)) RefundEntries(*record);
    journal_.SetStatus(matchId, match_status::kCancelled, R"({"reason":"too few seats paid"})");
    for (const RoomMember& m : seated) {
      net::Json end = net::Json::object();
      end["outerid"] = "";
      end["roomid"] = std::to_string(room.id);
      out_.Emit(m.conn, "GAME_END", end);
    }
    CloseRoom(room.id);
    return;
  }
  if (room.kind == RoomKind::Table) {
    // Table prizes are worked out again from the seats that paid, so a four-seat table starting
    // with three players uses the prizes for three. Other kinds keep the prizes the room already
    // has.
    if (const TableConfig* table = Table(room.tableId)) room.prizes = TablePrizes(*table, static_cast<int>(seated.size()));
  }
  room.matchId = matchId;
  // The referee gets only the paid seats, and its seat numbers follow their order in this list.
  // From here on the match is driven through the referee, and AfterMatch watches its phase.
  room.referee = std::make_unique<Referee>(MakeSetup(room, seated, matchId), clock_, out_, journal_, dice_);
  net::Log(Tag(matchId) + "seated " + std::to_string(seated.size()) + " players in room " + std::to_string(room.id));
  if (seated.size() != candidates.size()) PushUserList(room);
  if (room.kind != RoomKind::Table) PushEntered(room);
}

// Returns the members whose fee is in the ledger, in their original order. A free room returns
// everyone without touching the ledger, which matters because a zero amount is not a valid posting
// for the in-memory ledger.
std::vector<RoomMember> MatchService::TakeEntryFees(Room& room, std::int64_t matchId,
                                                    const std::vector<RoomMember>& members) {
  if (room.entry == 0) return members;
  std::vector<MoneyEntry> fees;
  for (const RoomMember& m : members) {
    // The fee is a negative amount on the Points balance; prizes later go to Winnings, while
    // refunds come back to Points.
    fees.push_back({m.player.account, BalanceKind::Points, -room.entry, "entry_fee", MatchRef(matchId),
                    MatchKey(matchId, m.player.account, "entry")});
  }
  const std::vector<MoneyOutcome> outcomes = money_.PostAll(fees);
  std::vector<RoomMember> paid;
  // Outcomes are matched to members by index, so fees must hold exactly one entry per member in
  // the same order. Skipping a member in the loop above would credit a payment to the wrong
  // player.
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (outcomes[i] == MoneyOutcome::Written || outcomes[i] == MoneyOutcome::Repeated) {
      paid.push_back(members[i]);
    } else {
      net::Log("[MONEY] " + MatchRef(matchId) + " entry fee " + RupeeText(room.entry) + " from account " +
               std::to_string(members[i].player.account) + ": " + std::string(OutcomeName(outcomes[i])));
    }
  }
  return paid;
}

// Describes the match for the journal before any fee is taken; the id is left for Open to assign.
// The source names the origin, such as "table:3" or "jackpot:8".
MatchRecord MatchService::MakeRecord(const Room& room, const std::vector<RoomMember>& seats) const {
  MatchRecord record;
  record.roomId = room.id;
  record.kind = std::string(WifiName(room.kind));
  record.source = room.kind == RoomKind::Table     ? "table:" + std::to_string(room.tableId)
                  : room.kind == RoomKind::Jackpot ? "jackpot:" + std::to_string(room.editionId)
                                                   : "private";
  // These rules are a snapshot of what MakeSetup gives the referee. The conditions for yardStart
  // and pairRule are written in both places and must change together, or the journal would
  // describe a different game from the one played.
  net::Json rules = net::Json::object();
  rules["mode"] = std::string(ModeName(room.mode));
  rules["yardStart"] = room.kind == RoomKind::Jackpot;
  rules["killPoint"] = settings_.killPoint;
  rules["homePoint"] = settings_.homePoint;
  rules["pairRule"] = room.kind != RoomKind::Jackpot;
  record.rules = rules.dump();
  record.entry = room.entry;
  for (const RoomMember& m : seats) record.seats.push_back({m.player.account, m.player.userid, m.player.name});
  record.createdMs = clock_.NowMs();
  return record;
}

// Seat i of the referee is element i of seats, and seat 0 has the first turn, so the order of the
// list decides who begins. Connection state and drop time are carried over for players who were
// already away at seating.
RefereeSetup MatchService::MakeSetup(const Room& room, const std::vector<RoomMember>& seats, std::int64_t matchId) const {
  RefereeSetup setup;
  setup.matchId = matchId;
  setup.roomId = room.id;
  setup.rules.players = static_cast<int>(seats.size());
  setup.rules.mode = room.mode;
  setup.rules.yardStart = room.kind == RoomKind::Jackpot;
  setup.rules.killPoint = settings_.killPoint;
  setup.rules.homePoint = settings_.homePoint;
  setup.rules.firstFinishEnds = true;
  setup.rules.firstTurnSeat = 0;
  setup.pairRule = room.kind != RoomKind::Jackpot;
  for (const RoomMember& m : seats) {
    RefereeSeat seat;
    seat.player = m.player;
    seat.conn = m.conn;
    seat.connected = m.connected;
    seat.droppedAtMs = m.droppedAtMs;
    setup.seats.push_back(seat);
  }
  // A start time already passed is moved to now: with a planned start of 10000 and a clock at
  // 10450, the match starts at 10450 and keeps its full playing time.
  setup.startAtMs = std::max(clock_.NowMs(), room.startAtMs);
  setup.playMs = PlayMs(room);
  setup.timings = settings_.timings;
  return setup;
}

// Only tables distinguish quick from other modes. A private room in quick mode still gets
// privatePlayMs, 15 minutes by default.
std::int64_t MatchService::PlayMs(const Room& room) const {
  const MatchTimings& t = settings_.timings;
  switch (room.kind) {
    case RoomKind::Private: return t.privatePlayMs;
    case RoomKind::Jackpot: return t.jackpotPlayMs;
    case RoomKind::Table: return room.mode == rules::GameMode::quick ? t.quickPlayMs : t.classicPlayMs;
  }
  return t.classicPlayMs;
}

// ---- End of a match ---------------------------------------------------------------------------

void MatchService::AfterMatch(Room& room) {
  // Called after referee actions, and does nothing while the match is still going on. Both endings
  // close the room, so callers make this their last use of it.
  if (!room.Seated()) return;
  if (room.referee->Phase() == RefereePhase::Over) Settle(room);
  else if (room.referee->Phase() == RefereePhase::Cancelled) CancelMatch(room, room.referee->EndReason());
}

// Turns the final state into self-contained JSON, one row per place with the best first. Since the
// plan holds accounts and amounts, PayPlan can pay it after a restart, when the referee is gone.
net::Json MatchService::SettlementPlan(const Room& room) const {
  const Referee& referee = *room.referee;
  const rules::MatchState& state = referee.State();
  net::Json places = net::Json::array();
  const std::vector<int> ranking = rules::Ranking(state);
  for (std::size_t place = 0; place < ranking.size(); ++place) {
    const int seat = ranking[place];
    const RefereeSeat& s = referee.Seat(seat);
    // A seat that forfeited (out) wins nothing, whatever its place.
    const bool out = state.seats[seat].out;
    // A prize belongs to its place and does not move down: if the seat in second place is out, it
    // gets 0 and the third still gets only the third prize. Jackpot matches pay nothing here;
    // their scores go to the edition instead.
    const Paisa prize = room.kind == RoomKind::Jackpot || out ? 0 : PrizeOfPlace(room.prizes, static_cast<int>(place));
    net::Json row = net::Json::object();
    row["seat"] = seat;
    row["account"] = s.player.account;
    row["userid"] = s.player.userid;
    row["username"] = s.player.name;
    row["score"] = state.seats[seat].score;
    row["out"] = out;
    row["prize"] = prize;
    places.push_back(std::move(row));
  }
  net::Json plan = net::Json::object();
  plan["reason"] = referee.EndReason();
  plan["outerid"] = referee.DepartedSeat() >= 0 ? referee.Seat(referee.DepartedSeat()).player.userid : "";
  plan["places"] = std::move(places);
  return plan;
}

// Reads only the JSON plan, so Settle and Recover share it. Running it twice is harmless to
// balances: the key of a prize already posted comes back as Repeated, and only the missing ones
// are written.
bool MatchService::PayPlan(std::int64_t matchId, const net::Json& plan) {
  std::vector<MoneyEntry> prizes;
  for (const net::Json& row : plan.value("places", net::Json::array())) {
    const Paisa prize = row.value("prize", Paisa{0});
    if (prize <= 0) continue;
    const AccountId account = row.value("account", AccountId{0});
    prizes.push_back({account, BalanceKind::Winnings, prize, "prize", MatchRef(matchId), MatchKey(matchId, account, "prize")});
  }
  return AllWritten(money_.PostAll(prizes));
}

// Builds the clients' view of the plan in the same place order, with scores and prizes as text.
// Account ids and the out flag stay on the server.
net::Json MatchService::GameEnd(const Room& room, const net::Json& plan) const {
  net::Json ranking = net::Json::array();
  for (const net::Json& row : plan["places"]) {
    net::Json r = net::Json::object();
    r["userid"] = row["userid"];
    r["username"] = row["username"];
    r["score"] = std::to_string(row["score"].get<int>());
    r["prize"] = RupeeText(row["prize"].get<Paisa>());
    ranking.push_back(std::move(r));
  }
  net::Json end = net::Json::object();
  end["outerid"] = plan["outerid"];
  end["roomid"] = std::to_string(room.id);
  end["reason"] = plan["reason"];
  end["ranking"] = std::move(ranking);
  return end;
}

void MatchService::Settle(Room& room) {
  const std::int64_t matchId = room.matchId;
  const net::Json plan = SettlementPlan(room);
  journal_.Flush();
  // The plan must be stored as settling before the first prize is posted. If the process stopped
  // between the two with the match still marked running, Recover would refund the entry fees on
  // top of prizes already paid.
  journal_.SetStatus(matchId, match_status::kSettling, plan.dump());
  const bool paid = PayPlan(matchId, plan);
  if (room.kind == RoomKind::Jackpot) RecordJackpotScores(room);
  RecordHistory(room, plan);
  // Finished is written only when every prize is in the ledger. Otherwise the status stays
  // settling with its plan, and Recover tries the payment again; the players are told the end
  // either way.
  if (paid) journal_.SetStatus(matchId, match_status::kFinished, plan.dump());
  else net::LogError(Tag(matchId) + "a prize could not be paid; left settling for the next start");
  const net::Json end = GameEnd(room, plan);
  room.referee->Broadcast("GAME_END", end);
  // Remembers the end for each account so that TellEnded can replay it once the room is gone. A
  // newer match overwrites the older entry. CloseRoom has to stay last, because these lines still
  // read the referee.
  for (int s = 0; s < room.referee->SeatCount(); ++s) {
    finished_[room.referee->Seat(s).player.account] = Finished{room.id, matchId, false, end};
  }
  net::Log(Tag(matchId) + "settled: " + plan["reason"].get<std::string>());
  CloseRoom(room.id);
}

// One entry per seat: a place that pays records a "Win" with its prize, the others a "Lose"; in
// a match that pays no place (a jackpot series match) the first place records the "Win".
void MatchService::RecordHistory(const Room& room, const net::Json& plan) {
  // History is optional: without a history port the match settles as usual and nothing is
  // recorded.
  if (!history_) return;
  const net::Json& places = plan["places"];
  bool anyPrize = false;
  for (const net::Json& row : places) anyPrize = anyPrize || row["prize"].get<Paisa>() > 0;
  // Stays empty when the room's creator is not among the seats; each record then names its own
  // player as creator.
  std::string creator;
  for (const net::Json& row : places) {
    if (row["account"].get<AccountId>() == room.creator) creator = row["username"].get<std::string>();
  }
  std::vector<GameRecord> games;
  std::vector<PlayTally> tallies;
  for (std::size_t place = 0; place < places.size(); ++place) {
    const net::Json& row = places[place];
    const Paisa prize = row["prize"].get<Paisa>();
    // With prizes of 100 and 50 among four seats, places 0 and 1 win. When nobody is paid, only
    // place 0 can win, and not if that seat is out.
    const bool win = prize > 0 || (!anyPrize && place == 0 && !row["out"].get<bool>());
    GameRecord g;
    g.account = row["account"].get<AccountId>();
    g.username = row["username"].get<std::string>();
    g.creator = creator.empty() ? g.username : creator;
    g.seatLimit = room.seatLimit;
    g.type = std::string(WifiName(room.kind));
    g.gameMode = std::string(ModeName(room.mode));
    g.stake = room.entry;
    g.winMoney = prize;
    g.gameStatus = win ? "Win" : "Lose";
    g.matchRef = MatchRef(room.matchId);
    g.playedAt = clock_.NowMs() / 1000;
    // Rows are ordered by place but the state by seat, so the seat number stored in the row is the
    // index here, not place.
    const rules::SeatState& seat = room.referee->State().seats[row["seat"].get<int>()];
    tallies.push_back({g.account, room.kind == RoomKind::Private, win, seat.capturedOpponent, seat.capturedMine});
    games.push_back(std::move(g));
  }
  history_->Record(games, tallies);
}

// Hands over every seat's score, including seats that are out. It needs the live referee, so it
// runs before Settle closes the room.
void MatchService::RecordJackpotScores(const Room& room) {
  const Referee& referee = *room.referee;
  for (int s = 0; s < referee.SeatCount(); ++s) {
    jackpots_.RecordScore(room.editionId, referee.Seat(s).player.account, referee.State().seats[s].score);
  }
}

// The counterpart of Settle for a match the referee cancelled: fees go back and the players get
// EXIT_GAME. If a refund fails, the journal status is left alone, so Recover finds the match and
// refunds it again.
void MatchService::CancelMatch(Room& room, std::string_view why) {
  const std::int64_t matchId = room.matchId;
  journal_.Flush();
  bool refunded = true;
  if (auto record = journal_.Find(matchId)) refunded = RefundEntries(*record);
  net::Json detail = net::Json::object();
  detail["reason"] = std::string(why);
  if (refunded) journal_.SetStatus(matchId, match_status::kCancelled, detail.dump());
  else net::LogError(Tag(matchId) + "a refund could not be written; left running for the next start");
  net::Json exit = net::Json::object();
  exit["roomid"] = std::to_string(room.id);
  exit["message"] = "The match did not start; your entry fee is returned.";
  room.referee->Broadcast("EXIT_GAME", exit);
  for (int s = 0; s < room.referee->SeatCount(); ++s) {
    // The true flag marks the match as cancelled, which makes TellEnded answer any later event for
    // it with this EXIT_GAME.
    finished_[room.referee->Seat(s).player.account] = Finished{room.id, matchId, true, exit};
  }
  CloseRoom(room.id);
}

// The record lists candidates, not payers, so the ledger decides who is refunded. If accounts 7
// and 9 were candidates at 50 rupees and only 7 has an entry key, one refund of 50 is posted. Its
// own key prevents a second refund on a later attempt.
bool MatchService::RefundEntries(const MatchRecord& record) {
  std::vector<MoneyEntry> refunds;
  for (const SeatRecord& seat : record.seats) {
    if (record.entry <= 0 || !money_.KeyWritten(MatchKey(record.id, seat.account, "entry"))) continue;
    refunds.push_back({seat.account, BalanceKind::Points, record.entry, "entry_refund", MatchRef(record.id),
                       MatchKey(record.id, seat.account, "refund")});
  }
  return AllWritten(money_.PostAll(refunds));
}

// ---- Restart ----------------------------------------------------------------------------------

void MatchService::Recover() {
  // Matches are not resumed after a restart. A settling match already has its result, so its plan
  // is paid and never refunded; a plan that cannot be read or fully paid leaves the status as it
  // is.
  for (const MatchRecord& record : journal_.Unfinished()) {
    if (record.status == match_status::kSettling) {
      net::Json plan;
      if (net::TryParse(record.detail, plan) && PayPlan(record.id, plan)) {
        journal_.SetStatus(record.id, match_status::kFinished, record.detail);
        net::Log(Tag(record.id) + "settlement finished after a restart");
      }
      continue;
    }
    // No result was saved for this match, so the fees are returned. The reason text is compared
    // literally by CancelNotice, which picks the players' message from it.
    if (RefundEntries(record)) {
      journal_.SetStatus(record.id, match_status::kCancelled, R"({"reason":"server restart"})");
      net::Log(Tag(record.id) + "cancelled by a restart; every entry fee returned");
    }
  }
  // Continues numbering above the highest journalled id below the private range: after room 41 the
  // next is 42. Reusing an id would make a lookup by room ambiguous.
  nextRoomId_ = journal_.MaxRoomIdBelow(kPrivateRoomIdBase) + 1;
  jackpots_.Load();
}

}  // namespace server::match
