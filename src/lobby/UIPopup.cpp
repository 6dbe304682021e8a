// UIPopup: open on show, animated close, deactivation when the close is over.
#include "lobby/UIPopup.h"

#include "engine/GameObject.h"

// Showing the object runs Open, which replays the animator's opening state after a close or else
// rewinds the tweens; Close starts a routine that hides the object after a delay.
void UIPopup::OnEnable() { Open(); }

void UIPopup::Open() {
  if (animator && animator->currentState() == "PopupClose") {
    animator->Play("PopupOpen");
    return;
  }
  for (engine::Tweener* tween : {static_cast<engine::Tweener*>(fade.get()), static_cast<engine::Tweener*>(scale.get()),
                                 static_cast<engine::Tweener*>(position.get())}) {
    if (!tween) continue;
    tween->ResetToBeginning();
    tween->PlayForward();
  }
  if (position)
    Invoke([p = position] { if (p) p->SetEnabled(false); }, kPositionSeconds);
}

void UIPopup::Close() {
  // A close already running is not restarted, so its delay is not extended.
  if (closing() || !gameObject()->activeInHierarchy()) return;
  if (animator && animator->currentState() == "PopupOpen") animator->Play("PopupClose");
  closing_ = StartRoutine(CloseRoutine(engine::Handle<UIPopup>(this)));
}

engine::Routine UIPopup::CloseRoutine(engine::Handle<UIPopup> self) {
  co_await engine::WaitSeconds(kCloseSeconds);
  // The popup can be destroyed during the wait, so the handle is tested before use.
  if (self) self->gameObject()->SetActive(false);
}
