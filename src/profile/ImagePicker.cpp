// ImagePicker: the desktop's choosers, the checks of a picked file and its upload.
#include "profile/ImagePicker.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "appstate/UserDataUpdater.h"
#include "engine/Base64.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "lobby/MenuManager.h"
#include "profile/FileChooser.h"
#include "profile/PortalChooser.h"

namespace {

// Lets the player pick a picture file with one of three choosers, checks it and passes it on.
// InstallDesktopImagePicker puts one chooser on the platform, and OpenNativePicker opens it. The
// answer comes later, so the purpose of the pick waits in finishCallBack, _suppressProfileUpload
// and GameManager's KYC flag until OnImageReceived and UsePicture read them. A caller's callback
// gets the raw bytes before any check of size or kind; the avatar and document paths go through
// PictureProblem first.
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

// zenity's chooser, run off the main thread (it waits for the player). The answer comes back on the
// main thread.
void ZenityPick(engine::Platform::ImagePicked done) {
  // Held by shared pointer so that the worker thread and the task it posts use the same callback.
  auto shared = std::make_shared<engine::Platform::ImagePicked>(std::move(done));
  std::thread([shared] {
    const char* command = "zenity --file-selection --title='Choose a picture' "
                          "--file-filter='Pictures | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG' 2>/dev/null";
    std::optional<std::filesystem::path> picked;
    if (FILE* p = popen(command, "r")) {
      std::string out;
      char buffer[512];
      while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
      pclose(p);
      while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
      // Empty output, as after a cancel or a failed start, leaves picked unset, which the receiver
      // treats as a cancelled pick.
      if (!out.empty()) picked = std::filesystem::path(out);
    }
    engine::Engine::Get().Post([shared, picked] {
      if (*shared) (*shared)(picked);
    });
  }).detach();
}

// The platform the chooser was installed on (a test may replace the platform).
const engine::Platform* installedOn = nullptr;

// Reads at most limit bytes; gcount then trims the buffer to what was there, so a file that cannot
// be opened gives an empty result. Callers pass kReadLimit + 1: a 7 MB file comes back as
// 5,242,881 bytes, enough to see that it is too large without reading it all.
std::vector<uint8_t> ReadUpTo(const std::filesystem::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(limit);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::string PictureProblem(const std::vector<uint8_t>& bytes) {
  // Size comes before decoding: an oversized file was cut off by ReadUpTo, and the player should
  // hear about its size, not its format.
  if (bytes.size() > UserDataUpdater::kMaxPhotoBytes) return "The picture is larger than 5 MB.";
  if (!engine::DecodeImage(bytes)) return "Please choose a PNG or JPEG picture.";
  return "";
}

}  // namespace

DesktopChooser InstallDesktopImagePicker() {
  engine::Platform& platform = engine::Platform::Get();
  static DesktopChooser chosen = DesktopChooser::None;
  // A second call for the same platform returns the earlier choice; a replaced platform, or one
  // without a picker, gets a new installation.
  if (installedOn == &platform && platform.HasImagePicker()) return chosen;
  if (engine::Platform::Test()) {  // tests never start the desktop's programs
    InstallInWindowImagePicker();
    return chosen = DesktopChooser::InWindow;
  }
  const char* wanted = std::getenv("LUDO_IMAGE_PICKER");
  const std::string want = wanted ? wanted : "";
  // Unset, the variable lets the portal be tried first, then zenity. With "portal" and no portal
  // running, zenity is ruled out too, so the in-window chooser is used. With "zenity" the portal
  // is not even asked for.
  const bool portal = want != "window" && want != "zenity" && PortalAvailable();
  const bool zenity = !portal && want != "window" && want != "portal" && FindOnPath("zenity").has_value();
  if (portal) {
    platform.SetImagePicker(PortalPick);
    chosen = DesktopChooser::Portal;
  } else if (zenity) {
    platform.SetImagePicker(ZenityPick);
    chosen = DesktopChooser::Zenity;
  } else {
    platform.SetImagePicker(FileChooser::Pick);
    chosen = DesktopChooser::InWindow;
  }
  installedOn = &platform;
  engine::Log(std::string("[ImagePicker] Desktop chooser: ") +
              (chosen == DesktopChooser::Portal ? "desktop portal" : chosen == DesktopChooser::Zenity ? "zenity"
                                                                                                      : "in the window"));
  return chosen;
}

void InstallInWindowImagePicker() {
  engine::Platform::Get().SetImagePicker(FileChooser::Pick);
  installedOn = &engine::Platform::Get();
}

// Comparing addresses makes this false again once the platform has been replaced, even if the new
// one has a picker of its own.
bool HasDesktopImagePicker() { return installedOn == &engine::Platform::Get() && engine::Platform::Get().HasImagePicker(); }

std::string AvatarFileProblem(const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code overload makes a missing or unreachable file count as not regular instead of
  // throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return "Image selection cancelled.";
  return PictureProblem(ReadUpTo(path, ImagePicker::kReadLimit + 1));
}

// ---- The picker

ImagePicker& ImagePicker::Ensure() {
  // The new component must have claimed Instance() by the time AddComponent returns, because the
  // next line dereferences it.
  if (!Instance()) engine::GameObject::Create("ImagePicker")->AddComponent<ImagePicker>();
  return *Instance();
}

void ImagePicker::Awake() {
  // A duplicate stops here, before it can touch the platform's chooser.
  if (!ClaimSingleton()) return;
  if (!HasDesktopImagePicker() && !engine::Platform::Test()) InstallDesktopImagePicker();
}

void ImagePicker::Say(const std::string& text) const {
  if (MenuManager* menu = MenuManager::Instance()) menu->On_MessagePanel(text);
}

void ImagePicker::ChangeProfileImage() {
  if (GameManager* gm = GameManager::Instance()) gm->KYC = false;
  // A cancelled PUTImage leaves its callback set; without this reset, that caller would receive
  // the new avatar's bytes.
  finishCallBack = nullptr;
  _suppressProfileUpload = false;
  engine::Log("[ImagePicker] ChangeProfileImage → opening native picker for profile upload");
  OpenNativePicker();
}

void ImagePicker::PUTImage(FinishCallBack callBack, bool updateProfile) {
  finishCallBack = std::move(callBack);
  // With updateProfile true the picture does both: its bytes go to callBack, and then it is used
  // by UsePicture like any other pick.
  _suppressProfileUpload = !updateProfile;
  OpenNativePicker();
}

void ImagePicker::PUTImageForKyc() {
  if (GameManager* gm = GameManager::Instance()) gm->KYC = true;
  finishCallBack = nullptr;
  _suppressProfileUpload = false;
  OpenNativePicker();
}

void ImagePicker::OpenNativePicker() {
  if (!HasDesktopImagePicker() && !engine::Platform::Test()) InstallDesktopImagePicker();
  // The player may take long to choose, so the answer goes through a handle and is dropped if the
  // picker is gone by then.
  engine::Platform::Get().PickImage([self = engine::Handle<ImagePicker>(this)](std::optional<std::filesystem::path> p) {
    if (self) self->OnImageReceived(p);
  });
}

void ImagePicker::OnImageReceived(const std::optional<std::filesystem::path>& path) {
  GameManager* gm = GameManager::Instance();
  const bool kyc = gm && gm->KYC;
  engine::Log("[ImagePicker] OnImageReceived → path=" + (path ? path->string() : std::string()) +
              ", KYC=" + JsonRequest::BoolText(kyc));
  std::error_code ec;
  if (!path || path->empty() || !std::filesystem::is_regular_file(*path, ec)) {
    engine::LogWarning("[ImagePicker] Invalid image path received.");
    Say("Image selection cancelled.");
    return;
  }
  std::vector<uint8_t> bytes = ReadUpTo(*path, kReadLimit + 1);
  if (finishCallBack) {
    // The caller checks what it was handed (size, kind) with its own messages.
    FinishCallBack done = std::exchange(finishCallBack, nullptr);
    // Passed by value, so the callback gets its own copy and bytes is still whole for UsePicture
    // below.
    done(bytes);
  }
  if (_suppressProfileUpload) {
    // The flag covers one pick only.
    _suppressProfileUpload = false;
    return;
  }
  UsePicture(bytes);
}

// Returns false when the picture is refused or cannot be sent, but true when it is merely kept
// because there is no UserName yet.
bool ImagePicker::UsePicture(const std::vector<uint8_t>& bytes) {
  if (const std::string problem = PictureProblem(bytes); !problem.empty()) {
    engine::LogWarning("[ImagePicker] " + problem);
    Say(problem);
    return false;
  }
  GameManager* gm = GameManager::Instance();
  if (!gm) return false;
  // Dereferencing is sound here because PictureProblem has just decoded the same bytes.
  auto picture = std::make_shared<engine::Image>(*engine::DecodeImage(bytes));
  if (gm->KYC) {
    gm->KYCImage = picture;
    // Without a user name the document photo only stays in KYCImage, and document mode remains on.
    if (gm->UserName.empty()) return true;
    gm->KYC = false;
    SocketManager* sockets = SocketManager::Instance();
    auto client = sockets ? sockets->GetSocketIOComponent() : nullptr;
    if (!client || !client->IsConnected()) {
      Say("Not connected to server. Please try again.");
      return false;
    }
    // The file's original bytes are sent, not the decoded pixels; Base64 turns every 3 bytes into
    // 4 characters, so 3 MB becomes about 4 MB of text.
    client->Emit("UPLOAD_LIC_PHOTO",
                 JsonRequest().Add("userid", gm->UserID).Add("photo_data", engine::Base64Encode(bytes)).json());
    engine::Log("[ImagePicker] KYC photo uploaded to server.");
    return true;
  }
  // Both textures and GameManager share this one decoded image.
  if (image) image->image = picture;
  if (avatar) avatar->image = picture;
  gm->AvatarImage = picture;
  if (gm->UserName.empty()) {
    engine::LogWarning("[ImagePicker] UserName empty, profile upload skipped.");
    return true;
  }
  if (UserDataUpdater* updater = UserDataUpdater::Instance()) {
    updater->UpdateUserImage(bytes);
  } else {
    Say("The picture could not be sent now.");
    return false;
  }
  engine::Log("[ImagePicker] Profile photo uploaded to server.");
  Say("Profile image updated.");
  return true;
}
