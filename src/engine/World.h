// The engine's private state: the scene roots, the id table, pending destroys, routines, delayed
// calls, timers and posted work. Only engine sources include this.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"

namespace engine {

struct PendingInvoke {
  Handle<Component> owner;
  double due = 0;
  int setFrame = 0;
  uint64_t seq = 0;
  std::function<void()> fn;
};

struct EngineTimer {
  double due = 0;  // unscaled time
  int setFrame = 0;
  uint64_t seq = 0;
  std::function<void()> fn;
};

struct World {
  std::vector<GameObject*> roots;  // owned
  std::unordered_map<uint64_t, GameObject*> objects;
  uint64_t nextId = 1;

  std::vector<uint64_t> destroyObjects;
  std::vector<std::pair<uint64_t, uint64_t>> destroyComponents;  // object id, component id

  std::vector<std::shared_ptr<detail::RoutineTask>> tasks;
  std::vector<PendingInvoke> invokes;
  std::vector<EngineTimer> timers;
  uint64_t nextSeq = 1;

  std::mutex postMutex;
  std::vector<std::function<void()>> posted;
};

// Runs a game callback; an exception is logged with `what` and the object's path, never thrown on.
void ReportException(const char* what, const Component* c, const char* message);
template <class F>
void SafeCall(const char* what, const Component* c, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ReportException(what, c, e.what());
  } catch (...) {
    ReportException(what, c, "unknown exception");
  }
}

// Tree operations that run lifecycle callbacks.
struct GameObject::Internals {
  static World& world();
  // Awake (once) and OnEnable for a component whose object is active in the hierarchy.
  static void Activate(Component* c);
  // OnDisable (after an OnEnable) and the end of its routines.
  static void Deactivate(Component* c);
  // The subtree under o (o included) changed its activity in the hierarchy.
  static void PropagateActive(GameObject* o, bool nowActive);
  // Runs OnDisable/OnDestroy over the subtree and deletes it.
  static void DestroyNow(GameObject* o);
  static void DestroyComponentNow(GameObject* o, uint64_t componentId);
  // Runs queued destroys until none are left.
  static void FlushDestroys();
  // Enabled components on active objects, depth first in child order.
  static void CollectActive(std::vector<Component*>& out);
  // Every awoken component on active objects (for pause/quit notices).
  static void CollectAwake(std::vector<Component*>& out);
  static std::vector<GameObject*>& Container(GameObject* parentOrNull);
};

}  // namespace engine
