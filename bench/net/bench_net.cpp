// Round trip of one event and one-way events per second on loopback, in rounds whose order
// alternates: our client against our server, the official Node client against the official Node
// server, our client and the Node client against the same Node server, and the floor: a raw TCP
// ping-pong of a frame of the same size between two blocking threads. Each side warms up, then
// runs kRoundTrips round trips and kOneWay one-way events; the summary prints the medians of the
// rounds, the TCP floor beside them, and the ratios.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "NodePeer.h"
#include "net/Log.h"
#include "net/MainQueue.h"
#include "net/SocketIOClient.h"
#include "net/SocketIOServer.h"
#include "net/socketio/Packet.h"

using namespace net;
using namespace std::chrono;

namespace {

constexpr int kRoundTrips = 20000;
constexpr int kWarmUp = 2000;
constexpr int kOneWay = 50000;
constexpr int kRounds = 5;

// Starts out failed: a measurement sets `ok` only after its last stage, so an early return hands
// back a failure even when some figures are filled in. A zero `eventsPerSecond` in a good result
// means the rate was not measured, as for the TCP floor.
struct Figures {
  double rttMeanUs = 0, rttP50Us = 0, rttP99Us = 0, eventsPerSecond = 0;
  bool ok = false;
};

// Used both for the events our client sends and for sizing the TCP floor's frame, so a change here
// moves the two together.
Json BenchPayload() { return Request({{"userid", "12"}, {"points", "100.5"}, {"room", "R1"}, {"dice", "6"}}); }

// Our client, its events delivered through a queue the benchmark thread waits on (as a game's
// frame would drain it, minus the frame wait).
Figures MeasureOurs(const std::string& url) {
  MainQueue queue;
  SocketIOClientSettings settings;
  settings.url = url;
  // A dropped connection then ends in a failed round at the wait's deadline, not in a figure that
  // includes a reconnect.
  settings.reconnection = false;
  // Handlers run inside WaitAndDrain on this thread, which is why `replies` and `counted` need no
  // lock or atomic.
  settings.post = queue.AsPoster();
  SocketIOClient client(settings);
  int replies = 0;
  std::optional<long long> counted;
  client.On("bench", [&](const Json&) { ++replies; });
  // A reply without "n" becomes -1, which can't equal kOneWay, so the count check below fails it.
  client.On("count_result", [&](const Json& p) { counted = p.value("n", -1LL); });
  client.Connect();
  // Each call gets its own 30 s limit. The 50 ms slices let the deadline be checked when nothing
  // arrives, and the last `done()` still accepts a condition met during the final drain.
  auto waitFor = [&](auto done) {
    const auto deadline = steady_clock::now() + seconds(30);
    while (!done() && steady_clock::now() < deadline) queue.WaitAndDrain(milliseconds(50));
    return done();
  };
  Figures f;
  if (!waitFor([&] { return client.IsConnected(); })) return f;
  const Json payload = BenchPayload();
  for (int i = 0; i < kWarmUp; ++i) {
    // One request is in flight at a time, so the reply that brings the counter to `want` belongs
    // to the Emit just made.
    const int want = replies + 1;
    client.Emit("bench", payload);
    if (!waitFor([&] { return replies == want; })) return f;
  }
  std::vector<double> times;
  times.reserve(kRoundTrips);
  for (int i = 0; i < kRoundTrips; ++i) {
    const int want = replies + 1;
    // The clock covers encoding, both network legs, the server's handler and the hand-over through
    // the queue to this thread.
    const auto start = steady_clock::now();
    client.Emit("bench", payload);
    if (!waitFor([&] { return replies == want; })) return f;
    times.push_back(duration<double, std::micro>(steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  f.rttMeanUs = std::accumulate(times.begin(), times.end(), 0.0) / times.size();
  // Reads the sorted samples by index: with 20000 of them p50 is element 10000 and p99 is element
  // 19800, leaving 199 slower ones above it.
  f.rttP50Us = times[times.size() / 2];
  f.rttP99Us = times[std::min(times.size() - 1, times.size() * 99 / 100)];

  const auto start = steady_clock::now();
  // These events get no reply. "count_done" follows them on the same connection and its answer
  // carries the server's count, so the time runs until the server has handled the events, not just
  // until they were queued for sending.
  for (int i = 0; i < kOneWay; ++i) client.Emit("count", payload);
  client.Emit("count_done");
  if (!waitFor([&] { return counted.has_value(); })) return f;
  const double secondsTaken = duration<double>(steady_clock::now() - start).count();
  // A rate over events that never arrived would be too high, so a wrong count fails the whole
  // round, its round-trip figures included.
  if (*counted != kOneWay) {
    std::printf("  (server counted %lld of %d events)\n", *counted, kOneWay);
    return f;
  }
  // For example, 50000 events in 0.5 s give 100000 events/s.
  f.eventsPerSecond = kOneWay / secondsTaken;
  f.ok = true;
  return f;
}

// The Node process does its own timing and reports everything in one JSON line, so starting it is
// not in the figures. The 120 s limit spans its whole run: warm-up, round trips and one-way
// events.
Figures MeasureTheirs(const std::string& url) {
  peers::NodePeer bench("bench_client.js",
                        {url, std::to_string(kRoundTrips), std::to_string(kOneWay), std::to_string(kWarmUp)});
  Figures f;
  auto line = bench.WaitFor([](const Json& l) { return l.contains("rttMeanUs"); }, seconds(120));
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
  // The settings are built in a lambda called on the spot, because the server is constructed with
  // them before the constructor body runs. With RunInline nobody has to drain a queue for this
  // server.
  SocketIOServer server{[] {
    SocketIOServerSettings s;
    s.post = RunInline;
    return s;
  }()};
  // One slot per sender number modulo 1024: senders 1 and 1025 would share slot 1. That works here
  // because the sides are measured one after another and "count_done" clears the slot.
  std::vector<long long> counts = std::vector<long long>(1024, 0);
  OurServer() {
    server.On("bench", [this](const ServerEvent& e) { server.Emit(e.from, "bench", e.payload); });
    server.On("count", [this](const ServerEvent& e) { ++counts[e.from % counts.size()]; });
    server.On("count_done", [this](const ServerEvent& e) {
      server.Emit(e.from, "count_result", Json{{"n", counts[e.from % counts.size()]}});
      counts[e.from % counts.size()] = 0;
    });
    // Started last, so that no client can connect before the handlers are in place.
    server.Start();
  }
};

// The floor under any websocket round trip: the same bytes bounced between two threads over a
// loopback TCP connection with blocking reads and writes (no framing, no JSON, no event loop).
Figures MeasureTcpFloor(std::size_t frameBytes) {
  Figures f;
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port was left at zero, so the system picks a free one at bind; getsockname writes it back
  // into `addr`, which the connect below uses.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listener);
    return f;
  }
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  // The kernel completes the handshake from the listen backlog, so one thread can connect first
  // and accept afterwards.
  if (::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(client);
    ::close(listener);
    return f;
  }
  int server = ::accept(listener, nullptr, nullptr);
  // TCP_NODELAY at both ends keeps Nagle's algorithm from holding back a small frame.
  const int one = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // TCP may deliver a frame in pieces, so this reads until `frameBytes` have come. False means
  // that the other end closed or the read failed.
  auto exchange = [frameBytes](int fd, std::vector<char>& buffer) {
    std::size_t got = 0;
    while (got < frameBytes) {
      ssize_t n = ::recv(fd, buffer.data() + got, frameBytes - got, 0);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  };
  const int total = kWarmUp + kRoundTrips;
  // Echoes exactly `total` frames, the same number the client loop sends, so it ends by itself
  // when all goes well.
  std::thread echo([&] {
    std::vector<char> buffer(frameBytes);
    for (int i = 0; i < total && exchange(server, buffer); ++i) {
      if (::send(server, buffer.data(), frameBytes, 0) != static_cast<ssize_t>(frameBytes)) break;
    }
  });
  std::vector<char> buffer(frameBytes, 'x');
  std::vector<double> times;
  times.reserve(kRoundTrips);
  bool ok = true;
  for (int i = 0; i < total && ok; ++i) {
    const auto start = steady_clock::now();
    ok = ::send(client, buffer.data(), frameBytes, 0) == static_cast<ssize_t>(frameBytes) && exchange(client, buffer);
    // The first kWarmUp exchanges run through the same loop but leave no sample.
    if (i >= kWarmUp) times.push_back(duration<double, std::micro>(steady_clock::now() - start).count());
  }
  ::shutdown(client, SHUT_RDWR);
  // The shutdown before this wakes an echo thread still blocked in recv after a failed exchange;
  // without it the join could hang. The sockets are closed only after the join, when the thread no
  // longer uses them.
  echo.join();
  ::close(client);
  ::close(server);
  ::close(listener);
  if (!ok || times.empty()) return f;
  std::sort(times.begin(), times.end());
  f.rttMeanUs = std::accumulate(times.begin(), times.end(), 0.0) / times.size();
  f.rttP50Us = times[times.size() / 2];
  f.rttP99Us = times[std::min(times.size() - 1, times.size() * 99 / 100)];
  f.ok = true;
  return f;
}

void Print(const char* what, const Figures& f) {
  if (!f.ok) return (void)std::printf("  %-34s (failed)\n", what);
  std::printf("  %-34s round trip mean %7.1f us  p50 %7.1f us  p99 %7.1f us", what, f.rttMeanUs, f.rttP50Us,
              f.rttP99Us);
  if (f.eventsPerSecond > 0) std::printf("   one way %9.0f events/s", f.eventsPerSecond);
  std::printf("\n");
}

// Takes a copy, so the caller's order is kept. An even count averages the middle two: 10, 20, 30,
// 40 gives 25. Nothing gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The rounds of one side, and the median of each figure over them.
struct Side {
  const char* name;
  std::vector<Figures> rounds = {};
  // Failed rounds are left out, and one good round is enough for `ok`. Each figure has its own
  // median, so the result may combine values from different rounds.
  Figures Medians() const {
    std::vector<double> mean, p50, p99, eps;
    for (const Figures& f : rounds) {
      if (!f.ok) continue;
      mean.push_back(f.rttMeanUs);
      p50.push_back(f.rttP50Us);
      p99.push_back(f.rttP99Us);
      eps.push_back(f.eventsPerSecond);
    }
    Figures m;
    m.ok = !p50.empty();
    m.rttMeanUs = Median(mean);
    m.rttP50Us = Median(p50);
    m.rttP99Us = Median(p99);
    m.eventsPerSecond = Median(eps);
    return m;
  }
};

}  // namespace

int main() {
  SetLogSink([](LogLevel level, std::string_view line) {
    if (level != LogLevel::Info) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
  if (!peers::PeersInstalled()) {
    std::printf("bench_net: the npm peers are not installed (scripts/bootstrap runs npm ci in tests/peers); skipped\n");
    return 0;
  }
  // Port 0 lets the server choose; the number is read from its "listening" line. This one process
  // serves both the Node client and ours in every round.
  peers::NodePeer official("server.js", {"--port", "0", "--quiet", "--max-payload", "2000000"});
  auto listening = official.WaitFor(peers::Ev("listening"), seconds(10));
  if (!listening) {
    std::printf("bench_net: the official server did not start; skipped\n");
    return 0;
  }
  const std::string nodeUrl = "ws://127.0.0.1:" + std::to_string((*listening)["port"].get<int>());
  OurServer own;
  const std::string ownUrl = "ws://127.0.0.1:" + std::to_string(own.server.Port());
  // The frame a round trip carries: 42["bench",{...}] as the websocket payload.
  const Json payload = BenchPayload();
  const std::size_t frameBytes = socketio::EncodeEvent("bench", &payload).size() + 2;

  std::printf("Socket.IO on loopback: %d rounds, each side %d warm-up and %d measured round trips and %d one-way "
              "events; the order alternates between rounds\n",
              kRounds, kWarmUp, kRoundTrips, kOneWay);
  Side tcp{"TCP ping-pong floor:"}, oursOurs{"ours -> our server:"}, nodeNode{"Node -> Node server:"},
      oursNode{"ours -> Node server:"};
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::pair<Side*, std::function<Figures()>>> order = {
        {&tcp, [&] { return MeasureTcpFloor(frameBytes); }},
        {&oursOurs, [&] { return MeasureOurs(ownUrl); }},
        {&nodeNode, [&] { return MeasureTheirs(nodeUrl); }},
        {&oursNode, [&] { return MeasureOurs(nodeUrl); }},
    };
    // Rounds 1, 3 and 5 run forwards, 2 and 4 backwards, so a slow drift of the machine does not
    // always fall on the same side.
    if (round % 2 == 1) std::reverse(order.begin(), order.end());
    std::printf(" round %d\n", round + 1);
    for (auto& [side, measure] : order) {
      side->rounds.push_back(measure());
      Print(side->name, side->rounds.back());
    }
  }
  const Figures floor = tcp.Medians(), ours = oursOurs.Medians(), node = nodeNode.Medians(), mixed = oursNode.Medians();
  std::printf(" medians of %d rounds\n", kRounds);
  Print(tcp.name, floor);
  Print(oursOurs.name, ours);
  Print(nodeNode.name, node);
  Print(oursNode.name, mixed);
  // The ratios divide by these medians, and a side with no good round has zeros there.
  if (!floor.ok || !ours.ok || !node.ok || !mixed.ok) {
    std::printf("bench_net: a measurement failed; no ratios\n");
    return 0;
  }
  std::printf(" ratios (medians)\n");
  // Below 1 means ours is faster: 40 us against 100 us prints 0.40x.
  std::printf("  round trip, ours -> ours over Node -> Node:  p50 %.2fx  mean %.2fx   (target <= 0.5x)\n",
              ours.rttP50Us / node.rttP50Us, ours.rttMeanUs / node.rttMeanUs);
  std::printf("  round trip, ours -> ours over the TCP floor: p50 %.2fx  mean %.2fx   (target <= 2x; floor p50 %.1f us)\n",
              ours.rttP50Us / floor.rttP50Us, ours.rttMeanUs / floor.rttMeanUs, floor.rttP50Us);
  // Rates, so here above 1 means ours is faster. Both clients talk to the same server, which
  // leaves the client as the difference.
  std::printf("  one way to the Node server, our client over the Node client: %.2fx   (target >= 2x)\n",
              mixed.eventsPerSecond / node.eventsPerSecond);
  std::printf("  one way, ours -> ours over Node -> Node: %.2fx\n", ours.eventsPerSecond / node.eventsPerSecond);
  return 0;
}
