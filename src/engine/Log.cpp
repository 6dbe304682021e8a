// The logger: stderr, a rotating file and the live captures, behind one mutex.
#include "engine/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <system_error>

namespace engine {
namespace {

// Sends each line to stderr, then to the open file, then to the registered captures, all within
// one hold of the logger's mutex, so every output sees the same order. The file is rotated just
// before a line that would overflow it. A capture registers itself when built and removes itself
// when destroyed, and guards its entries with a second mutex, so reading them does not block the
// logger. When both mutexes are held, the logger's is taken first.
struct FileSink {
  std::filesystem::path path;
  std::ofstream out;
  std::size_t size = 0;
  std::size_t maxBytes = 1 << 20;
  int keepFiles = 3;
};

struct Logger {
  std::mutex mutex;
  bool toStderr = true;
  FileSink file;
  // Not owned: the constructor of each capture adds it and the destructor takes it out, both under
  // `mutex`.
  std::vector<LogCapture*> captures;
};

Logger& logger() {
  static Logger* l = new Logger;  // lives past static destruction: threads may log during exit
  return *l;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARN";
    case LogLevel::Error: return "ERROR";
  }
  return "INFO";
}

std::string Timestamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  // Only the part below one second is kept, padded to three digits: a count ending in 7045 gives
  // ".045".
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03d", buf, static_cast<int>(ms));
  return out;
}

// Appends to the full name rather than replacing the extension: "ludo.log" becomes "ludo.log.1".
std::filesystem::path Numbered(const std::filesystem::path& p, int n) {
  return p.string() + "." + std::to_string(n);
}

// Shifts path -> path.1 -> path.2 ..., dropping the oldest; reopens an empty file.
void Rotate(FileSink& f) {
  f.out.close();
  std::error_code ec;
  // keepFiles counts the live file too, so 3 leaves room for two old ones.
  int olds = std::max(f.keepFiles - 1, 0);
  if (olds == 0) {
    std::filesystem::remove(f.path, ec);
  } else {
    std::filesystem::remove(Numbered(f.path, olds), ec);
    // Works from the highest number down so that no file lands on one still to be moved. With
    // keepFiles 3: path.2 is removed, path.1 becomes path.2, then path becomes path.1. Errors go
    // to `ec`, so a number that does not exist yet does not stop the rest.
    for (int i = olds - 1; i >= 1; --i) std::filesystem::rename(Numbered(f.path, i), Numbered(f.path, i + 1), ec);
    std::filesystem::rename(f.path, Numbered(f.path, 1), ec);
  }
  f.out.open(f.path, std::ios::app | std::ios::binary);
  f.size = 0;
}

void WriteFile(FileSink& f, LogLevel level, std::string_view line) {
  if (!f.out.is_open()) return;
  std::string text = Timestamp() + " " + LevelName(level) + " " + std::string(line) + "\n";
  // An empty file is not rotated, so a line longer than maxBytes is still written whole. With a
  // limit of 1000, a size of 950 and a line of 60, 1010 is over and the line opens the new file.
  if (f.size > 0 && f.size + text.size() > f.maxBytes) Rotate(f);
  f.out << text;
  f.out.flush();
  f.size += text.size();
}

}  // namespace

// The mutex is not recursive, so nothing called from here may log.
void LogAt(LogLevel level, std::string_view line) {
  Logger& l = logger();
  std::lock_guard lock(l.mutex);
  if (l.toStderr) {
    if (level == LogLevel::Warning) std::cerr << "Warning: ";
    if (level == LogLevel::Error) std::cerr << "Error: ";
    std::cerr << line << '\n';
  }
  WriteFile(l.file, level, line);
  for (LogCapture* c : l.captures) c->Append(level, line);
}

void Log(std::string_view line) { LogAt(LogLevel::Info, line); }
void LogWarning(std::string_view line) { LogAt(LogLevel::Warning, line); }
void LogError(std::string_view line) { LogAt(LogLevel::Error, line); }

bool OpenLogFile(const std::filesystem::path& path, std::size_t maxBytes, int keepFiles) {
  Logger& l = logger();
  std::lock_guard lock(l.mutex);
  FileSink& f = l.file;
  f.out.close();
  f.path = path;
  // Low values are raised: at least 1024 bytes per file, and at least one file, the live one.
  f.maxBytes = std::max<std::size_t>(maxBytes, 1024);
  f.keepFiles = std::max(keepFiles, 1);
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  f.out.open(path, std::ios::app | std::ios::binary);
  if (!f.out.is_open()) {
    // Written to stderr directly, since LogError would lock the mutex already held here.
    std::cerr << "Error: [LOG] Cannot open the log file " << path.string() << "; logging to stderr only\n";
    return false;
  }
  // The file is opened for appending, so what earlier runs left in it counts towards the limit.
  auto size = std::filesystem::file_size(path, ec);
  f.size = ec ? 0 : static_cast<std::size_t>(size);
  return true;
}

void CloseLogFile() {
  Logger& l = logger();
  std::lock_guard lock(l.mutex);
  l.file.out.close();
}

void SetLogToStderr(bool on) {
  Logger& l = logger();
  std::lock_guard lock(l.mutex);
  l.toStderr = on;
}

struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<LogEntry> entries;
};

LogCapture::LogCapture() : state_(new State) {
  Logger& l = logger();
  std::lock_guard lock(l.mutex);
  l.captures.push_back(this);
}

// Leaves the list before the state is deleted. LogAt holds the same mutex while it calls Append,
// so once the erase is done no thread can still be writing to this capture.
LogCapture::~LogCapture() {
  {
    Logger& l = logger();
    std::lock_guard lock(l.mutex);
    std::erase(l.captures, this);
  }
  delete state_;
}

void LogCapture::Append(LogLevel level, std::string_view text) {
  std::lock_guard lock(state_->mutex);
  state_->entries.push_back({level, std::string(text)});
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

// Counts lines, not occurrences: a line holding `text` twice adds one. An empty `text` matches
// every line.
int LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(state_->mutex);
  return static_cast<int>(std::count_if(state_->entries.begin(), state_->entries.end(),
                                        [&](const LogEntry& e) { return e.text.find(text) != std::string::npos; }));
}

std::vector<std::string> LogCapture::Lines() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  for (const auto& e : state_->entries) out.push_back(e.text);
  return out;
}

// The copy is made before the lock is released, so the caller can keep it while logging goes on.
std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard lock(state_->mutex);
  return state_->entries;
}

void LogCapture::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->entries.clear();
}

}  // namespace engine
