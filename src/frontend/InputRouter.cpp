// InputRouter: a press picks the topmost button; release on it clicks; a drag scrolls instead.
#include "frontend/InputRouter.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace frontend {
namespace {

constexpr float kDragStart = 14;  // design units the pointer moves before a press becomes a drag

template <class T>
std::vector<T*> AllActive() {
  std::vector<T*> out;
  for (engine::GameObject* root : engine::GameObject::Roots())
    for (T* c : root->GetComponentsInChildren<T>(true))
      if (c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

bool IsUnder(const engine::GameObject* o, const engine::GameObject* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

}  // namespace

SDL_FPoint InputRouter::ToWorld(int x, int y) const {
  return renderer_.viewport().ToWorld(x * pointScaleX_, y * pointScaleY_);
}

PointerLook InputRouter::look() const {
  PointerLook l;
  if (down_ && !dragging_ && pressed_) {
    engine::Rect r = pressed_->clickRect();
    if (r.Contains(lastAt_.x, lastAt_.y)) l.pressed = pressed_;
  }
  return l;
}

engine::Input* InputRouter::focusedInput() const {
  for (engine::Input* in : AllActive<engine::Input>())
    if (in->selected) return in;
  return nullptr;
}

void InputRouter::Focus(engine::Input* input) {
  for (engine::Input* in : AllActive<engine::Input>())
    if (in != input) in->selected = false;
  SyncTextEntry();
}

void InputRouter::SyncTextEntry() {
  bool want = focusedInput() != nullptr;
  if (want == textEntryOn_) return;
  textEntryOn_ = want;
  if (want)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

engine::ScrollView* InputRouter::ScrollViewAt(float x, float y) const {
  // The last in draw order is the topmost.
  engine::ScrollView* found = nullptr;
  for (engine::Widget* w : engine::WidgetsInDrawOrder())
    if (auto* sv = dynamic_cast<engine::ScrollView*>(w); sv && sv->isActiveAndEnabled() && sv->Contains(x, y))
      found = sv;
  return found;
}

void InputRouter::PointerDown(float x, float y) {
  down_ = true;
  dragging_ = false;
  downAt_ = lastAt_ = {x, y};
  pressed_.reset();
  dragView_.reset();
  // An open chooser takes the press: a row chooses, anything else closes the list.
  std::vector<engine::Popup*> open;
  for (engine::Popup* p : AllActive<engine::Popup>())
    if (p->isOpen) open.push_back(p);
  if (!open.empty()) {
    for (const Renderer::PopupRow& row : renderer_.popupRows()) {
      const SDL_FRect& r = row.worldRect;
      if (row.popup && x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h) {
        row.popup->SelectIndex(row.index);
        down_ = false;
        return;
      }
    }
    engine::Button* hit = engine::HitTest(x, y);
    for (engine::Popup* p : open)
      if (hit != p) p->Close();
    if (!hit || !dynamic_cast<engine::Popup*>(hit)) {
      down_ = false;
      return;
    }
  }
  pressed_ = engine::Handle<engine::Button>(engine::HitTest(x, y));
  engine::ScrollView* sv = ScrollViewAt(x, y);
  if (sv && (!pressed_ || IsUnder(pressed_->gameObject(), sv->gameObject()))) dragView_ = sv;
}

void InputRouter::PointerMove(float x, float y) {
  if (!down_) return;
  SDL_FPoint prev = lastAt_;
  lastAt_ = {x, y};
  if (!dragging_ && dragView_ && std::hypot(x - downAt_.x, y - downAt_.y) > kDragStart) {
    dragging_ = true;
    prev = downAt_;
  }
  if (dragging_ && dragView_) {
    // The content follows the finger.
    if (dragView_->vertical)
      dragView_->ScrollBy(y - prev.y);
    else
      dragView_->ScrollBy(prev.x - x);
  }
}

void InputRouter::PointerUp(float x, float y) {
  if (!down_) return;
  down_ = false;
  lastAt_ = {x, y};
  engine::Button* b = pressed_.get();
  bool click = b && !dragging_ && b->clickRect().Contains(x, y) && engine::HitTest(x, y) == b;
  pressed_.reset();
  dragView_.reset();
  dragging_ = false;
  if (!click) {
    if (!b) Focus(nullptr);
    return;
  }
  auto* input = dynamic_cast<engine::Input*>(b);
  Focus(input);
  b->Click();
  SyncTextEntry();
}

void InputRouter::Wheel(float x, float y, float notches) {
  if (engine::ScrollView* sv = ScrollViewAt(x, y)) sv->ScrollBy(-notches * 80);
}

void InputRouter::TypeText(std::string_view utf8) {
  if (engine::Input* in = focusedInput()) in->Insert(utf8);
}

void InputRouter::Key(SDL_Keycode key, Uint16 mod) {
  engine::Input* in = focusedInput();
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      engine::Engine::Get().PressBackKey();
      return;
    case SDLK_BACKSPACE:
      if (in) in->Backspace();
      return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (in) {
        in->Submit();
        in->selected = false;
        SyncTextEntry();
      }
      return;
    case SDLK_v:
      if (in && (mod & KMOD_CTRL) && SDL_HasClipboardText()) {
        char* text = SDL_GetClipboardText();
        in->Insert(text);
        SDL_free(text);
      }
      return;
    default:
      return;
  }
}

bool InputRouter::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      engine::Engine::Get().Quit();
      return false;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        SDL_FPoint p = ToWorld(e.button.x, e.button.y);
        PointerDown(p.x, p.y);
      }
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) {
        SDL_FPoint p = ToWorld(e.motion.x, e.motion.y);
        PointerMove(p.x, p.y);
      }
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        SDL_FPoint p = ToWorld(e.button.x, e.button.y);
        PointerUp(p.x, p.y);
      }
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const Viewport& v = renderer_.viewport();
      SDL_FPoint p = v.ToWorld(e.tfinger.x * v.outputWidth, e.tfinger.y * v.outputHeight);
      if (e.type == SDL_FINGERDOWN) PointerDown(p.x, p.y);
      if (e.type == SDL_FINGERMOTION) PointerMove(p.x, p.y);
      if (e.type == SDL_FINGERUP) PointerUp(p.x, p.y);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      SDL_FPoint p = ToWorld(mx, my);
      Wheel(p.x, p.y, e.wheel.preciseY != 0 ? e.wheel.preciseY : float(e.wheel.y));
      return true;
    }
    case SDL_TEXTINPUT:
      TypeText(e.text.text);
      return true;
    case SDL_KEYDOWN:
      Key(e.key.keysym.sym, e.key.keysym.mod);
      return true;
    case SDL_WINDOWEVENT:  // the front end's (FrontEnd::PumpEvents): focus is no pause
      return true;
    default:
      return true;
  }
}

}  // namespace frontend
