// The network layer's log hook.
#include "net/Log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace net {
namespace {

// Sends each line to one process-wide sink, or to stderr while none is set. The sink and its mutex
// are function-local statics built on first use, so neither depends on static initialisation
// order.
std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

void WriteToStderr(LogLevel level, std::string_view line) {
  const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
}

}  // namespace

void SetLogSink(LogSink sink) {
  std::lock_guard lock(SinkMutex());
  Sink() = std::move(sink);
}

void LogAt(LogLevel level, std::string_view line) {
  LogSink sink;
  {
    // The sink is copied under the lock but called after its release, so a sink that itself logs
    // cannot deadlock here.
    std::lock_guard lock(SinkMutex());
    sink = Sink();
  }
  if (sink) {
    sink(level, line);
  } else {
    WriteToStderr(level, line);
  }
}

void Log(std::string_view line) { LogAt(LogLevel::Info, line); }
void LogWarning(std::string_view line) { LogAt(LogLevel::Warning, line); }
void LogError(std::string_view line) { LogAt(LogLevel::Error, line); }

}  // namespace net
