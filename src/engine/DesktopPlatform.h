// The desktop platform: files under the XDG folders, the keyring or an owner-only file, a local push
// stand-in, log lines for what a desktop cannot do.
#pragma once

#include "engine/Platform.h"

namespace engine {

class DesktopPlatform : public Platform {
 public:
  // Folders given for tests; the defaults come from the XDG variables.
  DesktopPlatform(std::filesystem::path configFolder, std::filesystem::path dataFolder, bool openLog);
  DesktopPlatform() : DesktopPlatform(DefaultConfigFolder(), DefaultDataFolder(), true) {}

  std::string deviceUniqueId() override;
  void Vibrate() override;
  void SetKeepAwake(bool on) override;
  void OpenURL(std::string_view url) override;
  bool OpenSystemBrowser(std::string_view url) override;
  void Share(std::string_view text, std::string_view subject, std::string_view chooserTitle) override;

 private:
  std::string deviceId_;
};

// Reads the id kept in `file`, or makes a random one and keeps it there. Never empty.
std::string LoadOrCreateDeviceId(const std::filesystem::path& file);
// 2*bytes lowercase hex digits from the system's random source.
std::string RandomHex(int bytes);

}  // namespace engine
