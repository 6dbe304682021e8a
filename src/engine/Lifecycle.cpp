// Lifecycle callbacks driven by changes to the tree: activation, deactivation and destruction.
#include <algorithm>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

// Runs the callbacks that follow from activating, deactivating and destroying objects, and
// performs the queued destruction. Flags in each component's state record which callbacks have
// been sent, so Awake and OnDestroy run at most once and OnDisable only follows an OnEnable.
// Callbacks may change the tree while it is being walked, so the code works from copied lists and
// checks again before acting. Destruction ends every component of a subtree first and only then
// unlinks, unregisters and deletes the object.
void ReportException(const char* what, const Component* c, const char* message) {
  std::string where = c && c->gameObject() ? " of \"" + c->gameObject()->path() + "\"" : "";
  LogError(std::string("[ENGINE] Exception in ") + what + where + ": " + message);
}

World& GameObject::Internals::world() { return Engine::Get().world(); }

// Gives the sibling list itself, not a copy: the parent's children, or the world's roots for null.
// Changes made through it change the tree.
std::vector<GameObject*>& GameObject::Internals::Container(GameObject* parentOrNull) {
  return parentOrNull ? parentOrNull->children_ : world().roots;
}

// Each flag is set before its callback, so a nested call from inside Awake or OnEnable does not
// send it twice. Awake does not depend on `enabled`; OnEnable does.
void GameObject::Internals::Activate(Component* c) {
  auto& s = c->state();
  if (s.destroyPending) return;
  if (!s.awoken) {
    s.awoken = true;
    SafeCall("Awake", c, [c] { c->Awake(); });
  }
  // Tested after Awake on purpose: if Awake disables the component or deactivates its object,
  // OnEnable is not sent.
  if (c->enabled() && !s.enableNotified && c->gameObject()->activeInHierarchy()) {
    s.enableNotified = true;
    SafeCall("OnEnable", c, [c] { c->OnEnable(); });
  }
}

// Routines stop even when OnEnable was never sent; OnDisable is sent only to match an earlier
// OnEnable.
void GameObject::Internals::Deactivate(Component* c) {
  c->StopAllRoutines();
  auto& s = c->state();
  if (s.enableNotified) {
    s.enableNotified = false;
    SafeCall("OnDisable", c, [c] { c->OnDisable(); });
  }
}

// Goes parent first: an object's own components are told before its children's.
void GameObject::Internals::PropagateActive(GameObject* o, bool nowActive) {
  // Snapshots: callbacks may add components or children, or flip activity again.
  std::vector<Component*> comps;
  for (auto& c : o->components_) comps.push_back(c.get());
  for (Component* c : comps) {
    if (nowActive != o->activeInHierarchy()) return;  // a callback changed it back
    if (nowActive)
      Activate(c);
    else
      Deactivate(c);
  }
  std::vector<GameObject*> kids = o->children_;
  for (GameObject* k : kids) {
    // A child moved elsewhere by a callback is skipped, and so is one switched off by itself,
    // because its activity in the hierarchy does not change with the parent's.
    if (k->parent_ == o && k->activeSelf_) PropagateActive(k, nowActive);
  }
}

namespace {

void CollectSubtree(GameObject* o, std::vector<GameObject*>& out) {
  out.push_back(o);
  for (GameObject* k : o->children()) CollectSubtree(k, out);
}

void Unregister(World& w, GameObject* o) {
  w.objects.erase(o->id());
  for (GameObject* k : o->children()) Unregister(w, k);
}

// The order is OnDisable, then OnDestroy, and a component that never awoke gets no OnDestroy.
// Calling this again is harmless, since the flags stop both callbacks from repeating.
void EndComponent(Component* c) {
  auto& s = c->state();
  s.destroyPending = true;  // no Awake or OnEnable from here on
  GameObject::Internals::Deactivate(c);
  c->CancelInvoke();
  if (s.awoken && !s.destroyNotified) {
    s.destroyNotified = true;
    SafeCall("OnDestroy", c, [c] { c->OnDestroy(); });
  }
}

}  // namespace

// Components are gathered over the whole subtree before the first callback runs, so all of them
// are told before anything here is deleted.
void GameObject::Internals::DestroyNow(GameObject* o) {
  World& w = world();
  const uint64_t id = o->id_;
  if (!w.objects.contains(id)) return;
  o->destroyPending_ = true;
  std::vector<GameObject*> subtree;
  CollectSubtree(o, subtree);
  std::vector<Component*> comps;
  for (GameObject* g : subtree)
    for (auto& c : g->components_) comps.push_back(c.get());
  for (Component* c : comps) EndComponent(c);
  // Callbacks may have moved or destroyed things; delete what is under o now.
  if (!w.objects.contains(id)) return;
  // Reads parent_ only now, as a callback may have moved the object to another parent.
  // Unregistering walks the children, so it has to precede the delete.
  std::erase(Container(o->parent_), o);
  Unregister(w, o);
  delete o;
}

// Finds the component by id both times, because an iterator kept across the callbacks could be
// invalid.
void GameObject::Internals::DestroyComponentNow(GameObject* o, uint64_t componentId) {
  auto it = std::find_if(o->components_.begin(), o->components_.end(),
                         [&](const auto& c) { return c->id() == componentId; });
  if (it == o->components_.end()) return;
  EndComponent(it->get());
  // Look again: the callbacks may have changed the list.
  it = std::find_if(o->components_.begin(), o->components_.end(),
                    [&](const auto& c) { return c->id() == componentId; });
  if (it != o->components_.end()) o->components_.erase(it);
}

void GameObject::Internals::FlushDestroys() {
  World& w = world();
  for (int round = 0; round < 100; ++round) {
    if (w.destroyObjects.empty() && w.destroyComponents.empty()) return;
    // Takes the queues away before working on them: requests made by callbacks land in the emptied
    // queues and are handled in the next round, up to 100 rounds.
    auto objects = std::move(w.destroyObjects);
    auto comps = std::move(w.destroyComponents);
    w.destroyObjects.clear();
    w.destroyComponents.clear();
    // The queues hold ids, looked up one by one, so a duplicate request or one for something
    // already gone does nothing. Components go before objects.
    for (auto [objectId, componentId] : comps)
      if (GameObject* o = FindById(objectId)) DestroyComponentNow(o, componentId);
    for (uint64_t id : objects)
      if (GameObject* o = FindById(id)) DestroyNow(o);
  }
  LogError("[ENGINE] Destroy requests kept coming at the end of the frame; the rest wait a frame");
}

namespace {

// An inactive object cuts off its whole branch. Unlike CollectAwakeFrom, which also takes disabled
// components that have awoken, this takes only enabled ones.
void CollectActiveFrom(GameObject* o, std::vector<Component*>& out) {
  if (!o->activeSelf()) return;
  for (auto& c : o->components())
    if (c->enabled()) out.push_back(c.get());
  for (GameObject* k : o->children()) CollectActiveFrom(k, out);
}

void CollectAwakeFrom(GameObject* o, std::vector<Component*>& out) {
  if (!o->activeSelf()) return;
  for (auto& c : o->components())
    if (c->state().awoken) out.push_back(c.get());
  for (GameObject* k : o->children()) CollectAwakeFrom(k, out);
}

}  // namespace

void GameObject::Internals::CollectActive(std::vector<Component*>& out) {
  for (GameObject* r : world().roots) CollectActiveFrom(r, out);
}

void GameObject::Internals::CollectAwake(std::vector<Component*>& out) {
  for (GameObject* r : world().roots) CollectAwakeFrom(r, out);
}

}  // namespace engine
