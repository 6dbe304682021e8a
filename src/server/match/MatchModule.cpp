// Wiring of the match service.
#include "server/match/MatchModule.h"

#include <fstream>
#include <random>
#include <sstream>

#include "net/Log.h"
#include "server/RedisLink.h"
#include "server/ResponsiblePlay.h"
#include "server/match/LedgerMoney.h"
#include "server/match/SecureDice.h"
#include "server/match/PostgresJournal.h"
#include "server/match/SqliteJournal.h"

namespace server::match {

namespace {

// Channels between processes: events for the process serving the matches, its announcement when
// it takes them, and one channel per process for what goes to its connections.
constexpr const char* kMatchesChannel = "ludo:matches";
// A process that takes the matches publishes its tag here. Processes that are not serving answer
// by sending their signed-in connections again on the matches channel.
constexpr const char* kOwnerChannel = "ludo:matches-owner";
// A sign-in anywhere takes the account over from a connection on any other process.
constexpr const char* kAccountsChannel = "ludo:accounts";
// The number is written in decimal, so tag 5 listens on "ludo:process:5".
std::string ProcessChannel(std::uint64_t tag) { return "ludo:process:" + std::to_string(tag); }

// Another process's connection, as the serving process knows it: its tag in the high half.
constexpr int kTagShift = 32;
// Covers the low 32 bits, where a process's own connection id sits. Connection 7 of process 5
// becomes (5 << 32) | 7 = 21474836487; shifting right gives back 5 and this mask gives back 7.
constexpr std::uint64_t kLocalMask = (std::uint64_t{1} << kTagShift) - 1;

}  // namespace

// Lets the match service answer any connection the same way. The high half of the id decides
// whether the event goes to this process's transport or travels over the relay to the process that
// holds the connection.
class MatchModule::TransportOutbox final : public Outbox {
 public:
  TransportOutbox(server::Outbox& out, MatchModule& module) : out_(out), module_(module) {}
  void Emit(ConnectionId to, std::string_view event, const net::Json& payload) override {
    const std::uint64_t tag = to >> kTagShift;
    // Tags are drawn from 1 upwards, so a zero high half means a connection of this process.
    if (tag == 0) return out_.Emit(to, event, payload);
    // The tag is stripped from "c" because the receiving process hands that id to its own
    // transport unchanged.
    module_.Relay(ProcessChannel(tag), {{"c", to & kLocalMask}, {"e", event}, {"d", payload}});
  }

 private:
  server::Outbox& out_;
  MatchModule& module_;
};

namespace {

// Names the event that answers a request: the table's entry if there is one, otherwise the request
// with "_RESULT" added, so REQ_JOIN_ROOM is answered by REQ_JOIN_ROOM_RESULT.
std::string AnswerOf(std::string_view event) {
  static const std::map<std::string_view, std::string_view> special = {
      {"REQ_TOURNAMENT_MEMBERS", "REQ_TOURNAMENT_MEMBERS"},
      {"REQ_CLICK_TOURNAMENT_MEMBER", "REQ_CLICKED_TM_MEMBER"},
      {"REQ_JACKPOT_STATUS", "REQ_JACKPOT_CHECK_RESULT"},
      {"REQ_CHECK_JACKPOTINFO", "REQ_JACKPOT_MYINFO_RESULT"},
      {"HEARTBEAT", "HEARTBEAT_ACK"},
      {"RECONNECTED", "RECONNECT_RESULT"},
      {"REQ_GAME_STATE_SYNC", "GAME_STATE_SYNC"},
  };
  auto it = special.find(event);
  return it != special.end() ? std::string(it->second) : std::string(event) + "_RESULT";
}

// Reads the account straight from the store. An unknown account and a banned one both give
// nullopt, so callers cannot tell them apart and treat both as no player.
std::optional<Player> LoadPlayer(Store& store, AccountId id) {
  std::optional<Account> account;
  store.Read([&](StoreTxn& txn) {
    account = txn.AccountById(id);
    return Status::Ok();
  });
  if (!account || account->banned) return std::nullopt;
  return Player{account->id, std::to_string(account->id), account->username, account->photoUrl, account->level};
}

}  // namespace

// Builds the settings in layers: built-in defaults, then the server's configuration, then the
// file. Each layer is the base of the next, so match.json has the last word.
Result<MatchSettings> LoadMatchSettings(const ServerConfig& config, const std::filesystem::path& file) {
  MatchSettings base = DefaultMatchSettings();
  base.commission = config.commission;
  base.killPoint = config.killpoint;
  base.homePoint = config.homepoint;
  // Zero or a negative number keeps the default play time. The value is widened to 64 bits before
  // it is multiplied, so 600 becomes 600000 ms without int overflow.
  if (config.classictime > 0) base.timings.classicPlayMs = std::int64_t{config.classictime} * 1000;
  if (config.fivemingame > 0) base.timings.quickPlayMs = std::int64_t{config.fivemingame} * 1000;
  if (config.privatetime > 0) base.timings.privatePlayMs = std::int64_t{config.privatetime} * 1000;
  std::error_code ec;
  // A missing file is normal and leaves the server's settings as they are. The error_code overload
  // returns false instead of throwing, so a failed lookup counts as missing too.
  if (!std::filesystem::exists(file, ec)) return base;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  net::Json json;
  if (!in || !net::TryParse(text.str(), json)) return Status::Refuse(file.string() + " is not valid JSON");
  Result<MatchSettings> parsed = ParseMatchSettings(json, base);
  if (!parsed) return Status::Refuse(file.string() + ": " + parsed.reason());
  return parsed;
}

Result<std::unique_ptr<MatchModule>> RegisterMatchHandlers(Router& router, const ServerContext& ctx,
                                                           const std::filesystem::path& database, net::Poster wake) {
  Result<MatchSettings> settings = LoadMatchSettings(ctx.config, database.parent_path() / "match.json");
  if (!settings) return settings.status();
  // The constructor is private, so make_unique cannot be used here.
  std::unique_ptr<MatchModule> m(new MatchModule());
  // The context and its store are kept by address, so both must outlive the module.
  m->ctx_ = &ctx;
  m->store_ = &ctx.store;
  m->database_ = database;
  m->settings_ = std::move(settings.value());
  m->dice_ = std::make_unique<SecureDice>();
  m->money_ = std::make_unique<LedgerMoney>(ctx.store, ctx.clock);
  m->history_ = std::make_unique<StoreHistory>(ctx.store);
  // The outbox keeps a reference to the module. That holds because the module lives on the heap
  // and moving the unique_ptr does not move it.
  m->outbox_ = std::make_unique<MatchModule::TransportOutbox>(ctx.outbox, *m);
  if (!ctx.config.redis.empty()) {
    if (ctx.config.database.empty()) return Status::Refuse("several processes (redis) need a PostgreSQL database");
    // The link comes before TakeMatches, which looks at relay_ to decide whether to announce
    // itself and whether a failure is worth a waiting message.
    if (Status linked = m->Link(ctx.config.redis, std::move(wake)); !linked) return linked;
  }
  Status taken = m->TakeMatches();
  // With a relay, failing to take the matches is no startup error: this process forwards events
  // and Tick keeps trying. Without one nobody else could serve them, so startup fails.
  if (!taken && !m->relay_) return taken;
  MatchModule* module = m.get();
  for (std::string_view event : MatchService::Events()) {
    // The handler holds a plain pointer to the module, so the module must stay alive as long as
    // the router can call it.
    router.Add(std::string(event), AnswerOf(event), [module, &ctx](const Request& req) { module->Dispatch(ctx, req); });
  }
  return m;
}

// Makes this process the one that serves the matches. Opening the journal decides it: on failure
// service_ stays null, which the other methods read as "relay instead". Called at startup and
// again from Tick.
Status MatchModule::TakeMatches() {
  std::unique_ptr<MatchJournal> journal;
  if (!ctx_->config.database.empty()) {
    auto opened = PostgresJournal::Open(ctx_->config.database);
    if (!opened) {
      // Tick retries about once a second, so the waiting message is logged once and not on each
      // attempt.
      if (relay_ && !waitLogged_)
        net::Log("[CLUSTER] matches are served by another process (" + opened.reason() +
                 "); this one relays them and takes them over when it can");
      waitLogged_ = true;
      return opened.status();
    }
    journal = std::move(opened.value());
  } else {
    auto opened = SqliteJournal::Open(database_);
    if (!opened) return opened.status();
    journal = std::move(opened.value());
  }
  // The service holds a reference to the journal, so the journal must be in place before the
  // service is built.
  journal_ = std::move(journal);
  service_ = std::make_unique<MatchService>(*settings_, clock_, *outbox_, *money_, *journal_, *dice_);
  service_->SetHistory(history_.get());
  service_->Recover();
  if (relay_) {
    net::Log("[CLUSTER] this process serves the matches now");
    Relay(kOwnerChannel, {{"p", processTag_}});
  }
  // These connections signed in here while no service was running in this process, so the new
  // service has to be told about them. Accounts that no longer load are skipped.
  for (const auto& [conn, account] : signedIn_) {
    if (std::optional<Player> player = LoadPlayer(*store_, account)) service_->SignedIn(conn, *player);
  }
  return Status::Ok();
}

Status MatchModule::Link(const std::string& redis, net::Poster wake) {
  std::random_device random;
  // Starts at 1 because 0 marks a local connection. The upper bound of 31 bits keeps a tag shifted
  // by 32 within 63 bits.
  std::uniform_int_distribution<std::uint64_t> tags(1, (std::uint64_t{1} << 31) - 1);
  processTag_ = tags(random);
  auto link = RedisLink::Connect(redis, {kMatchesChannel, kOwnerChannel, kAccountsChannel, ProcessChannel(processTag_)},
                                 [this, wake](const std::string& channel, const std::string& message) {
                                   {
                                     // The callback just queues the message. DrainRelay handles it
                                     // later from Tick, so match state is not touched from the
                                     // link's thread.
                                     std::lock_guard<std::mutex> lock(inboxMutex_);
                                     inbox_.emplace_back(channel, message);
                                   }
                                   if (wake) wake([] {});
                                 });
  if (!link) return link.status();
  relay_ = std::move(link.value());
  return Status::Ok();
}

// Does nothing without a link, so callers need not check whether the server runs as a single
// process.
void MatchModule::Relay(const std::string& channel, const net::Json& message) {
  if (relay_) relay_->Publish(channel, message.dump());
}

void MatchModule::DrainRelay() {
  std::vector<std::pair<std::string, std::string>> arrived;
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    // Swapping takes the whole batch in one short lock. Handlers then run unlocked, and messages
    // that arrive meanwhile wait for the next drain.
    arrived.swap(inbox_);
  }
  for (const auto& [channel, text] : arrived) {
    net::Json message;
    if (!net::TryParse(text, message) || !message.is_object()) continue;
    // An exception costs just the message that raised it; the rest of the batch is still handled.
    try {
      OnRelay(channel, message);
    } catch (const std::exception& e) {
      net::LogError("[CLUSTER] a message on " + channel + " failed: " + e.what());
    }
  }
}

// Sorts a relayed message by channel: answers for this process's connections, sign-ins elsewhere,
// a new serving process, and finally match traffic, which is handled only while this process
// serves.
void MatchModule::OnRelay(const std::string& channel, const net::Json& m) {
  const net::Json payload = m.contains("d") ? m["d"] : net::Json();
  if (channel == ProcessChannel(processTag_)) {
    ctx_->outbox.Emit(m.value("c", ConnectionId{0}), m.value("e", ""), payload);
    return;
  }
  if (channel == kAccountsChannel) {
    // The publisher is subscribed to this channel too. Without this check a sign-in would unbind
    // the very connection that made it.
    if (m.value("p", std::uint64_t{0}) == processTag_) return;
    const AccountId account = m.value("a", AccountId{0});
    if (std::optional<ConnectionId> previous = ctx_->sessions.ConnectionOf(account)) {
      ctx_->sessions.Unbind(*previous);
      signedIn_.erase(*previous);
      net::Log("[ACCOUNT] connection " + std::to_string(*previous) + " no longer acts for " + std::to_string(account) +
               ": signed in on another process");
    }
    return;
  }
  if (channel == kOwnerChannel) {
    // A new serving process knows none of this process's players yet.
    if (!service_ && m.value("p", std::uint64_t{0}) != processTag_) {
      for (const auto& [conn, account] : signedIn_)
        Relay(kMatchesChannel, {{"k", "in"}, {"p", processTag_}, {"c", conn}, {"a", account}});
    }
    return;
  }
  if (channel != kMatchesChannel || !service_) return;
  const std::uint64_t tag = m.value("p", std::uint64_t{0});
  if (tag == 0 || tag == processTag_) return;
  // Rebuilds the id under which the service knows the remote connection. TransportOutbox splits
  // the same id again when the service answers.
  const ConnectionId conn = (tag << kTagShift) | (m.value("c", ConnectionId{0}) & kLocalMask);
  const std::string kind = m.value("k", "");
  // Handled before the player lookup, so a connection can leave even if its account no longer
  // loads.
  if (kind == "out") return service_->Disconnected(conn);
  std::optional<Player> player = PlayerOf(*ctx_, m.value("a", AccountId{0}));
  if (!player) return;
  if (kind == "in") return service_->SignedIn(conn, *player);
  if (kind == "ev") service_->Handle(conn, *player, m.value("e", ""), payload);
}

MatchModule::~MatchModule() {
  relay_.reset();  // its thread stops before the inbox it fills goes, and nothing is sent after
}

namespace {

// Events that seat a player at a stake: tables, private rooms and jackpots.
bool SeatsAtAStake(const std::string& event) {
  return event == "REQ_CHECK_ROOMS" || event == "REQ_CREATE_ROOM" || event == "REQ_JOIN_ROOM" ||
         event == "REQ_JOIN_JACKPOT";
}

}  // namespace

void MatchModule::Dispatch(const ServerContext& ctx, const Request& req) {
  std::optional<AccountId> id = ctx.Self(req, "");
  if (!id) return;
  // Checked in the process that holds the connection, before any forwarding; OnRelay does not
  // repeat it.
  if (SeatsAtAStake(req.event)) {
    // A pause the player (or an operator) set holds whatever the client shows.
    Status paused = ctx.store.Read([&](StoreTxn& txn) { return RefuseWhilePaused(txn, *id, ctx.clock()); });
    if (!paused) return ctx.Refuse(req, paused.reason());
  }
  if (!service_) {
    if (!relay_) return ctx.Refuse(req, "Matches are not available right now");
    // Nothing is answered here. The serving process replies through this process's own channel,
    // and OnRelay passes that on to the connection.
    return Relay(kMatchesChannel, {{"k", "ev"}, {"p", processTag_}, {"c", req.session.id}, {"a", *id},
                                   {"e", req.event}, {"d", req.payload}});
  }
  std::optional<Player> player = PlayerOf(ctx, *id);
  if (!player) return ctx.Refuse(req, "Unknown account");
  service_->Handle(req.session.id, *player, req.event, req.payload);
}

// Serves a player from the cache for under five seconds: one loaded at 10000 ms is reused up to
// 14999 and read again at 15000. A ban or a new name can therefore take that long to show here.
std::optional<Player> MatchModule::PlayerOf(const ServerContext& ctx, AccountId id) {
  constexpr std::int64_t kFreshMs = 5000;
  const std::int64_t now = clock_.NowMs();
  auto it = players_.find(id);
  if (it != players_.end() && now - it->second.loadedMs < kFreshMs) return it->second.player;
  std::optional<Player> player = LoadPlayer(ctx.store, id);
  if (!player) {
    players_.erase(id);
    return std::nullopt;
  }
  // Bounds the cache by emptying it whole; players are simply read from the store again when next
  // needed.
  if (players_.size() > 100000) players_.clear();
  players_[id] = CachedPlayer{*player, now};
  return player;
}

void MatchModule::Tick() {
  // Comes before the 50 ms limit, so relayed messages are handled on each call and do not wait for
  // the clocks.
  if (relay_) DrainRelay();
  const std::int64_t now = clock_.NowMs();
  if (now - lastTickMs_ < 50) return;
  lastTickMs_ = now;
  if (!service_) {
    // The serving process may have died: its lock goes with it.
    if (relay_ && now - lastTakeTryMs_ >= 1000) {
      lastTakeTryMs_ = now;
      // The result can be ignored: on failure service_ stays null and the next try comes a second
      // later. After a success the clocks start with a later Tick.
      TakeMatches();
    }
    return;
  }
  try {
    service_->Tick();
  } catch (const std::exception& e) {
    net::LogError(std::string("[MATCH] tick failed: ") + e.what());
  }
}

void MatchModule::SignedIn(ConnectionId id, AccountId account) {
  players_.erase(account);  // a fresh sign-in reads the profile again
  // Recorded whether or not this process serves, because both TakeMatches and a new owner's
  // announcement replay this map.
  signedIn_[id] = account;
  // Tells the other processes to release the account if one of their connections still acts for
  // it.
  Relay(kAccountsChannel, {{"p", processTag_}, {"a", account}});
  if (!service_) return Relay(kMatchesChannel, {{"k", "in"}, {"p", processTag_}, {"c", id}, {"a", account}});
  if (std::optional<Player> player = LoadPlayer(*store_, account)) service_->SignedIn(id, *player);
}

void MatchModule::Disconnected(ConnectionId id) {
  signedIn_.erase(id);
  // The account is not sent, since the serving process finds the connection by tag and id alone.
  if (!service_) return Relay(kMatchesChannel, {{"k", "out"}, {"p", processTag_}, {"c", id}});
  try {
    service_->Disconnected(id);
  } catch (const std::exception& e) {
    net::LogError(std::string("[MATCH] disconnect of connection ") + std::to_string(id) + " failed: " + e.what());
  }
}

}  // namespace server::match
