// Component state changes, routines and delayed calls.
#include "engine/Component.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace engine {

// Manages a component's enabled state, routines and delayed calls. Pending work sits in the
// World's lists, while the component holds only weak references to its routines, enough to cancel
// them without keeping them alive. Bind has to come before transform(), which uses the owner
// unchecked.
Component::~Component() {
  for (auto& weak : routines_)
    if (auto task = weak.lock()) {
      task->owner = nullptr;
      task->Cancel();
    }
}

Transform& Component::transform() const { return gameObject_->transform(); }

void Component::Bind(GameObject* owner, uint64_t id) {
  gameObject_ = owner;
  id_ = id;
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  // On an inactive object only the flag changes, and no callback runs.
  if (!gameObject_ || !gameObject_->activeInHierarchy()) return;
  if (on)
    GameObject::Internals::Activate(this);
  else if (state_.enableNotified) {
    // Cleared before the call, so code run from OnDisable already sees the OnEnable as matched.
    state_.enableNotified = false;
    SafeCall("OnDisable", this, [this] { OnDisable(); });
  }
}

RoutineHandle Component::StartRoutine(Routine r) {
  if (!r.valid()) return {};
  if (!gameObject_ || !gameObject_->activeInHierarchy() || state_.destroyPending) {
    LogWarning("[ENGINE] Routine not started: \"" + (gameObject_ ? gameObject_->path() : std::string("?")) +
               "\" is inactive");
    return {};
  }
  auto task = std::make_shared<detail::RoutineTask>();
  // The task takes over the coroutine frame from the Routine here.
  auto frame = r.Release();
  frame.promise().task = task.get();
  task->root = frame;
  task->leaf = frame;
  task->owner = this;
  // Drops entries of ended tasks, so the list does not grow with every start.
  std::erase_if(routines_, [](const auto& w) { return w.expired(); });
  routines_.push_back(task);
  RoutineHandle handle(task);
  // The first step runs before the task is queued, so a routine that finishes without waiting
  // never enters the World's list.
  task->Step();
  if (!task->done && !task->cancelled) GameObject::Internals::world().tasks.push_back(task);
  return handle;
}

void Component::StopRoutine(RoutineHandle& handle) {
  handle.Stop();
  handle.reset();
}

void Component::StopAllRoutines() {
  // Works on a moved-out list, so a change to routines_ during a Cancel cannot upset the loop.
  auto routines = std::move(routines_);
  routines_.clear();
  for (auto& weak : routines)
    if (auto task = weak.lock()) task->Cancel();
}

void Component::Forget(const std::shared_ptr<detail::RoutineTask>& task) {
  std::erase_if(routines_, [&](const auto& w) { return w.expired() || w.lock() == task; });
}

void Component::Invoke(std::function<void()> fn, float delaySeconds) {
  if (!fn) return;
  World& w = GameObject::Internals::world();
  // A negative delay counts as 0.
  w.invokes.push_back({Handle<Component>(this), Time::scaledTime() + std::max(delaySeconds, 0.0f),
                       Time::frameCount(), w.nextSeq++, std::move(fn)});
}

void Component::CancelInvoke() {
  World& w = GameObject::Internals::world();
  std::erase_if(w.invokes, [this](const PendingInvoke& p) { return p.owner.get() == this; });
}

bool Component::IsInvoking() const {
  const World& w = GameObject::Internals::world();
  return std::any_of(w.invokes.begin(), w.invokes.end(),
                     [this](const PendingInvoke& p) { return p.owner.get() == this; });
}

void Component::Destroy(Component* component) {
  // A repeated Destroy stops here, so a component is queued once.
  if (!component || component->state_.destroyPending || !component->gameObject_) return;
  component->state_.destroyPending = true;
  // Queues ids instead of pointers, so the entry cannot dangle if the object goes first.
  GameObject::Internals::world().destroyComponents.emplace_back(component->gameObject_->id(), component->id_);
}

}  // namespace engine
