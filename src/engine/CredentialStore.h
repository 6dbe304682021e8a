// The protected store for secrets (the saved password): the desktop keyring, else an owner-only file.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct CredentialStore {
  virtual ~CredentialStore() = default;
  virtual std::optional<std::string> Get(std::string_view key) = 0;
  // False (after logging why, without the secret) when it could not be kept.
  virtual bool Set(std::string_view key, std::string_view secret) = 0;
  virtual void Remove(std::string_view key) = 0;
  virtual void Clear() = 0;
  // "memory", "file" or "libsecret".
  virtual std::string_view backend() const = 0;
};

class MemoryCredentialStore : public CredentialStore {
 public:
  std::optional<std::string> Get(std::string_view key) override;
  bool Set(std::string_view key, std::string_view secret) override;
  void Remove(std::string_view key) override;
  void Clear() override;
  std::string_view backend() const override { return "memory"; }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// A JSON file created with mode 0600 (and put back to 0600 when found looser), replaced atomically.
class FileCredentialStore : public CredentialStore {
 public:
  explicit FileCredentialStore(std::filesystem::path file);
  std::optional<std::string> Get(std::string_view key) override;
  bool Set(std::string_view key, std::string_view secret) override;
  void Remove(std::string_view key) override;
  void Clear() override;
  std::string_view backend() const override { return "file"; }
  const std::filesystem::path& file() const { return file_; }

 private:
  void LoadFile();
  bool Write();
  std::filesystem::path file_;
  std::map<std::string, std::string, std::less<>> values_;
};

// The desktop keyring through libsecret when built with it and a secret service answers; otherwise
// null.
std::unique_ptr<CredentialStore> MakeKeyringCredentialStore();

}  // namespace engine
