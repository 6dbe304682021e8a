// InputRouter: a press picks the topmost button; release on it clicks; a drag scrolls instead.
#include "frontend/InputRouter.h"

#include <algorithm>
#include <cmath>

#include "board/LudoPawnController.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "frontend/MatchKeys.h"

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

constexpr float kDesignHalfW = 540, kDesignHalfH = 960;

// A button a tap at its middle would press, on the design screen.
bool TapReaches(engine::Button* b) {
  if (!b || !b->isEnabled || !b->isActiveAndEnabled()) return false;
  engine::Rect r = b->clickRect();
  if (r.width <= 0 || r.height <= 0) return false;
  float x = r.x + r.width / 2, y = r.y + r.height / 2;
  if (std::abs(x) > kDesignHalfW || std::abs(y) > kDesignHalfH) return false;
  return engine::HitTest(x, y) == b;
}

// How far up the button's panel is drawn: the transform depths of it and its ancestors.
float Layer(const engine::GameObject* o) {
  float depth = 0;
  for (; o; o = o->parent()) depth += o->transform().depth;
  return depth;
}

LudoPawnController* PawnOf(engine::Button* b) {
  return b ? b->gameObject()->GetComponent<LudoPawnController>() : nullptr;
}

// 1..9 for the number keys of the main row and the keypad, 0 for every other key.
int DigitOf(SDL_Keycode key) {
  if (key >= SDLK_1 && key <= SDLK_9) return int(key - SDLK_1) + 1;
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return int(key - SDLK_KP_1) + 1;
  return 0;
}

}  // namespace

SDL_FPoint InputRouter::ToWorld(int x, int y) const {
  return renderer_.viewport().ToWorld(x * pointScaleX_, y * pointScaleY_);
}

PointerLook InputRouter::look() const {
  PointerLook l;
  l.focused = keyFocus();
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
  ClearKeyFocus();  // the pointer's player needs no ring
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
  Tap(b);
}

void InputRouter::Tap(engine::Button* b) {
  if (!b) return;
  lastTapped_ = engine::Handle<engine::Button>(b);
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
    case SDLK_TAB:
      MoveButtonFocus((mod & KMOD_SHIFT) ? -1 : 1);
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
        return;
      }
      PressKeyFocus();
      return;
    case SDLK_v:
      if (in && (mod & KMOD_CTRL) && SDL_HasClipboardText()) {
        char* text = SDL_GetClipboardText();
        in->Insert(text);
        SDL_free(text);
      }
      return;
    default:
      break;
  }
  if (in) return;  // the field's text arrives as typing
  switch (key) {
    case SDLK_SPACE:
      PressKeyFocus();
      return;
    case SDLK_LEFT:
    case SDLK_UP:
      MovePawnFocus(-1);
      return;
    case SDLK_RIGHT:
    case SDLK_DOWN:
      MovePawnFocus(1);
      return;
    default:
      if (int n = DigitOf(key)) MovePawn(n - 1);
      return;
  }
}

// ---- Keyboard focus

engine::Button* InputRouter::keyFocus() const {
  engine::Button* b = keyFocus_.get();
  if (!b || !b->isActiveAndEnabled()) return nullptr;
  // What a panel has covered since, or a pawn no longer to choose, keeps no ring.
  if (keyFocusOnPawn_) {
    LudoPawnController* pawn = PawnOf(b);
    return IsLit(pawn) && PawnTapTarget(*pawn) ? b : nullptr;
  }
  return TapReaches(b) ? b : nullptr;
}

void InputRouter::ClearKeyFocus() {
  keyFocus_.reset();
  keyFocusOnPawn_ = false;
}

std::vector<engine::Button*> InputRouter::TabStops() const {
  struct Stop {
    engine::Button* button;
    float layer;
    engine::Rect rect;
  };
  std::vector<Stop> stops;
  for (engine::Widget* w : engine::WidgetsInDrawOrder()) {
    auto* b = dynamic_cast<engine::Button*>(w);
    if (b && !IsBoardPiece(*b) && TapReaches(b)) stops.push_back({b, Layer(b->gameObject()), b->clickRect()});
  }
  auto middleY = [](const Stop& s) { return s.rect.y + s.rect.height / 2; };
  std::stable_sort(stops.begin(), stops.end(), [&](const Stop& a, const Stop& b) {
    return a.layer != b.layer ? a.layer > b.layer : middleY(a) > middleY(b);
  });
  // Reading order within a layer: a row is what lies level with its highest button's middle,
  // read left to right.
  for (size_t first = 0; first < stops.size();) {
    size_t end = first + 1;
    const Stop& lead = stops[first];
    while (end < stops.size() && stops[end].layer == lead.layer && middleY(stops[end]) >= lead.rect.y) ++end;
    std::stable_sort(stops.begin() + long(first), stops.begin() + long(end),
                     [](const Stop& a, const Stop& b) { return a.rect.x < b.rect.x; });
    first = end;
  }
  std::vector<engine::Button*> out;
  for (const Stop& s : stops) out.push_back(s.button);
  return out;
}

void InputRouter::MoveButtonFocus(int step) {
  std::vector<engine::Button*> stops = TabStops();
  engine::Button* current = keyFocusOnPawn_ ? nullptr : keyFocus();
  ClearKeyFocus();
  if (stops.empty()) {
    Focus(nullptr);
    return;
  }
  int n = int(stops.size());
  auto at = std::find(stops.begin(), stops.end(), current);
  int i = at == stops.end() ? (step > 0 ? 0 : n - 1) : int((at - stops.begin()) + step + n) % n;
  keyFocus_ = stops[i];
  // A field the ring reaches takes the typing, as a tapped one does.
  auto* field = dynamic_cast<engine::Input*>(stops[i]);
  if (field) field->selected = true;
  Focus(field);
}

void InputRouter::MovePawnFocus(int step) {
  std::vector<LudoPawnController*> choices = LitChoices();
  if (choices.empty()) return;
  const int n = int(choices.size());
  LudoPawnController* current = keyFocusOnPawn_ ? PawnOf(keyFocus()) : nullptr;
  auto at = std::find_if(choices.begin(), choices.end(),
                         [&](const LudoPawnController* c) { return current && SharePlace(*c, *current); });
  const int i = at == choices.end() ? (step > 0 ? 0 : n - 1) : int((at - choices.begin()) + step + n) % n;
  keyFocus_ = choices[i]->TapTarget();
  keyFocusOnPawn_ = true;
}

void InputRouter::MovePawn(int index) {
  std::vector<LudoPawnController*> choices = LitChoices();
  if (index < 0 || index >= int(choices.size())) return;
  keyFocus_ = choices[index]->TapTarget();
  keyFocusOnPawn_ = true;
  if (engine::Button* b = PawnTapTarget(*choices[index])) Tap(b);
}

void InputRouter::PressKeyFocus() {
  if (engine::Button* b = keyFocus()) {
    Tap(keyFocusOnPawn_ ? PawnTapTarget(*PawnOf(b)) : b);
    return;
  }
  ClearKeyFocus();  // what had the ring went away: the key is a plain roll
  if (engine::Button* die = RollTarget()) Tap(die);
}

bool InputRouter::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      engine::Engine::Get().Quit();
      return false;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        SDL_FPoint p = ToWorld(e.button.x, e.button.y);
        // The second press of a double click that now lands on another button than the one its
        // first click pressed was aimed at that one: its click changed the screen (CONTINUE, I
        // AGREE), and the press would skip the next screen's step unseen. It is dropped.
        if (e.button.clicks >= 2 && engine::HitTest(p.x, p.y) != lastTapped_.get()) return true;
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
