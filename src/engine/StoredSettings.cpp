// Stored settings: in memory, and as a JSON file replaced atomically.
#include "engine/StoredSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/Clock.h"
#include "engine/Log.h"

namespace engine {

// Holds text settings in a sorted map and, for the file form, mirrors that map to disk.
// JsonFileSettings answers reads from its MemorySettings, which the constructor fills from the
// file. A change goes to memory first, then Save() writes the whole map through
// WriteFileAtomically, so after a failed write the next change tries the full set again. Content
// that is not a JSON object is moved aside before the store starts empty, to keep later saves from
// replacing it.
std::optional<std::string> MemorySettings::GetString(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemorySettings::SetString(std::string_view key, std::string value) {
  // The map's std::less<> lets find take the view directly; a key string is built only for a new
  // entry.
  auto it = values_.find(key);
  if (it == values_.end())
    values_.emplace(std::string(key), std::move(value));
  else
    it->second = std::move(value);
}

bool MemorySettings::HasKey(std::string_view key) { return values_.find(key) != values_.end(); }

void MemorySettings::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void MemorySettings::DeleteAll() { values_.clear(); }

namespace {

std::string Errno() { return std::strerror(errno); }

// Closes the descriptor on every path.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A signal interrupted the call before any byte went out, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write may be partial: if 4 of 10 bytes go out, the loop carries on with the other 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// "20240131T120501Z" from the epoch clock.
std::string UtcStamp() {
  std::time_t t = static_cast<std::time_t>(EpochMillis() / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

}  // namespace

std::string WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, unsigned mode) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A bare file name has no parent path, so the current folder is used.
  fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  fs::create_directories(folder, ec);
  if (ec) return "cannot create folder " + folder.string() + ": " + ec.message();
  // The temp file shares the target's folder because rename cannot cross file systems. mkstemp
  // overwrites the X's in place, so tmpl then holds the real name.
  std::string tmpl = (folder / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
  Fd tmp{::mkstemp(tmpl.data())};
  if (tmp.fd < 0) return "cannot create a file in " + folder.string() + ": " + Errno();
  // Callers build the message, errno text included, before this body runs, so unlink cannot change
  // the reported error.
  auto fail = [&](std::string why) {
    ::unlink(tmpl.c_str());
    return why;
  };
  // mkstemp creates the file for its owner only; fchmod sets the exact mode, unaffected by the
  // umask.
  if (::fchmod(tmp.fd, static_cast<mode_t>(mode)) != 0) return fail("cannot set permissions: " + Errno());
  if (!WriteAll(tmp.fd, bytes)) return fail("cannot write " + tmpl + ": " + Errno());
  // Flushed before the rename, or a crash could leave the final name on incomplete content.
  if (::fsync(tmp.fd) != 0) return fail("cannot flush " + tmpl + ": " + Errno());
  ::close(tmp.fd);
  // Stops the destructor from closing the same number again, which could by then belong to another
  // file.
  tmp.fd = -1;
  if (::rename(tmpl.c_str(), file.c_str()) != 0) return fail("cannot replace " + file.string() + ": " + Errno());
  Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY)};
  if (dir.fd >= 0) ::fsync(dir.fd);  // makes the rename itself durable
  return {};
}

JsonFileSettings::JsonFileSettings(std::filesystem::path file) : file_(std::move(file)) { LoadFile(); }

void JsonFileSettings::LoadFile() {
  std::error_code ec;
  // No file yet is a normal first run: the store stays empty and nothing is logged.
  if (!std::filesystem::exists(file_, ec)) return;
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    LogError("[SETTINGS] Cannot read stored settings " + file_.string() + "; starting with defaults");
    return;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return MoveAside("it is not valid JSON");
  if (!doc.is_object()) return MoveAside("it is not a JSON object");
  // Values that are not strings are kept as their JSON text: 5 becomes "5" and true becomes
  // "true", and the next save writes them as strings.
  for (auto& [key, value] : doc.items())
    memory_.SetString(key, value.is_string() ? value.get<std::string>() : value.dump());
}

void JsonFileSettings::MoveAside(const std::string& why) {
  std::filesystem::path aside = file_.string() + ".corrupt-" + UtcStamp();
  std::error_code ec;
  // A second bad file within the same second gets "-1" after the stamp, a third "-2".
  for (int n = 1; std::filesystem::exists(aside, ec); ++n)
    aside = file_.string() + ".corrupt-" + UtcStamp() + "-" + std::to_string(n);
  std::filesystem::rename(file_, aside, ec);
  if (ec) {
    LogError("[SETTINGS] Stored settings " + file_.string() + " could not be read (" + why +
             ") nor moved aside (" + ec.message() + "); starting with defaults");
    return;
  }
  LogWarning("[SETTINGS] Stored settings " + file_.string() + " could not be read (" + why + "); moved to " +
             aside.string() + ", starting with defaults");
}

std::optional<std::string> JsonFileSettings::GetString(std::string_view key) { return memory_.GetString(key); }

void JsonFileSettings::SetString(std::string_view key, std::string value) {
  memory_.SetString(key, std::move(value));
  Save();
}

bool JsonFileSettings::HasKey(std::string_view key) { return memory_.HasKey(key); }

void JsonFileSettings::DeleteKey(std::string_view key) {
  // An absent key changes nothing, so the file is not rewritten.
  if (!memory_.HasKey(key)) return;
  memory_.DeleteKey(key);
  Save();
}

void JsonFileSettings::DeleteAll() {
  memory_.DeleteAll();
  Save();
}

void JsonFileSettings::Save() {
  // Starts as an object because a default json value is null; with no settings the file then holds
  // {}.
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : memory_.values()) doc[key] = value;
  std::string error = WriteFileAtomically(file_, doc.dump(2) + "\n", 0600);
  healthy_ = error.empty();
  if (healthy_) {
    // Arms the error line again: a run of failed saves logs once, and a failure after a success
    // logs anew.
    reportedFailure_ = false;
    return;
  }
  if (!reportedFailure_) {
    LogError("[SETTINGS] Cannot save stored settings to " + file_.string() + " (" + error +
             "); changes are kept in memory only");
    reportedFailure_ = true;
  }
}

}  // namespace engine
