// WidgetSpecs: builders of the menu's widgets from their specs.
#include "lobby/kit/WidgetSpecs.h"

#include <algorithm>

namespace kit {
namespace {

// Builds the menu's widgets from spec structs: each builder makes a node under the parent, adds
// its components, fills sizes and looks from the spec or the theme, and returns the chief
// component. Buttons and inputs carry their background sprite on the node itself, while choices
// and checkboxes keep theirs in a child whose sprite name a toggle callback swaps. That callback
// is registered before the caller's own, and both before the initial value is set.
float Or(float value, float fallback) { return value > 0 ? value : fallback; }

// The area of an object whose looks are its children: a layout measures it, and the front end then
// draws no switch for a toggle on it.
void AddArea(engine::GameObject* o, float w, float h) {
  auto* area = o->AddComponent<engine::Widget>();
  area->width = w;
  area->height = h;
}

engine::Label* AddText(engine::GameObject* o, const std::string& text, const TextLook& look, float width) {
  auto* l = o->AddComponent<engine::Label>();
  l->text = text;
  l->fontSize = look.fontSize;
  l->color = look.colour;
  l->bold = look.bold;
  l->outline = look.outline;
  l->outlineColor = theme().outline;
  l->width = width;
  l->height = Theme::LineHeight(look.fontSize);
  // A positive width gives one line; without a width maxLines stays 0.
  l->maxLines = width > 0 ? 1 : 0;
  return l;
}

// The label of a button or a choice: outlined, a little above the centre, one line.
engine::Label* ButtonText(engine::GameObject* parent, const std::string& text, int fontSize, float w, float h) {
  // The lift grows with the button: a height of 110 puts the label 5.5 units above the centre.
  engine::GameObject* o = MakeNode("Label", parent, 0, h * 0.05f);
  o->transform().depth = 1;
  return AddText(o, text, {fontSize, theme().white, true, true}, w * theme().buttonTextShare);
}

engine::Handle<engine::Layout> MakeLayout(engine::GameObject* parent, const LayoutSpec& spec,
                                          engine::Layout::Axis axis) {
  auto* layout = MakeNode(spec.name, parent, spec.x, spec.y)->AddComponent<engine::Layout>();
  layout->axis = axis;
  layout->spacing = spec.spacing;
  layout->paddingStart = spec.paddingStart;
  layout->paddingEnd = spec.paddingEnd;
  layout->justify = spec.justify;
  return layout;
}

}  // namespace

engine::GameObject* MakeNode(const std::string& name, engine::GameObject* parent, float x, float y) {
  engine::GameObject* o = engine::GameObject::Create(name, parent);
  o->transform().localPosition = {x, y, 0};
  return o;
}

engine::Handle<engine::Label> MakeLabel(engine::GameObject* parent, const LabelSpec& spec) {
  TextLook look = theme().Text(spec.style);
  // The overrides go into the look before AddText, which derives the label's height from the final
  // font size: 44 gives 52.8.
  if (spec.fontSize > 0) look.fontSize = spec.fontSize;
  if (spec.colour) look.colour = *spec.colour;
  engine::Label* l = AddText(MakeNode(spec.name, parent, spec.x, spec.y), spec.text, look, spec.width);
  l->align = spec.align;
  return l;
}

engine::Handle<engine::Sprite> MakeSprite(engine::GameObject* parent, const SpriteSpec& spec) {
  auto* s = MakeNode(spec.name, parent, spec.x, spec.y)->AddComponent<engine::Sprite>();
  s->spriteName = spec.sprite;
  s->width = spec.width;
  s->height = spec.height;
  s->color = spec.colour;
  s->blocksInput = spec.blocksInput;
  return s;
}

engine::Handle<engine::Button> MakeButton(engine::GameObject* parent, const ButtonSpec& spec) {
  const Theme& t = theme();
  // Width and height fall back separately, so a spec may give one and take the other from the
  // theme.
  const float w = Or(spec.width, t.buttonWidth), h = Or(spec.height, t.buttonHeight);
  engine::GameObject* o = MakeNode(spec.name, parent, spec.x, spec.y);
  auto* look = o->AddComponent<engine::Sprite>();
  look->spriteName = t.ButtonSprite(spec.style);
  look->width = w;
  look->height = h;
  auto* b = o->AddComponent<engine::Button>();
  b->width = w;
  b->height = h;
  // Text and icon are tested apart: a spec with both gets both children, one with neither is a
  // bare background.
  if (!spec.text.empty()) ButtonText(o, spec.text, spec.fontSize > 0 ? spec.fontSize : t.buttonFontSize, w, h);
  if (!spec.icon.empty()) {
    // The icon is a square sized by the shorter side: on a 420 by 110 button it is 68.2 units.
    const float side = std::min(w, h) * 0.62f;
    MakeSprite(o, {.name = "Icon", .sprite = spec.icon, .width = side, .height = side});
  }
  // Calling an empty std::function throws, so only a handler that was given is registered; the
  // other builders do the same.
  if (spec.onClick) b->AddOnClick(spec.onClick);
  return b;
}

engine::Handle<engine::Toggle> MakeChoice(engine::GameObject* parent, const ChoiceSpec& spec) {
  const Theme& t = theme();
  const float w = Or(spec.width, t.buttonWidth), h = Or(spec.height, t.buttonHeight);
  engine::GameObject* o = MakeNode(spec.name, parent, spec.x, spec.y);
  AddArea(o, w, h);
  const std::string off = t.ButtonSprite(Style::Neutral), on = t.ButtonSprite(spec.style);
  // Kept as a handle because the callback below outlives this call and the background may be
  // destroyed first; the handle then tests as null.
  engine::Handle<engine::Sprite> look = MakeSprite(o, {.name = "Bg", .sprite = off, .width = w, .height = h});
  auto* toggle = o->AddComponent<engine::Toggle>();
  toggle->width = w;
  toggle->height = h;
  toggle->group = spec.group;
  ButtonText(o, spec.text, spec.fontSize > 0 ? spec.fontSize : t.buttonFontSize, w, h);
  toggle->onChange.push_back([look, on, off](bool value) {
    if (look) look->spriteName = value ? on : off;
  });
  if (spec.onChange) toggle->onChange.push_back(spec.onChange);
  // Comes after both handlers are registered, since the on sprite is assigned only in the first
  // one. A false value needs no call: the background was made with the off sprite.
  if (spec.value) toggle->Set(true);
  return toggle;
}

engine::Handle<engine::Toggle> MakeCheckbox(engine::GameObject* parent, const CheckboxSpec& spec) {
  const Theme& t = theme();
  const float w = Or(spec.width, t.fieldWidth), side = 72;
  engine::GameObject* o = MakeNode(spec.name, parent, spec.x, spec.y);
  AddArea(o, w, side);
  // Worked for a width of 720: the box is centred at -324 and spans -360 to -288. The label is 624
  // wide, centred at 48, and spans -264 to 360. That leaves a gap of 24 and ends flush with the
  // right edge.
  engine::Handle<engine::Sprite> box =
      MakeSprite(o, {.name = "Box", .sprite = "check_off", .width = side, .height = side, .x = -w / 2 + side / 2});
  MakeLabel(o, {.text = spec.text, .style = TextStyle::Caption, .colour = t.white, .width = w - side - 24,
                .x = side / 2 + 12, .align = engine::Label::Align::Left});
  auto* toggle = o->AddComponent<engine::Toggle>();
  // The toggle takes the size of the whole line, text included, not just of the box.
  toggle->width = w;
  toggle->height = side;
  toggle->onChange.push_back([box](bool value) {
    if (box) box->spriteName = value ? "check_on" : "check_off";
  });
  if (spec.onChange) toggle->onChange.push_back(spec.onChange);
  if (spec.value) toggle->Set(true);
  return toggle;
}

engine::Handle<engine::Input> MakeInput(engine::GameObject* parent, const InputSpec& spec) {
  const Theme& t = theme();
  const float w = Or(spec.width, t.fieldWidth), h = Or(spec.height, t.fieldHeight);
  engine::GameObject* o = MakeNode(spec.name, parent, spec.x, spec.y);
  auto* look = o->AddComponent<engine::Sprite>();
  look->spriteName = "input_field";
  look->width = w;
  look->height = h;
  auto* in = o->AddComponent<engine::Input>();
  in->width = w;
  in->height = h;
  in->placeholder = spec.placeholder;
  in->characterLimit = spec.characterLimit;
  in->password = spec.password;
  in->validation = spec.validation;
  in->color = t.white;
  if (spec.onSubmit) in->onSubmit.push_back(spec.onSubmit);
  return in;
}

engine::Handle<engine::Layout> MakeColumn(engine::GameObject* parent, const LayoutSpec& spec) {
  return MakeLayout(parent, spec, engine::Layout::Axis::Column);
}

engine::Handle<engine::Layout> MakeRow(engine::GameObject* parent, const LayoutSpec& spec) {
  return MakeLayout(parent, spec, engine::Layout::Axis::Row);
}

}  // namespace kit
