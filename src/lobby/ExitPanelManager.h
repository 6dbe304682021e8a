// ExitPanelManager: the menu's exit confirmation: keep playing, close, or leave the app.
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"

// On the panel's object. Its dark background follows the panel: shown while the panel is shown,
// hidden when it is hidden (however it was hidden).
class ExitPanelManager : public engine::Component {
 public:
  // Set by the scene; when unset, the panel's child "Blackbg" is taken.
  engine::Handle<engine::GameObject> Blackbg;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Closes the panel as a popup (its UIPopup), or hides it at once when it has none.
  void ClosePanel();
  // Hides the panel at once.
  void KeepPlay();
  // Quits the app through the engine, so every quit callback (the leave notice among them) runs.
  void Exit();

 private:
  void ShowBackground(bool on);
};
