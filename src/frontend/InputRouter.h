// InputRouter: SDL mouse, touch, keyboard and window events turned into clicks, typing, scrolling,
// the back key, pause/resume and quit.
#pragma once

#include <SDL.h>

#include <vector>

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
  // Keys. Escape is the back key; a focused text field takes typing, Backspace, Enter (submit)
  // and Ctrl+V. Otherwise the keyboard plays: Tab / Shift+Tab move a focus ring over the buttons
  // a tap could reach now (topmost panel first); arrows move it over the places of the local
  // seat's lit pawns (pawns stacked on one square are one place) and number key N moves the pawn
  // of the N-th place, in the seat's pawn order; Enter or Space presses what has the ring, or rolls
  // the local seat's die when nothing has it. Each press is what a tap at that place presses,
  // so a key that could not act does nothing.
  void Key(SDL_Keycode key, Uint16 mod);
  // What has the keyboard's focus ring (a button, or a lit pawn's tap target), or nullptr.
  engine::Button* keyFocus() const;
  // The buttons Tab visits, in order: active, enabled and reachable by a tap at their middle, the
  // topmost panel's first (by transform depth), each panel's in reading order (rows from the top,
  // each left to right); the board's pieces excluded.
  std::vector<engine::Button*> TabStops() const;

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
  void Tap(engine::Button* button);  // what a tap that lands on the button does
  void MoveButtonFocus(int step);
  void MovePawnFocus(int step);
  void MovePawn(int index);  // the pawn of the index-th lit place
  void PressKeyFocus();
  void ClearKeyFocus();

  Renderer& renderer_;
  engine::Handle<engine::Button> pressed_;
  engine::Handle<engine::ScrollView> dragView_;
  engine::Handle<engine::Button> keyFocus_;
  engine::Handle<engine::Button> lastTapped_;  // the button the last tap clicked
  bool keyFocusOnPawn_ = false;
  SDL_FPoint downAt_{}, lastAt_{};
  bool down_ = false;
  bool dragging_ = false;
  bool textEntryOn_ = false;
  float pointScaleX_ = 1, pointScaleY_ = 1;
};

}  // namespace frontend
