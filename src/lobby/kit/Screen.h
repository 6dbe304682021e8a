// Screen: the one interface of every menu screen and panel.
#pragma once

#include "engine/Component.h"

namespace kit {

// Sits on the screen's root object. A screen is shown when its object becomes active in the
// hierarchy and hidden when it stops being so, whoever switched it (the navigator, a button, the
// back key), so OnShow and OnHide always come in pairs:
//   OnShow  each time the screen appears (after Awake, before its first Update of that showing);
//   OnHide  each time it goes (deactivated, its parent deactivated, or destroyed);
//   OnBack  the back key while this screen is the one in front: true when the screen used it (it
//           closed a popup of its own, went a step back), false to let the navigator decide.
// A screen uses OnShow and OnHide instead of OnEnable and OnDisable, which it may not override.
class Screen : public engine::Component {
 public:
  virtual void OnShow() {}
  virtual void OnHide() {}
  virtual bool OnBack() { return false; }

  // Shows or hides the screen's object.
  void Show();
  void Hide();
  bool shown() const;

  void OnEnable() final { OnShow(); }
  void OnDisable() final { OnHide(); }
};

}  // namespace kit
