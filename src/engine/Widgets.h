// The widget set: data plus the little behaviour screens need. The front end draws them; tests read them.
// Sizes and positions are in world units (see Transform.h); a widget's pivot is its centre.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Tween.h"

namespace engine {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

// Axis-aligned, x/y the lower-left corner (y up).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(float px, float py) const {
    return px >= x && px <= x + width && py >= y && py <= y + height;
  }
};

// Base of everything drawn; also usable alone as a panel that carries alpha for its subtree.
class Widget : public Component {
 public:
  float width = 0, height = 0;
  Color color;
  // A widget that takes clicks away from what lies under it (modal panels, full-screen backs).
  bool blocksInput = false;

  float alpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }
  // Own alpha times every widget alpha up the parent chain.
  float worldAlpha() const;
  // Rectangle on screen: world position as centre, size times world scale.
  Rect screenRect() const;
  bool Contains(float worldX, float worldY) const { return screenRect().Contains(worldX, worldY); }
};

class Label : public Widget {
 public:
  enum class Align { Left, Center, Right };
  std::string text;
  int fontSize = 32;
  Align align = Align::Center;
  bool bold = false;
  bool outline = false;
  Color outlineColor{0, 0, 0, 1};
  // Wraps to width when > 0 lines are allowed beyond the first; 0 = as many as needed.
  int maxLines = 0;
  // Where the object's position sits on the text block: its centre, or its top edge (the block
  // grows downward as lines are added: long wrapped text in a ScrollView).
  enum class Pivot { Center, Top };
  Pivot pivot = Pivot::Center;
  // Height of the text block as the front end last laid it out, in the label's own units (before
  // its world scale); 0 until it has been drawn. Written by the front end, read by layout.
  float textHeight = 0;
};

class Sprite : public Widget {
 public:
  enum class Fill { None, Radial360, Horizontal, Vertical };
  std::string spriteName;
  Fill fill = Fill::None;
  // 0..1 share drawn for a filled sprite (a radial one sweeps clockwise from the top).
  float fillAmount = 1;
  bool invertFill = false;
  void SetFill(float amount);  // clamps to 0..1
};

class Texture : public Widget {
 public:
  std::shared_ptr<Image> image;
  // Shown when image is empty (a placeholder sprite name, drawn by the front end).
  std::string placeholder;
};

// Something the user clicks. The front end routes a click to the topmost active, enabled one (HitTest).
class Button : public Widget {
 public:
  std::vector<std::function<void()>> onClick;
  bool isEnabled = true;

  // Runs the click list when enabled and active; copies of the list run, so a handler may change it.
  virtual void Click();
  void AddOnClick(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
  // Own size, or that of the first other widget on its object when its own is 0.
  Rect clickRect() const;
};

class Toggle : public Button {
 public:
  bool value = false;
  // Toggles of the same non-zero group under one root behave as radio buttons.
  int group = 0;
  std::vector<std::function<void(bool)>> onChange;

  // Sets the value; runs onChange when it changed (and clears the others of its group when set).
  void Set(bool on);
  void Click() override;  // flips (a grouped toggle only turns on), then the click list
};

class Input : public Button {
 public:
  enum class Validation { None, Integer, Float, Alphanumeric };
  std::string value;
  // Most characters (UTF-8 code points) kept; 0 = no limit.
  int characterLimit = 0;
  std::string placeholder;
  bool password = false;
  Validation validation = Validation::None;
  bool selected = false;  // has the keyboard focus
  std::vector<std::function<void()>> onSubmit, onChange;

  // Replaces the value (cut to the limit, filtered by validation); onChange when it changed.
  void SetValue(std::string text);
  // Typing: appends what validation and the limit allow.
  void Insert(std::string_view text);
  void Backspace();
  void Submit();
  // What the front end shows: the placeholder when empty, dots for a password.
  std::string displayText() const;
  void Click() override;  // takes the focus, then the click list
};

// Lays out its active children in rows of `columns` (0 = one row), cell by cell from (0,0),
// x to the right, y down.
class Grid : public Widget {
 public:
  int columns = 1;
  float cellWidth = 100, cellHeight = 100;
  bool sortByName = false;
  bool hideInactive = true;
  // Reposition at the next Update.
  bool repositionNow = false;

  void Reposition();
  // Rows and columns used by the last Reposition.
  int rows() const { return rows_; }
  void Update() override;

 private:
  int rows_ = 0;
};

// A clipped view over its "Content" child, scrolled along one axis.
class ScrollView : public Widget {
 public:
  bool vertical = true;
  // Offset in world units from the start of the content (0 = top/left).
  float scroll = 0;
  // Length of the content along the axis; 0 means measured: from a Grid on the content, else
  // (vertical) from the Labels directly under the content, from the view's top edge down to the
  // lowest text as last laid out (see Label::textHeight).
  float contentLength = 0;

  // The child named "Content" (made on first use); rows belong under it.
  GameObject* content();
  void SetScroll(float offset);  // clamped to 0 .. max(0, content length - view length)
  void ScrollBy(float delta) { SetScroll(scroll + delta); }
  void ResetPosition() { SetScroll(0); }
  float maxScroll();

 private:
  float measuredTextLength();
};

// A chooser: a button that opens a list of options and keeps the chosen one.
class Popup : public Button {
 public:
  std::vector<std::string> items;
  std::string value;
  bool isOpen = false;
  std::vector<std::function<void(const std::string&)>> onChange;

  void Open() { isOpen = true; }
  void Close() { isOpen = false; }
  // Chooses an item (closing the list); onChange when it changed. Unknown items are ignored.
  void Select(const std::string& item);
  void SelectIndex(int index);
  int selectedIndex() const;
  void Click() override;  // opens/closes the list, then the click list
};

// Every active widget in draw order: depth-first from the scene roots, siblings by transform depth
// (stable), parents before children.
std::vector<Widget*> WidgetsInDrawOrder();
// The topmost active, enabled button under the point (world units), or nullptr. A blocking widget
// above it (blocksInput) stops the search. Buttons of an open Popup's own object count as usual.
Button* HitTest(float worldX, float worldY);

}  // namespace engine
