// ExitPanelManager: the menu's exit confirmation: keep playing, close, or leave the app.
#pragma once

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"

class ExitPanelManager;

// The exit confirmation as built: the modal "ExitPanel" with its "Question" and the buttons
// "Close", "KeepPlay" and "Exit".
struct BuiltExitPanel {
  kit::BuiltModal modal;
  engine::Handle<engine::Label> question;
  engine::Handle<engine::Button> close, keepPlay, exit;
  engine::Handle<ExitPanelManager> manager;
};

// On the panel's object. Its dark background follows the panel: shown while the panel is shown,
// hidden when it is hidden (however it was hidden).
class ExitPanelManager : public kit::Screen {
 public:
  // Set by the scene; when unset, the panel's child "Blackbg" is taken.
  engine::Handle<engine::GameObject> Blackbg;

  // Builds the panel, hidden, under parent (above its other children).
  static BuiltExitPanel Build(engine::GameObject* parent);

  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  // The back key while the panel is in front closes it.
  bool OnBack() override;

  // Closes the panel as a popup (its UIPopup), or hides it at once when it has none.
  void ClosePanel();
  // Hides the panel at once.
  void KeepPlay();
  // Quits the app through the engine, so every quit callback (the leave notice among them) runs.
  void Exit();

 private:
  void ShowBackground(bool on);
};
