// Platform selection and the desktop platform.
#include "engine/Platform.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "engine/DesktopPlatform.h"
#include "engine/DesktopPush.h"
#include "engine/Log.h"
#include "engine/TestPlatform.h"

// Holds the one current platform and implements the desktop one. Platform::Get builds a desktop
// platform on first use unless one was already chosen, and the Use functions replace the current
// one. The desktop platform prepares its private data folder first, because the log, the fallback
// credentials, the push id and the device id are all kept there. Links are handed to the system's
// opener as a separate process.
extern char** environ;

namespace engine {
namespace {

// http(s) addresses only (no file: or other schemes), through xdg-open without a shell: the address
// is one argument, whatever it contains. The child is reaped on a thread of its own.
// Web pages (and, with `mailAndTel`, mail and phone links) only: no file: or other schemes. No
// shell: the address is one argument, whatever it contains.
bool StartBrowser(std::string_view url, bool mailAndTel = false) {
  // The comparison is case-sensitive and looks at the start only; an address with any other
  // beginning is refused before a process is started.
  const bool web = url.starts_with("https://") || url.starts_with("http://");
  if (!web && !(mailAndTel && (url.starts_with("mailto:") || url.starts_with("tel:")))) return false;
  // A string_view need not end in a null and argv needs writable characters, so the address is
  // copied.
  std::string arg(url);
  char* argv[] = {const_cast<char*>("xdg-open"), arg.data(), nullptr};
  pid_t pid = 0;
  // Success means that the opener was started, not that a page was shown; its exit status is not
  // reported.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // Waiting here would block the caller until the opener exits, and not waiting at all would leave
  // a zombie process.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

std::unique_ptr<Platform>& Current() {
  static auto* current = new std::unique_ptr<Platform>;  // never destroyed: used during teardown
  return *current;
}

// An unset, empty or relative variable is ignored. With XDG_CONFIG_HOME set to /cfg the result is
// /cfg/ludo; without it and with HOME at /home/me it is /home/me/.config/ludo. The temporary
// folder stands in for a missing HOME.
std::filesystem::path XdgFolder(const char* variable, const char* fallbackBelowHome) {
  const char* value = std::getenv(variable);
  if (value && *value && std::filesystem::path(value).is_absolute()) return std::filesystem::path(value) / "ludo";
  const char* home = std::getenv("HOME");
  std::filesystem::path base = home && *home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
  return base / fallbackBelowHome / "ludo";
}

// Matches what RandomHex(16) produces: 32 digits, lower case only.
bool IsHexId(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool MakePrivateFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    LogError("[PLATFORM] Cannot create the folder " + folder.string() + ": " + ec.message());
    return false;
  }
  // Set after creation and as a replacement, so a folder that already existed with wider
  // permissions is narrowed to its owner as well.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  return true;
}

}  // namespace

Platform::~Platform() = default;

Platform& Platform::Get() {
  auto& p = Current();
  if (!p) p = std::make_unique<DesktopPlatform>();
  return *p;
}

// The old platform is destroyed before the new one is built, so the two never exist together.
// References obtained earlier from Get are invalid afterwards.
TestPlatform& Platform::UseTestPlatform() {
  auto& p = Current();
  p.reset();
  p = std::make_unique<TestPlatform>();
  return static_cast<TestPlatform&>(*p);
}

void Platform::UseDesktopPlatform() {
  auto& p = Current();
  p.reset();
  p = std::make_unique<DesktopPlatform>();
}

// Null when the current platform is another kind or none has been made yet; unlike Get, it does
// not create one.
TestPlatform* Platform::Test() { return dynamic_cast<TestPlatform*>(Current().get()); }

// The default reports success whatever OpenURL did; the desktop override returns whether the
// opener was started.
bool Platform::OpenSystemBrowser(std::string_view url) {
  OpenURL(url);
  return true;
}

// Without a picker, `done` is called with nullopt before this returns, so callers must be ready
// for an answer during the call.
void Platform::PickImage(ImagePicked done) {
  if (imagePicker_) {
    imagePicker_(std::move(done));
    return;
  }
  Log("[PLATFORM] No image picker on this platform");
  if (done) done(std::nullopt);
}

std::filesystem::path DefaultConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path DefaultDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

// Gives two digits per byte, high half first: 0xAF becomes "af", and 16 bytes make 32 characters.
// Zero or less gives an empty string.
std::string RandomHex(int bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device rd;  // the system's random source
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    unsigned v = rd() & 0xFF;
    out += kDigits[v >> 4];
    out += kDigits[v & 15];
  }
  return out;
}

// A missing, unreadable or malformed file leads to a new id, which is then written in its place.
// If writing fails the new id is still returned.
std::string LoadOrCreateDeviceId(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string id;
  if (in && std::getline(in, id) && IsHexId(id)) return id;
  id = RandomHex(16);
  std::string error = WriteFileAtomically(file, id + "\n", 0600);
  if (!error.empty()) LogError("[PLATFORM] Cannot keep the device id (" + error + "); it lasts this run only");
  return id;
}

DesktopPlatform::DesktopPlatform(std::filesystem::path configFolder, std::filesystem::path dataFolder,
                                 bool openLog) {
  dataFolder_ = std::move(dataFolder);
  bool dataOk = MakePrivateFolder(dataFolder_);
  // Opened only once the folder exists, and before the services below are built, so that what they
  // log can reach the file.
  if (openLog && dataOk) OpenLogFile(dataFolder_ / "ludo.log", 1 << 20, 3);
  settings_ = std::make_unique<JsonFileSettings>(configFolder / "settings.json");
  credentials_ = MakeKeyringCredentialStore();
  // The keyring is preferred; the file store is used only when no keyring store was returned.
  if (!credentials_) credentials_ = std::make_unique<FileCredentialStore>(dataFolder_ / "credentials.json");
  push_ = std::make_unique<DesktopPushService>(dataFolder_ / "push-id");
}

std::string DesktopPlatform::deviceUniqueId() {
  // Kept in memory after the first call, so the id stays the same for this object even if it could
  // not be saved.
  if (deviceId_.empty()) deviceId_ = LoadOrCreateDeviceId(dataFolder_ / "device-id");
  return deviceId_;
}

void DesktopPlatform::Vibrate() { Log("[DEVICE] Vibrate"); }

void DesktopPlatform::SetKeepAwake(bool on) {
  Platform::SetKeepAwake(on);
  Log(on ? "[DEVICE] Keep awake on" : "[DEVICE] Keep awake off");
}

void DesktopPlatform::OpenURL(std::string_view url) {
  Log("[DEVICE] Open URL " + std::string(url));
  // Opening is opt-in: unless LUDO_OPEN_URLS is exactly "1", the call ends with the log line.
  // OpenSystemBrowser does not consult this variable.
  const char* open = std::getenv("LUDO_OPEN_URLS");
  if (!open || std::string_view(open) != "1") return;
  StartBrowser(url, /*mailAndTel=*/true);
}

bool DesktopPlatform::OpenSystemBrowser(std::string_view url) {
  // Logs only what comes before the first ? or #, as those parts can carry sign-in codes:
  // "/login?code=7" is logged as "/login". The browser still gets the full address.
  Log("[DEVICE] Open the browser at " + std::string(url.substr(0, url.find_first_of("?#"))));
  if (StartBrowser(url)) return true;
  LogError("[DEVICE] No browser could be started (xdg-open)");
  return false;
}

// A desktop has no share sheet: the text goes to the clipboard for the player to paste.
void DesktopPlatform::Share(std::string_view text, std::string_view subject, std::string_view chooserTitle) {
  Log("[DEVICE] Share \"" + std::string(subject) + "\" (" + std::string(chooserTitle) + "): copied to the clipboard");
  SetClipboard(text);
}

}  // namespace engine
