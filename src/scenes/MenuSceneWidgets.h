// MenuSceneWidgets: small builders of the menu's objects (labels, sprites, buttons, choices, fields).
#pragma once

#include <functional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Widgets.h"

namespace scenes::ui {

inline constexpr engine::Color kWhite{1, 1, 1, 1};
inline constexpr engine::Color kGold{1, 0.84f, 0.35f, 1};
inline constexpr engine::Color kDark{0.1f, 0.12f, 0.3f, 1};

// An empty object at (x, y) under parent.
engine::GameObject* Node(const std::string& name, engine::GameObject* parent, float x = 0, float y = 0);
engine::Sprite* AddSprite(engine::GameObject* o, const std::string& sprite, float w = 0, float h = 0,
                          engine::Color colour = kWhite);
engine::Label* AddLabel(engine::GameObject* o, const std::string& text, int fontSize,
                        engine::Color colour = kWhite, bool bold = false, bool outline = false, float width = 0);
// A child object "Label" showing text.
engine::Label* TextChild(engine::GameObject* parent, const std::string& text, int fontSize, float x = 0,
                         float y = 0, engine::Color colour = kWhite, bool bold = true, bool outline = false);
// A button with a nine-slice background and a label ("Label" child).
engine::Button* MakeButton(engine::GameObject* parent, const std::string& name, const std::string& sprite,
                           const std::string& text, float x, float y, float w, float h, int fontSize);
// A choice that lights up when on (radio group when group != 0): background "Bg" sprite is
// onSprite when on and "button_grey" when off.
engine::Toggle* MakeChoice(engine::GameObject* parent, const std::string& name, const std::string& text,
                           float x, float y, float w, float h, int group, const std::string& onSprite,
                           int fontSize = 38);
// A text field with a dark rounded background.
engine::Input* MakeField(engine::GameObject* parent, const std::string& name, float x, float y, float w,
                         float h, const std::string& placeholder, int characterLimit);

}  // namespace scenes::ui
