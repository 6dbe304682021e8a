// Admin commands: each command is a small function over the store and the wallet rules.
#include "server/AdminCommands.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "server/LudoServer.h"
#include "server/Secrets.h"
#include "server/OpenStore.h"
#include "server/ResponsiblePlay.h"
#include "server/Wallet.h"
#include "server/console/Operators.h"
#include "server/match/Replay.h"
#include "server/match/PostgresJournal.h"
#include "server/match/SqliteJournal.h"

namespace server {

namespace {

// Runs one admin command given on the command line against the server's store and reports the
// result as text. RunAdmin parses the arguments, loads the configuration, opens the store and
// builds this environment, then looks the command up in the table from Commands and calls it.
// Commands that change money, bans or submissions go through the wallet, and those for pauses and
// operators through their own modules, passing the actor along. Command functions return 0 when
// done, 1 when refused and 2 for wrong usage, and RunAdmin answers 2 with the usage text. The
// environment holds references to objects in RunAdmin, so it must not outlive that call.
struct AdminEnv {
  std::filesystem::path data;
  ServerConfig config;
  Store& store;
  Wallet& wallet;
  UploadStore& uploads;
  std::string actor;
  std::vector<std::string> words;           // the command's own words
  std::map<std::string, std::string> opts;  // --note, --reason, --ref
  std::ostream& out;
  std::ostream& err;
  std::istream& in;
};

// Accepts plain digits only, so "12" gives 12 while "-5", "1.5" and "" give nothing. The cap of 18
// digits keeps the largest input, 999999999999999999, below the 64-bit limit, so std::stoll cannot
// throw.
std::optional<std::int64_t> Number(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stoll(text);
}

// Exit code 1 means the command was well formed but could not be carried out; 2 is kept for wrong
// usage, which makes RunAdmin print the help.
int Refused(AdminEnv& env, const Status& status) {
  env.err << "refused: " << status.reason() << "\n";
  return 1;
}

// Prints the success text only if the status is good, so callers may build that text before they
// know the result.
int Done(AdminEnv& env, const Status& status, const std::string& what) {
  if (!status) return Refused(env, status);
  env.out << what << "\n";
  return 0;
}

// The name includes its dashes, as ParseArgs stores it. An option that was not given and one given
// as empty text both come back as "".
std::string Opt(const AdminEnv& env, const char* name) {
  auto it = env.opts.find(name);
  return it == env.opts.end() ? std::string() : it->second;
}

// words[0] is the command itself, so the filter is words[1]. An unknown word gives "", which the
// callers turn into exit code 2.
std::string StatusFilter(const AdminEnv& env) {
  std::string wanted = env.words.size() > 1 ? env.words[1] : "pending";
  if (wanted == "pending") return request_status::kPending;
  if (wanted == "approved") return request_status::kApproved;
  if (wanted == "rejected") return request_status::kRejected;
  return "";
}

// Keeps two cases apart in the listings: "-" when no file was attached, and "(missing)" when a
// token exists but no upload is found for it.
std::string FileOf(const AdminEnv& env, const std::string& token) {
  if (token.empty()) return "-";
  auto upload = env.uploads.Find(token);
  return upload ? env.uploads.PathOf(*upload).string() : "(missing)";
}

// The rows are copied out in the read and printed after it has returned, so slow output does not
// hold the store. The other listing commands follow the same pattern.
int ListDeposits(AdminEnv& env) {
  std::string status = StatusFilter(env);
  if (status.empty()) return 2;
  std::vector<Deposit> rows;
  env.store.Read([&](StoreTxn& txn) {
    rows = txn.DepositsWithStatus(status);
    return Status::Ok();
  });
  for (const Deposit& d : rows)
    env.out << "deposit " << d.id << " account=" << d.account << " amount=" << RupeeText(d.amount) << " method=" << d.method
            << " txn=" << d.txnId << " order=" << d.orderId << " sender=\"" << d.senderTitle << "\" " << d.senderNumber
            << " status=" << d.status << " at=" << PlainDateText(d.createdAt) << " screenshot=" << FileOf(env, d.screenshotToken)
            << "\n";
  env.out << rows.size() << " deposit(s)\n";
  return 0;
}

int ListWithdrawals(AdminEnv& env) {
  std::string status = StatusFilter(env);
  if (status.empty()) return 2;
  std::vector<Withdrawal> rows;
  env.store.Read([&](StoreTxn& txn) {
    rows = txn.WithdrawalsWithStatus(status);
    return Status::Ok();
  });
  for (const Withdrawal& w : rows) {
    env.out << "withdrawal " << w.id << " account=" << w.account << " amount=" << RupeeText(w.amount) << " method=" << w.method;
    // Payout details depend on the chosen method, so each group is printed only when its leading
    // field is filled; a request paid to a UPI id shows no empty bank columns.
    if (!w.walletNumber.empty()) env.out << " title=\"" << w.accountTitle << "\" wallet=" << w.walletNumber;
    if (!w.accountNumber.empty()) env.out << " bank=\"" << w.bankName << "\" account_number=" << w.accountNumber << " ifsc=" << w.ifsc;
    if (!w.upiId.empty()) env.out << " upi=" << w.upiId;
    if (!w.bankId.empty()) env.out << " bank_id=" << w.bankId;
    env.out << " status=" << w.status << " at=" << PlainDateText(w.createdAt) << "\n";
  }
  env.out << rows.size() << " withdrawal(s)\n";
  return 0;
}

// Does its own mapping instead of using StatusFilter, because the word "approved" stands for the
// status kVerified here, and the other two words map to the kyc constants.
int ListKyc(AdminEnv& env) {
  std::string wanted = env.words.size() > 1 ? env.words[1] : "pending";
  std::string status = wanted == "pending" ? kyc::kPending : wanted == "approved" ? kyc::kVerified
                       : wanted == "rejected" ? kyc::kRejected : "";
  if (status.empty()) return 2;
  std::vector<KycSubmission> rows;
  env.store.Read([&](StoreTxn& txn) {
    rows = txn.KycWithStatus(status);
    return Status::Ok();
  });
  for (const KycSubmission& k : rows)
    env.out << "kyc " << k.id << " account=" << k.account << " name=\"" << k.firstName << " " << k.lastName << "\" dob=" << k.dob
            << " " << k.documentType << "=" << k.documentNumber << " front=" << FileOf(env, k.frontToken)
            << " back=" << FileOf(env, k.backToken) << " at=" << PlainDateText(k.createdAt) << "\n";
  env.out << rows.size() << " submission(s)\n";
  return 0;
}

using Decide = Status (Wallet::*)(std::int64_t, bool, const std::string&, const std::string&);

// Serves the six approve and reject commands: the member pointer picks the wallet method and the
// flag picks the verdict. "approve-deposit 12" becomes DecideDeposit(12, true, actor, note) and
// prints "deposit 12 approved". Whether the request can still be decided is left to the wallet.
int DecideCommand(AdminEnv& env, Decide decide, bool approve, const char* what) {
  if (env.words.size() != 2) return 2;
  auto id = Number(env.words[1]);
  if (!id) return 2;
  Status status = (env.wallet.*decide)(*id, approve, env.actor, Opt(env, "--note"));
  return Done(env, status, std::string(what) + " " + env.words[1] + (approve ? " approved" : " rejected"));
}

// Expects exactly four words, such as "debit 7 bonus 12.50". The amount must be above zero,
// because the command name alone decides the sign: a debit is passed to the wallet as the negated
// amount.
int AdjustCommand(AdminEnv& env, bool credit) {
  if (env.words.size() != 4) return 2;
  auto account = Number(env.words[1]);
  auto kind = KindFromName(env.words[2]);
  auto amount = ParseRupees(env.words[3]);
  if (!account || !kind || !amount || *amount <= 0) return 2;
  std::string reason = Opt(env, "--reason");
  // A missing reason is a refusal with its own message and code 1, so the operator sees what is
  // lacking instead of the whole usage text.
  if (reason.empty()) {
    env.err << "refused: credit and debit need --reason TEXT\n";
    return 1;
  }
  std::string reference = Opt(env, "--ref");
  // Without --ref each run gets a fresh random reference, so repeating the command makes another
  // adjustment. The reference is part of the success line, where it can be noted for later.
  if (reference.empty()) reference = RandomHex(8);
  Status status = env.wallet.Adjust(*account, *kind, credit ? *amount : -*amount, reason, reference, env.actor);
  return Done(env, status, std::string(credit ? "credited " : "debited ") + RupeeText(*amount) + " " + env.words[2] +
                               " to account " + env.words[1] + " (reference " + reference + ")");
}

// Used for both ban and unban; the flag picks the new state and the wording of the reply.
int BanCommand(AdminEnv& env, bool banned) {
  if (env.words.size() != 2) return 2;
  auto account = Number(env.words[1]);
  if (!account) return 2;
  Status status = env.wallet.SetBanned(*account, banned, env.actor, Opt(env, "--note"));
  return Done(env, status, "account " + env.words[1] + (banned ? " banned" : " unbanned"));
}

// Shows an account's history together with its balances. These are read in one store read so that
// the rows and the totals belong to the same moment.
int LedgerCommand(AdminEnv& env) {
  if (env.words.size() != 2) return 2;
  auto account = Number(env.words[1]);
  if (!account) return 2;
  std::vector<LedgerEntry> rows;
  std::vector<AuditEntry> audit;
  Balances balances;
  bool found = false;
  env.store.Read([&](StoreTxn& txn) {
    // An unknown account would just give empty lists, so its existence is noted separately and
    // tested once the read is over.
    found = txn.AccountById(*account).has_value();
    rows = txn.LedgerOf(*account);
    balances = BalancesOf(txn, *account);
    audit = AuditAboutAccount(txn, *account);
    return Status::Ok();
  });
  if (!found) return Refused(env, Status::Refuse("unknown account " + env.words[1]));
  // The plus sign is added by hand for amounts above zero, so that credits stand out from debits.
  for (const LedgerEntry& e : rows)
    env.out << e.id << " " << PlainDateText(e.time) << " " << KindName(e.kind) << " " << (e.amount > 0 ? "+" : "")
            << RupeeText(e.amount) << " " << e.reason << " " << e.reference << " [" << e.key << "]\n";
  for (const AuditEntry& a : audit)
    env.out << "audit " << PlainDateText(a.time) << " " << a.actor << " " << a.action << " " << a.target << " "
            << a.detail << "\n";
  env.out << "balances: points=" << RupeeText(balances.points) << " winnings=" << RupeeText(balances.winnings)
          << " bonus=" << RupeeText(balances.bonus) << "\n";
  return 0;
}

// limits ACCOUNT: the account's deposit limits, the pause in force and every pause it had.
int LimitsCommand(AdminEnv& env) {
  if (env.words.size() != 2) return 2;
  auto account = Number(env.words[1]);
  if (!account) return 2;
  // One time value is used for both the limits and the active pause, so the two cannot disagree
  // around a moment when one of them changes.
  const EpochSeconds now = SystemClock()();
  bool found = false;
  std::vector<LimitView> limits;
  std::vector<PlayBlock> blocks;
  std::optional<PlayBlock> active;
  int minutes = 0;
  env.store.Read([&](StoreTxn& txn) {
    found = txn.AccountById(*account).has_value();
    limits = LimitsAt(txn, *account, now);
    blocks = txn.PlayBlocksOf(*account);
    active = ActiveBlock(txn, *account, now);
    minutes = txn.RealityCheckMinutes(*account);
    return Status::Ok();
  });
  if (!found) return Refused(env, Status::Refuse("unknown account " + env.words[1]));
  for (const LimitView& v : limits) {
    // An empty limit means that no limit applies and is printed as "none". The waiting value is
    // treated the same way, so "becomes none" tells that the limit is due to be lifted.
    env.out << PeriodAdjective(v.period) << " deposit limit: " << (v.limit ? RupeeText(*v.limit) : std::string("none"));
    if (v.changeWaiting)
      env.out << " (becomes " << (v.next ? RupeeText(*v.next) : std::string("none")) << " at " << PlainDateText(v.nextAt)
              << ")";
    env.out << "; used " << RupeeText(v.used) << ", resets " << PlainDateText(v.resetsAt) << "\n";
  }
  if (active) env.out << "in force: " << active->kind << " until " << PlainDateText(active->endsAt) << "\n";
  else env.out << "in force: none\n";
  for (const PlayBlock& b : blocks)
    env.out << "pause " << b.id << " " << b.kind << " from " << PlainDateText(b.startsAt) << " until "
            << PlainDateText(b.endsAt) << " set by " << b.setBy << "\n";
  // Zero minutes means the account has no setting of its own, and the default interval is shown
  // instead.
  env.out << "reality check every " << (minutes > 0 ? minutes : ResponsiblePlay::kDefaultRealityCheckMinutes)
          << " minutes\n";
  return 0;
}

// exclude ACCOUNT LENGTH: adds a pause (24h 7d 30d 6w cool-off, 6m 1y 5y self-exclusion) from
// now; refused when one already runs to a later end, since none is ever shortened.
int ExcludeCommand(AdminEnv& env) {
  // An unknown LENGTH is a usage error (code 2), whereas a pause that TakeBreak turns down is a
  // refusal (code 1).
  if (env.words.size() != 3) return 2;
  auto account = Number(env.words[1]);
  auto length = BreakLengthOf(env.words[2]);
  if (!account || !length) return 2;
  // The pause goes through ResponsiblePlay, not straight into the store, so its rules apply here
  // too. The actor is passed along to show who set the pause.
  ResponsiblePlay play(env.config, env.store, SystemClock());
  auto block = play.TakeBreak(*account, *length, env.actor);
  if (!block) return Refused(env, block.status());
  env.out << "account " << env.words[1] << ": " << block->kind << " of " << length->label << " until "
          << PlainDateText(block->endsAt) << "\n";
  return 0;
}

// Balances are worked out for each account within the same read that lists the accounts, so a
// payment made meanwhile cannot show up in some lines and not in others.
int AccountsCommand(AdminEnv& env) {
  std::vector<std::pair<Account, Balances>> rows;
  env.store.Read([&](StoreTxn& txn) {
    for (Account& a : txn.AllAccounts()) rows.emplace_back(a, BalancesOf(txn, a.id));
    return Status::Ok();
  });
  for (const auto& [a, b] : rows)
    env.out << "account " << a.id << " name=\"" << a.username << "\" phone=" << (a.phone.empty() ? "-" : a.phone)
            << (a.googleSubject.empty() ? "" : " google") << " points=" << RupeeText(b.points)
            << " winnings=" << RupeeText(b.winnings) << " bonus=" << RupeeText(b.bonus)
            << " kyc=" << (a.kycStatus.empty() ? "none" : a.kycStatus) << (a.banned ? " BANNED" : "") << "\n";
  env.out << rows.size() << " account(s)\n";
  return 0;
}

// Reads one line; from a terminal with a prompt and without echo, so the password is not shown.
void ReadPassword(AdminEnv& env, const std::string& prompt, std::string& line) {
  termios saved{};
  // The tests run from left to right: the stream must be std::cin itself, standard input must be a
  // terminal, and its settings must have been read. The last test fills saved, which is restored
  // afterwards, so echo is never switched off unless it can be put back.
  bool terminal = &env.in == &std::cin && ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    // Only the echo flag is cleared, so the terminal still delivers whole lines and Backspace
    // still works. Setting it with TCSAFLUSH also discards input typed before the prompt.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    // The prompt goes to the error stream so that it does not mix with the command's output, and
    // it is flushed because no newline follows.
    env.err << prompt << std::flush;
  }
  std::getline(env.in, line);
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter key was not echoed either, so the line break is printed here to keep the next
    // message off the prompt's line.
    env.err << "\n";
  }
}

// operator add NAME (password on standard input) | disable NAME | enable NAME | list
int OperatorCommand(AdminEnv& env) {
  // A bare "operator" leaves this empty; it then fails the word count below and ends as wrong
  // usage.
  const std::string sub = env.words.size() > 1 ? env.words[1] : "";
  if (sub == "list" && env.words.size() == 2) {
    std::vector<Operator> ops;
    env.store.Read([&](StoreTxn& txn) {
      ops = txn.AllOperators();
      return Status::Ok();
    });
    for (const Operator& op : ops)
      env.out << "operator " << op.name << " since " << PlainDateText(op.createdAt) << (op.disabled ? " DISABLED" : "")
              << "\n";
    env.out << ops.size() << " operator(s)\n";
    return 0;
  }
  // The remaining forms all take a name, so three words are required: the command, the subcommand
  // and the name.
  if (env.words.size() != 3) return 2;
  const std::string& name = env.words[2];
  const EpochSeconds now = SystemClock()();
  if (sub == "add") {
    std::string password;
    ReadPassword(env, "Password for " + name + ": ", password);
    // A line piped in with Windows line endings keeps its carriage return after getline. Left in
    // place, it would become part of the password and the operator could not sign in by typing it.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    // Uses the configured hashing cost, so a run with the server's own configuration makes hashes
    // of the same cost as the server does.
    PasswordHasher hasher(env.config.passwordOpslimit, env.config.passwordMemlimit);
    return Done(env, console::AddOperator(env.store, hasher, name, password, env.actor, now), "operator " + name + " added");
  }
  // Both words lead to the same call; comparing with "disable" gives the flag, so "enable" passes
  // false.
  if (sub == "disable" || sub == "enable")
    return Done(env, console::SetOperatorDisabled(env.store, name, sub == "disable", env.actor, now),
                "operator " + name + (sub == "disable" ? " disabled" : " enabled"));
  // Reached with three words and an unknown subcommand, such as "operator remove NAME".
  return 2;
}

// replay MATCH [--json]: the match's record from the journal, with its dice and their seeds.
int ReplayCommand(AdminEnv& env) {
  if (env.words.size() != 2) return 2;
  const std::optional<std::int64_t> id = Number(env.words[1]);
  if (!id) return 2;
  std::unique_ptr<match::MatchJournal> journal;
  // The journal follows the same choice as the store: a configured database means PostgreSQL, and
  // an empty setting means the SQLite file in the data directory. Both are held through the common
  // MatchJournal type, so the lines after this do not depend on the choice.
  if (!env.config.database.empty()) {
    auto opened = match::PostgresJournal::OpenForReading(env.config.database);
    if (!opened) return Refused(env, Status::Refuse(opened.reason()));
    journal = std::move(opened.value());
  } else {
    auto opened = match::SqliteJournal::Open(DatabasePath(env.data));
    if (!opened) return Refused(env, Status::Refuse(opened.reason()));
    journal = std::move(opened.value());
  }
  // The record is looked up first because an unknown match should be refused, not printed as a
  // match without events.
  const std::optional<match::MatchRecord> record = journal->Find(*id);
  if (!record) return Refused(env, Status::Refuse("no match " + env.words[1]));
  const std::vector<match::MatchEvent> events = journal->Events(*id);
  // The presence of --json decides the format, not its stored value. The JSON is indented by one
  // space per level.
  if (env.opts.count("--json")) env.out << match::DiceRecordJson(*record, events).dump(1) << "\n";
  else env.out << match::DiceRecordText(*record, events);
  return 0;
}

// Maps each command name to its function. RunAdmin uses the same table to reject unknown names and
// to dispatch, so a new entry becomes callable at once; its help text has to be added in
// AdminUsage separately. The small lambdas fix the flag or wallet method for commands that share a
// function.
const std::map<std::string, std::function<int(AdminEnv&)>>& Commands() {
  static const std::map<std::string, std::function<int(AdminEnv&)>> commands = {
      {"accounts", AccountsCommand},
      {"deposits", ListDeposits},
      {"approve-deposit", [](AdminEnv& e) { return DecideCommand(e, &Wallet::DecideDeposit, true, "deposit"); }},
      {"reject-deposit", [](AdminEnv& e) { return DecideCommand(e, &Wallet::DecideDeposit, false, "deposit"); }},
      {"withdrawals", ListWithdrawals},
      {"approve-withdrawal", [](AdminEnv& e) { return DecideCommand(e, &Wallet::DecideWithdrawal, true, "withdrawal"); }},
      {"reject-withdrawal", [](AdminEnv& e) { return DecideCommand(e, &Wallet::DecideWithdrawal, false, "withdrawal"); }},
      {"kyc", ListKyc},
      {"approve-kyc", [](AdminEnv& e) { return DecideCommand(e, &Wallet::DecideKyc, true, "kyc"); }},
      {"reject-kyc", [](AdminEnv& e) { return DecideCommand(e, &Wallet::DecideKyc, false, "kyc"); }},
      {"credit", [](AdminEnv& e) { return AdjustCommand(e, true); }},
      {"debit", [](AdminEnv& e) { return AdjustCommand(e, false); }},
      {"ban", [](AdminEnv& e) { return BanCommand(e, true); }},
      {"unban", [](AdminEnv& e) { return BanCommand(e, false); }},
      {"ledger", LedgerCommand},
      {"limits", LimitsCommand},
      {"exclude", ExcludeCommand},
      {"operator", OperatorCommand},
      {"replay", ReplayCommand},
  };
  return commands;
}

// Splits "--data DIR --config FILE --database URI <command> words... --note TEXT" into its parts.
bool ParseArgs(const std::vector<std::string>& args, std::string& data, std::string& config, std::string& database,
               std::vector<std::string>& words, std::map<std::string, std::string>& opts) {
  // Options may stand before or after the command. For example, --data d approve-deposit 12 --note
  // ok gives the data directory "d", the words "approve-deposit" and "12", and the note "ok".
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool valued = a == "--data" || a == "--config" || a == "--database" || a == "--note" || a == "--reason" ||
                  a == "--ref";
    if (valued) {
      // A valued option at the very end has nothing to take, so parsing fails here instead of
      // reading past the list.
      if (i + 1 >= args.size()) return false;
      // The next argument is taken as it is, even if it starts with dashes, and the index moves on
      // so that it is not parsed again. The reference a still names the option, which is what opts
      // is keyed by. A repeated option keeps its last value.
      const std::string& v = args[++i];
      if (a == "--data") data = v;
      else if (a == "--config") config = v;
      else if (a == "--database") database = v;
      else opts[a] = v;
    } else if (a == "--json") {
      opts[a] = "1";
    } else if (a.rfind("--", 0) == 0) {
      // An unknown option fails the whole parse, so a misspelt --note is reported instead of being
      // taken as a command word.
      return false;
    } else {
      words.push_back(a);
    }
  }
  // A data directory is required even with --database, since the uploaded files are found under
  // it. At least one word is needed because RunAdmin reads words[0] as the command.
  return !data.empty() && !words.empty();
}

}  // namespace

// Printed by RunAdmin for arguments that do not parse, for unknown commands and when a command
// returns 2.
const char* AdminUsage() {
  return "usage: ludo-server admin --data DIR [--config FILE] [--database postgresql://...] COMMAND\n"
         "commands:\n"
         "  accounts                              list accounts with balances, KYC state, bans\n"
         "  deposits [pending|approved|rejected]  list deposit requests (default pending) with screenshot files\n"
         "  approve-deposit ID [--note TEXT]      credit the deposit's amount to points (and its offer bonus)\n"
         "  reject-deposit ID [--note TEXT]       refuse a deposit; nothing is credited\n"
         "  withdrawals [pending|approved|rejected]\n"
         "  approve-withdrawal ID [--note TEXT]   mark the held amount as paid out\n"
         "  reject-withdrawal ID [--note TEXT]    return the held amount to the balances it came from\n"
         "  kyc [pending|approved|rejected]       list identity submissions with their photo files\n"
         "  approve-kyc ID [--note TEXT]          mark the account verified\n"
         "  reject-kyc ID [--note TEXT]           mark the submission rejected (the player may submit again)\n"
         "  credit ACCOUNT KIND AMOUNT --reason TEXT [--ref REF]\n"
         "  debit ACCOUNT KIND AMOUNT --reason TEXT [--ref REF]\n"
         "                                        KIND is points, winnings or bonus; AMOUNT in PKR (12.50);\n"
         "                                        REF makes the adjustment happen once only (default: random)\n"
         "  ban ACCOUNT [--note TEXT]             block the account's money and profile requests\n"
         "  unban ACCOUNT [--note TEXT]\n"
         "  ledger ACCOUNT                        print the account's ledger rows, audit rows and balances\n"
         "  limits ACCOUNT                        print the account's deposit limits, cool-off and exclusion\n"
         "  exclude ACCOUNT LENGTH                add a cool-off (24h, 7d, 30d, 6w) or self-exclusion (6m, 1y, 5y)\n"
         "                                        from now; never shortens one already in force\n"
         "  operator add NAME                     add a console operator; the password (10 or more characters)\n"
         "                                        is the first line of standard input\n"
         "  operator disable NAME | enable NAME   stop or allow an operator's sign-in\n"
         "  operator list                         list the console's operators\n"
         "  replay MATCH [--json]                 print the match's record: seats, client seeds, dice commitment,\n"
         "                                        server seed once revealed, every die, roll and move\n";
}

// Passes std::cin itself, which ReadPassword recognises by its address before it prompts and turns
// echo off.
int RunAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunAdmin(args, out, err, std::cin);
}

// Nothing is opened until the arguments are known to name a real command. Failures during the
// setup after that return 1 with a one-line message, so code 2 is left for wrong usage.
int RunAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in) {
  std::string data, configFile, database;
  std::vector<std::string> words;
  std::map<std::string, std::string> opts;
  // The order matters: words[0] exists only once ParseArgs has succeeded, and || skips the lookup
  // when it has not.
  if (!ParseArgs(args, data, configFile, database, words, opts) || !Commands().count(words[0])) {
    err << AdminUsage();
    return 2;
  }
  // libsodium must be initialised before its hashing and random functions are used, for example
  // for a new operator's password or a random reference.
  if (!InitSecrets()) {
    err << "libsodium cannot start\n";
    return 1;
  }
  // Defaults apply when no file is named. A named file that fails to load ends the run, so a
  // command never continues on defaults by mistake.
  ServerConfig config = DefaultConfig();
  if (!configFile.empty()) {
    auto loaded = LoadConfig(configFile);
    if (!loaded) {
      err << loaded.reason() << "\n";
      return 1;
    }
    config = loaded.value();
  }
  // Applied after the file is loaded, so that --database on the command line wins over the file's
  // setting.
  if (!database.empty()) config.database = database;
  // With SQLite the file must already exist, so a mistyped --data directory is reported here and
  // never reaches OpenStore. With a configured database there is no such file to look for.
  if (config.database.empty() && !std::filesystem::exists(DatabasePath(data))) {
    err << "no server data in " << data << "\n";
    return 1;
  }
  auto store = OpenStore(config.database, DatabasePath(data));
  if (!store) {
    err << store.reason() << "\n";
    return 1;
  }
  // Declared in order of use: the wallet refers to the uploads, and both refer to the opened
  // store, so they are destroyed before it.
  UploadStore uploads(UploadsPath(data), *store.value(), SystemClock(), config.maxUploadBytes);
  Wallet wallet(config, *store.value(), uploads, SystemClock());
  // USER may be unset, and building a string from a null pointer is undefined, so "operator"
  // stands in. With USER set to root the actor becomes "admin:root", which is the name handed on
  // with each change.
  const char* user = std::getenv("USER");
  AdminEnv env{data, config, *store.value(), wallet, uploads, std::string("admin:") + (user ? user : "operator"),
               words, opts, out, err, in};
  // at() cannot throw here, because the name was checked against the same table before the setup
  // began.
  int code = Commands().at(words[0])(env);
  if (code == 2) err << AdminUsage();
  return code;
}

}  // namespace server
