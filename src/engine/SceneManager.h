// Scenes by name: a scene is a builder function that creates its objects.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class SceneManager {
 public:
  using Builder = std::function<void()>;

  // Registers (or replaces) the builder of a scene.
  static void Register(std::string name, Builder builder);
  static bool IsRegistered(std::string_view name);
  // Requests the scene; at the end of the current frame (or of the next one when called outside a
  // frame) every object not kept by DontDestroyOnLoad is destroyed, then the builder runs. The last
  // request of a frame wins. An unknown name logs an error and changes nothing.
  static void Load(std::string_view name);
  // The scene last loaded ("" before any).
  static const std::string& ActiveSceneName();
  // Engine bookkeeping: runs a pending load; returns whether one ran.
  static bool RunPendingLoad();
  static void ForgetPending();
  static bool HasPendingLoad();
};

}  // namespace engine
