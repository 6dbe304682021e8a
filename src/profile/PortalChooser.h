// PortalChooser: the desktop portal's file chooser (org.freedesktop.portal.FileChooser.OpenFile),
// asked through GLib's gdbus tool: the desktop's own chooser, also for sandboxed apps.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Platform.h"

// What a Response signal line of `gdbus monitor` says about the request with this handle token:
// nullopt when the line is not that request's answer; else the chosen file, or an empty path when
// the player cancelled or the answer holds no local file.
std::optional<std::filesystem::path> PortalResponsePath(std::string_view monitorLine, std::string_view token);
// A file:// address as a local path (percent escapes decoded); empty for any other address.
std::filesystem::path FileUriToPath(std::string_view uri);
// True when a portal owns its name on the session bus and gdbus is there to ask it.
bool PortalAvailable();
// The platform's image picker through the portal, waiting on a thread of its own; the answer comes
// on the main thread. A portal that cannot be asked falls back to the in-window chooser.
void PortalPick(engine::Platform::ImagePicked done);
