// Widget geometry, clicks, text input, layout and draw order.
#include "engine/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Log.h"

namespace engine {

// Works out where widgets lie, how clicks and typing change them, and which one is on top.
// Geometry comes from the world placement in Transform, and HitTest reads the draw order
// backwards. The value setters of Toggle, Input and Popup share one pattern: return if nothing
// changed, store the new value, then run a copy of the handler list, so handlers see the new state
// and may edit the list.
float Widget::worldAlpha() const {
  float a = color.a;
  // At most one widget per ancestor counts, and an ancestor without one leaves the alpha as it is.
  for (GameObject* o = gameObject() ? gameObject()->parent() : nullptr; o; o = o->parent())
    if (auto* w = o->GetComponent<Widget>()) a *= w->color.a;
  return a;
}

Rect Widget::screenRect() const {
  if (!gameObject()) return {};
  Vec3 p = transform().worldPosition();
  Vec3 s = transform().worldScale();
  // A mirrored object has negative scale; without fabs its width would be negative and Contains
  // would fail.
  float w = width * std::fabs(s.x), h = height * std::fabs(s.y);
  return {p.x - w / 2, p.y - h / 2, w, h};
}

void Sprite::SetFill(float amount) { fillAmount = std::clamp(amount, 0.0f, 1.0f); }

void Button::Click() {
  if (!isEnabled || !isActiveAndEnabled()) return;
  auto handlers = onClick;  // a handler may edit the list or destroy this button's object
  for (auto& fn : handlers)
    if (fn) fn();
}

Rect Button::clickRect() const {
  // Both sides must be positive: a button with a width but no height also borrows the size of
  // another widget.
  if ((width > 0 && height > 0) || !gameObject()) return screenRect();
  for (auto* w : gameObject()->GetComponents<Widget>())
    if (w != this && w->width > 0 && w->height > 0) return w->screenRect();
  return screenRect();
}

void Toggle::Set(bool on) {
  if (on == value) return;
  value = on;
  if (on && group != 0 && gameObject()) {
    // The others go off before this toggle's own handlers run, so their onChange(false) comes
    // before its onChange(true). Set(false) skips this block, so the calls do not recurse further.
    for (auto* t : gameObject()->root()->GetComponentsInChildren<Toggle>())
      if (t != this && t->group == group) t->Set(false);
  }
  auto handlers = onChange;
  for (auto& fn : handlers)
    if (fn) fn(on);
}

void Toggle::Click() {
  // Tested here as well as in Button::Click, since Set would otherwise change a disabled toggle.
  if (!isEnabled || !isActiveAndEnabled()) return;
  // Clicking a grouped toggle that is already on changes nothing, yet its click list still runs.
  Set(group != 0 ? true : !value);
  Button::Click();
}

namespace {

// Byte length of the UTF-8 sequence starting with `lead`.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  // A stray continuation byte counts as one character, so CodePoints moves on even through
  // malformed text.
  return 1;
}

std::vector<std::string_view> CodePoints(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size();) {
    // A sequence cut off at the end of the text is shortened to the bytes that are there.
    size_t n = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

bool Allowed(Input::Validation v, std::string_view cp, std::string_view sofar) {
  // A multi-byte character becomes 0, which fails each test below except None.
  const char c = cp.size() == 1 ? cp[0] : 0;
  switch (v) {
    case Input::Validation::None: return true;
    case Input::Validation::Integer:
      return (c >= '0' && c <= '9') || (c == '-' && sofar.empty());
    case Input::Validation::Float:
      return (c >= '0' && c <= '9') || (c == '-' && sofar.empty()) ||
             (c == '.' && sofar.find('.') == std::string_view::npos);
    case Input::Validation::Alphanumeric:
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  return true;
}

}  // namespace

void Input::SetValue(std::string text) {
  std::string kept;
  int count = 0;
  for (auto cp : CodePoints(text)) {
    // The limit counts kept characters only: with limit 3 and Integer, "1a234" gives "123".
    if (characterLimit > 0 && count >= characterLimit) break;
    if (!Allowed(validation, cp, kept)) continue;
    kept += cp;
    ++count;
  }
  if (kept == value) return;
  value = std::move(kept);
  auto handlers = onChange;
  for (auto& fn : handlers)
    if (fn) fn();
}

// The joined text is filtered again as a whole, so under Float "1.5" plus ".2" gives "1.52": the
// second point is dropped.
void Input::Insert(std::string_view text) { SetValue(value + std::string(text)); }

void Input::Backspace() {
  auto cps = CodePoints(value);
  if (cps.empty()) return;
  // Removes the whole last code point; cutting a single byte could leave a broken sequence.
  SetValue(value.substr(0, value.size() - cps.back().size()));
}

void Input::Submit() {
  auto handlers = onSubmit;
  for (auto& fn : handlers)
    if (fn) fn();
}

std::string Input::displayText() const {
  if (value.empty()) return placeholder;
  if (!password) return value;
  return std::string(CodePoints(value).size(), '*');
}

void Input::Click() {
  if (!isEnabled || !isActiveAndEnabled()) return;
  selected = true;
  Button::Click();
}

void Grid::Reposition() {
  if (!gameObject()) return;
  std::vector<GameObject*> items;
  for (GameObject* c : gameObject()->children())
    if (!hideInactive || c->activeSelf()) items.push_back(c);
  // Names compare as text, so "10" comes before "2"; equal names keep child order.
  if (sortByName)
    std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->name() < b->name(); });
  // At least 1, because an empty single-row grid would otherwise divide by zero below.
  const int perRow = columns > 0 ? columns : std::max<int>(1, static_cast<int>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    int col = static_cast<int>(i) % perRow, row = static_cast<int>(i) / perRow;
    auto& p = items[i]->transform().localPosition;
    p.x = col * cellWidth;
    p.y = -row * cellHeight;
  }
  // Rounds up: 5 items at 2 per row make 3 rows.
  rows_ = items.empty() ? 0 : (static_cast<int>(items.size()) + perRow - 1) / perRow;
  repositionNow = false;
}

void Grid::Update() {
  if (repositionNow) Reposition();
}

GameObject* ScrollView::content() {
  if (!gameObject()) return nullptr;
  if (GameObject* c = gameObject()->child("Content")) return c;
  return GameObject::Create("Content", gameObject());
}

float ScrollView::measuredTextLength() {
  float length = 0;
  for (GameObject* child : content()->children()) {
    auto* label = child->activeSelf() ? child->GetComponent<Label>() : nullptr;
    if (!label) continue;
    const float y = child->transform().localPosition.y;
    // y is measured from the view's centre. In a view 400 high, a Top label at y 150 with text 500
    // high ends at -350, which gives a length of 200 + 350 = 550 and a maxScroll of 150.
    const float bottom = y - (label->pivot == Label::Pivot::Top ? label->textHeight : label->textHeight / 2);
    length = std::max(length, height / 2 - bottom);
  }
  return length;
}

float ScrollView::maxScroll() {
  float length = contentLength;
  if (length <= 0) {
    // rows() holds the count from the last Reposition, so the grid must be laid out before the
    // scroll range is right. A horizontal view without a Grid or contentLength has no range.
    if (auto* grid = content()->GetComponentInChildren<Grid>())
      length = vertical ? grid->rows() * grid->cellHeight
                        : std::max(1, grid->columns) * grid->cellWidth;
    else if (vertical)
      length = measuredTextLength();
  }
  float view = vertical ? height : width;
  return std::max(0.0f, length - view);
}

void ScrollView::SetScroll(float offset) {
  scroll = std::clamp(offset, 0.0f, maxScroll());
  auto& p = content()->transform().localPosition;
  if (vertical)
    p.y = scroll;  // y is up: pushing the content up shows what lies below
  else
    p.x = -scroll;
}

void Popup::Select(const std::string& item) {
  if (std::find(items.begin(), items.end(), item) == items.end()) return;
  // Closes before the comparison, so choosing the current item still shuts the list.
  isOpen = false;
  if (item == value) return;
  value = item;
  auto handlers = onChange;
  for (auto& fn : handlers)
    if (fn) fn(value);
}

void Popup::SelectIndex(int index) {
  if (index >= 0 && index < static_cast<int>(items.size())) Select(items[index]);
}

int Popup::selectedIndex() const {
  auto it = std::find(items.begin(), items.end(), value);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void Popup::Click() {
  if (!isEnabled || !isActiveAndEnabled()) return;
  isOpen = !isOpen;
  Button::Click();
}

namespace {

bool ByDepth(const GameObject* a, const GameObject* b) { return a->transform().depth < b->transform().depth; }

void CollectDrawn(GameObject* o, std::vector<Widget*>& out) {
  // An inactive object hides its whole subtree, while a disabled widget drops only itself.
  if (!o->activeSelf()) return;
  for (auto& c : o->components())
    if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled()) out.push_back(w);
  const auto& kids = o->children();
  // Equal depths count as sorted, so this path gives the same order as the stable sort.
  if (std::is_sorted(kids.begin(), kids.end(), ByDepth)) {  // the usual case: no copy
    for (GameObject* k : kids) CollectDrawn(k, out);
    return;
  }
  std::vector<GameObject*> sorted = kids;
  std::stable_sort(sorted.begin(), sorted.end(), ByDepth);
  for (GameObject* k : sorted) CollectDrawn(k, out);
}

std::vector<GameObject*> SortedRoots() {
  std::vector<GameObject*> roots = GameObject::Roots();
  std::stable_sort(roots.begin(), roots.end(), ByDepth);
  return roots;
}

}  // namespace

std::vector<Widget*> WidgetsInDrawOrder() {
  std::vector<Widget*> out;
  for (GameObject* r : SortedRoots()) CollectDrawn(r, out);
  return out;
}

Button* HitTest(float worldX, float worldY) {
  auto drawn = WidgetsInDrawOrder();
  for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
    Widget* w = *it;
    if (auto* b = dynamic_cast<Button*>(w)) {
      if (b->isEnabled && b->clickRect().Contains(worldX, worldY)) return b;
      // A button that is disabled or missed does not stop the search, even with blocksInput set;
      // only other widgets block.
      continue;
    }
    if (w->blocksInput && w->Contains(worldX, worldY)) return nullptr;
  }
  return nullptr;
}

}  // namespace engine
