// Wiring of the game server.
#include "server/LudoServer.h"

#include "net/Log.h"
#include "server/Handlers.h"
#include "server/HttpRoutes.h"
#include "server/OidcVerifier.h"
#include "server/RequestLimits.h"
#include "server/SqliteStore.h"
#include "server/WorkerPool.h"
#include "server/console/OperatorConsole.h"
#include "server/match/MatchModule.h"

namespace server {

namespace {

// Largest websocket message: a 5 MiB picture as Base64 with its event around it.
constexpr std::size_t kMaxMessageBytes = 8 * 1024 * 1024;
// Requests one connection may have waiting behind its request on the worker pool.
constexpr std::size_t kMaxHeldRequests = 64;

// Milliseconds on the steady clock, which a change of the system time does not move. The values
// mean something only when compared with each other, as the request limits and the delayed
// completions do.
std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

RequestLimits::Rules LimitRules(const ServerConfig& c) {
  RequestLimits::Rules r;
  r.unsignedPerSecond = c.unsignedPerSecond;
  r.unsignedBurst = c.unsignedBurst;
  r.addressUnsignedPerSecond = c.addressUnsignedPerSecond;
  r.addressUnsignedBurst = c.addressUnsignedBurst;
  r.registrationsPerConnection = c.registrationsPerConnection;
  r.registrationsPerAddress = c.registrationsPerAddress;
  r.registrationWindowSeconds = c.registrationWindowSeconds;
  return r;
}

// Lets the handlers send through the Outbox interface without knowing the transport. It keeps only
// a reference, so nothing may be emitted through it once the transport is destroyed.
class TransportOutbox final : public Outbox {
 public:
  explicit TransportOutbox(net::SocketIOServer& server) : server_(server) {}
  void Emit(ConnectionId to, std::string_view event, const net::Json& payload) override {
    server_.Emit(to, event, payload);
  }
  void EmitToGroup(std::string_view group, std::string_view event, const net::Json& payload,
                   std::optional<ConnectionId> except) override {
    server_.EmitToGroup(group, event, payload, except);
  }
  void Join(ConnectionId id, std::string_view group) override { server_.Join(id, group); }
  void Leave(ConnectionId id, std::string_view group) override { server_.Leave(id, group); }

 private:
  net::SocketIOServer& server_;
};

}  // namespace

std::filesystem::path DatabasePath(const std::filesystem::path& dataDir) { return dataDir / "ludo.db"; }
std::filesystem::path UploadsPath(const std::filesystem::path& dataDir) { return dataDir / "uploads"; }

// Chooses by the text of the setting: "test" and "oidc" are matched exactly, and any other value
// ends at the last return. The caller passes a refusal on, so the server is not created without
// the verifier it was told to use.
Result<std::unique_ptr<GoogleVerifier>> MakeGoogleVerifier(const ServerConfig& config, Clock clock) {
  if (config.googleVerifier == "test") return MakeTestGoogleVerifier(config.googleTestSecret);
  if (config.googleVerifier == "oidc") {
    OidcSettings oidc;
    oidc.audiences = config.googleClientIds;
    oidc.issuers = config.googleIssuers;
    oidc.jwksUrl = config.googleJwksUrl;
    oidc.jwksFile = config.googleJwksFile;
    oidc.clockSkewSeconds = config.googleClockSkewSeconds;
    return MakeOidcGoogleVerifier(std::move(oidc), std::move(clock));
  }
  return MakeNoGoogleVerifier();
}

// Builds the parts in the order they need each other: store, uploads, accounts and wallet, then
// transport, context, router and match module. Each step that can fail returns its refusal, and
// the half-built server is then destroyed with whatever it already holds, so the destructor has to
// cope with parts that are still null.
Result<std::unique_ptr<LudoServer>> LudoServer::Create(ServerConfig config, const std::filesystem::path& dataDir,
                                                      std::uint16_t port, Clock clock) {
  if (!InitSecrets()) return Status::Refuse("libsodium cannot start (no entropy source)");
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) return Status::Refuse("cannot create the data folder " + dataDir.string() + ": " + ec.message());
  // Password hashes, payment proofs and identity documents live here: owner only.
  std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  auto store = SqliteStore::Open(DatabasePath(dataDir));
  if (!store) return store.status();

  // The constructor is private, which std::make_unique cannot reach, so the object is created with
  // new inside this member.
  std::unique_ptr<LudoServer> s(new LudoServer());
  // From here on the parameters are moved from; everything below must use the server's own config_
  // and clock_.
  s->config_ = std::move(config);
  s->clock_ = std::move(clock);
  s->store_ = std::move(store.value());
  s->uploads_ = std::make_unique<UploadStore>(UploadsPath(dataDir), *s->store_, s->clock_, s->config_.maxUploadBytes);
  auto google = MakeGoogleVerifier(s->config_, s->clock_);
  if (!google) return google.status();
  s->google_ = std::move(google.value());
  s->accounts_ = std::make_unique<Accounts>(s->config_, *s->store_, s->clock_, *s->google_);
  s->wallet_ = std::make_unique<Wallet>(s->config_, *s->store_, *s->uploads_, s->clock_);
  s->sessions_ = std::make_unique<SessionRegistry>();

  net::SocketIOServerSettings settings;
  settings.host = s->config_.host;
  settings.port = port;
  settings.maxPayload = kMaxMessageBytes;
  settings.pingIntervalMs = 5000;  // a silent drop is seen within 10 s, well inside the 60 s match window
  settings.pingTimeoutMs = 5000;
  settings.sendQueueMaxBytes = s->config_.sendQueueMaxBytes;
  settings.sendQueueMaxMessages = s->config_.sendQueueMaxMessages;
  // The transport hands its callbacks to the queue, so they run on the thread that drains it, in
  // Run or RunOnce, and not on a network thread.
  settings.post = s->queue_.AsPoster();
  s->transport_ = std::make_unique<net::SocketIOServer>(settings);
  s->outbox_ = std::make_unique<TransportOutbox>(*s->transport_);
  s->limits_ = std::make_unique<RequestLimits>(LimitRules(s->config_));
  s->pool_ = std::make_unique<WorkerPool>(s->config_.passwordWorkers, static_cast<std::size_t>(s->config_.passwordQueue),
                                          s->queue_.AsPoster());
  // The last two fields are filled later: the public base address in Start, once the port is
  // known, and the signed-in hook below, once the match module exists. The server passes itself as
  // the Offloader.
  s->ctx_.reset(new ServerContext{s->config_, *s->store_, s->clock_, *s->outbox_, *s->sessions_, *s->accounts_,
                                  *s->wallet_, *s->uploads_, *s, "", nullptr});
  s->router_ = std::make_unique<Router>(*s->ctx_);
  // Handlers keep a reference to the context, so it must stay at the same address for as long as
  // the router can call them.
  AddAllHandlers(*s->router_, *s->ctx_);
  auto match = match::RegisterMatchHandlers(*s->router_, *s->ctx_, DatabasePath(dataDir));
  if (!match) return match.status();
  s->match_ = std::move(match.value());
  // The hook holds a plain pointer to the match module, which the server owns; it must not be
  // called after match_ is gone.
  s->ctx_->signedIn = [m = s->match_.get()](ConnectionId conn, AccountId account) { m->SignedIn(conn, account); };
  s->dataDir_ = dataDir;
  s->Wire();
  return s;
}

LudoServer::~LudoServer() {
  // The console and the transport go first: no handler may run once the parts it uses are gone.
  console_.reset();
  transport_.reset();
}

Status LudoServer::EnableConsole(const console::ConsoleSettings& settings) {
  // The console's copy of the live matches is made here, on the handler thread.
  auto probe = [this](std::function<void(std::vector<console::LiveMatch>)> reply) {
    // The snapshot is taken when the queue is next drained, so the console gets it through
    // `reply`, on the handler thread, and not as a return value.
    queue_.Post([this, reply = std::move(reply)] { reply(console::SnapshotMatches(match_->Service())); });
  };
  auto made = console::OperatorConsole::Create(config_, dataDir_, settings, clock_, probe);
  if (!made) return made.status();
  console_ = std::move(made.value());
  return Status::Ok();
}

std::uint16_t LudoServer::ConsolePort() const { return console_ ? console_->Port() : 0; }

// Connects the transport's four callbacks to the server. They use the sessions, limits, match
// module and context without null checks, so Create calls this last.
void LudoServer::Wire() {
  transport_->OnConnect([this](const net::ConnectionInfo& info) {
    sessions_->Open(info.id, info.remoteAddress, clock_());
    net::Log("[CONN] connection " + std::to_string(info.id) + " opened from " + info.remoteAddress);
  });
  transport_->OnDisconnect([this](net::ConnectionId id, const std::string& reason) {
    // The match module and the limits are told first, while the session is still registered. Close
    // then removes it and yields the account, if one was signed in, for the log line.
    match_->Disconnected(id);
    limits_->Forget(id);
    auto account = sessions_->Close(id);
    std::string who = account ? " (account " + std::to_string(*account) + ")" : "";
    net::Log("[CONN] connection " + std::to_string(id) + who + " closed: " + reason);
  });
  transport_->OnAny([this](const net::ServerEvent& event) { Receive(event.from, event.name, event.payload); });
  transport_->OnHttp([this](const net::HttpRequest& request, net::HttpResponder respond) {
    respond(HandleHttp(*ctx_, request));
  });
}

// Entry point of every socket event. An idle connection's event is dispatched at once. While an
// earlier request is on the worker pool, later ones are held, which keeps the requests of one
// connection in order. With 64 already held, the next is dropped without an answer.
void LudoServer::Receive(ConnectionId from, const std::string& event, const net::Json& payload) {
  Session* session = sessions_->Find(from);
  if (!session) return;
  if (!session->waiting) return Dispatch(*session, event, payload);
  if (session->held.size() >= kMaxHeldRequests) {
    if (!session->floodLogged)
      net::LogWarning("[REQ] " + event.substr(0, 64) + " from connection " + std::to_string(from) +
                      " dropped: too many requests waiting");
    // The flag is shared with Admit, so a connection that floods in both ways still fills only one
    // log line.
    session->floodLogged = true;
    return;
  }
  // Name and payload are copied because they must outlive this callback. The limits are not
  // applied yet; Dispatch applies them when the request's turn comes.
  session->held.push_back({event, payload});
}

void LudoServer::Dispatch(Session& session, const std::string& event, const net::Json& payload) {
  if (Admit(session, event)) router_->Dispatch(session, event, payload);
}

bool LudoServer::Admit(Session& session, const std::string& event) {
  const std::int64_t now = SteadyMs();
  const std::string ip = IpOf(session.remoteAddress);
  std::string refusal;
  // This limit covers sessions without an account, whatever the event. A registration from such a
  // session must pass both checks, and if the first refuses, the registration limit is not
  // consulted at all. A signed-in session meets only the second.
  if (!session.account && !limits_->AllowUnsigned(session.id, ip, now)) {
    refusal = "Too many requests. Please wait a moment and try again.";
  } else if (event == "REQ_REGISTER" && !limits_->AllowRegistration(session.id, ip, now)) {
    refusal = "Too many registrations from here. Please try again later.";
  }
  if (refusal.empty()) return true;
  // The first refusal of a connection is logged; a flood's repeats are only answered.
  router_->Refuse(session, event, refusal, !session.floodLogged);
  session.floodLogged = true;
  return false;
}

// Splits a slow request in two: `work` runs on a pool thread, and the function it leaves behind is
// posted back to the handler thread, where Resume calls `done`. `work` must therefore keep away
// from sessions and other state of the handler thread. Only the connection's id travels along,
// since the session may be closed before the work ends.
void LudoServer::Offload(const Request& req, std::function<void()> work, std::function<void(const Request&)> done,
                         std::int64_t delayMs) {
  const ConnectionId id = req.session.id;
  // Shared because std::function needs copyable callables; the copies of the lambdas then all
  // refer to one stored request.
  auto job = std::make_shared<Deferred>(Deferred{req.event, req.answer, req.payload, std::move(done)});
  bool queued = pool_->Submit([this, id, job, delayMs, work = std::move(work)]() -> std::function<void()> {
    work();
    return [this, id, job, delayMs] {
      if (delayMs <= 0) return Resume(id, *job);
      // The delay counts from the end of the work, not from the request: work finished at 10000
      // with a delay of 300 is resumed at 10300 or a little later.
      later_.emplace(SteadyMs() + delayMs, [this, id, job] { Resume(id, *job); });
    };
  });
  // Refused on the spot with `waiting` left false, so the connection's next request is handled
  // normally.
  if (!queued) return ctx_->Refuse(req, "Server is busy, please try again");
  // Setting this after Submit is in time: the completion runs on this same thread, so it cannot
  // come before this handler has returned.
  req.session.waiting = true;
}

void LudoServer::Resume(ConnectionId id, Deferred& job) {
  Session* session = sessions_->Find(id);
  if (!session) return;  // gone meanwhile: nobody to answer
  // Cleared before the completion runs, because that may offload again and set it anew; clearing
  // it afterwards would let held requests overtake the second job.
  session->waiting = false;
  Request req{*session, job.event, job.answer, job.payload};
  // A failing completion is answered with a refusal and goes no further, so the held requests
  // below still get their turn.
  try {
    job.done(req);
  } catch (const std::exception& e) {
    net::LogError("[REQ] completion of " + job.event + " failed: " + e.what());
    ctx_->Refuse(req, "The request could not be handled");
  }
  // The session is looked up again each round, since a handler may have ended it. If the second of
  // three held requests is offloaded, the loop stops there and the third waits for that request's
  // own Resume.
  while ((session = sessions_->Find(id)) && !session->waiting && !session->held.empty()) {
    HeldRequest next = std::move(session->held.front());
    session->held.pop_front();
    Dispatch(*session, next.event, next.payload);
  }
}

void LudoServer::RunDueCompletions() {
  const std::int64_t now = SteadyMs();
  // The map is sorted by due time, so the loop can stop at the first entry that lies in the
  // future.
  while (!later_.empty() && later_.begin()->first <= now) {
    auto job = std::move(later_.begin()->second);
    // Removed before it runs, so a job that throws is not left in the map to run again.
    later_.erase(later_.begin());
    job();
  }
}

bool LudoServer::Start() {
  if (!transport_->Start()) return false;
  if (console_ && !console_->Start()) return false;
  ctx_->publicBase = config_.publicUrl.empty() ? "http://" + config_.host + ":" + std::to_string(transport_->Port())
                                               : config_.publicUrl;
  while (!ctx_->publicBase.empty() && ctx_->publicBase.back() == '/') ctx_->publicBase.pop_back();
  return true;
}

std::uint16_t LudoServer::Port() const { return transport_->Port(); }

void LudoServer::Run() {
  while (!stopping_.load()) {
    // The wait also bounds how late the rest of the round comes: up to 100 ms when idle, 10 ms
    // while a delayed completion is pending, so that it runs close to its time. A stop request is
    // noticed between rounds.
    queue_.WaitAndDrain(std::chrono::milliseconds(later_.empty() ? 100 : 10));
    RunDueCompletions();
    match_->Tick();
    google_->Poll();
  }
  // The transport stops before the final drain, so callbacks it queued until then are still run.
  transport_->Stop();
  queue_.Drain();
}

// One round of the loop in Run, without the stop check. The result counts what the queue ran, not
// the delayed completions.
int LudoServer::RunOnce(std::chrono::milliseconds wait) {
  int ran = queue_.WaitAndDrain(wait);
  RunDueCompletions();
  match_->Tick();
  google_->Poll();
  return ran;
}

}  // namespace server
