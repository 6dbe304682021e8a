// ToggleController: an on/off pair of toggles ("Off" child 0, "On" child 1) for one sound setting.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"

class ToggleController : public engine::Component {
 public:
  enum class Controls { Sound, Music, Vibrate, Notification };

  struct Built {
    engine::Handle<ToggleController> pair;
    engine::Handle<engine::Toggle> Off, On;
  };
  // A row "text  OFF ON" under parent; group keeps the two exclusive (distinct per pair).
  static Built Build(engine::GameObject* parent, const std::string& name, const std::string& text, Controls controls,
                     int group);

  void Awake() override;
  // 0.1 s later checks Off when off is true, else On (which stores the state again).
  void Set(bool off);

  Controls controls = Controls::Sound;
  bool isSoundToggle() const { return controls == Controls::Sound; }
  bool isMusicToggle() const { return controls == Controls::Music; }
  bool isVibrateToggle() const { return controls == Controls::Vibrate; }
  engine::Handle<engine::Toggle> Off, On;

 private:
  void Changed(bool on);
};
