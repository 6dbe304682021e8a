// Deposit limits, pauses and the figures of play, over the store.
#include "server/ResponsiblePlay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "net/Log.h"

namespace server {

namespace {

// Decides whether deposits and staked play are open to an account, and adds up its ledger by kind.
// The free functions work inside a transaction the caller has opened, so a check can share it with
// the change it guards; the class methods open their own and take the time from the given clock. A
// raised or removed limit is stored beside the current one and takes over when it is next read
// after its time, so no job has to run. Pauses are only ever added, and the one that ends last
// counts.
constexpr const char* kPeriods[] = {"day", "week", "month"};

bool IsPeriod(const std::string& p) { return p == "day" || p == "week" || p == "month"; }

// Any text other than "day" or "week" is treated as a month, so a period from outside must pass
// IsPeriod first.
EpochSeconds PeriodStart(const std::string& period, EpochSeconds t) {
  if (period == "day") return StartOfDay(t);
  if (period == "week") return StartOfWeek(t);
  return StartOfMonth(t);
}

// Gives the first second after the period, which is also the start of the next one.
EpochSeconds PeriodEnd(const std::string& period, EpochSeconds t) {
  if (period == "day") return StartOfDay(t) + 86400;
  if (period == "week") return StartOfWeek(t) + 7 * 86400;
  return StartOfNextMonth(t);
}

std::string Pkr(Paisa amount) { return RupeeText(amount) + " PKR"; }

std::string When(EpochSeconds t) { return WalletDateText(t) + " (UTC)"; }

// The limit that holds at `now`: a waiting change whose time has come has taken the old one's place.
DepositLimit Settled(DepositLimit l, EpochSeconds now) {
  // A nextAt of 0 means no change waits. With 500 now and 1000 due at T, the result is 500 before
  // T and 1000 from T on, with nothing waiting. Only the copy changes; the stored row stays as it
  // is until the limit is saved again.
  if (l.nextAt != 0 && l.nextAt <= now) {
    l.amount = l.nextAmount;
    l.nextAmount = DepositLimit::kNoLimit;
    l.nextAt = 0;
  }
  return l;
}

std::optional<Paisa> Amount(Paisa stored) {
  if (stored == DepositLimit::kNoLimit) return std::nullopt;
  return stored;
}

// Moves the date by calendar months and keeps the time of day. The day is split off first because
// month arithmetic works on dates alone: 31 August 2025 10:00 plus 6 months gives 28 February 2026
// 10:00.
EpochSeconds AddMonths(EpochSeconds from, int months) {
  using namespace std::chrono;
  const sys_seconds t{seconds{from}};
  const sys_days day = floor<days>(t);
  const seconds timeOfDay = t - day;
  year_month_day ymd{day};
  ymd += std::chrono::months{months};
  if (!ymd.ok()) ymd = ymd.year() / ymd.month() / last;  // 31 August + 6 months: the last of February
  return (sys_days{ymd} + timeOfDay).time_since_epoch().count();
}

// Adds the signed totals of the named reasons; a reason with no entries adds nothing.
Paisa Sum(const std::vector<std::pair<std::string, Paisa>>& totals, std::initializer_list<const char*> reasons) {
  Paisa sum = 0;
  for (const auto& [reason, amount] : totals)
    for (const char* r : reasons)
      if (reason == r) sum += amount;
  return sum;
}

std::string PauseMessage(const PlayBlock& b) {
  if (b.kind == play_block::kSelfExclusion)
    return "You have excluded yourself from staked play until " + When(b.endsAt) +
           ". Staked games and deposits are closed until then; you can still withdraw.";
  return "You are taking a break until " + When(b.endsAt) +
         ". Staked games and deposits are paused until then; you can still withdraw.";
}

}  // namespace

// The codes here must match those in BreakEnd. A new code needs a branch there too, or it would
// get the five years of the last line.
const std::vector<BreakLength>& BreakLengths() {
  static const std::vector<BreakLength> lengths = {
      {"24h", play_block::kCoolOff, "24 hours"},     {"7d", play_block::kCoolOff, "7 days"},
      {"30d", play_block::kCoolOff, "30 days"},      {"6w", play_block::kCoolOff, "6 weeks"},
      {"6m", play_block::kSelfExclusion, "6 months"}, {"1y", play_block::kSelfExclusion, "1 year"},
      {"5y", play_block::kSelfExclusion, "5 years"},
  };
  return lengths;
}

std::optional<BreakLength> BreakLengthOf(const std::string& code) {
  for (const BreakLength& l : BreakLengths())
    if (l.code == code) return l;
  return std::nullopt;
}

// Lengths up to six weeks are a fixed number of seconds. Longer ones follow the calendar, so six
// months from 10 January end on 10 July.
EpochSeconds BreakEnd(const BreakLength& length, EpochSeconds from) {
  if (length.code == "24h") return from + 86400;
  if (length.code == "7d") return from + 7 * 86400;
  if (length.code == "30d") return from + 30 * 86400;
  if (length.code == "6w") return from + 42 * 86400;
  if (length.code == "6m") return AddMonths(from, 6);
  if (length.code == "1y") return AddMonths(from, 12);
  return AddMonths(from, 60);
}

std::string PeriodAdjective(const std::string& period) {
  if (period == "day") return "daily";
  if (period == "week") return "weekly";
  return "monthly";
}

// A month has at most 31 days, so 32 days after its first day always falls early in the next
// month: 1 January leads to 2 February, which is then cut back to 1 February.
EpochSeconds StartOfNextMonth(EpochSeconds t) { return StartOfMonth(StartOfMonth(t) + 32 * 86400); }

// Relies on PlainDateText beginning with the year and month as "2024-05", the form MonthStartOf
// reads.
std::string MonthText(EpochSeconds t) { return PlainDateText(t).substr(0, 7); }

// Checks each digit before converting, so std::stoi cannot throw. "2024-02" gives 1 February 2024
// at 00:00 UTC; "2024-2", "2024-13" and "1969-12" give nothing.
std::optional<EpochSeconds> MonthStartOf(const std::string& text) {
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  const int year = std::stoi(text.substr(0, 4));
  const unsigned month = static_cast<unsigned>(std::stoi(text.substr(5, 2)));
  if (year < 1970 || month < 1 || month > 12) return std::nullopt;
  using namespace std::chrono;
  const sys_days day{std::chrono::year{year} / std::chrono::month{month} / 1};
  return static_cast<EpochSeconds>(duration_cast<seconds>(day.time_since_epoch()).count());
}

// Flips the sign of money that leaves the wallet, so spending reads as a positive figure. Holds
// and returns, or fees and refunds, are netted: a hold of -1000 and a return of +400 make
// withdrawals of 600.
ActivityFigures FiguresOf(StoreTxn& txn, AccountId account, EpochSeconds from, EpochSeconds to) {
  const auto totals = txn.LedgerTotalsOf(account, from, to);
  ActivityFigures f;
  f.deposits = Sum(totals, {"deposit"});
  f.withdrawals = -Sum(totals, {"withdraw_hold", "withdraw_return"});
  f.entryFees = -Sum(totals, {"entry_fee", "entry_refund", "jackpot_entry", "jackpot_refund"});
  f.prizes = Sum(totals, {"prize"});
  f.emoji = -Sum(totals, {"emoji"});
  Paisa all = 0;
  for (const auto& [reason, amount] : totals) all += amount;
  // Takes the named figures out of the full sum again, with their ledger signs, so a reason not
  // named above lands here. With deposit +1000, entry_fee -300, prize +500 and an unlisted +50,
  // the sum is 1250 and this gives 1250 - 1000 + 300 - 500 = 50.
  f.other = all - f.deposits + f.withdrawals + f.entryFees - f.prizes + f.emoji;
  return f;
}

// Returns the running block that ends last, or nothing. A block whose end equals `now` is already
// over.
std::optional<PlayBlock> ActiveBlock(StoreTxn& txn, AccountId account, EpochSeconds now) {
  std::optional<PlayBlock> longest;
  for (PlayBlock& b : txn.PlayBlocksOf(account))
    if (b.endsAt > now && (!longest || b.endsAt > longest->endsAt)) longest = std::move(b);
  return longest;
}

Status RefuseWhilePaused(StoreTxn& txn, AccountId account, EpochSeconds now) {
  if (auto block = ActiveBlock(txn, account, now)) return Status::Refuse(PauseMessage(*block));
  return Status::Ok();
}

// Returns one entry for each period, in the order of kPeriods, even where no limit is stored;
// `limit` is then empty, but `used` is still counted.
std::vector<LimitView> LimitsAt(StoreTxn& txn, AccountId account, EpochSeconds now) {
  std::vector<DepositLimit> stored = txn.DepositLimitsOf(account);
  std::vector<Deposit> deposits = txn.DepositsOf(account);
  std::vector<LimitView> out;
  for (const char* period : kPeriods) {
    LimitView v;
    v.period = period;
    for (const DepositLimit& l : stored) {
      if (l.period != period) continue;
      DepositLimit s = Settled(l, now);
      v.limit = Amount(s.amount);
      v.changeWaiting = s.nextAt != 0;
      v.next = Amount(s.nextAmount);
      v.nextAt = s.nextAt;
    }
    const EpochSeconds start = PeriodStart(period, now);
    // Deposits waiting for review count as used, so several open requests cannot pass the limit
    // together. A rejected deposit frees its amount again.
    for (const Deposit& d : deposits)
      if (d.status != request_status::kRejected && d.createdAt >= start && d.createdAt <= now) v.used += d.amount;
    v.resetsAt = PeriodEnd(period, now);
    out.push_back(v);
  }
  return out;
}

// Checks pauses first, then the day, week and month limits; the first one that would be passed
// gives the message. Reaching a limit exactly is allowed: with a limit of 5000 and 4000 used, 1000
// more is accepted and 1001 is refused.
Status RefuseDeposit(StoreTxn& txn, AccountId account, Paisa amount, EpochSeconds now) {
  if (Status paused = RefuseWhilePaused(txn, account, now); !paused) return paused;
  for (const LimitView& v : LimitsAt(txn, account, now)) {
    if (!v.limit || v.used + amount <= *v.limit) continue;
    return Status::Refuse("This deposit would pass your " + PeriodAdjective(v.period) + " deposit limit of " +
                          Pkr(*v.limit) + " (" + Pkr(v.used) + " deposited or waiting for review). The limit resets on " +
                          When(v.resetsAt) + ".");
  }
  return Status::Ok();
}

ResponsiblePlay::ResponsiblePlay(const ServerConfig& config, Store& store, Clock clock)
    : config_(config), store_(store), clock_(std::move(clock)) {}

PlayOverview ResponsiblePlay::Overview(AccountId account) {
  PlayOverview o;
  const EpochSeconds now = clock_();
  store_.Read([&](StoreTxn& txn) {
    o.limits = LimitsAt(txn, account, now);
    o.block = ActiveBlock(txn, account, now);
    const int minutes = txn.RealityCheckMinutes(account);
    // Zero or less means the player has chosen no interval.
    o.realityCheckMinutes = minutes > 0 ? minutes : kDefaultRealityCheckMinutes;
    return Status::Ok();
  });
  return o;
}

// Lets a stricter limit hold at once but makes a looser one wait for kRaiseDelay. The stored limit
// is read, settled and saved in one write transaction, so the decision rests on the limit in
// force.
Result<std::string> ResponsiblePlay::SetDepositLimit(AccountId account, const std::string& period,
                                                     std::optional<Paisa> amount) {
  if (!IsPeriod(period)) return Status::Refuse("The period must be day, week or month");
  // maxDeposit is in rupees, while limits are kept in paisa.
  const Paisa max = Paisa{config_.maxDeposit} * kPaisaPerRupee;
  if (amount && (*amount < kPaisaPerRupee || *amount > max))
    return Status::Refuse("A deposit limit must be a whole amount from 1 to " + std::to_string(config_.maxDeposit) +
                          " PKR");
  const std::string name = PeriodAdjective(period);
  std::string answer;
  const EpochSeconds now = clock_();
  Status written = store_.Write([&](StoreTxn& txn) {
    auto player = txn.AccountById(account);
    if (!player) return Status::Refuse("Unknown account");
    DepositLimit current;
    current.account = account;
    current.period = period;
    for (const DepositLimit& l : txn.DepositLimitsOf(account))
      if (l.period == period) current = Settled(l, now);
    DepositLimit next = current;
    next.setAt = now;
    // An equal amount counts as lower, which gives a way to cancel a waiting raise: with 5000 in
    // force and 8000 waiting, asking for 5000 keeps 5000 and clears the change.
    const bool lower = amount && (current.amount == DepositLimit::kNoLimit || *amount <= current.amount);
    if (!amount && current.amount == DepositLimit::kNoLimit) {
      next.nextAmount = DepositLimit::kNoLimit;
      next.nextAt = 0;
      answer = "You have no " + name + " deposit limit.";
    } else if (lower) {
      next.amount = *amount;
      next.nextAmount = DepositLimit::kNoLimit;
      next.nextAt = 0;
      answer = "Your " + name + " deposit limit is now " + Pkr(*amount) + ".";
    } else {
      // The amount in force is left alone here. Going from 5000 to 8000 keeps 5000 until nextAt; a
      // removal waits in the same way, with kNoLimit as the next amount.
      next.nextAmount = amount ? *amount : DepositLimit::kNoLimit;
      // Asking again for the change that waits keeps its time; any other change starts the wait.
      const bool same = current.nextAt != 0 && current.nextAmount == next.nextAmount;
      next.nextAt = same ? current.nextAt : now + kRaiseDelay;
      answer = (amount ? "Your " + name + " deposit limit becomes " + Pkr(*amount) + " on "
                       : "Your " + name + " deposit limit is removed on ") +
               When(next.nextAt) + "; until then it stays " + Pkr(current.amount) + ".";
    }
    txn.SaveDepositLimit(next);
    return Status::Ok();
  });
  if (!written) return written;
  net::Log("[PLAY] account " + std::to_string(account) + " " + period + " deposit limit: " +
           (amount ? RupeeText(*amount) : std::string("none")) + " (" + answer + ")");
  return answer;
}

// Adds a pause only if it ends later than the one running. With a pause until 30 June, a break
// ending on 30 June or before is refused, and one ending on 2 July is added beside it.
Result<PlayBlock> ResponsiblePlay::TakeBreak(AccountId account, const BreakLength& length, const std::string& setBy) {
  PlayBlock block;
  block.account = account;
  block.kind = length.kind;
  block.startsAt = clock_();
  block.endsAt = BreakEnd(length, block.startsAt);
  block.setBy = setBy;
  Status written = store_.Write([&](StoreTxn& txn) {
    if (!txn.AccountById(account)) return Status::Refuse("Unknown account " + std::to_string(account));
    if (auto running = ActiveBlock(txn, account, block.startsAt); running && running->endsAt >= block.endsAt)
      return Status::Refuse("A pause already runs until " + When(running->endsAt) +
                            "; it cannot be shortened, only a longer one can be added.");
    block.id = txn.AppendPlayBlock(block);
    // Written in the same transaction as the pause, so neither is stored without the other.
    txn.AppendAudit({0, setBy, block.kind, "account:" + std::to_string(account),
                     length.label + " until " + PlainDateText(block.endsAt), block.startsAt});
    return Status::Ok();
  });
  if (!written) return written;
  net::Log("[PLAY] account " + std::to_string(account) + " " + block.kind + " of " + length.label + " until " +
           PlainDateText(block.endsAt) + " set by " + setBy);
  return block;
}

Status ResponsiblePlay::SetRealityCheckMinutes(AccountId account, int minutes) {
  // Zero cannot be chosen, which leaves it free to mean "not set" in Overview.
  if (minutes != 15 && minutes != 30 && minutes != 60)
    return Status::Refuse("The reminder interval must be 15, 30 or 60 minutes");
  return store_.Write([&](StoreTxn& txn) {
    if (!txn.AccountById(account)) return Status::Refuse("Unknown account");
    txn.SetRealityCheckMinutes(account, minutes);
    return Status::Ok();
  });
}

// Any moment within the month will do, since both bounds are worked out from it: 15 May gives 1
// May to 1 June.
Result<ActivityFigures> ResponsiblePlay::Statement(AccountId account, EpochSeconds monthStart) {
  ActivityFigures f;
  Status read = store_.Read([&](StoreTxn& txn) {
    f = FiguresOf(txn, account, StartOfMonth(monthStart), StartOfNextMonth(monthStart));
    return Status::Ok();
  });
  if (!read) return read;
  return f;
}

ActivityFigures ResponsiblePlay::Since(AccountId account, EpochSeconds since) {
  ActivityFigures f;
  const EpochSeconds now = clock_();
  store_.Read([&](StoreTxn& txn) {
    // The extra second brings in entries made at `now` even if the range leaves out its end.
    f = FiguresOf(txn, account, since, now + 1);
    return Status::Ok();
  });
  return f;
}

}  // namespace server
