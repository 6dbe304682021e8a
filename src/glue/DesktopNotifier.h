// DesktopNotifier: notifications shown by the desktop session's notification service (libnotify,
// loaded when the system has it), and the in-window toast when there is none.
#pragma once

#include <string>

// True when the session's notification service took the notification. False, at once, without a
// session bus, without libnotify or when the service refuses.
bool ShowDesktopNotification(const std::string& title, const std::string& body);

// A toast in the window over the current scene ("UI Root/Camera/NotificationToast") for a few
// seconds; a newer toast replaces the one shown. False when the scene has no camera to show it on.
bool ShowToast(const std::string& title, const std::string& body);
inline constexpr float kToastSeconds = 3;

// A desktop notification when the service takes it, else the toast.
void ShowLocalNotification(const std::string& title, const std::string& body);
