// PaymentMethods: which payment methods the server has switched on, and the method tiles the
// deposit and withdrawal flows choose from.
#pragma once

#include <string>
#include <vector>

#include "appstate/Event.h"
#include "engine/Component.h"
#include "lobby/kit/Screen.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "wallet/WalletText.h"

namespace PaymentMethodAvailability {
// The method's switch in the app state; true without an app state.
bool IsEnabled(PaymentMethodType method);
// Raised when the server's payment accounts were applied.
Event<>& Changed();
void NotifyChanged();
}  // namespace PaymentMethodAvailability

// A flow that keeps a chosen method (the deposit's and the withdrawal's controllers).
class PaymentMethodChooser : public kit::Screen {
 public:
  virtual void SelectPaymentMethod(PaymentMethodType method) = 0;
  PaymentMethodType selectedMethod() const { return _selectedMethod; }

 protected:
  PaymentMethodType _selectedMethod = PaymentMethodType::EasyPaisa;
};

// One method's tile: border, background and a radio, painted by whether it is the chosen one; a
// tap chooses it.
class PaymentMethodOption : public engine::Component {
 public:
  // A tile named "Option{Name}" under parent, chosen through `chooser`.
  static engine::Handle<PaymentMethodOption> Build(engine::GameObject* parent, PaymentMethodType method,
                                                  PaymentMethodChooser* chooser);
  void Start() override;
  void OnClicked();
  void SetSelected(bool selected);

  PaymentMethodType methodType = PaymentMethodType::EasyPaisa;
  engine::Handle<PaymentMethodChooser> controller;
  engine::Handle<engine::Button> button;
  engine::Handle<engine::Sprite> border, background, radioRing, radioInner, radioDot;
  engine::Handle<engine::Label> logo;
  bool selected = false;
};

// Shows each tile whose method is on; keeps the chosen one when it is on, else chooses the first
// one shown (none shown: the choice stays). Repaints every tile.
void ApplyMethodVisibility(const std::vector<engine::Handle<PaymentMethodOption>>& options, PaymentMethodChooser& chooser);
void PaintOptions(const std::vector<engine::Handle<PaymentMethodOption>>& options, PaymentMethodType selected);
