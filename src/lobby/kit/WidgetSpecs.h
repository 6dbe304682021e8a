// WidgetSpecs: the menu's widgets described by C++20 designated initialisers and built in one call,
// with every look not given taken from the theme.
//
//   auto play = kit::MakeButton(box, {.name = "Play", .style = kit::Style::Primary, .text = "PLAY",
//                                     .onClick = engine::Bind(this, &HomeScreen::OnPlay)});
//
// Each builder makes one named object under `parent` and returns a handle to its chief widget
// (handles go null when the object is destroyed; never keep raw pointers to built widgets). A size
// of 0 means the theme's; x and y place the object in its parent (a Layout may set them again).
// Fields follow the order written in each spec: designated initialisers must keep that order.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Layout.h"
#include "engine/Widgets.h"
#include "lobby/kit/Theme.h"

namespace kit {

struct LabelSpec {
  std::string name = "Label";
  std::string text{};
  TextStyle style = TextStyle::Body;
  int fontSize = 0;                      // 0: the style's
  std::optional<engine::Color> colour{};   // the style's when unset
  float width = 0;                       // > 0: one line cut to this width
  float x = 0, y = 0;
  engine::Label::Align align = engine::Label::Align::Center;
};

struct SpriteSpec {
  std::string name{};
  std::string sprite{};
  float width = 0, height = 0;
  engine::Color colour{1, 1, 1, 1};
  float x = 0, y = 0;
  bool blocksInput = false;
};

// A button: a styled background and a "Label" child (when text is given) or an "Icon" child.
struct ButtonSpec {
  std::string name{};
  Style style = Style::Primary;
  std::string text{};
  std::string icon{};  // sprite name of a picture drawn on the button ("icon_close")
  float width = 0, height = 0;
  int fontSize = 0;
  float x = 0, y = 0;
  std::function<void()> onClick{};
};

// A radio-style choice (tabs, modes): grey when off, its style's look when on. group != 0 makes
// the choices of one group under one root exclusive.
struct ChoiceSpec {
  std::string name{};
  std::string text{};
  Style style = Style::Secondary;
  int group = 0;
  bool value = false;
  float width = 0, height = 0;
  int fontSize = 0;
  float x = 0, y = 0;
  std::function<void(bool)> onChange{};
};

// A check box with its text to the right ("Box" child sprite, "Label" child).
struct CheckboxSpec {
  std::string name{};
  std::string text{};
  bool value = false;
  float width = 0;  // of the whole line; the theme's field width when 0
  float x = 0, y = 0;
  std::function<void(bool)> onChange{};
};

struct InputSpec {
  std::string name{};
  std::string placeholder{};
  int characterLimit = 0;
  bool password = false;
  engine::Input::Validation validation = engine::Input::Validation::None;
  float width = 0, height = 0;
  float x = 0, y = 0;
  std::function<void()> onSubmit{};
};

// A column or a row (see engine::Layout) on a new empty object.
struct LayoutSpec {
  std::string name{};
  float spacing = 0;
  float paddingStart = 0, paddingEnd = 0;
  engine::Layout::Justify justify = engine::Layout::Justify::Center;
  float x = 0, y = 0;
};

// An empty object at (x, y) under parent (a scene root when null).
engine::GameObject* MakeNode(const std::string& name, engine::GameObject* parent, float x = 0, float y = 0);

engine::Handle<engine::Label> MakeLabel(engine::GameObject* parent, const LabelSpec& spec);
engine::Handle<engine::Sprite> MakeSprite(engine::GameObject* parent, const SpriteSpec& spec);
engine::Handle<engine::Button> MakeButton(engine::GameObject* parent, const ButtonSpec& spec);
engine::Handle<engine::Toggle> MakeChoice(engine::GameObject* parent, const ChoiceSpec& spec);
engine::Handle<engine::Toggle> MakeCheckbox(engine::GameObject* parent, const CheckboxSpec& spec);
engine::Handle<engine::Input> MakeInput(engine::GameObject* parent, const InputSpec& spec);
engine::Handle<engine::Layout> MakeColumn(engine::GameObject* parent, const LayoutSpec& spec);
engine::Handle<engine::Layout> MakeRow(engine::GameObject* parent, const LayoutSpec& spec);

}  // namespace kit
