// Wiring of the match service.
#include "server/match/MatchModule.h"

#include <fstream>
#include <sstream>

#include "net/Log.h"
#include "server/match/LedgerMoney.h"
#include "server/match/SecureDice.h"
#include "server/match/SqliteJournal.h"

namespace server::match {

class MatchModule::TransportOutbox final : public Outbox {
 public:
  explicit TransportOutbox(server::Outbox& out) : out_(out) {}
  void Emit(ConnectionId to, std::string_view event, const net::Json& payload) override { out_.Emit(to, event, payload); }

 private:
  server::Outbox& out_;
};

namespace {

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

Result<MatchSettings> LoadMatchSettings(const ServerConfig& config, const std::filesystem::path& file) {
  MatchSettings base = DefaultMatchSettings();
  base.commission = config.commission;
  base.killPoint = config.killpoint;
  base.homePoint = config.homepoint;
  if (config.classictime > 0) base.timings.classicPlayMs = std::int64_t{config.classictime} * 1000;
  if (config.fivemingame > 0) base.timings.quickPlayMs = std::int64_t{config.fivemingame} * 1000;
  if (config.privatetime > 0) base.timings.privatePlayMs = std::int64_t{config.privatetime} * 1000;
  std::error_code ec;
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
                                                           const std::filesystem::path& database) {
  Result<MatchSettings> settings = LoadMatchSettings(ctx.config, database.parent_path() / "match.json");
  if (!settings) return settings.status();
  Result<std::unique_ptr<SqliteJournal>> journal = SqliteJournal::Open(database);
  if (!journal) return journal.status();
  std::unique_ptr<MatchModule> m(new MatchModule());
  m->store_ = &ctx.store;
  m->dice_ = std::make_unique<SecureDice>();
  m->journal_ = std::move(journal.value());
  m->money_ = std::make_unique<LedgerMoney>(ctx.store, ctx.clock);
  m->history_ = std::make_unique<StoreHistory>(ctx.store);
  m->outbox_ = std::make_unique<MatchModule::TransportOutbox>(ctx.outbox);
  m->service_ = std::make_unique<MatchService>(std::move(settings.value()), m->clock_, *m->outbox_, *m->money_,
                                               *m->journal_, *m->dice_);
  m->service_->SetHistory(m->history_.get());
  m->service_->Recover();
  MatchModule* module = m.get();
  for (std::string_view event : MatchService::Events()) {
    router.Add(std::string(event), AnswerOf(event), [module, &ctx](const Request& req) { module->Dispatch(ctx, req); });
  }
  return m;
}

MatchModule::~MatchModule() = default;

void MatchModule::Dispatch(const ServerContext& ctx, const Request& req) {
  std::optional<AccountId> id = ctx.Self(req, "");
  if (!id) return;
  std::optional<Player> player = PlayerOf(ctx, *id);
  if (!player) return ctx.Refuse(req, "Unknown account");
  service_->Handle(req.session.id, *player, req.event, req.payload);
}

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
  if (players_.size() > 100000) players_.clear();
  players_[id] = CachedPlayer{*player, now};
  return player;
}

void MatchModule::Tick() {
  const std::int64_t now = clock_.NowMs();
  if (now - lastTickMs_ < 50) return;
  lastTickMs_ = now;
  try {
    service_->Tick();
  } catch (const std::exception& e) {
    net::LogError(std::string("[MATCH] tick failed: ") + e.what());
  }
}

void MatchModule::SignedIn(ConnectionId id, AccountId account) {
  players_.erase(account);  // a fresh sign-in reads the profile again
  if (std::optional<Player> player = LoadPlayer(*store_, account)) service_->SignedIn(id, *player);
}

void MatchModule::Disconnected(ConnectionId id) {
  try {
    service_->Disconnected(id);
  } catch (const std::exception& e) {
    net::LogError(std::string("[MATCH] disconnect of connection ") + std::to_string(id) + " failed: " + e.what());
  }
}

}  // namespace server::match
