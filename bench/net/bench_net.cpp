// Round trip of one event and one-way events per second on loopback: our client against the
// official Node socket.io server, and the official Node client against the same server. Prints
// ours, theirs and the ratio. Also our client against our own server, for reference.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "NodePeer.h"
#include "net/Log.h"
#include "net/MainQueue.h"
#include "net/SocketIOClient.h"
#include "net/SocketIOServer.h"

using namespace net;
using namespace std::chrono;

namespace {

constexpr int kRoundTrips = 2000;
constexpr int kWarmUp = 200;
constexpr int kOneWay = 50000;

struct Figures {
  double rttMeanUs = 0, rttP50Us = 0, rttP99Us = 0, eventsPerSecond = 0;
  bool ok = false;
};

Json BenchPayload() { return Request({{"userid", "12"}, {"points", "100.5"}, {"room", "R1"}, {"dice", "6"}}); }

// Our client, its events delivered through a queue the benchmark thread waits on (as a game's
// frame would drain it, minus the frame wait).
Figures MeasureOurs(const std::string& url) {
  MainQueue queue;
  SocketIOClientSettings settings;
  settings.url = url;
  settings.reconnection = false;
  settings.post = queue.AsPoster();
  SocketIOClient client(settings);
  int replies = 0;
  std::optional<long long> counted;
  client.On("bench", [&](const Json&) { ++replies; });
  client.On("count_result", [&](const Json& p) { counted = p.value("n", -1LL); });
  client.Connect();
  auto waitFor = [&](auto done) {
    const auto deadline = steady_clock::now() + seconds(30);
    while (!done() && steady_clock::now() < deadline) queue.WaitAndDrain(milliseconds(50));
    return done();
  };
  Figures f;
  if (!waitFor([&] { return client.IsConnected(); })) return f;
  const Json payload = BenchPayload();
  for (int i = 0; i < kWarmUp; ++i) {
    const int want = replies + 1;
    client.Emit("bench", payload);
    if (!waitFor([&] { return replies == want; })) return f;
  }
  std::vector<double> times;
  times.reserve(kRoundTrips);
  for (int i = 0; i < kRoundTrips; ++i) {
    const int want = replies + 1;
    const auto start = steady_clock::now();
    client.Emit("bench", payload);
    if (!waitFor([&] { return replies == want; })) return f;
    times.push_back(duration<double, std::micro>(steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  f.rttMeanUs = std::accumulate(times.begin(), times.end(), 0.0) / times.size();
  f.rttP50Us = times[times.size() / 2];
  f.rttP99Us = times[std::min(times.size() - 1, times.size() * 99 / 100)];

  const auto start = steady_clock::now();
  for (int i = 0; i < kOneWay; ++i) client.Emit("count", payload);
  client.Emit("count_done");
  if (!waitFor([&] { return counted.has_value(); })) return f;
  const double secondsTaken = duration<double>(steady_clock::now() - start).count();
  if (*counted != kOneWay) {
    std::printf("  (server counted %lld of %d events)\n", *counted, kOneWay);
    return f;
  }
  f.eventsPerSecond = kOneWay / secondsTaken;
  f.ok = true;
  return f;
}

Figures MeasureTheirs(const std::string& url) {
  peers::NodePeer bench("bench_client.js", {url, std::to_string(kRoundTrips), std::to_string(kOneWay)});
  Figures f;
  auto line = bench.WaitFor([](const Json& l) { return l.contains("rttMeanUs"); }, seconds(60));
  if (!line) return f;
  f.rttMeanUs = (*line)["rttMeanUs"];
  f.rttP50Us = (*line)["rttP50Us"];
  f.rttP99Us = (*line)["rttP99Us"];
  f.eventsPerSecond = (*line)["eventsPerSecond"];
  f.ok = true;
  return f;
}

// Our server, answering as server.js does.
struct OurServer {
  SocketIOServer server{[] {
    SocketIOServerSettings s;
    s.post = RunInline;
    return s;
  }()};
  std::vector<long long> counts = std::vector<long long>(1024, 0);
  OurServer() {
    server.On("bench", [this](const ServerEvent& e) { server.Emit(e.from, "bench", e.payload); });
    server.On("count", [this](const ServerEvent& e) { ++counts[e.from % counts.size()]; });
    server.On("count_done", [this](const ServerEvent& e) {
      server.Emit(e.from, "count_result", Json{{"n", counts[e.from % counts.size()]}});
      counts[e.from % counts.size()] = 0;
    });
    server.Start();
  }
};

void Print(const char* what, const Figures& f) {
  std::printf("  %-34s round trip mean %7.1f us  p50 %7.1f us  p99 %7.1f us   one way %9.0f events/s\n", what,
              f.rttMeanUs, f.rttP50Us, f.rttP99Us, f.eventsPerSecond);
}

}  // namespace

int main() {
  SetLogSink([](LogLevel level, std::string_view line) {
    if (level != LogLevel::Info) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
  if (!peers::PeersInstalled()) {
    std::printf("bench_net: the npm peers are not installed (scripts/bootstrap runs npm ci in tests/peers); skipped\n");
    return 0;
  }
  peers::NodePeer official("server.js", {"--port", "0", "--quiet", "--max-payload", "2000000"});
  auto listening = official.WaitFor(peers::Ev("listening"), seconds(10));
  if (!listening) {
    std::printf("bench_net: the official server did not start; skipped\n");
    return 0;
  }
  const std::string url = "ws://127.0.0.1:" + std::to_string((*listening)["port"].get<int>());
  std::printf("Socket.IO on loopback against the official Node server (%d round trips, %d one-way events)\n",
              kRoundTrips, kOneWay);
  const Figures ours = MeasureOurs(url);
  const Figures theirs = MeasureTheirs(url);
  if (!ours.ok || !theirs.ok) {
    std::printf("bench_net: a measurement failed (ours %s, theirs %s)\n", ours.ok ? "ok" : "failed",
                theirs.ok ? "ok" : "failed");
    return 0;
  }
  Print("ours   (C++ client):", ours);
  Print("theirs (Node socket.io-client):", theirs);
  std::printf("  ratio (above 1: ours faster)       round trip mean %.2fx  p50 %.2fx             one way %.2fx\n",
              theirs.rttMeanUs / ours.rttMeanUs, theirs.rttP50Us / ours.rttP50Us,
              ours.eventsPerSecond / theirs.eventsPerSecond);

  OurServer own;
  const Figures both = MeasureOurs("ws://127.0.0.1:" + std::to_string(own.server.Port()));
  if (both.ok) Print("for reference: ours vs our server:", both);
  return 0;
}
