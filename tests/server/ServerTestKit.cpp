// The shared server test pieces.
#include "ServerTestKit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "net/HttpClient.h"
#include "net/Log.h"
#include "server/AdminCommands.h"
#include "server/ImageCheck.h"
#include "server/OpenStore.h"
#include "server/Postgres.h"
#include "server/match/PostgresJournal.h"
#include "server/match/SqliteJournal.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace servertest {

namespace {

// A missing or unreadable file gives "", the same as an empty one, and callers take that as "not
// there". Trailing newlines and spaces go because callers join more text straight onto the result.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The test PostgreSQL server's folder, or "" for the SQLite run.
std::string PostgresFolder() {
  // A variable set to "" counts as unset, so both mean the SQLite run.
  const char* folder = std::getenv("LUDO_TEST_POSTGRES");
  return folder ? folder : "";
}

// Its base URI ("postgresql://ludo@/postgres?host=FOLDER"), written by scripts/test-services.
const std::string& PostgresBase() {
  // Read once, on first use, and kept for the life of the process. It stays empty if the file was
  // not there at that moment, which is what PostgresRun checks.
  static const std::string base = ReadFile(std::filesystem::path(PostgresFolder()) / "uri");
  return base;
}

// The schema that holds one data folder's tables.
std::string SchemaOf(const std::filesystem::path& data) {
  // Different spellings of one folder must give one schema: "/tmp/x/./d/" becomes "/tmp/x/d/"
  // here, and the loop below cuts it to "/tmp/x/d". A lone "/" is kept.
  std::string key = std::filesystem::absolute(data).lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  char name[32];
  // A hash of 0xab gives "t00000000000000ab": 17 characters and the terminator, well inside the
  // buffer. The leading letter and lower-case digits let the name stand unquoted in SQL. std::hash
  // promises equal results only within one run of a program, so other processes must be handed the
  // finished URI rather than work out the name.
  std::snprintf(name, sizeof name, "t%016zx", std::hash<std::string>{}(key));
  return name;
}

// Guards gSchemas, and stays held while a schema is created or dropped, so two threads cannot do
// both for one folder at once.
std::mutex gSchemasMutex;
std::map<std::string, std::string> gSchemas;  // data folder -> schema made for it

// Skips every test of a PostgreSQL run whose server could not start, with the reason.
class PostgresRun : public ::testing::Environment {
 public:
  // GoogleTest calls this before the first test. An empty base URI on a PostgreSQL run is the sign
  // that the server did not start.
  void SetUp() override {
    if (PostgresFolder().empty()) return;
    if (PostgresBase().empty()) {
      std::string why = ReadFile(std::filesystem::path(PostgresFolder()) / "unavailable");
      why = "PostgreSQL is not available: " + (why.empty() ? std::string("the test server did not start") : why);
      // GoogleTest counts the tests after a skipped environment as passed; CTest takes this line
      // (its skip pattern) as the test's skip, with the reason.
      std::printf("[  SKIPPED ] %s\n", why.c_str());
      GTEST_SKIP() << why;
    }
  }
};

// The initializer runs before main, so the environment is registered before any test starts.
// GoogleTest takes ownership of the object and deletes it; the pointer exists only to give the
// call a place at namespace scope.
[[maybe_unused]] const auto* gPostgresRun = ::testing::AddGlobalTestEnvironment(new PostgresRun);

}  // namespace

bool OnPostgres() { return !PostgresFolder().empty(); }

// An empty result means SQLite. Otherwise the first call for a folder also creates its schema, and
// later calls skip that connection. The map is keyed by the path as spelled while the schema name
// comes from the normalized path, so "d" and "./d" make two entries for one schema; IF NOT EXISTS
// lets the second pass.
std::string DatabaseFor(const std::filesystem::path& data) {
  if (!OnPostgres()) return "";
  const std::string schema = SchemaOf(data);
  std::lock_guard<std::mutex> lock(gSchemasMutex);
  if (!gSchemas.count(data.string())) {
    server::PgConnection(PostgresBase()).Exec("CREATE SCHEMA IF NOT EXISTS " + schema);
    // Recorded only after the schema exists: if Exec throws, the next call tries again.
    gSchemas[data.string()] = schema;
  }
  // "%3D" is an encoded "=", so the server receives "-csearch_path=t..." and unqualified table
  // names resolve inside this folder's schema. The "&" relies on the base URI already having a "?"
  // part.
  return PostgresBase() + "&options=-csearch_path%3D" + schema;
}

std::unique_ptr<server::Store> OpenTestStore(const std::filesystem::path& data) {
  auto store = server::OpenStore(DatabaseFor(data), server::DatabasePath(data));
  if (!store) throw std::runtime_error("store: " + store.reason());
  return std::move(store.value());
}

// Empty on an SQLite run and also when the file is absent, so a test can decide from this alone
// whether to skip.
std::string RedisUri() {
  if (!OnPostgres()) return "";
  return ReadFile(std::filesystem::path(PostgresFolder()) / "redis_uri");
}

// Gives a reason in every case, even with Redis running, so it must not be used to find out
// whether Redis is there; an empty RedisUri() tells that.
std::string RedisUnavailable() {
  if (!OnPostgres()) return "several processes run on PostgreSQL only (label cluster)";
  std::string why = ReadFile(std::filesystem::path(PostgresFolder()) / "redis_unavailable");
  return "Redis is not available: " + (why.empty() ? std::string("the test server did not start") : why);
}

ServerProcess::ServerProcess(const std::filesystem::path& data, const std::filesystem::path& config,
                             std::vector<std::string> extra) {
  // Port 0 lets the system pick a free port, which ReadPort then learns from the server's output.
  std::vector<std::string> args = {std::string(LUDO_BINARY_DIR) + "/ludo-server", "--port", "0", "--data",
                                   data.string(), "--config", config.string()};
  const std::string database = DatabaseFor(data);
  // A "--database" passed by the test wins over the folder's own.
  if (!database.empty() && std::find(extra.begin(), extra.end(), "--database") == extra.end())
    args.insert(args.end(), {"--database", database});
  args.insert(args.end(), extra.begin(), extra.end());
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    // The log sits beside the data folder, not in it, and is appended to, so a restart on the same
    // data keeps the earlier output. If it cannot be opened, the child keeps the inherited stderr.
    int err = open((data.string() + ".stderr").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
    close(out[0]);
    // execv wants a null-terminated array of writable strings. The pointers lead into args, which
    // must stay unchanged until the call.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process; the parent then sees the pipe end and throws from ReadPort.
    _exit(127);
  }
  // While the parent held its own copy of the write end, read would never report end of file after
  // the child's death.
  close(out[1]);
  stdout_ = out[0];
  port_ = ReadPort();
}

ServerProcess::~ServerProcess() {
  // Kill leaves pid_ at -1, so a process the test has already stopped is not signalled again. The
  // pipe is closed only afterwards, so the server can still write while it shuts down.
  if (pid_ > 0) Kill(SIGTERM);
  close(stdout_);
}

// Returns only once the process is gone and reaped, so a test may start another on the same data
// at once. Call it only while the process is held: afterwards pid_ is -1, which kill() takes as
// every process the user may signal.
void ServerProcess::Kill(int signal) {
  kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

// The first line is "listening on 127.0.0.1:PORT".
std::uint16_t ServerProcess::ReadPort() {
  std::string line;
  // A pipe may deliver the line in pieces, so they are gathered up to the newline. The ten seconds
  // apply to each wait, not to the whole start.
  while (line.find('\n') == std::string::npos) {
    pollfd p{stdout_, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) throw std::runtime_error("ludo-server did not start");
    char buffer[256];
    ssize_t n = read(stdout_, buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error("ludo-server exited");
    line.append(buffer, static_cast<std::size_t>(n));
  }
  const std::string prefix = "listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) throw std::runtime_error("unexpected first line: " + line);
  // stoi stops at the first non-digit, so "40123\n" and whatever was read after it give 40123.
  return static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
}

// Opens the journal in the same database that OpenTestStore uses for this folder.
std::unique_ptr<server::match::MatchJournal> OpenTestJournal(const std::filesystem::path& data) {
  if (OnPostgres()) {
    auto journal = server::match::PostgresJournal::Open(DatabaseFor(data));
    if (!journal) throw std::runtime_error(journal.reason());
    return std::move(journal.value());
  }
  auto journal = server::match::SqliteJournal::Open(server::DatabasePath(data));
  if (!journal) throw std::runtime_error(journal.reason());
  return std::move(journal.value());
}

// On PostgreSQL a semicolon anywhere, even at the end, sends the text through Exec and gives no
// rows, so a query whose rows matter must have none. On SQLite the text may hold several
// statements and the last one's rows come back.
std::vector<std::vector<std::string>> DirectSql(const std::filesystem::path& data, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  if (OnPostgres()) {
    server::PgConnection db(DatabaseFor(data));
    try {
      // The last statement's rows: Query runs one statement, Exec many.
      if (sql.find(';') != std::string::npos) {
        db.Exec(sql);
        return rows;
      }
      server::PgRows result = db.Query(sql);
      for (int r = 0; r < result.Count(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < result.Columns(); ++c) row.push_back(result.Text(r, c));
        rows.push_back(std::move(row));
      }
    } catch (const server::StoreError& e) {
      // Tests then catch one exception type for a failed statement on either database.
      throw std::runtime_error(e.what());
    }
    return rows;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open(server::DatabasePath(data).c_str(), &db) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it must be closed too.
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + server::DatabasePath(data).string());
  }
  // A running server may hold a lock on the same file; wait for it instead of failing at once.
  sqlite3_busy_timeout(db, 10000);
  std::string error;
  const char* rest = sql.c_str();
  while (*rest && error.empty()) {
    sqlite3_stmt* stmt = nullptr;
    // Compiles one statement and moves rest behind it, so "DELETE ...; SELECT ..." takes two
    // rounds.
    if (sqlite3_prepare_v2(db, rest, -1, &stmt, &rest) != SQLITE_OK) {
      error = sqlite3_errmsg(db);
      break;
    }
    if (!stmt) continue;  // only space or a comment was left
    // Drops the previous statement's rows: "SELECT 1; DELETE ..." ends with none.
    rows.clear();
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const unsigned char* t = sqlite3_column_text(stmt, c);
        // SQL NULL becomes "", so the caller cannot tell it from an empty text.
        row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
      }
      rows.push_back(std::move(row));
    }
    if (step != SQLITE_DONE) error = sqlite3_errmsg(db);
    // Needed on the error path too: sqlite3_close refuses a connection that still has open
    // statements.
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  if (!error.empty()) throw std::runtime_error(error + " in " + sql);
  return rows;
}

std::string DirectScalar(const std::filesystem::path& data, const std::string& sql) {
  auto rows = DirectSql(data, sql);
  // No rows and an empty or NULL first value all give "".
  return rows.empty() || rows[0].empty() ? "" : rows[0][0];
}

TempDir::TempDir() {
  // mkdtemp writes the unique letters over the six X in place, so pattern is the real path
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "ludo-server-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  if (OnPostgres()) {
    std::lock_guard<std::mutex> lock(gSchemasMutex);
    for (auto it = gSchemas.begin(); it != gSchemas.end();) {
      // Matches the folder itself and those below it, such as path_ + "/data", as they were
      // spelled when given to DatabaseFor.
      if (it->first.rfind(path_.string(), 0) != 0) {
        ++it;
        continue;
      }
      try {
        // CASCADE takes the tables along. A StoreError must not leave the destructor, as that
        // would end the test program; the entry is erased either way.
        server::PgConnection(PostgresBase()).Exec("DROP SCHEMA IF EXISTS " + it->second + " CASCADE");
      } catch (const server::StoreError&) {
        // Left for the test server's folder to take away.
      }
      it = gSchemas.erase(it);
    }
  }
  // The error_code form reports a failed removal without throwing.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

server::ServerConfig FastConfig() {
  server::ServerConfig c = server::DefaultConfig();
  c.passwordOpslimit = 1;
  c.passwordMemlimit = 8192;
  c.googleVerifier = "test";
  c.googleTestSecret = kGoogleSecret;
  return c;
}

namespace {

// The image writer may call this many times for one picture, so each piece is appended to the
// vector passed as context.
void Collect(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  auto* bytes = static_cast<unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

std::vector<unsigned char> Pixels(int w, int h) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 3);
  // A fixed pattern, so equal sizes give equal pictures; byte 7 is 259 % 251 = 8.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>((i * 37) % 251);
  return pixels;
}

}  // namespace

std::vector<unsigned char> MakePng(int width, int height) {
  std::vector<unsigned char> out;
  auto pixels = Pixels(width, height);
  // Three bytes a pixel and no padding, so a row is width * 3 bytes long, matching Pixels.
  stbi_write_png_to_func(Collect, &out, width, height, 3, pixels.data(), width * 3);
  return out;
}

std::vector<unsigned char> MakeJpeg(int width, int height) {
  std::vector<unsigned char> out;
  auto pixels = Pixels(width, height);
  // JPEG at quality 80 loses detail: decoded pixels need not equal those from Pixels.
  stbi_write_jpg_to_func(Collect, &out, width, height, 3, pixels.data(), 80);
  return out;
}

std::string Base64(const std::vector<unsigned char>& bytes) { return server::EncodeBase64(bytes); }

// Fills in the folder's test database only if the config names none, so a test can point several
// servers at one.
InProcessServer::InProcessServer(const std::filesystem::path& data, server::ServerConfig config, server::Clock clock) {
  if (config.database.empty()) config.database = DatabaseFor(data);
  auto created = server::LudoServer::Create(std::move(config), data, 0, std::move(clock));
  if (!created) throw std::runtime_error("server: " + created.reason());
  server_ = std::move(created.value());
  // Start runs on the caller's thread, before Port is read and before the handler thread exists. A
  // failure therefore throws from the constructor, with no thread left to join.
  if (!server_->Start()) throw std::runtime_error("server cannot listen");
  port_ = server_->Port();
  thread_ = std::thread([this] { server_->Run(); });
}

InProcessServer::~InProcessServer() {
  // Run must have returned before server_ is destroyed, and a std::thread still joinable at its
  // destruction would end the program.
  server_->RequestStop();
  thread_.join();
}

TestClient::TestClient(std::uint16_t port) {
  net::SocketIOClientSettings s;
  s.url = "ws://127.0.0.1:" + std::to_string(port);
  // A dropped connection stays dropped, so the test sees it.
  s.reconnection = false;
  s.connectTimeoutMs = 3000;
  client_ = std::make_unique<net::SocketIOClient>(s);
  Listen("connect");
}

TestClient::~TestClient() = default;

void TestClient::Listen(const std::string& event) {
  // The queue's existence marks the event as registered, so repeated calls add no second handler
  // that would store each payload twice.
  if (received_.count(event)) return;
  received_[event];
  // The handler keeps this, so a TestClient must stay at its address; Player holds it by
  // unique_ptr and can still be moved.
  client_->On(event, [this, event](const Json& payload) { received_[event].push_back(payload); });
}

bool TestClient::Connect() {
  client_->Connect();
  return !Wait("connect", std::chrono::seconds(5)).is_null();
}

void TestClient::Emit(const std::string& event, const Json& payload) { client_->Emit(event, payload); }
void TestClient::Emit(const std::string& event) { client_->Emit(event); }

// Payloads come out oldest first, and one left over from earlier is returned at once. An event
// carrying a null payload looks the same as a time-out. The client is polled at least once, even
// with a zero timeout.
Json TestClient::Wait(const std::string& event, std::chrono::milliseconds timeout) {
  Listen(event);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    client_->Poll();
    auto& queue = received_[event];
    if (!queue.empty()) {
      Json first = queue.front();
      queue.pop_front();
      return first;
    }
    if (std::chrono::steady_clock::now() > deadline) return Json();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

Json TestClient::Ask(const std::string& event, const Json& payload, const std::string& answer) {
  // Registered before sending, so an answer cannot arrive with nobody listening. An older unread
  // answer of the same name would be taken first.
  Listen(answer);
  Emit(event, payload);
  return Wait(answer);
}

Json TestClient::Ask(const std::string& event, const std::string& answer) {
  Listen(answer);
  Emit(event);
  return Wait(answer);
}

// Takes the event off its queue, so a later Wait will not see it. True returns early; false costs
// the whole time.
bool TestClient::Arrives(const std::string& event, std::chrono::milliseconds time) {
  return !Wait(event, time).is_null();
}

Json Fields(std::initializer_list<std::pair<const char*, std::string>> fields) {
  Json out = Json::object();
  // A key given twice keeps its last value.
  for (const auto& [key, value] : fields) out[key] = value;
  return out;
}

Json RegisterPayload(const std::string& name, const std::string& phone, const std::string& password,
                     const std::string& referral) {
  return Fields({{"username", name}, {"loginMode", "phone"}, {"google_id", ""}, {"userphone", phone},
                 {"referral", referral}, {"useremail", ""}, {"userphoto", ""}, {"device_token", "device-" + phone},
                 {"userState", "Punjab"}, {"password", password}, {"age_confirmed", "1"}});
}

Json PhoneLogin(const std::string& phone, const std::string& password) {
  // A fixed device, unlike RegisterPayload: phone 5550100 registers from "device-5550100" but
  // signs in here from "device-1".
  return Fields({{"logintype", "Phone"}, {"device_token", "device-1"}, {"userphone", phone}, {"password", password}});
}

Player NewPlayer(std::uint16_t port, const std::string& name, const std::string& phone, const std::string& password) {
  Player p;
  p.client = std::make_unique<TestClient>(port);
  if (!p.client->Connect()) throw std::runtime_error("cannot connect");
  Json answer = p.client->Ask("REQ_REGISTER", RegisterPayload(name, phone, password), "GET_REGISTER_RESULT");
  // A time-out gives a null answer, which Text turns into "<missing>", so it fails here as well.
  if (Text(answer, "result") != "success") throw std::runtime_error("registration failed: " + answer.dump());
  p.userid = Text(answer, "userid");
  p.phone = phone;
  p.password = password;
  return p;
}

std::pair<long, std::string> HttpGet(const std::string& url) {
  net::HttpClient http;
  bool done = false;
  std::pair<long, std::string> out{0, ""};
  http.Get(url, [&](const net::HttpResult& r) {
    out = {r.status, r.body};
    done = true;
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The callback sets done while the client is polled here; if time runs out first, the result
  // stays {0, ""}.
  while (!done && std::chrono::steady_clock::now() < deadline) {
    http.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return out;
}

std::pair<int, std::string> Admin(const std::filesystem::path& data, std::vector<std::string> args) {
  // Options go in front of the command; on PostgreSQL the order is --database, --data, then the
  // test's words.
  args.insert(args.begin(), {"--data", data.string()});
  if (OnPostgres()) args.insert(args.begin(), {"--database", DatabaseFor(data)});
  std::ostringstream out, err;
  int code = server::RunAdmin(args, out, err);
  // Standard output comes first, then the error output, whatever order they were written in.
  return {code, out.str() + err.str()};
}

struct LogLines::State {
  std::mutex mutex;
  std::vector<std::string> lines;
};

LogLines::LogLines() : state_(std::make_shared<State>()) {
  // The sink holds only a weak pointer, so a line logged while or after this object goes away is
  // still printed but no longer stored.
  std::weak_ptr<State> weak = state_;
  net::SetLogSink([weak](net::LogLevel, std::string_view line) {
    if (auto s = weak.lock()) {
      std::lock_guard lock(s->mutex);
      s->lines.emplace_back(line);
    }
    // The view need not end in a null character, so its length is passed along.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
}

// Sets no sink rather than restoring an earlier one, so the lifetimes of two LogLines should not
// overlap.
LogLines::~LogLines() { net::SetLogSink(nullptr); }

bool LogLines::Contains(std::string_view text) const { return Count(text) > 0; }

// Counts lines, not occurrences: a line holding the text twice adds one. The lock is needed as the
// server's thread may be logging meanwhile.
int LogLines::Count(std::string_view text) const {
  std::lock_guard lock(state_->mutex);
  int n = 0;
  for (const auto& line : state_->lines) n += line.find(text) != std::string::npos;
  return n;
}

std::string Text(const Json& payload, const char* key) {
  // Also covers a null Json from a timed-out Wait, so tests can compare the result without
  // checking first.
  if (!payload.is_object() || !payload.contains(key)) return "<missing>";
  const Json& v = payload[key];
  // The number 5 and the string "5" both give "5", so this does not show which type was sent.
  return v.is_string() ? v.get<std::string>() : v.dump();
}

}  // namespace servertest
