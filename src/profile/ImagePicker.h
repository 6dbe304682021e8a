// ImagePicker: the app-wide picture picker: the desktop's file chooser (the desktop portal or
// zenity when present, else our own chooser inside the window), the checks of a picked file, and
// what the pick is for: the avatar (uploaded), a document photo (uploaded) or a caller's bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Handle.h"
#include "engine/Singleton.h"
#include "engine/Widgets.h"

class MenuManager;

// Which chooser a desktop pick opens.
enum class DesktopChooser { None, Portal, Zenity, InWindow };

// Installs the desktop's chooser on the platform once per platform: the desktop portal's (when a
// portal runs on the session bus), zenity's (when installed), else the in-window one. The
// environment's LUDO_IMAGE_PICKER ("portal", "zenity", "window") narrows the choice; on the test
// platform it is always the in-window one. Returns the one in use.
DesktopChooser InstallDesktopImagePicker();
// The in-window chooser, whatever the desktop has (tests, and desktops without either).
void InstallInWindowImagePicker();
// True once a chooser is installed on the current platform.
bool HasDesktopImagePicker();

// A picked avatar file checked before anything is sent: the refusal shown to the player, or "".
std::string AvatarFileProblem(const std::filesystem::path& path);

// One per app (kept across scene loads; a second one destroys itself).
class ImagePicker : public engine::Singleton<ImagePicker> {
 public:
  // Receives the picked file's bytes, unchanged; used once.
  using FinishCallBack = std::function<void(std::vector<uint8_t>)>;
  // Files are read up to this size and one byte more: enough for every check of a larger one.
  static constexpr std::size_t kReadLimit = 5u * 1024 * 1024;

  // The picker, made (with the desktop's chooser) when there is none yet.
  static ImagePicker& Ensure();

  // The pictures that show the avatar (either may be null).
  engine::Handle<engine::Texture> image, avatar;
  FinishCallBack finishCallBack;
  // The next pick is not an avatar: it only goes to finishCallBack.
  bool _suppressProfileUpload = false;

  // A new avatar: document mode off, no callback, uploaded.
  void ChangeProfileImage();
  // A picture for a caller: its bytes go to callBack; updateProfile false keeps the avatar as it is
  // and uploads nothing.
  void PUTImage(FinishCallBack callBack, bool updateProfile);
  // A document photo: kept as KYCImage and uploaded (UPLOAD_LIC_PHOTO).
  void PUTImageForKyc();
  // What the chooser calls with the chosen file (nullopt or an empty path when cancelled).
  void OnImageReceived(const std::optional<std::filesystem::path>& path);

  void Awake() override;

 private:
  void OpenNativePicker();
  void Say(const std::string& text) const;
  bool UsePicture(const std::vector<uint8_t>& bytes);
};
