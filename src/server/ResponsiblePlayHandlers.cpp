// Handlers of the player's own controls: deposit limits, pauses of staked play, the reminder
// interval, the figures of the playing session and the monthly activity statement.
#include <algorithm>
#include <memory>

#include "server/Handlers.h"
#include "server/PayloadReader.h"
#include "server/ResponsiblePlay.h"

namespace server {

namespace {

using net::Json;

std::string Whole(Paisa amount) { return RupeeText(amount); }

// Every value travels as text, and empty text stands for "none". An empty limit means that no
// limit holds. An empty next_limit has two readings that only change_waiting tells apart: "false"
// means nothing is waiting, "true" means the limit itself is due to go at next_at.
Json LimitJson(const LimitView& v) {
  Json o = Json::object();
  o["period"] = v.period;
  o["limit"] = v.limit ? Whole(*v.limit) : "";
  o["change_waiting"] = v.changeWaiting ? "true" : "false";
  o["next_limit"] = v.changeWaiting && v.next ? Whole(*v.next) : "";
  o["next_at"] = v.changeWaiting ? WalletDateText(v.nextAt) : "";
  o["used"] = Whole(v.used);
  o["resets_at"] = WalletDateText(v.resetsAt);
  return o;
}

// The setters for limits, pauses and the reminder answer with this same object plus a message, so
// the client gets the whole new state after a change and needs no second request.
Json OverviewJson(const ServerContext& ctx, const PlayOverview& o) {
  Json out = ServerContext::Success();
  Json limits = Json::array();
  for (const LimitView& v : o.limits) limits.push_back(LimitJson(v));
  out["limits"] = limits;
  out["break_kind"] = o.block ? o.block->kind : "";
  out["break_until"] = o.block ? WalletDateText(o.block->endsAt) : "";
  out["reality_check_minutes"] = std::to_string(o.realityCheckMinutes);
  out["deposit_max"] = std::to_string(ctx.config.maxDeposit);
  return out;
}

// The net figure is worked out from prizes, entry fees and emoji alone: prizes 300, fees 200 and
// emoji 10 give 90, whatever was deposited or withdrawn. The caller adds its own keys to the
// object returned.
Json FiguresJson(const ActivityFigures& f) {
  Json out = ServerContext::Success();
  out["deposits"] = RupeeText(f.deposits);
  out["withdrawals"] = RupeeText(f.withdrawals);
  out["entry_fees"] = RupeeText(f.entryFees);
  out["prizes"] = RupeeText(f.prizes);
  out["emoji"] = RupeeText(f.emoji);
  out["other"] = RupeeText(f.other);
  out["net"] = RupeeText(f.Net());
  return out;
}

// One instance serves all six events. It keeps references to the context, its configuration and
// its store, so these must outlive the routes. Each handler first asks the context who is calling
// and, without an account, returns without sending anything itself.
struct PlayHandlers {
  const ServerContext& ctx;
  ResponsiblePlay play;

  void Overview(const Request& req) {
    auto id = ctx.Self(req);
    if (!id) return;
    ctx.Reply(req, OverviewJson(ctx, play.Overview(*id)));
  }

  // "amount" whole rupees, or "" to remove the limit.
  void SetDepositLimit(const Request& req) {
    auto id = ctx.Self(req);
    if (!id) return;
    PayloadReader r(req.payload);
    std::string period = r.Text("period", 8, false);
    std::string amountText = r.Text("amount", 16);
    // One check covers both reads above, so neither text is used before it has passed.
    if (!r.ok()) return ctx.Refuse(req, r.error());
    std::optional<Paisa> amount;
    if (!amountText.empty()) {
      amount = ParseWholeRupees(amountText, true);
      // An amount left as nullopt asks for removal of the limit. A text that does not parse must
      // therefore return here; if it went on, a mistyped amount would be taken as a removal.
      if (!amount)
        return ctx.Refuse(req, "A deposit limit must be a whole amount from 1 to " +
                                   std::to_string(ctx.config.maxDeposit) + " PKR");
    }
    auto set = play.SetDepositLimit(*id, period, amount);
    if (!set) return ctx.Refuse(req, set.reason());
    // Read again after the change, so a raise that has to wait shows at once as the old limit with
    // change_waiting "true".
    Json out = OverviewJson(ctx, play.Overview(*id));
    out["message"] = set.value();
    ctx.Reply(req, out);
  }

  void TakeBreak(const Request& req) {
    auto id = ctx.Self(req);
    if (!id) return;
    PayloadReader r(req.payload);
    std::string code = r.Text("length", 8, false);
    if (!r.ok()) return ctx.Refuse(req, r.error());
    auto length = BreakLengthOf(code);
    if (!length) return ctx.Refuse(req, "The length must be one of 24h, 7d, 30d, 6w, 6m, 1y or 5y");
    auto block = play.TakeBreak(*id, *length, "player");
    if (!block) return ctx.Refuse(req, block.reason());
    Json out = OverviewJson(ctx, play.Overview(*id));
    // The wording and the end come from the block that was stored, not from the length requested.
    out["message"] = (block->kind == play_block::kSelfExclusion ? "You are excluded from staked play until "
                                                                 : "Your break runs until ") +
                     WalletDateText(block->endsAt) + " (UTC).";
    ctx.Reply(req, out);
  }

  void SetRealityCheck(const Request& req) {
    auto id = ctx.Self(req);
    if (!id) return;
    PayloadReader r(req.payload);
    int minutes = static_cast<int>(r.Count("minutes", 0, 1440));
    // minutes may only be used after this check. The bound of 1440, one day, also means that the
    // cast to int loses nothing.
    if (!r.ok()) return ctx.Refuse(req, r.error());
    Status set = play.SetRealityCheckMinutes(*id, minutes);
    if (!set) return ctx.Refuse(req, set.reason());
    Json out = OverviewJson(ctx, play.Overview(*id));
    out["message"] = "You will be reminded every " + std::to_string(minutes) + " minutes of staked play.";
    ctx.Reply(req, out);
  }

  // Time since this connection signed in and the result of play since then.
  void RealityCheck(const Request& req) {
    auto id = ctx.Self(req);
    if (!id) return;
    const EpochSeconds since = req.session.signedInAt;
    ActivityFigures f = play.Since(*id, since);
    Json out = FiguresJson(f);
    // The wall clock can be set back after the sign-in, which would make the difference negative;
    // the session then counts as 0 seconds.
    const EpochSeconds seconds = std::max<EpochSeconds>(0, play.Now() - since);
    out["session_seconds"] = std::to_string(seconds);
    // Whole minutes, rounded down: 119 seconds are 1 minute.
    out["session_minutes"] = std::to_string(seconds / 60);
    out["interval_minutes"] = std::to_string(play.Overview(*id).realityCheckMinutes);
    ctx.Reply(req, out);
  }

  // "month" "2025-01"; the current month when absent.
  void Statement(const Request& req) {
    // The whole account is fetched rather than just its id, because first_month below needs the
    // time it was created.
    auto account = ctx.SelfAccount(req);
    if (!account) return;
    PayloadReader r(req.payload);
    std::string month = r.Text("month", 7);
    if (!r.ok()) return ctx.Refuse(req, r.error());
    // Read once, so that the default month and current_month agree even when a month ends while
    // the request is handled.
    const EpochSeconds now = play.Now();
    if (month.empty()) month = MonthText(now);
    // The default month takes the same way through the parser as one the client sent, so both give
    // the start of a month.
    auto start = MonthStartOf(month);
    if (!start) return ctx.Refuse(req, "The month must be written YYYY-MM");
    auto figures = play.Statement(account->id, *start);
    if (!figures) return ctx.Refuse(req, figures.reason());
    Json out = FiguresJson(figures.value());
    out["month"] = month;
    // With current_month this gives the client the span of months it can offer, from the one in
    // which the account was created.
    out["first_month"] = MonthText(account->createdAt);
    out["current_month"] = MonthText(now);
    ctx.Reply(req, out);
  }
};

}  // namespace

void AddResponsiblePlayHandlers(Router& router, const ServerContext& ctx) {
  // Each route's closure holds a share of this pointer, so the handlers live as long as the routes
  // do.
  auto handlers = std::make_shared<PlayHandlers>(PlayHandlers{ctx, ResponsiblePlay(ctx.config, ctx.store, ctx.clock)});
  // Derives the answer name from the event: REQ_TAKE_BREAK is answered as REQ_TAKE_BREAK_RESULT.
  // Renaming an event therefore renames its answer too.
  auto add = [&](const char* event, void (PlayHandlers::*fn)(const Request&)) {
    router.Add(event, std::string(event) + "_RESULT", [handlers, fn](const Request& req) { ((*handlers).*fn)(req); });
  };
  add("REQ_RESPONSIBLE_PLAY", &PlayHandlers::Overview);
  add("REQ_SET_DEPOSIT_LIMIT", &PlayHandlers::SetDepositLimit);
  add("REQ_TAKE_BREAK", &PlayHandlers::TakeBreak);
  add("REQ_SET_REALITY_CHECK", &PlayHandlers::SetRealityCheck);
  add("REQ_REALITY_CHECK", &PlayHandlers::RealityCheck);
  add("REQ_ACTIVITY_STATEMENT", &PlayHandlers::Statement);
}

}  // namespace server
