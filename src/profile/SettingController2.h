// SettingController2: the sound-settings screen (menu screen 13): music, sound, vibration and
// notification pairs.
#pragma once

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "lobby/kit/Screen.h"
#include "profile/ToggleController.h"

class SettingController2;

struct BuiltSoundSettings {
  engine::Handle<SettingController2> screen;
  ToggleController::Built musicToggle, soundToggle, vibratToggle, notifiToggle;
};

class SettingController2 : public kit::Screen {
 public:
  // Fills the screen's panel (its title and back button stay; its stand-in line goes).
  static BuiltSoundSettings Build(engine::GameObject* panel);
  void Start() override;
  void Exit();

  BuiltSoundSettings built;
};
