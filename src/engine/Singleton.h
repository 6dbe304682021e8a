// The singleton rule for app-wide objects: the first instance becomes Instance (and, by default,
// survives scene loads); a later one destroys its object at once.
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace engine {

template <class T>
class Singleton : public Component {
 public:
  // The claimed instance, or nullptr.
  static T* Instance() { return static_cast<T*>(instance_); }

 protected:
  // Call first thing in Awake. Returns false when another instance holds the place: this object is
  // then deactivated at once (no OnEnable, Start or Update) and destroyed at the end of the frame.
  // keepAcrossLoads=false makes a per-scene singleton that ends with its scene.
  bool ClaimSingleton(bool keepAcrossLoads = true) {
    if (instance_ && instance_ != this) {
      gameObject()->SetActive(false);
      GameObject::Destroy(gameObject());
      return false;
    }
    instance_ = this;
    if (keepAcrossLoads) GameObject::DontDestroyOnLoad(gameObject());
    return true;
  }
  ~Singleton() override {
    if (instance_ == this) instance_ = nullptr;
  }

 private:
  inline static Singleton* instance_ = nullptr;
};

}  // namespace engine
