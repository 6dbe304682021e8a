// ImagePicker: the desktop's picture chooser for the avatar and what is done with the picked file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

class MenuManager;

// Installs a chooser on the platform when the desktop has one (zenity); true when it did. Without
// one, the screens take a typed path instead.
bool InstallDesktopImagePicker();
bool HasDesktopImagePicker();

// A picked avatar file checked before anything is sent: the refusal shown to the player, or "".
std::string AvatarFileProblem(const std::filesystem::path& path);

// The picked file as the new avatar: refused with a message when it is missing, not an image or
// too large; otherwise shown as AvatarImage and uploaded (UPLOAD_USER_PHOTO). Messages go to the
// menu's message line.
void OnImageReceived(const std::optional<std::filesystem::path>& path, MenuManager* menu);
