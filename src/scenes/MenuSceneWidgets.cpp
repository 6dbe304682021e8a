// MenuSceneWidgets: the menu's object builders.
#include "scenes/MenuSceneWidgets.h"

namespace scenes::ui {

// Builds menu objects out of small parts: a named child is placed under a parent, gets its widget
// component, and is returned as a raw pointer so the caller can set further fields. The button,
// choice and field builders reuse the node, sprite and label helpers, and give the background
// sprite and the interactive component the same width and height, so what is drawn matches what is
// configured to respond.
engine::GameObject* Node(const std::string& name, engine::GameObject* parent, float x, float y) {
  engine::GameObject* o = engine::GameObject::Create(name, parent);
  o->transform().localPosition = {x, y, 0};
  return o;
}

engine::Sprite* AddSprite(engine::GameObject* o, const std::string& sprite, float w, float h, engine::Color colour) {
  auto* s = o->AddComponent<engine::Sprite>();
  s->spriteName = sprite;
  s->width = w;
  s->height = h;
  s->color = colour;
  return s;
}

engine::Label* AddLabel(engine::GameObject* o, const std::string& text, int fontSize, engine::Color colour, bool bold,
                        bool outline, float width) {
  auto* l = o->AddComponent<engine::Label>();
  l->text = text;
  l->fontSize = fontSize;
  l->color = colour;
  l->bold = bold;
  l->outline = outline;
  l->outlineColor = {0.08f, 0.06f, 0.2f, 1};
  l->width = width;
  // A positive width also limits the text to one line; with width 0, maxLines is set to 0 instead.
  l->maxLines = width > 0 ? 1 : 0;
  return l;
}

engine::Label* TextChild(engine::GameObject* parent, const std::string& text, int fontSize, float x, float y,
                         engine::Color colour, bool bold, bool outline) {
  engine::GameObject* o = Node("Label", parent, x, y);
  // One step above the parent, so the text is drawn over a background sprite on the same parent.
  o->transform().depth = 1;
  return AddLabel(o, text, fontSize, colour, bold, outline);
}

engine::Button* MakeButton(engine::GameObject* parent, const std::string& name, const std::string& sprite,
                           const std::string& text, float x, float y, float w, float h, int fontSize) {
  engine::GameObject* o = Node(name, parent, x, y);
  AddSprite(o, sprite, w, h);
  auto* b = o->AddComponent<engine::Button>();
  b->width = w;
  b->height = h;
  // With empty text no "Label" child exists, so code that looks it up by name has to accept null.
  if (!text.empty()) {
    engine::Label* l = TextChild(o, text, fontSize, 0, h * 0.05f, kWhite, true, true);
    // TextChild passes no width, so both limits are set here: a button 150 wide gets a label 132
    // wide.
    l->width = w * 0.88f;
    l->maxLines = 1;
  }
  return b;
}

engine::Toggle* MakeChoice(engine::GameObject* parent, const std::string& name, const std::string& text, float x,
                           float y, float w, float h, int group, const std::string& onSprite, int fontSize) {
  engine::GameObject* o = Node(name, parent, x, y);
  engine::GameObject* bg = Node("Bg", o);
  engine::Sprite* look = AddSprite(bg, "button_grey", w, h);
  auto* t = o->AddComponent<engine::Toggle>();
  t->width = w;
  t->height = h;
  t->group = group;
  engine::Label* l = TextChild(o, text, fontSize, 0, h * 0.05f, kWhite, true, true);
  l->width = w * 0.86f;
  l->maxLines = 1;
  // The callback outlives this function, so it keeps a handle and tests it before touching the
  // sprite.
  engine::Handle<engine::Sprite> lookHandle(look);
  t->onChange.push_back([lookHandle, onSprite](bool on) {
    if (lookHandle) lookHandle->spriteName = on ? onSprite : "button_grey";
  });
  return t;
}

engine::Input* MakeField(engine::GameObject* parent, const std::string& name, float x, float y, float w, float h,
                         const std::string& placeholder, int characterLimit) {
  engine::GameObject* o = Node(name, parent, x, y);
  AddSprite(o, "input_field", w, h);
  auto* in = o->AddComponent<engine::Input>();
  in->width = w;
  in->height = h;
  in->placeholder = placeholder;
  in->characterLimit = characterLimit;
  in->color = kWhite;
  return in;
}

}  // namespace scenes::ui
