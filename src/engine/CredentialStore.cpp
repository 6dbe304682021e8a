// Credential stores: memory, an owner-only file, and the desktop keyring.
#include "engine/CredentialStore.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/StoredSettings.h"

#ifdef LUDO_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace engine {

// Three stores answer the same calls. The memory store keeps a map for the life of the object, and
// the file store keeps the same kind of map but rewrites its JSON file on changes. The keyring
// store holds nothing itself and asks libsecret on each call. MakeKeyringCredentialStore returns
// null when no keyring can be used, so its caller must be ready to choose another store.
std::optional<std::string> MemoryCredentialStore::Get(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool MemoryCredentialStore::Set(std::string_view key, std::string_view secret) {
  values_[std::string(key)] = std::string(secret);
  return true;
}

// Finds first and erases by iterator, because std::map only gained erase by a string_view key in
// C++23.
void MemoryCredentialStore::Remove(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void MemoryCredentialStore::Clear() { values_.clear(); }

// Reads the file once, here. Later lookups use the map alone, and the next Write replaces whatever
// another process put in the file meanwhile.
FileCredentialStore::FileCredentialStore(std::filesystem::path file) : file_(std::move(file)) { LoadFile(); }

void FileCredentialStore::LoadFile() {
  struct stat st{};
  // No file yet is the normal first run: the store starts empty, without a warning.
  if (::stat(file_.c_str(), &st) != 0) return;
  // 077 masks the group and other bits: 0644 leaves 044 and is tightened, 0600 leaves 0 and
  // passes.
  if ((st.st_mode & 077) != 0) {
    LogWarning("[CREDENTIALS] " + file_.string() + " was readable by others; made owner-only");
    ::chmod(file_.c_str(), 0600);
  }
  std::ifstream in(file_, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With exceptions turned off, bad or empty text gives a discarded value instead of throwing.
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    LogWarning("[CREDENTIALS] " + file_.string() + " could not be read; saved credentials are forgotten");
    return;
  }
  // Entries that are not strings are skipped, and so disappear from the file at the next Write.
  for (auto& [key, value] : doc.items())
    if (value.is_string()) values_[key] = value.get<std::string>();
}

bool FileCredentialStore::Write() {
  // Starts as an object, since a default json value is null: an empty map must be saved as {} for
  // LoadFile to accept it.
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_) doc[key] = value;
  std::string error = WriteFileAtomically(file_, doc.dump(), 0600);
  if (!error.empty()) {
    LogError("[CREDENTIALS] Cannot save credentials (" + error + ")");
    return false;
  }
  return true;
}

std::optional<std::string> FileCredentialStore::Get(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// The map changes before the write, so after a failed Write Get still returns the new secret from
// memory, while false tells the caller that it was not saved.
bool FileCredentialStore::Set(std::string_view key, std::string_view secret) {
  values_[std::string(key)] = std::string(secret);
  return Write();
}

void FileCredentialStore::Remove(std::string_view key) {
  auto it = values_.find(key);
  // An unknown key leaves the file untouched.
  if (it == values_.end()) return;
  values_.erase(it);
  Write();
}

void FileCredentialStore::Clear() {
  values_.clear();
  Write();
}

#ifdef LUDO_HAVE_LIBSECRET
namespace {

// One static schema serves all calls. The null entry ends its attribute list, and since the schema
// name takes part in matching, other programs' items stay out of reach.
const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "org.ludo.Credential", SECRET_SCHEMA_NONE, {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}}, 0, 0, 0, 0, 0, 0, 0, 0};
  return &schema;
}

class KeyringCredentialStore : public CredentialStore {
 public:
  // A missing item and a failed lookup both give nullopt; only the failure sets error and is
  // logged.
  std::optional<std::string> Get(std::string_view key) override {
    GError* error = nullptr;
    // libsecret needs a null-terminated string, which a string_view does not promise.
    std::string k(key);
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "key", k.c_str(), nullptr);
    if (error) {
      LogError(std::string("[CREDENTIALS] Keyring lookup failed: ") + error->message);
      g_error_free(error);
      return std::nullopt;
    }
    if (!secret) return std::nullopt;
    std::string out(secret);
    // The secret belongs to the caller and must go back through secret_password_free, after the
    // copy is made.
    secret_password_free(secret);
    return out;
  }

  bool Set(std::string_view key, std::string_view secret) override {
    GError* error = nullptr;
    std::string k(key), s(secret);
    std::string label = "Ludo " + k;
    // Storing under a key that already exists replaces that item. The attribute pairs end with a
    // null.
    gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), s.c_str(),
                                             nullptr, &error, "key", k.c_str(), nullptr);
    if (error) {
      LogError(std::string("[CREDENTIALS] Keyring store failed: ") + error->message);
      g_error_free(error);
      return false;
    }
    return ok;
  }

  void Remove(std::string_view key) override {
    GError* error = nullptr;
    std::string k(key);
    secret_password_clear_sync(Schema(), nullptr, &error, "key", k.c_str(), nullptr);
    if (error) g_error_free(error);
  }

  void Clear() override {
    GError* error = nullptr;
    // No attribute pairs are given, so this matches items of the schema whatever their key.
    secret_password_clear_sync(Schema(), nullptr, &error, nullptr);
    if (error) g_error_free(error);
  }

  std::string_view backend() const override { return "libsecret"; }
};

}  // namespace

std::unique_ptr<CredentialStore> MakeKeyringCredentialStore() {
  // Without a session bus libsecret would try to start one; a desktop session always has it.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return nullptr;
  // A lookup proves that a secret service answers, not just that the bus is there.
  GError* error = nullptr;
  // The key need not exist: a working service reports a missing item as null without an error, so
  // only error decides.
  gchar* probe = secret_password_lookup_sync(Schema(), nullptr, &error, "key", "ludo-probe", nullptr);
  if (probe) secret_password_free(probe);
  if (error) {
    g_error_free(error);
    return nullptr;
  }
  return std::make_unique<KeyringCredentialStore>();
}
#else
std::unique_ptr<CredentialStore> MakeKeyringCredentialStore() { return nullptr; }
#endif

}  // namespace engine
