// InputRouter: SDL mouse, touch, keyboard and window events turned into clicks, typing, scrolling,
// the back key, pause/resume and quit.
#pragma once

#include <SDL.h>

#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "frontend/Renderer.h"

namespace frontend {

class InputRouter {
 public:
  explicit InputRouter(Renderer& renderer) : renderer_(renderer) {}

  // Output pixels per window point (above 1 on high-density screens); mouse events come in points.
  void SetPointScale(float sx, float sy) { pointScaleX_ = sx, pointScaleY_ = sy; }
  // Handles one event; returns false when it asks the program to end (window closed).
  bool Handle(const SDL_Event& e);
  // Pointer actions in world units (design space), also used by tests and scripted runs.
  void PointerDown(float worldX, float worldY);
  void PointerMove(float worldX, float worldY);
  void PointerUp(float worldX, float worldY);
  void Wheel(float worldX, float worldY, float notches);  // positive: away from the user
  void TypeText(std::string_view utf8);
  void Key(SDL_Keycode key, Uint16 mod);

  // What is held down, for the pressed look.
  PointerLook look() const;
  // The focused text field, if any.
  engine::Input* focusedInput() const;
  // Keeps SDL's text entry (and the on-screen keyboard) on exactly while a field has the focus.
  void SyncTextEntry();

 private:
  SDL_FPoint ToWorld(int x, int y) const;
  engine::ScrollView* ScrollViewAt(float x, float y) const;
  void Focus(engine::Input* input);  // nullptr: no field has the focus

  Renderer& renderer_;
  engine::Handle<engine::Button> pressed_;
  engine::Handle<engine::ScrollView> dragView_;
  SDL_FPoint downAt_{}, lastAt_{};
  bool down_ = false;
  bool dragging_ = false;
  bool textEntryOn_ = false;
  float pointScaleX_ = 1, pointScaleY_ = 1;
};

}  // namespace frontend
