// Instantiating templates.
#include "engine/Prefab.h"

#include "engine/GameObject.h"
#include "engine/Log.h"

namespace engine {

// Makes one subtree per call by running the template's function; the emptiness test comes first
// because calling an empty std::function throws std::bad_function_call.
GameObject* Instantiate(const Prefab& prefab, GameObject* parent) {
  if (!prefab) {
    LogError("[ENGINE] Instantiate of an empty template");
    return nullptr;
  }
  GameObject* made = prefab(parent);
  if (!made) LogError("[ENGINE] A template built nothing");
  return made;
}

}  // namespace engine
