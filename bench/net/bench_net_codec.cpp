// The packet codec alone: encoding and decoding a typical request and a 1 MiB event.
#include <benchmark/benchmark.h>

#include "net/socketio/Packet.h"
#include "net/socketio/PacketReader.h"

using namespace net;
using namespace net::socketio;

namespace {

Json Typical() {
  return Request({{"userid", "12"}, {"roomid", "R-1234"}, {"pawn", "3"}, {"dice", "6"}, {"points", "100.5"}});
}

void EncodeTypicalEvent(benchmark::State& state) {
  const Json payload = Typical();
  for (auto _ : state) benchmark::DoNotOptimize(EncodeEvent("REQ_MOVE_TOKEN", &payload));
}
BENCHMARK(EncodeTypicalEvent);

// The frame is encoded once, outside the timing, and one reader takes it again on each pass. The
// figure covers both parsing the frame and turning the packet into an event.
void DecodeTypicalEvent(benchmark::State& state) {
  const Json payload = Typical();
  const std::string frame = EncodeEvent("REQ_MOVE_TOKEN", &payload);
  PacketReader reader;
  for (auto _ : state) {
    auto result = reader.Feed(frame, false);
    // Moving the packet out is fine because each Feed gives a new result.
    benchmark::DoNotOptimize(ToEvent(std::move(*result.frame.sio)));
  }
}
BENCHMARK(DecodeTypicalEvent);

// Times Feed alone, without ToEvent, so it is not directly comparable with the typical decode.
void DecodeOneMebibyteEvent(benchmark::State& state) {
  const Json payload = std::string(1 << 20, 'x');
  const std::string frame = EncodeEvent("BIG", &payload);
  PacketReader reader;
  for (auto _ : state) benchmark::DoNotOptimize(reader.Feed(frame, false));
  // Counts the whole frame, slightly more than the 1048576 payload characters.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(frame.size()));
}
BENCHMARK(DecodeOneMebibyteEvent);

}  // namespace
