// Pieces: the parts many menu screens share: a modal, a list row, a tab bar and a header with back.
// Each builder returns handles to the parts that wiring and tests use.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Layout.h"
#include "engine/Widgets.h"
#include "lobby/UIPopup.h"
#include "lobby/kit/Theme.h"

namespace kit {

// A popup over the screen: a dark veil that takes every tap ("Blackbg"), and an animated box
// ("Popup": states "PopupOpen" and "PopupClose") with its background ("Bg"), an optional close
// button in its top right corner ("Close") and a column ("Body") that starts with the title
// ("Title") and takes the content. Built hidden; it opens with its animation when shown and
// closes with it through popup->Close().
struct ModalSpec {
  std::string name{};
  std::string title{};
  float width = 780, height = 500;
  // Room above the title and between the body's parts.
  float paddingTop = 68, spacing = 50;
  bool closeButton = true;
  // Draw order among the parent's children: above the screens by default.
  int depth = 100;
};

struct BuiltModal {
  engine::Handle<engine::GameObject> root, veil, box;
  engine::Handle<engine::Layout> body;
  engine::Handle<engine::Label> title;
  engine::Handle<engine::Button> close;  // null without a close button; its clicks are the caller's
  engine::Handle<engine::Animator> animator;
  engine::Handle<UIPopup> popup;
};
BuiltModal MakeModal(engine::GameObject* parent, const ModalSpec& spec);
// The parts of a modal MakeModal made on `panel` (a stand-in the menu built), found by their names,
// its body emptied but for the title, for a screen that fills it. Parts that are missing are null.
BuiltModal RefillModal(engine::GameObject* panel);
// Makes the box as tall as its body's content and `paddingBottom` more, centred as before, with
// the close button in its corner again. For a modal whose content is known only once built.
void FitModal(const BuiltModal& modal, float paddingBottom = 70);

// One line of a list: a background, an optional icon on the left, the text after it and a value on
// the right ("Bg", "Icon", "Text", "Value"). With onClick the whole row is a button.
struct ListRowSpec {
  std::string name{};
  std::string text{};
  std::string value{};
  std::string icon{};
  float width = 0, height = 0;
  float x = 0, y = 0;
  std::function<void()> onClick{};
};

struct BuiltListRow {
  engine::Handle<engine::GameObject> root;
  engine::Handle<engine::Sprite> bg, icon;
  engine::Handle<engine::Label> text, value;
  engine::Handle<engine::Button> button;  // null without onClick
};
BuiltListRow MakeListRow(engine::GameObject* parent, const ListRowSpec& spec);

// A row of exclusive tabs (choices of one group). onSelect gets the index of a tab that turns on.
struct TabBarSpec {
  std::string name{};
  std::vector<std::string> tabs{};  // texts; the tabs' objects are named "Tab0", "Tab1", ...
  int group = 0;                  // non-zero and distinct from the other groups under the same root
  int selected = 0;
  Style style = Style::Secondary;
  float tabWidth = 0, tabHeight = 0;
  float spacing = 24;
  int fontSize = 0;
  float x = 0, y = 0;
  std::function<void(int)> onSelect{};
};

struct BuiltTabBar {
  engine::Handle<engine::GameObject> root;
  engine::Handle<engine::Layout> row;
  std::vector<engine::Handle<engine::Toggle>> tabs;
  // Turns that tab on (the others off), as a tap would.
  void Select(int index) const;
  // The tab that is on, -1 when none.
  int selected() const;
};
BuiltTabBar MakeTabBar(engine::GameObject* parent, const TabBarSpec& spec);

// The bar across the top of the design screen: a back button on the left ("Back") and the title
// ("Title"). Without onBack the back button is hidden.
struct HeaderSpec {
  std::string name = "Header";
  std::string title{};
  std::function<void()> onBack{};
};

struct BuiltHeader {
  engine::Handle<engine::GameObject> root;
  engine::Handle<engine::Sprite> bar;
  engine::Handle<engine::Button> back;
  engine::Handle<engine::Label> title;
};
BuiltHeader MakeHeader(engine::GameObject* parent, const HeaderSpec& spec);

}  // namespace kit
