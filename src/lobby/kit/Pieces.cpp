// Pieces: builders of the modal, the list row, the tab bar and the header.
#include "lobby/kit/Pieces.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lobby/kit/WidgetSpecs.h"

namespace kit {

// Builds shared menu parts as trees of named nodes and returns handles to the pieces a caller
// wires up. Positions are offsets from a parent's centre, so edges are reached with half widths
// and heights. The child names are a contract: FitModal finds the background by name, and
// RefillModal recovers a modal's parts from its panel the same way before emptying the body. A
// modal is made, filled and, when its height depends on the content, fitted afterwards.
BuiltModal MakeModal(engine::GameObject* parent, const ModalSpec& spec) {
  const Theme& t = theme();
  BuiltModal m;
  engine::GameObject* root = MakeNode(spec.name, parent);
  root->transform().depth = spec.depth;
  m.root = root;
  engine::Handle<engine::Sprite> veil =
      MakeSprite(root, {.name = "Blackbg", .sprite = "dim", .width = t.screenWidth, .height = t.screenHeight,
                        .colour = t.veil, .blocksInput = true});
  m.veil = veil->gameObject();
  engine::GameObject* box = MakeNode("Popup", root);
  m.box = box;
  auto* animator = box->AddComponent<engine::Animator>();
  animator->AddState({"PopupOpen", 0.3f, false, ""});
  animator->AddState({"PopupClose", 0.3f, false, ""});
  animator->Play("PopupOpen");  // the first showing grows in like the later ones
  m.animator = animator;
  MakeSprite(box, {.name = "Bg", .sprite = "popup_bg", .width = spec.width, .height = spec.height});
  // Half the height above the box's centre is its top edge, so the column runs down from there.
  m.body = MakeColumn(box, {.name = "Body", .spacing = spec.spacing, .paddingStart = spec.paddingTop,
                            .justify = engine::Layout::Justify::Start, .y = spec.height / 2});
  m.title = MakeLabel(m.body->gameObject(), {.name = "Title", .text = spec.title, .style = TextStyle::Title});
  if (spec.closeButton) {
    // In the default 780 by 500 box the button is centred at (330, 190); being 84 wide and high,
    // it ends 18 short of the top and right edges.
    m.close = MakeButton(box, {.name = "Close", .style = Style::Danger, .icon = "icon_close", .width = 84, .height = 84,
                               .x = spec.width / 2 - 60, .y = spec.height / 2 - 60});
  }
  auto* popup = root->AddComponent<UIPopup>();
  // No tweens are set, so while the animator is in "PopupOpen" UIPopup::Open has nothing to
  // rewind, and the first opening rests on the state played above.
  popup->animator = animator;
  m.popup = popup;
  root->SetActive(false);
  return m;
}

void FitModal(const BuiltModal& modal, float paddingBottom) {
  if (!modal.box || !modal.body) return;
  modal.body->Reposition();
  // Content 500 long with 70 below it makes 570; 570 / 4 = 142.5 rounds up to 143, so the box
  // becomes 572 high, the body starts at 286 and the close button sits at 226.
  const float height = std::ceil((modal.body->Length() + paddingBottom) / 4) * 4;  // whole pixels at any scale
  // BuiltModal holds no handle to the background, so it is looked up by name; without one the body
  // is still placed.
  if (engine::GameObject* bg = modal.box->child("Bg"))
    if (auto* sprite = bg->GetComponent<engine::Sprite>()) sprite->height = height;
  modal.body->gameObject()->transform().localPosition.y = height / 2;
  if (modal.close) modal.close->gameObject()->transform().localPosition.y = height / 2 - 60;
  modal.body->Reposition();
}

BuiltListRow MakeListRow(engine::GameObject* parent, const ListRowSpec& spec) {
  const Theme& t = theme();
  const float w = spec.width > 0 ? spec.width : t.rowWidth, h = spec.height > 0 ? spec.height : t.rowHeight;
  BuiltListRow r;
  engine::GameObject* root = MakeNode(spec.name, parent, spec.x, spec.y);
  auto* area = root->AddComponent<engine::Widget>();  // the row's size, for layouts
  area->width = w;
  area->height = h;
  r.root = root;
  r.bg = MakeSprite(root, {.name = "Bg", .sprite = "seat_panel", .width = w, .height = h});
  float textLeft = -w / 2 + 32;
  if (!spec.icon.empty()) {
    const float side = h * 0.62f;
    r.icon = MakeSprite(root, {.name = "Icon", .sprite = spec.icon, .width = side, .height = side,
                               .x = textLeft + side / 2});
    textLeft += side + 24;
  }
  const float valueWidth = w * 0.3f;
  // The text takes what the icon and value leave, with a gap of 16 before the value. For a row of
  // 1000 by 100 with an icon, the value is 300 wide (168 to 468), textLeft is -468 + 62 + 24 =
  // -382 and the text is 534 wide (-382 to 152).
  const float textWidth = w / 2 - 32 - valueWidth - 16 - textLeft;
  r.text = MakeLabel(root, {.name = "Text", .text = spec.text, .style = TextStyle::Body, .fontSize = 38,
                            .width = textWidth, .x = textLeft + textWidth / 2, .align = engine::Label::Align::Left});
  r.value = MakeLabel(root, {.name = "Value", .text = spec.value, .style = TextStyle::Value, .colour = t.gold,
                             .width = valueWidth, .x = w / 2 - 32 - valueWidth / 2,
                             .align = engine::Label::Align::Right});
  if (spec.onClick) {
    auto* b = root->AddComponent<engine::Button>();
    b->width = w;
    b->height = h;
    b->AddOnClick(spec.onClick);
    r.button = b;
  }
  return r;
}

BuiltTabBar MakeTabBar(engine::GameObject* parent, const TabBarSpec& spec) {
  BuiltTabBar bar;
  bar.row = MakeRow(parent, {.name = spec.name, .spacing = spec.spacing, .x = spec.x, .y = spec.y});
  bar.root = bar.row->gameObject();
  const int count = static_cast<int>(spec.tabs.size());
  // Without a set width the tabs share the theme's row width after the gaps: 1000 with four tabs
  // and spacing 24 gives (1000 - 72) / 4 = 232. The max calls keep an empty tab list from dividing
  // by zero.
  const float w = spec.tabWidth > 0 ? spec.tabWidth
                                    : (theme().rowWidth - spec.spacing * std::max(0, count - 1)) / std::max(1, count);
  for (int i = 0; i < count; ++i) {
    std::function<void(bool)> changed;
    if (spec.onSelect)
      changed = [select = spec.onSelect, i](bool on) {
        // Turning off is not passed on, so a switch from tab 0 to tab 2 calls onSelect with 2
        // alone.
        if (on) select(i);
      };
    bar.tabs.push_back(MakeChoice(bar.root.get(), {.name = "Tab" + std::to_string(i), .text = spec.tabs[i],
                                                   .style = spec.style, .group = spec.group, .width = w,
                                                   .height = spec.tabHeight, .fontSize = spec.fontSize,
                                                   .onChange = changed}));
  }
  bar.row->Reposition();
  // Set after all tabs exist, so a grouped tab clears its siblings and onSelect runs once.
  if (spec.selected >= 0 && spec.selected < count) bar.tabs[spec.selected]->Set(true);
  return bar;
}

void BuiltTabBar::Select(int index) const {
  // An index out of range or a tab that is gone is ignored, so the current choice stays.
  if (index >= 0 && index < static_cast<int>(tabs.size()) && tabs[index]) tabs[index]->Set(true);
}

int BuiltTabBar::selected() const {
  // Tabs that are gone are skipped but still count, so the result matches the index given to
  // onSelect.
  for (int i = 0; i < static_cast<int>(tabs.size()); ++i)
    if (tabs[i] && tabs[i]->value) return i;
  return -1;
}

BuiltHeader MakeHeader(engine::GameObject* parent, const HeaderSpec& spec) {
  const Theme& t = theme();
  BuiltHeader h;
  engine::GameObject* root = MakeNode(spec.name, parent, 0, t.Top(t.headerHeight / 2));
  h.root = root;
  h.bar = MakeSprite(root, {.name = "Bar", .sprite = "header", .width = t.screenWidth, .height = t.headerHeight});
  h.back = MakeButton(root, {.name = "Back", .style = Style::Secondary, .icon = "icon_back", .width = 96, .height = 96,
                             .x = t.Left(80), .onClick = spec.onBack});
  // The button exists even without onBack, so h.back can be used either way; it is merely hidden.
  h.back->gameObject()->SetActive(static_cast<bool>(spec.onBack));
  // Taking 360 off the width leaves 180 at each side of the centred title, which keeps it clear of
  // the back button.
  h.title = MakeLabel(root, {.name = "Title", .text = spec.title, .style = TextStyle::Title, .fontSize = 50,
                             .width = t.screenWidth - 360});
  return h;
}

BuiltModal RefillModal(engine::GameObject* panel) {
  BuiltModal m;
  if (!panel) return m;
  m.root = panel;
  m.veil = panel->child("Blackbg");
  m.popup = panel->GetComponent<UIPopup>();
  engine::GameObject* box = panel->child("Popup");
  if (!box) return m;
  m.box = box;
  m.animator = box->GetComponent<engine::Animator>();
  if (engine::GameObject* close = box->child("Close")) m.close = close->GetComponent<engine::Button>();
  engine::GameObject* body = box->child("Body");
  if (!body) return m;
  m.body = body->GetComponent<engine::Layout>();
  // A copy of the list, so that removing children cannot disturb the loop.
  const std::vector<engine::GameObject*> children = body->children();
  for (engine::GameObject* child : children) {
    // Content must not be named "Title" too: it would survive the emptying, and the last such
    // child would become m.title.
    if (child->name() == "Title") {
      m.title = child->GetComponent<engine::Label>();
      continue;
    }
    child->SetActive(false);  // out of the layout at once; gone at the end of the frame
    engine::GameObject::Destroy(child);
  }
  return m;
}

}  // namespace kit
