// Handlers of the histories, the leaderboard, the contest ranking and the game reports of matches
// played on the device.
#include <algorithm>

#include "net/Log.h"
#include "server/Handlers.h"
#include "server/PayloadReader.h"

namespace server {

namespace {

using net::Json;

// Answers requests for an account's money and game history, ranks accounts by prizes won, and
// stores matches reported by the device. The history and game report handlers settle first which
// account is asking and stop when there is none. Data is read from the store inside one
// transaction, copied out, and turned into JSON after the transaction has ended. AddRecordHandlers
// binds each handler to its request event and to the event that carries the answer.
struct History {
  std::vector<Deposit> deposits;
  std::vector<Withdrawal> withdrawals;
  std::vector<GameRecord> games;
};

// All three lists are read in one transaction, so a reply that shows them together describes a
// single moment. Callers that need one list still load the other two.
History HistoryOf(const ServerContext& ctx, AccountId id) {
  History h;
  ctx.store.Read([&](StoreTxn& txn) {
    h.deposits = txn.DepositsOf(id);
    h.withdrawals = txn.WithdrawalsOf(id);
    h.games = txn.GamesOf(id);
    return Status::Ok();
  });
  return h;
}

// Amounts the wallet list shows as they are: bare numbers.
Json BareAmount(Paisa amount) { return Json::parse(RupeeText(amount)); }

// Sends everything the wallet shows in one reply. Amounts go out as JSON numbers here, while the
// separate history replies below send them as text, so the two row formats are not
// interchangeable.
void OnWalletHistories(const ServerContext& ctx, const Request& req) {
  auto id = ctx.Self(req);
  if (!id) return;
  History h = HistoryOf(ctx, *id);
  Json withdraws = Json::array(), deposits = Json::array(), games = Json::array();
  for (const Withdrawal& w : h.withdrawals) {
    Json row = Json::object();
    row["amount"] = BareAmount(w.amount);
    row["status"] = w.status;
    row["created_at"] = WalletDateText(w.createdAt);
    withdraws.push_back(row);
  }
  for (const Deposit& d : h.deposits) {
    Json row = Json::object();
    row["amount"] = BareAmount(d.amount);
    row["status"] = d.status;
    row["trans_date"] = WalletDateText(d.createdAt);
    deposits.push_back(row);
  }
  for (const GameRecord& g : h.games) {
    Json row = Json::object();
    row["stake_money"] = BareAmount(g.stake);
    row["win_money"] = BareAmount(g.winMoney);
    row["game_status"] = g.gameStatus;
    row["playing_time"] = GameDateText(g.playedAt);
    games.push_back(row);
  }
  Json out = ServerContext::Success();
  // The lengths are taken from the finished arrays, so they match the rows sent. Deposits go
  // without a length field.
  out["withdraw_length"] = withdraws.size();
  out["withdraws"] = withdraws;
  out["deposits"] = deposits;
  out["gamehistory_length"] = games.size();
  out["gamehistory"] = games;
  ctx.Reply(req, out);
}

// Puts the rows under the one key that the three separate history replies share. Callers start
// from Json::array(), so an empty history is sent as an empty list and not as null.
Json ResponseData(Json rows) {
  Json out = Json::object();
  out["responseData"] = std::move(rows);
  return out;
}

void OnDepositHistory(const ServerContext& ctx, const Request& req) {
  auto id = ctx.Self(req, "userId");
  // Without an account the handler ends here and sends nothing itself.
  if (!id) return;
  Json rows = Json::array();
  // The loop binds to a plain member of the temporary History, which keeps the whole object alive
  // until the loop ends. Reaching the list through a function that returns a reference would lose
  // that before C++23.
  for (const Deposit& d : HistoryOf(ctx, *id).deposits) {
    Json row = Json::object();
    row["transaction_id"] = d.txnId;
    row["amount"] = RupeeText(d.amount);
    row["payment_method"] = d.method;
    row["status"] = d.status;
    row["created_at"] = PlainDateText(d.createdAt);
    rows.push_back(row);
  }
  ctx.Reply(req, ResponseData(rows));
}

void OnWithdrawHistory(const ServerContext& ctx, const Request& req) {
  auto id = ctx.Self(req, "userId");
  if (!id) return;
  Json rows = Json::array();
  for (const Withdrawal& w : HistoryOf(ctx, *id).withdrawals) {
    Json row = Json::object();
    // A withdrawal is shown by its row id with a prefix, so id 42 becomes "WDR-42"; a deposit
    // shows its stored transaction id instead.
    row["transaction_id"] = "WDR-" + std::to_string(w.id);
    row["amount"] = RupeeText(w.amount);
    row["payment_method"] = w.method;
    row["status"] = w.status;
    row["created_at"] = PlainDateText(w.createdAt);
    rows.push_back(row);
  }
  ctx.Reply(req, ResponseData(rows));
}

// Sends ids, seat limit and amounts as text. The "matchid" field is present only when the stored
// reference begins with "match:"; the six characters of that prefix are cut off, so "match:77"
// gives "77". Other games have no such field, and a reader must expect it to be absent.
void OnGameHistory(const ServerContext& ctx, const Request& req) {
  auto id = ctx.Self(req, "userId");
  if (!id) return;
  Json rows = Json::array();
  for (const GameRecord& g : HistoryOf(ctx, *id).games) {
    Json row = Json::object();
    row["id"] = std::to_string(g.id);
    row["userid"] = std::to_string(g.account);
    row["username"] = g.username;
    row["creater"] = g.creator;
    row["seat_limit"] = std::to_string(g.seatLimit);
    row["type"] = g.type;
    row["game_mode"] = g.gameMode;
    row["stake_money"] = RupeeText(g.stake);
    row["game_status"] = g.gameStatus;
    row["win_money"] = RupeeText(g.winMoney);
    // Both date fields carry the time of play.
    row["playing_time"] = PlainDateText(g.playedAt);
    row["created_at"] = PlainDateText(g.playedAt);
    // A refereed match can be checked and watched again by its id (REQ_MATCH_RECORD).
    if (g.matchRef.rfind("match:", 0) == 0) row["matchid"] = g.matchRef.substr(6);
    rows.push_back(row);
  }
  ctx.Reply(req, ResponseData(rows));
}

// Holds a copy of the account, so the ranking can be used after the transaction has ended.
struct Ranked {
  Account account;
  Paisa won = 0;
};

// Asks the store for at most leaderboardSize winners since the given time and loads their accounts
// in the same transaction. The store's order is kept. A winner whose account is not found is left
// out and not replaced, so the list can be shorter than the configured size.
std::vector<Ranked> TopWinners(const ServerContext& ctx, EpochSeconds since) {
  std::vector<Ranked> out;
  ctx.store.Read([&](StoreTxn& txn) {
    for (auto [id, won] : txn.TopPrizeWinners(since, ctx.config.leaderboardSize)) {
      if (auto account = txn.AccountById(id)) out.push_back({*account, won});
    }
    return Status::Ok();
  });
  return out;
}

// Ranked by the prizes the server itself paid (lifetime), never by a reported figure.
void OnLeaderboard(const ServerContext& ctx, const Request& req) {
  Json rows = Json::array();
  // A start of 0 is the epoch, which makes the ranking a lifetime one.
  for (const Ranked& r : TopWinners(ctx, 0)) {
    Json row = Json::object();
    row["photo"] = r.account.photoUrl;
    row["username"] = r.account.username;
    row["points"] = std::to_string(WholeRupees(r.won));
    rows.push_back(row);
  }
  Json out = Json::object();
  out["leaderboardData"] = rows;
  ctx.Reply(req, out);
}

// Contest ranking: prizes paid since the start of the UTC day, week (Monday) or month.
void OnRankList(const ServerContext& ctx, const Request& req) {
  PayloadReader r(req.payload);
  std::string type = r.Text("rank_type", 8, false);
  // Checking r.ok() first keeps an earlier reading error from being replaced by this message.
  if (r.ok() && type != "daily" && type != "week" && type != "month") r.Fail("rank_type must be daily, week or month");
  if (!r.ok()) return ctx.Refuse(req, r.error());
  EpochSeconds now = ctx.clock();
  // The last branch can stand for "month" because every other value was refused above. On
  // Wednesday 12 June 2024 at 15:00 the start is 12 June for "daily", 10 June for "week" and 1
  // June for "month", each at 00:00 UTC.
  EpochSeconds since = type == "daily" ? StartOfDay(now) : type == "week" ? StartOfWeek(now) : StartOfMonth(now);
  Json players = Json::array();
  for (const Ranked& ranked : TopWinners(ctx, since)) {
    Json row = Json::object();
    row["userid"] = std::to_string(ranked.account.id);
    row["username"] = ranked.account.username;
    row["points"] = std::to_string(WholeRupees(ranked.won));
    row["level"] = std::to_string(ranked.account.level);
    players.push_back(row);
  }
  Json out = ServerContext::Success();
  out["rank_type"] = type;
  out["length"] = players.size();
  out["players"] = players;
  ctx.Reply(req, out);
}

// A match played on the device (pass-and-play or against the computer) is recorded as played,
// with no money: none moved. Server matches are recorded by the server when it settles them.
void OnGameHist(const ServerContext& ctx, const Request& req) {
  // The whole account is needed, not just its id, because its name goes into the record.
  auto account = ctx.SelfAccount(req);
  if (!account) return;
  PayloadReader r(req.payload);
  std::string username = r.Text("username", 64);
  int seats = static_cast<int>(r.Count("seat_limit", 2, 6));
  std::string mode = r.Text("gamemode", 16, false);
  std::string stake = r.Text("stake_money", 32);
  std::string status = r.Text("game_status", 8, false);
  std::string win = r.Text("win_money", 32);
  static const char* kModes[] = {"offline", "online", "vsComputer", "privateRoom", "jackpot"};
  if (r.ok() && std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes)) r.Fail("Unknown gamemode");
  if (r.ok() && status != "Win" && status != "Lose") r.Fail("game_status must be Win or Lose");
  if (!r.ok()) return ctx.Refuse(req, r.error());
  Json out = ServerContext::Success();
  // Of the accepted modes, "online", "privateRoom" and "jackpot" end here. The report is logged,
  // with its amounts cut to 32 characters, and answered with success, but nothing is stored. Only
  // "offline" and "vsComputer" go on to be saved.
  if (mode != "offline" && mode != "vsComputer") {
    net::Log("[MONEY] claim ignored: account " + std::to_string(account->id) + " reported a " + mode + " match " +
             status + " win_money=" + win.substr(0, 32) + " stake_money=" + stake.substr(0, 32));
    out["message"] = "Server matches are recorded by the server";
    return ctx.Reply(req, out);
  }
  // Stake and win are not copied from the report, so the record keeps its defaults for them.
  GameRecord g;
  g.account = account->id;
  // Both names come from the account, not from the payload.
  g.username = account->username;
  g.creator = account->username;
  g.seatLimit = seats;
  g.type = mode;
  g.gameStatus = status;
  g.playedAt = ctx.clock();
  Status saved = ctx.store.Write([&](StoreTxn& txn) {
    g.id = txn.InsertGameRecord(g);
    return Status::Ok();
  });
  // Success is reported only after the write went through; otherwise the store's reason is sent.
  if (!saved) return ctx.Refuse(req, saved.reason());
  out["message"] = "Game recorded";
  ctx.Reply(req, out);
}

}  // namespace

// Each registered function keeps a reference to ctx, so ctx must outlive the router's use of it.
// The handler pointer is copied, since `add` and its arguments are gone after this call. Answer
// names are passed one by one because they cannot be derived from the request names by a single
// rule.
void AddRecordHandlers(Router& router, const ServerContext& ctx) {
  auto add = [&](const char* event, const char* answer, void (*fn)(const ServerContext&, const Request&)) {
    router.Add(event, answer, [&ctx, fn](const Request& req) { fn(ctx, req); });
  };
  add("REQ_WALLET_HISTORIES", "REQ_WALLET_HIS_RESULT", OnWalletHistories);
  add("REQ_GET_DEPOSITE_HISTORY", "RES_GET_DEPOSITE_HISTORY", OnDepositHistory);
  add("REQ_GET_WITHDRAW_HISTORY", "RES_GET_WITHDRAW_HISTORY", OnWithdrawHistory);
  add("REQ_GET_GAME_HISTORY", "RES_GET_GAME_HISTORY", OnGameHistory);
  add("REQ_GET_LEADERBOARD_DATA", "RES_GET_LEADERBOARD_DATA", OnLeaderboard);
  add("REQ_RANK_LIST", "REQ_RANK_LIST_RESULT", OnRankList);
  add("REQ_GAME_HIST", "REQ_GAME_HIST_RESULT", OnGameHist);
}

}  // namespace server
