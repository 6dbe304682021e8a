// Wiring of the game server.
#include "server/LudoServer.h"

#include "net/Log.h"
#include "server/Handlers.h"
#include "server/HttpRoutes.h"
#include "server/SqliteStore.h"
#include "server/console/OperatorConsole.h"
#include "server/match/MatchModule.h"

namespace server {

namespace {

// Largest websocket message: a 5 MiB picture as Base64 with its event around it.
constexpr std::size_t kMaxMessageBytes = 8 * 1024 * 1024;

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

std::unique_ptr<GoogleVerifier> MakeGoogleVerifier(const ServerConfig& config) {
  if (config.googleVerifier == "test") return MakeTestGoogleVerifier(config.googleTestSecret);
  return MakeNoGoogleVerifier();
}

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

  std::unique_ptr<LudoServer> s(new LudoServer());
  s->config_ = std::move(config);
  s->clock_ = std::move(clock);
  s->store_ = std::move(store.value());
  s->uploads_ = std::make_unique<UploadStore>(UploadsPath(dataDir), *s->store_, s->clock_, s->config_.maxUploadBytes);
  s->google_ = MakeGoogleVerifier(s->config_);
  s->accounts_ = std::make_unique<Accounts>(s->config_, *s->store_, s->clock_, *s->google_);
  s->wallet_ = std::make_unique<Wallet>(s->config_, *s->store_, *s->uploads_, s->clock_);
  s->sessions_ = std::make_unique<SessionRegistry>();

  net::SocketIOServerSettings settings;
  settings.host = s->config_.host;
  settings.port = port;
  settings.maxPayload = kMaxMessageBytes;
  settings.pingIntervalMs = 5000;  // a silent drop is seen within 10 s, well inside the 60 s match window
  settings.pingTimeoutMs = 5000;
  settings.post = s->queue_.AsPoster();
  s->transport_ = std::make_unique<net::SocketIOServer>(settings);
  s->outbox_ = std::make_unique<TransportOutbox>(*s->transport_);
  s->ctx_.reset(new ServerContext{s->config_, *s->store_, s->clock_, *s->outbox_, *s->sessions_, *s->accounts_,
                                  *s->wallet_, *s->uploads_, ""});
  s->router_ = std::make_unique<Router>(*s->ctx_);
  AddAllHandlers(*s->router_, *s->ctx_);
  auto match = match::RegisterMatchHandlers(*s->router_, *s->ctx_, DatabasePath(dataDir));
  if (!match) return match.status();
  s->match_ = std::move(match.value());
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
    queue_.Post([this, reply = std::move(reply)] { reply(console::SnapshotMatches(match_->Service())); });
  };
  auto made = console::OperatorConsole::Create(config_, dataDir_, settings, clock_, probe);
  if (!made) return made.status();
  console_ = std::move(made.value());
  return Status::Ok();
}

std::uint16_t LudoServer::ConsolePort() const { return console_ ? console_->Port() : 0; }

void LudoServer::Wire() {
  transport_->OnConnect([this](const net::ConnectionInfo& info) {
    sessions_->Open(info.id, info.remoteAddress, clock_());
    net::Log("[CONN] connection " + std::to_string(info.id) + " opened from " + info.remoteAddress);
  });
  transport_->OnDisconnect([this](net::ConnectionId id, const std::string& reason) {
    match_->Disconnected(id);
    auto account = sessions_->Close(id);
    std::string who = account ? " (account " + std::to_string(*account) + ")" : "";
    net::Log("[CONN] connection " + std::to_string(id) + who + " closed: " + reason);
  });
  transport_->OnAny([this](const net::ServerEvent& event) {
    Session* session = sessions_->Find(event.from);
    if (!session) return;
    router_->Dispatch(*session, event.name, event.payload);
  });
  transport_->OnHttp([this](const net::HttpRequest& request, net::HttpResponder respond) {
    respond(HandleHttp(*ctx_, request));
  });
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
    queue_.WaitAndDrain(std::chrono::milliseconds(100));
    match_->Tick();
  }
  transport_->Stop();
  queue_.Drain();
}

int LudoServer::RunOnce(std::chrono::milliseconds wait) {
  int ran = queue_.WaitAndDrain(wait);
  match_->Tick();
  return ran;
}

}  // namespace server
