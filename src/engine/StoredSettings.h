// The device's key-value store of text settings: an interface, a JSON-file form and an in-memory form.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct StoredSettings {
  virtual ~StoredSettings() = default;
  virtual std::optional<std::string> GetString(std::string_view key) = 0;
  virtual void SetString(std::string_view key, std::string value) = 0;
  virtual bool HasKey(std::string_view key) = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  // Writes pending changes now (the file form also writes on every change).
  virtual void Save() = 0;

  std::string GetString(std::string_view key, std::string_view fallback) {
    auto v = GetString(key);
    return v ? *v : std::string(fallback);
  }
};

class MemorySettings : public StoredSettings {
 public:
  std::optional<std::string> GetString(std::string_view key) override;
  using StoredSettings::GetString;
  void SetString(std::string_view key, std::string value) override;
  bool HasKey(std::string_view key) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  void Save() override {}
  const std::map<std::string, std::string, std::less<>>& values() const { return values_; }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// A JSON object of strings in one file, replaced atomically on every change (temp file, fsync,
// rename). A file that does not parse is renamed aside to "<name>.corrupt-<UTC time>" and the store
// starts empty, logging why. A folder that cannot be made or written logs one error line and the
// store keeps working in memory.
class JsonFileSettings : public StoredSettings {
 public:
  explicit JsonFileSettings(std::filesystem::path file);
  std::optional<std::string> GetString(std::string_view key) override;
  using StoredSettings::GetString;
  void SetString(std::string_view key, std::string value) override;
  bool HasKey(std::string_view key) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  void Save() override;
  const std::filesystem::path& file() const { return file_; }
  // False after a failed write (until a write succeeds).
  bool healthy() const { return healthy_; }

 private:
  void LoadFile();
  void MoveAside(const std::string& why);
  MemorySettings memory_;
  std::filesystem::path file_;
  bool healthy_ = true;
  bool reportedFailure_ = false;
};

// Writes `bytes` to `file` so that readers see the old or the new content, never a mix: a temp file
// in the same folder, fsync, rename, fsync of the folder. `mode` applies to the new file.
// Returns an error text, empty on success.
std::string WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                unsigned mode = 0644);

}  // namespace engine
