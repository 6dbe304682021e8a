// The one logger: every line goes to stderr, to the rotating log file once one is opened, and to any
// LogCapture alive at the time. Safe to call from any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// The text is the line exactly as written; bracketed tags like "[NET] ..." are part of it.
// Never pass a password, token, payment secret or document image.
void Log(std::string_view line);
void LogWarning(std::string_view line);
void LogError(std::string_view line);
void LogAt(LogLevel level, std::string_view line);

// Starts appending to `path` (folders created as needed). When the file would grow past maxBytes it
// is renamed to path.1 (path.1 to path.2, ... up to keepFiles-1 old files) and a new one is begun.
// Returns false (after one error line on stderr) when the file cannot be opened; logging goes on.
bool OpenLogFile(const std::filesystem::path& path, std::size_t maxBytes = 1 << 20, int keepFiles = 3);
void CloseLogFile();
// Lines on stderr on or off (on by default).
void SetLogToStderr(bool on);

struct LogEntry {
  LogLevel level;
  std::string text;
};

// Collects every line logged while it lives (several may be alive; each sees every line).
// Thread-safe; restores nothing but itself when it goes.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // True when some captured line contains `text`.
  bool Contains(std::string_view text) const;
  // How many captured lines contain `text`.
  int Count(std::string_view text) const;
  std::vector<std::string> Lines() const;
  std::vector<LogEntry> Entries() const;
  void Clear();

  void Append(LogLevel level, std::string_view text);  // called by the logger

 private:
  struct State;
  State* state_;
};

}  // namespace engine
