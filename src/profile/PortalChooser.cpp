// PortalChooser: gdbus monitor for the answer, gdbus call for the question.
#include "profile/PortalChooser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "profile/FileChooser.h"

// Lets the player pick a picture through the desktop portal by running the gdbus tool. PortalPick
// starts a thread, where AskPortal first starts a Monitor on the portal's signals, then sends the
// OpenFile call and reads monitor lines until PortalResponsePath finds the answer that carries its
// token. FileUriToPath turns the chosen address into a local path, and the result is posted back
// to the engine, which runs the callback or falls back to FileChooser. The environment declared
// here is handed to the monitor process, which needs it to find the session bus.
extern char** environ;

namespace {

// Gives -1 for a character that is not a hex digit; FileUriToPath tests for that before it
// decodes.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The command goes through the shell, so callers must quote it properly. The exit status is
// dropped and a failed start gives an empty string, so callers judge success by the text that came
// back.
std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view all = path ? path : "";
  while (!all.empty()) {
    // find gives npos on the last entry, and min turns that into the rest of the string. For
    // "/usr/bin::/bin" the entries are "/usr/bin", an empty one that is skipped, and "/bin".
    const size_t end = std::min(all.find(':'), all.size());
    const std::string dir(all.substr(0, end));
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    all.remove_prefix(std::min(end + 1, all.size()));
  }
  return false;
}

// `gdbus monitor` on the portal's name, its output on a pipe; killed by the caller.
struct Monitor {
  pid_t pid = -1;
  FILE* out = nullptr;
  // Connects the child's standard output to a pipe and opens the reading end as out. The
  // destructor cleans up after a successful start, so the object must outlive the reading.
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("gdbus"), const_cast<char*>("monitor"), const_cast<char*>("--session"),
                    const_cast<char*>("--dest"), const_cast<char*>("org.freedesktop.portal.Desktop"), nullptr};
    const int spawned = posix_spawnp(&pid, "gdbus", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to close its copy of the writing end; while it stayed open, fgets would never
    // see the end of the output after gdbus exits.
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      // A failed spawn may leave pid with any value, and the destructor must not signal some other
      // process.
      pid = -1;
      return false;
    }
    out = fdopen(fds[0], "r");
    return out != nullptr;
  }
  ~Monitor() {
    if (pid > 0) {
      // The child is ended and then waited for, so that no zombie process stays behind.
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (out) fclose(out);
  }
};

// Blocks until the player has answered, so it belongs on a worker thread. Gives nullopt when the
// portal could not be asked or the monitor ended early, and an empty path when the player chose
// nothing usable.
std::optional<std::filesystem::path> AskPortal() {
  std::random_device rd;
  // The monitor prints the portal's signals for other requests too; the random token is what tells
  // this answer from theirs.
  const std::string token = "ludo" + std::to_string(rd()) + std::to_string(rd());
  Monitor monitor;
  char line[8192];
  // The monitor says it is watching before the question goes, so the answer cannot be missed.
  if (!monitor.Start() || !fgets(line, sizeof line, monitor.out)) return std::nullopt;
  // Two layers of quoting: the shell strips the double quotes, and the single quotes inside them
  // mark strings for gdbus. The token has only letters and digits, so it cannot break either
  // layer.
  const std::string call =
      "gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop "
      "--method org.freedesktop.portal.FileChooser.OpenFile '' 'Choose a picture' \"{'handle_token': <'" + token +
      "'>, 'modal': <true>, 'filters': <[('Pictures', [(uint32 0, '*.png'), (uint32 0, '*.PNG'), (uint32 0, "
      "'*.jpg'), (uint32 0, '*.JPG'), (uint32 0, '*.jpeg'), (uint32 0, '*.JPEG')])]>}\" 2>/dev/null";
  // An accepted call prints the object path of its request; without one, no answer would ever come
  // to wait for.
  if (Run(call).find("/request/") == std::string::npos) return std::nullopt;
  while (fgets(line, sizeof line, monitor.out))
    if (std::optional<std::filesystem::path> answer = PortalResponsePath(line, token)) return answer;
  return std::nullopt;
}

}  // namespace

// Works in steps: the scheme, an optional "localhost", then the escapes. A path is returned only
// if it starts with "/".
std::filesystem::path FileUriToPath(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return {};
  uri.remove_prefix(kScheme.size());
  if (!uri.starts_with("/")) {  // file://host/path: only this machine's files
    const size_t slash = uri.find('/');
    if (slash == std::string_view::npos || uri.substr(0, slash) != "localhost") return {};
    uri.remove_prefix(slash);
  }
  std::string path;
  for (size_t i = 0; i < uri.size(); ++i) {
    // "%20" becomes 2 * 16 + 0 = 32, a space. A "%" without two hex digits after it is kept as it
    // stands.
    if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 && HexValue(uri[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  return path;
}

std::optional<std::filesystem::path> PortalResponsePath(std::string_view line, std::string_view token) {
  const std::string head = "/" + std::string(token) + ": org.freedesktop.portal.Request.Response (uint32 ";
  const size_t at = line.find(head);
  if (at == std::string_view::npos || line.substr(0, at).find("/request/") == std::string_view::npos)
    return std::nullopt;
  const size_t code = at + head.size();
  // The code must be exactly 0, so a digit after it, as in "01", does not count as success.
  if (code >= line.size() || line[code] != '0' || (code + 1 < line.size() && line[code + 1] != ','))
    return std::filesystem::path();  // cancelled (1) or ended otherwise (2)
  constexpr std::string_view kUris = "'uris': <['";
  const size_t uris = line.find(kUris, code);
  if (uris == std::string_view::npos) return std::filesystem::path();
  // Takes the first address in the list, up to its closing quote; later ones are ignored.
  const size_t start = uris + kUris.size(), end = line.find('\'', start);
  if (end == std::string_view::npos) return std::filesystem::path();
  return FileUriToPath(line.substr(start, end - start));
}

// Checks the environment and PATH first, so no process is started when there is no bus or no
// gdbus. The call itself holds up the caller, for which the 2 second timeout sets a limit.
bool PortalAvailable() {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !OnPath("gdbus")) return false;
  return Run("gdbus call --session --timeout 2 --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
             "--method org.freedesktop.DBus.NameHasOwner org.freedesktop.portal.Desktop 2>/dev/null")
             .find("true") != std::string::npos;
}

void PortalPick(engine::Platform::ImagePicked done) {
  // One shared callback serves both the thread and the posted function, and is then either handed
  // on to FileChooser or called here.
  auto shared = std::make_shared<engine::Platform::ImagePicked>(std::move(done));
  std::thread([shared] {
    std::optional<std::filesystem::path> answer = AskPortal();
    engine::Engine::Get().Post([shared, answer] {
      if (!answer) {
        engine::LogWarning("[ImagePicker] The desktop portal did not answer; choosing in the window instead");
        return FileChooser::Pick(std::move(*shared));
      }
      // The empty path that stands for a cancelled choice becomes nullopt for the callback.
      if (*shared) (*shared)(answer->empty() ? std::nullopt : std::optional<std::filesystem::path>(*answer));
    });
  }).detach();
}
