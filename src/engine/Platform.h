// Platform services reached through Platform::Get(): a desktop set and an in-memory test set.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/CredentialStore.h"
#include "engine/PushService.h"
#include "engine/StoredSettings.h"

namespace engine {

class TestPlatform;

class Platform {
 public:
  virtual ~Platform();

  // The desktop platform on first use, unless UseTestPlatform ran.
  static Platform& Get();
  // Replaces the platform with a fresh TestPlatform: in-memory settings and credentials, a scripted
  // push service, a new empty temp data folder. Returns it for scripting.
  static TestPlatform& UseTestPlatform();
  // Back to the desktop platform (folders from the XDG variables).
  static void UseDesktopPlatform();
  // The test platform when it is in use, else nullptr.
  static TestPlatform* Test();

  StoredSettings& settings() { return *settings_; }
  CredentialStore& credentials() { return *credentials_; }
  PushService& push() { return *push_; }
  // Persistent, private to the app; exists (made on first use when possible).
  const std::filesystem::path& dataFolder() const { return dataFolder_; }
  // Random, made once and kept for the install.
  virtual std::string deviceUniqueId() = 0;

  // Desktop: "[DEVICE] Vibrate" log line.
  virtual void Vibrate() = 0;
  virtual void SetKeepAwake(bool on) { keepAwake_ = on; }
  bool keepAwake() const { return keepAwake_; }
  // Desktop stand-ins: log lines (and the browser through xdg-open when LUDO_OPEN_URLS=1). A
  // desktop shares by putting the text on the clipboard, for the player to paste where they like.
  virtual void OpenURL(std::string_view url) = 0;
  virtual void OpenInAppBrowser(std::string_view url) { OpenURL(url); }
  // The system browser for a step the player takes there (a sign-in): opened whatever
  // LUDO_OPEN_URLS says, since nothing goes on without it, and logged without its query, which may
  // carry one-time values of a sign-in. False when no browser could be started.
  virtual bool OpenSystemBrowser(std::string_view url);
  virtual void Share(std::string_view text, std::string_view subject, std::string_view chooserTitle) = 0;
  // The clipboard's text; the front end passes what is set on to the system's clipboard.
  void SetClipboard(std::string_view text) {
    clipboard_ = std::string(text);
    if (clipboardSink_) clipboardSink_(clipboard_);
  }
  const std::string& Clipboard() const { return clipboard_; }
  void SetClipboardSink(std::function<void(const std::string&)> sink) { clipboardSink_ = std::move(sink); }
  // The native image picker: done gets the chosen file, or nullopt when cancelled. The front end
  // installs the desktop chooser with SetImagePicker; without one the pick is cancelled.
  using ImagePicked = std::function<void(std::optional<std::filesystem::path>)>;
  virtual void PickImage(ImagePicked done);
  void SetImagePicker(std::function<void(ImagePicked)> picker) { imagePicker_ = std::move(picker); }
  bool HasImagePicker() const { return static_cast<bool>(imagePicker_); }

 protected:
  Platform() = default;
  std::unique_ptr<StoredSettings> settings_;
  std::unique_ptr<CredentialStore> credentials_;
  std::unique_ptr<PushService> push_;
  std::filesystem::path dataFolder_;
  std::function<void(ImagePicked)> imagePicker_;

 private:
  std::function<void(const std::string&)> clipboardSink_;
  bool keepAwake_ = false;
  std::string clipboard_;
};

// Desktop folders: $XDG_CONFIG_HOME/ludo (else ~/.config/ludo) and $XDG_DATA_HOME/ludo
// (else ~/.local/share/ludo). Relative XDG values are ignored, as the XDG rules say.
std::filesystem::path DefaultConfigFolder();
std::filesystem::path DefaultDataFolder();

}  // namespace engine
