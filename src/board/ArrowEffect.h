// ArrowEffect: the arrow-mode board effect; On() restarts its effect object.
#pragma once

#include "engine/Component.h"

namespace engine {
class GameObject;
}

class ArrowEffect : public engine::Component {
 public:
  engine::GameObject* effect = nullptr;  // scene; the first child when not set

  // Switches the effect object off and on again, so it plays from its start.
  void On();
};
