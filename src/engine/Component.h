// Behaviour attached to a GameObject, with the engine's lifecycle, routines and delayed calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Handle.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
struct Transform;

// Lifecycle, in this order for each component:
//   Awake      once, when the component first finds its object active in the hierarchy (at once
//              from AddComponent when it already is);
//   OnEnable   after Awake, and again each time it becomes enabled and active in the hierarchy;
//   Start      once, at the beginning of the first frame in which it is enabled and active, before
//              its first Update (a component added during a frame starts in the next one);
//   FixedUpdate, Update, LateUpdate   each frame while enabled and active;
//   OnDisable  when it stops being enabled and active (disable, deactivate, destroy), only after an
//              OnEnable;
//   OnDestroy  at the end of the frame of its (or its object's) Destroy, only after an Awake.
// Frame order (Engine::Tick): posted work, Start, FixedUpdate, Update, delayed calls, routines,
// LateUpdate, destroys, scene load.
class Component : public Tracked {
 public:
  Component() = default;
  virtual ~Component();

  GameObject* gameObject() const { return gameObject_; }
  Transform& transform() const;
  uint64_t id() const { return id_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationQuit() {}
  // True while the component changes something on its own from frame to frame (a playing tween
  // or animation): the main loop keeps making frames then instead of waiting for input.
  virtual bool Animating() const { return false; }

  // Runs the routine at once up to its first wait; then it resumes in the engine's routine pass.
  // It ends when it returns, when stopped, when this component is destroyed or when its object is
  // deactivated (disabling the component alone does not stop it). On an inactive object it logs
  // a warning and does not run.
  RoutineHandle StartRoutine(Routine r);
  // Cancels it (if it belongs to this component and still runs) and empties the handle.
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();

  // Calls fn after delaySeconds of scaled time (at the earliest in the next frame). Delayed calls go
  // on while the component is disabled or its object inactive, and end with the component.
  void Invoke(std::function<void()> fn, float delaySeconds);
  // Cancels every pending delayed call of this component.
  void CancelInvoke();
  bool IsInvoking() const;

  // Removes the component at the end of the frame (OnDisable, OnDestroy, then deleted).
  static void Destroy(Component* component);

  // Engine bookkeeping; not for game code.
  struct State {
    bool awoken = false;
    bool enableNotified = false;  // OnEnable ran without a matching OnDisable yet
    bool started = false;
    bool destroyPending = false;
    bool destroyNotified = false;
  };
  State& state() { return state_; }
  void Bind(GameObject* owner, uint64_t id);
  void Forget(const std::shared_ptr<detail::RoutineTask>& task);

 private:
  GameObject* gameObject_ = nullptr;
  uint64_t id_ = 0;
  bool enabled_ = true;
  State state_;
  std::vector<std::weak_ptr<detail::RoutineTask>> routines_;
};

}  // namespace engine
