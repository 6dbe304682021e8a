// ImagePicker: zenity's file chooser on the desktop, the checks of a picked file and its upload.
#include "profile/ImagePicker.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "appstate/UserDataUpdater.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "lobby/MenuManager.h"

namespace {

std::optional<std::filesystem::path> FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string all = path;
  for (size_t start = 0; start <= all.size();) {
    const size_t end = all.find(':', start);
    const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::error_code ec;
    if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / program, ec))
      return std::filesystem::path(dir) / program;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

// Runs zenity's chooser (the call waits for the player, as a native picker does).
void ZenityPick(engine::Platform::ImagePicked done) {
  std::optional<std::filesystem::path> picked;
  if (FILE* p = popen("zenity --file-selection --title='Choose a picture' "
                      "--file-filter='Pictures | *.png *.jpg *.jpeg' 2>/dev/null", "r")) {
    std::string out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (!out.empty()) picked = std::filesystem::path(out);
  }
  if (done) done(picked);
}

bool installed = false;

}  // namespace

bool InstallDesktopImagePicker() {
  if (installed) return true;
  if (!FindOnPath("zenity")) return false;
  engine::Platform::Get().SetImagePicker(ZenityPick);
  installed = true;
  return true;
}

bool HasDesktopImagePicker() { return installed; }

std::string AvatarFileProblem(const std::filesystem::path& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return "Image selection cancelled.";
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > UserDataUpdater::kMaxPhotoBytes) return "The picture is larger than 5 MB.";
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!engine::DecodeImage(bytes)) return "Please choose a PNG or JPEG picture.";
  return "";
}

void OnImageReceived(const std::optional<std::filesystem::path>& path, MenuManager* menu) {
  engine::Log("[ImagePicker] OnImageReceived → path=" + (path ? path->string() : std::string()) + ", KYC=False");
  auto say = [menu](const std::string& text) {
    if (menu) menu->On_MessagePanel(text);
  };
  const std::string problem = path ? AvatarFileProblem(*path) : "Image selection cancelled.";
  if (!problem.empty()) {
    engine::LogWarning("[ImagePicker] " + problem);
    return say(problem);
  }
  std::ifstream in(*path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  UserDataUpdater* updater = UserDataUpdater::Instance();
  if (!updater) return say("The picture could not be sent now.");
  updater->UpdateUserImage(bytes);
  engine::Log("[ImagePicker] Profile photo uploaded to server.");
  say("Profile image updated.");
}
