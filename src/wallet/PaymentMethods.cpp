// PaymentMethods: the switches read from the app state and the tiles' looks.
#include "wallet/PaymentMethods.h"

#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "lobby/ServerSettings.h"
#include "lobby/kit/WidgetSpecs.h"

namespace PaymentMethodAvailability {

// Decides which payment methods are offered and draws each one as a selectable tile. The switches
// live in GameManager; without one, or for a value outside the four cases, a method counts as
// enabled. The choice itself is held by the chooser: a tap is reported to it, and tiles change
// their look only through SetSelected. When the switches change, ApplyMethodVisibility hides or
// shows the tiles and then has the chooser select a method that is still visible.
bool IsEnabled(PaymentMethodType method) {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return true;
  switch (method) {
    case PaymentMethodType::EasyPaisa: return gm->EasypaisaEnabled;
    case PaymentMethodType::JazzCash: return gm->JazzcashEnabled;
    case PaymentMethodType::SadaPay: return gm->SadapayEnabled;
    case PaymentMethodType::BankTransfer: return gm->BankEnabled;
  }
  return true;
}

// Hands out the settings' own event, not a second one, so NotifyChanged also reaches whoever
// subscribed through the settings.
Event<>& Changed() { return settings::PaymentAccountsChanged(); }
void NotifyChanged() { Changed().Invoke(); }

}  // namespace PaymentMethodAvailability

namespace {

using engine::Color;
// Pairs of looks for a chosen and an unchosen tile. SetSelected also uses kBackOff for the radio's
// inner disc and kRingOn for its dot.
const Color kBorderOn{0.30f, 0.85f, 0.45f, 1}, kBorderOff{0.25f, 0.28f, 0.38f, 1};
const Color kBackOn{0.14f, 0.20f, 0.16f, 1}, kBackOff{0.12f, 0.14f, 0.22f, 1};
const Color kRingOn{0.30f, 0.85f, 0.45f, 1}, kRingOff{0.75f, 0.78f, 0.82f, 1};

// A method added to the enum needs a case here, in LogoColour and in IsEnabled; otherwise its tile
// has no initials, a white logo colour and no switch.
const char* Initials(PaymentMethodType method) {
  switch (method) {
    case PaymentMethodType::EasyPaisa: return "EP";
    case PaymentMethodType::JazzCash: return "JC";
    case PaymentMethodType::SadaPay: return "SP";
    case PaymentMethodType::BankTransfer: return "BT";
  }
  return "";
}

Color LogoColour(PaymentMethodType method) {
  switch (method) {
    case PaymentMethodType::EasyPaisa: return {0.22f, 0.70f, 0.35f, 1};
    case PaymentMethodType::JazzCash: return {0.85f, 0.20f, 0.25f, 1};
    case PaymentMethodType::SadaPay: return {0.95f, 0.45f, 0.35f, 1};
    case PaymentMethodType::BankTransfer: return {0.25f, 0.45f, 0.90f, 1};
  }
  return {1, 1, 1, 1};
}

}  // namespace

engine::Handle<PaymentMethodOption> PaymentMethodOption::Build(engine::GameObject* parent, PaymentMethodType method,
                                                              PaymentMethodChooser* chooser) {
  std::string name = GetPaymentMethodName(method);
  // Spaces are taken out so that the object name is a single word; the visible label below still
  // uses the full name.
  std::erase(name, ' ');
  engine::GameObject* tile = kit::MakeNode("Option" + name, parent);
  auto* area = tile->AddComponent<engine::Widget>();
  area->width = 900;
  area->height = 150;
  auto* option = tile->AddComponent<PaymentMethodOption>();
  option->methodType = method;
  option->controller = chooser;
  option->border = kit::MakeSprite(tile, {.name = "Border", .sprite = "rounded", .width = 900, .height = 150});
  // Smaller than the border by 12 each way, which leaves an edge of 6 on every side for the border
  // colour.
  option->background = kit::MakeSprite(tile, {.name = "Background", .sprite = "rounded", .width = 888, .height = 138});
  option->logo = kit::MakeLabel(tile, {.name = "Logo", .text = Initials(method), .style = kit::TextStyle::Heading,
                                       .fontSize = 40, .colour = LogoColour(method), .x = -340});
  kit::MakeLabel(tile, {.name = "Name", .text = GetPaymentMethodName(method), .style = kit::TextStyle::Heading,
                        .fontSize = 40, .width = 480, .x = -40, .align = engine::Label::Align::Left});
  option->radioRing = kit::MakeSprite(tile, {.name = "Radio", .sprite = "circle", .width = 56, .height = 56, .x = 370});
  // The disc of 42 inside the ring of 56 leaves a visible band of 7 all round.
  option->radioInner = kit::MakeSprite(tile, {.name = "RadioInner", .sprite = "circle", .width = 42, .height = 42, .x = 370});
  option->radioDot = kit::MakeSprite(tile, {.name = "RadioDot", .sprite = "circle", .width = 28, .height = 28, .x = 370});
  option->button = kit::MakeButton(tile, {.name = "Tap", .style = kit::Style::Neutral, .width = 900, .height = 150,
                                          .onClick = engine::Bind(option, &PaymentMethodOption::OnClicked)});
  // The tap area is drawn by the tile itself.
  if (auto* look = option->button->gameObject()->GetComponent<engine::Sprite>()) look->SetAlpha(0);
  // Gives the tile its look at once; without a chooser it starts unselected.
  option->SetSelected(chooser && chooser->selectedMethod() == method);
  return option;
}

// Asks the chooser again, as the selection may have moved since Build painted the tile.
void PaymentMethodOption::Start() { SetSelected(controller && controller->selectedMethod() == methodType); }

// Only reports the tap. The tile does not mark itself, because the others must lose their mark at
// the same time; PaintOptions can do both in one pass.
void PaymentMethodOption::OnClicked() {
  if (controller) controller->SelectPaymentMethod(methodType);
}

void PaymentMethodOption::SetSelected(bool on) {
  selected = on;
  if (border) border->color = on ? kBorderOn : kBorderOff;
  if (background) background->color = on ? kBackOn : kBackOff;
  if (radioRing) radioRing->color = on ? kRingOn : kRingOff;
  // While the tile is unselected, the inner disc has the same colour as the background, so the
  // ring looks hollow. Selecting hides the disc and shows the dot in its place.
  if (radioInner) {
    radioInner->color = kBackOff;
    radioInner->gameObject()->SetActive(!on);
  }
  if (radioDot) {
    radioDot->color = kRingOn;
    radioDot->gameObject()->SetActive(on);
  }
}

// Sets every live tile, not just the new choice, so the earlier one is cleared in the same pass.
// Empty handles are skipped.
void PaintOptions(const std::vector<engine::Handle<PaymentMethodOption>>& options, PaymentMethodType selected) {
  for (const auto& o : options)
    if (o) o->SetSelected(o->methodType == selected);
}

// Keeps the current choice if its tile is still shown, else takes the first shown tile in list
// order. With EasyPaisa, JazzCash and SadaPay listed, JazzCash selected and then switched off,
// EasyPaisa is chosen.
void ApplyMethodVisibility(const std::vector<engine::Handle<PaymentMethodOption>>& options, PaymentMethodChooser& chooser) {
  bool selectedShown = false;
  std::optional<PaymentMethodType> firstShown;
  for (const auto& o : options) {
    if (!o) continue;
    const bool on = PaymentMethodAvailability::IsEnabled(o->methodType);
    o->gameObject()->SetActive(on);
    if (!on) continue;
    if (!firstShown) firstShown = o->methodType;
    selectedShown |= o->methodType == chooser.selectedMethod();
  }
  // Selecting the same method again is deliberate in effect: the chooser is called even when the
  // choice stands, and only after all tiles have been shown or hidden. If none is shown, it is not
  // called and keeps its old selection.
  if (selectedShown) chooser.SelectPaymentMethod(chooser.selectedMethod());
  else if (firstShown) chooser.SelectPaymentMethod(*firstShown);
}
