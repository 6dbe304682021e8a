// DesktopNotifier: libnotify through dlopen (no build-time dependency), the toast with the engine.
#include "glue/DesktopNotifier.h"

#include <dlfcn.h>

#include <cstdlib>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"

namespace {

// The few libnotify and GLib calls used, as C function pointers.
struct LibNotify {
  using Init = int (*)(const char*);
  using New = void* (*)(const char*, const char*, const char*);
  using Show = int (*)(void*, void**);
  using Unref = void (*)(void*);
  using ErrorFree = void (*)(void*);
  // The pointers stay null until Notify() resolves them, so an object made without the library can
  // be returned as it is.
  Init init = nullptr;
  New make = nullptr;
  Show show = nullptr;
  Unref unref = nullptr;
  ErrorFree errorFree = nullptr;
  // Set only after the five functions were found and the start-up call succeeded;
  // ShowDesktopNotification checks it before it calls through a pointer.
  bool ready = false;
};

// The static is filled on the first call and kept for the run, so a failed load is remembered too
// and not tried again. The library handle is not closed, because the stored pointers need it to
// stay loaded.
LibNotify& Notify() {
  static LibNotify lib = [] {
    LibNotify l;
    // RTLD_NOW resolves the library's symbols here, so a broken install fails at this call and not
    // in the middle of a notification. RTLD_LOCAL keeps its symbols out of later lookups.
    void* handle = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return l;
    l.init = reinterpret_cast<LibNotify::Init>(dlsym(handle, "notify_init"));
    l.make = reinterpret_cast<LibNotify::New>(dlsym(handle, "notify_notification_new"));
    l.show = reinterpret_cast<LibNotify::Show>(dlsym(handle, "notify_notification_show"));
    // This and g_error_free belong to GLib; dlsym on a handle also searches the libraries that one
    // depends on.
    l.unref = reinterpret_cast<LibNotify::Unref>(dlsym(handle, "g_object_unref"));
    l.errorFree = reinterpret_cast<LibNotify::ErrorFree>(dlsym(handle, "g_error_free"));
    // The order matters: init is called last, once the pointers before it are known to be set.
    l.ready = l.init && l.make && l.show && l.unref && l.errorFree && l.init("Ludo");
    return l;
  }();
  return lib;
}

}  // namespace

bool ShowDesktopNotification(const std::string& title, const std::string& body) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return false;  // no session: no service to ask (and no bus to start)
  LibNotify& lib = Notify();
  if (!lib.ready) return false;
  void* n = lib.make(title.c_str(), body.c_str(), "dialog-information");
  if (!n) return false;
  // Must start as null: GLib fills it on failure, and the caller then owns the error and has to
  // free it.
  void* error = nullptr;
  const bool shown = lib.show(n, &error);
  if (error) lib.errorFree(error);
  // Gives up our reference only; a notification already handed to the service stays on show.
  lib.unref(n);
  return shown;
}

bool ShowToast(const std::string& title, const std::string& body) {
  engine::GameObject* camera = engine::GameObject::Find("UI Root/Camera");
  if (!camera) return false;
  if (engine::GameObject* old = camera->child("NotificationToast")) {
    // Hidden before it is destroyed, so the old text and the new never overlap on screen. It is
    // found by name, so the name here and in Create below must stay the same.
    old->SetActive(false);
    engine::GameObject::Destroy(old);
  }
  engine::GameObject* toast = engine::GameObject::Create("NotificationToast", camera);
  toast->transform().localPosition = {0, 780};
  toast->transform().depth = 300;
  auto* bg = engine::GameObject::Create("Bg", toast)->AddComponent<engine::Sprite>();
  bg->spriteName = "rounded";
  bg->width = 960;
  bg->height = 170;
  bg->color = {0.05f, 0.05f, 0.15f, 0.92f};
  engine::GameObject* t = engine::GameObject::Create("Title", toast);
  t->transform().localPosition = {0, 35};
  auto* titleLabel = t->AddComponent<engine::Label>();
  titleLabel->text = title;
  titleLabel->fontSize = 36;
  titleLabel->color = {1, 0.84f, 0.35f, 1};
  titleLabel->width = 900;
  engine::GameObject* b = engine::GameObject::Create("Body", toast);
  b->transform().localPosition = {0, -30};
  auto* bodyLabel = b->AddComponent<engine::Label>();
  bodyLabel->text = body;
  bodyLabel->fontSize = 30;
  bodyLabel->width = 900;
  bodyLabel->maxLines = 2;
  bodyLabel->height = 80;
  // The handle guards against a toast replaced in the meantime. With one toast at 0 s and a newer
  // one at 2 s, the first timer fires at 3 s, finds its own toast gone and leaves the newer one
  // alone until 5 s.
  engine::Engine::Get().RunAfter(kToastSeconds, [h = engine::Handle<engine::GameObject>(toast)] {
    if (h) engine::GameObject::Destroy(h.get());
  });
  return true;
}

void ShowLocalNotification(const std::string& title, const std::string& body) {
  if (ShowDesktopNotification(title, body)) return;
  if (!ShowToast(title, body)) engine::Log("[PUSH] No window to show the notification in: " + title);
}
