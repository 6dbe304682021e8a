// Scene registry and the deferred load.
#include "engine/SceneManager.h"

#include <map>
#include <optional>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace engine {
namespace {

// Keeps scene builders by name and defers loads: Load() only notes the requested name, and
// RunPendingLoad() later destroys the objects not kept and runs the builder. Builders, request and
// active name share one heap object that is never freed, so code running during static destruction
// can still use it.
struct Scenes {
  std::map<std::string, SceneManager::Builder, std::less<>> builders;
  std::optional<std::string> pending;
  std::string active;
};

Scenes& scenes() {
  static Scenes* s = new Scenes;
  return *s;
}

}  // namespace

void SceneManager::Register(std::string name, Builder builder) {
  scenes().builders[std::move(name)] = std::move(builder);
}

bool SceneManager::IsRegistered(std::string_view name) { return scenes().builders.contains(name); }

void SceneManager::Load(std::string_view name) {
  if (!IsRegistered(name)) {
    LogError("[ENGINE] Scene \"" + std::string(name) + "\" is not registered");
    return;
  }
  scenes().pending = std::string(name);
}

const std::string& SceneManager::ActiveSceneName() { return scenes().active; }

bool SceneManager::RunPendingLoad() {
  Scenes& s = scenes();
  if (!s.pending) return false;
  // Taken and cleared before the builder runs, so a Load() made by the builder stays pending for a
  // later call.
  std::string name = std::move(*s.pending);
  s.pending.reset();
  auto roots = GameObject::Roots();  // a copy: destroying edits the list
  for (GameObject* r : roots) {
    if (GameObject::FindById(r->id()) == r && !r->keptOnLoad()) GameObject::Internals::DestroyNow(r);
  }
  GameObject::Internals::FlushDestroys();
  // Set ahead of the builder, which therefore already sees the new name through ActiveSceneName().
  s.active = name;
  auto it = s.builders.find(name);
  if (it != s.builders.end() && it->second) {
    Builder builder = it->second;  // a builder may register scenes
    SafeCall("the builder of a scene", nullptr, builder);
  }
  return true;
}

bool SceneManager::HasPendingLoad() { return scenes().pending.has_value(); }

void SceneManager::ForgetPending() {
  // Registered builders stay; only the request and the active name go.
  scenes().pending.reset();
  scenes().active.clear();
}

}  // namespace engine
