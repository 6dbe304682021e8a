// The shared server test pieces.
#include "ServerTestKit.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <mutex>
#include <sstream>

#include "net/HttpClient.h"
#include "net/Log.h"
#include "server/AdminCommands.h"
#include "server/ImageCheck.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace servertest {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ludo-server-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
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

void Collect(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  auto* bytes = static_cast<unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

std::vector<unsigned char> Pixels(int w, int h) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>((i * 37) % 251);
  return pixels;
}

}  // namespace

std::vector<unsigned char> MakePng(int width, int height) {
  std::vector<unsigned char> out;
  auto pixels = Pixels(width, height);
  stbi_write_png_to_func(Collect, &out, width, height, 3, pixels.data(), width * 3);
  return out;
}

std::vector<unsigned char> MakeJpeg(int width, int height) {
  std::vector<unsigned char> out;
  auto pixels = Pixels(width, height);
  stbi_write_jpg_to_func(Collect, &out, width, height, 3, pixels.data(), 80);
  return out;
}

std::string Base64(const std::vector<unsigned char>& bytes) { return server::EncodeBase64(bytes); }

InProcessServer::InProcessServer(const std::filesystem::path& data, server::ServerConfig config, server::Clock clock) {
  auto created = server::LudoServer::Create(std::move(config), data, 0, std::move(clock));
  if (!created) throw std::runtime_error("server: " + created.reason());
  server_ = std::move(created.value());
  if (!server_->Start()) throw std::runtime_error("server cannot listen");
  port_ = server_->Port();
  thread_ = std::thread([this] { server_->Run(); });
}

InProcessServer::~InProcessServer() {
  server_->RequestStop();
  thread_.join();
}

TestClient::TestClient(std::uint16_t port) {
  net::SocketIOClientSettings s;
  s.url = "ws://127.0.0.1:" + std::to_string(port);
  s.reconnection = false;
  s.connectTimeoutMs = 3000;
  client_ = std::make_unique<net::SocketIOClient>(s);
  Listen("connect");
}

TestClient::~TestClient() = default;

void TestClient::Listen(const std::string& event) {
  if (received_.count(event)) return;
  received_[event];
  client_->On(event, [this, event](const Json& payload) { received_[event].push_back(payload); });
}

bool TestClient::Connect() {
  client_->Connect();
  return !Wait("connect", std::chrono::seconds(5)).is_null();
}

void TestClient::Emit(const std::string& event, const Json& payload) { client_->Emit(event, payload); }
void TestClient::Emit(const std::string& event) { client_->Emit(event); }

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
  Listen(answer);
  Emit(event, payload);
  return Wait(answer);
}

Json TestClient::Ask(const std::string& event, const std::string& answer) {
  Listen(answer);
  Emit(event);
  return Wait(answer);
}

bool TestClient::Arrives(const std::string& event, std::chrono::milliseconds time) {
  return !Wait(event, time).is_null();
}

Json Fields(std::initializer_list<std::pair<const char*, std::string>> fields) {
  Json out = Json::object();
  for (const auto& [key, value] : fields) out[key] = value;
  return out;
}

Json RegisterPayload(const std::string& name, const std::string& phone, const std::string& password,
                     const std::string& referral) {
  return Fields({{"username", name}, {"loginMode", "phone"}, {"google_id", ""}, {"userphone", phone},
                 {"referral", referral}, {"useremail", ""}, {"userphoto", ""}, {"device_token", "device-" + phone},
                 {"userState", "Punjab"}, {"password", password}});
}

Json PhoneLogin(const std::string& phone, const std::string& password) {
  return Fields({{"logintype", "Phone"}, {"device_token", "device-1"}, {"userphone", phone}, {"password", password}});
}

Player NewPlayer(std::uint16_t port, const std::string& name, const std::string& phone, const std::string& password) {
  Player p;
  p.client = std::make_unique<TestClient>(port);
  if (!p.client->Connect()) throw std::runtime_error("cannot connect");
  Json answer = p.client->Ask("REQ_REGISTER", RegisterPayload(name, phone, password), "GET_REGISTER_RESULT");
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
  while (!done && std::chrono::steady_clock::now() < deadline) {
    http.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return out;
}

std::pair<int, std::string> Admin(const std::filesystem::path& data, std::vector<std::string> args) {
  args.insert(args.begin(), {"--data", data.string()});
  std::ostringstream out, err;
  int code = server::RunAdmin(args, out, err);
  return {code, out.str() + err.str()};
}

struct LogLines::State {
  std::mutex mutex;
  std::vector<std::string> lines;
};

LogLines::LogLines() : state_(std::make_shared<State>()) {
  std::weak_ptr<State> weak = state_;
  net::SetLogSink([weak](net::LogLevel, std::string_view line) {
    if (auto s = weak.lock()) {
      std::lock_guard lock(s->mutex);
      s->lines.emplace_back(line);
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
}

LogLines::~LogLines() { net::SetLogSink(nullptr); }

bool LogLines::Contains(std::string_view text) const { return Count(text) > 0; }

int LogLines::Count(std::string_view text) const {
  std::lock_guard lock(state_->mutex);
  int n = 0;
  for (const auto& line : state_->lines) n += line.find(text) != std::string::npos;
  return n;
}

std::string Text(const Json& payload, const char* key) {
  if (!payload.is_object() || !payload.contains(key)) return "<missing>";
  const Json& v = payload[key];
  return v.is_string() ? v.get<std::string>() : v.dump();
}

}  // namespace servertest
