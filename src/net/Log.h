// The network layer's log hook: one settable sink (stderr until the app wires it to its own logger).
#pragma once

#include <functional>
#include <string_view>

namespace net {

enum class LogLevel { Info, Warning, Error };

using LogSink = std::function<void(LogLevel level, std::string_view line)>;

// Replaces the sink (an empty function restores the stderr default). Set it once at start-up,
// before any client, server or HTTP client exists; the sink is then called from the I/O threads
// too, so it must be thread-safe (the engine logger is).
void SetLogSink(LogSink sink);

// Lines carry their own bracketed tag ("[NET] ..."). Never pass a secret.
void Log(std::string_view line);
void LogWarning(std::string_view line);
void LogError(std::string_view line);
void LogAt(LogLevel level, std::string_view line);

}  // namespace net
