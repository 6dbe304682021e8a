// Templates ("prefabs"): a function that builds a subtree; Instantiate makes a copy under a parent.
#pragma once

#include <functional>

namespace engine {

class GameObject;

// Builds a subtree under `parent` and returns its top object.
using Prefab = std::function<GameObject*(GameObject* parent)>;

// Builds a copy under parent. An empty prefab, or one that returns null, logs an error and gives null.
GameObject* Instantiate(const Prefab& prefab, GameObject* parent);

}  // namespace engine
