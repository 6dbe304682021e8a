// A node of the scene tree: name, active flag, ordered children, components and a transform.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Transform.h"

namespace engine {

// Owned by its parent, or by the scene roots; never delete one directly: Destroy it.
// The tree may be changed from inside lifecycle calls: the engine walks snapshots, objects added
// during a frame get their first Update in the next frame, and deletions wait for the frame's end.
class GameObject : public Tracked {
 public:
  // A new active object, last child of `parent` (a scene root when null).
  static GameObject* Create(std::string name, GameObject* parent = nullptr);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  uint64_t id() const { return id_; }

  bool activeSelf() const { return activeSelf_; }
  // Active itself and every parent active.
  bool activeInHierarchy() const;
  // Deactivating sends OnDisable through the subtree and stops its routines; activating sends
  // Awake (first time) and OnEnable.
  void SetActive(bool active);

  GameObject* parent() const { return parent_; }
  // Moves this object to be the last child of p (a scene root when null). keepWorld keeps its world
  // position. Moving an object under itself or one of its descendants is refused (logs an error).
  void SetParent(GameObject* p, bool keepWorld = false);
  const std::vector<GameObject*>& children() const { return children_; }
  int siblingIndex() const;
  void SetSiblingIndex(int index);
  GameObject* root();

  // Relative lookup by names separated by '/', "Entry/value"; same-named siblings are tried in
  // order and the first full match wins; inactive objects count. nullptr if there is none.
  GameObject* child(std::string_view path) const;
  // From the scene roots: "UI Root/Camera/ExitPanel"; active or not; nullptr if none.
  static GameObject* Find(std::string_view path);
  static GameObject* FindById(uint64_t id);
  // The scene roots, in creation order.
  static const std::vector<GameObject*>& Roots();
  // "UI Root/Camera/ExitPanel" for this object.
  std::string path() const;

  // Adds a component. On an object active in the hierarchy Awake and OnEnable run before this returns.
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  // The first component of type T (or derived), nullptr if none.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first from this object, inactive objects included unless activeOnly.
  template <class T>
  T* GetComponentInChildren(bool activeOnly = false) const {
    if (activeOnly && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* c : children_)
      if (T* t = c->GetComponentInChildren<T>(activeOnly)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool activeOnly = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, activeOnly);
    return out;
  }
  // This object first, then up the parent chain.
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // Deletes the object and its subtree at the end of the frame (OnDisable, OnDestroy first).
  static void Destroy(GameObject* object);
  // Keeps the object's root, and so the object, across SceneManager::Load.
  static void DontDestroyOnLoad(GameObject* object);
  // True when its root is kept across loads.
  bool keptOnLoad() const;
  bool destroyPending() const { return destroyPending_; }

  // Engine bookkeeping; not for game code.
  struct Internals;

 private:
  friend struct Internals;
  GameObject(std::string name, uint64_t id);
  ~GameObject();

  void Attach(std::unique_ptr<Component> component);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool activeOnly) const {
    if (activeOnly && !activeInHierarchy()) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (GameObject* c : children_) c->CollectInChildren<T>(out, activeOnly);
  }

  std::string name_;
  uint64_t id_;
  bool activeSelf_ = true;
  bool keepOnLoad_ = false;
  bool destroyPending_ = false;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_;
};

}  // namespace engine
