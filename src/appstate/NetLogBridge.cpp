// The network layer's log sink, wired to the engine logger once.
#include "appstate/NetLogBridge.h"

#include <atomic>

#include "engine/Log.h"
#include "net/Log.h"

void RouteNetLogToEngine() {
  static std::atomic<bool> routed{false};
  if (routed.exchange(true)) return;
  net::SetLogSink([](net::LogLevel level, std::string_view line) {
    switch (level) {
      case net::LogLevel::Info: engine::Log(line); break;
      case net::LogLevel::Warning: engine::LogWarning(line); break;
      case net::LogLevel::Error: engine::LogError(line); break;
    }
  });
}
