// Layout: a column or a row over the active children of its object.
#include "engine/Layout.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Widgets.h"

namespace engine {
namespace {

float WidgetLength(const GameObject& o, Layout::Axis axis) {
  const Vec3 scale = o.transform().localScale;
  for (const auto& c : o.components())
    if (const auto* w = dynamic_cast<const Widget*>(c.get())) {
      const float length = axis == Layout::Axis::Column ? w->height * scale.y : w->width * scale.x;
      if (length != 0) return length;
    }
  return 0;
}

// Active and not kept out of the run.
bool InRun(const GameObject& child) { return child.activeSelf() && !child.GetComponent<LayoutIgnore>(); }

float RunLength(const Layout& layout) {
  float run = 0;
  int shown = 0;
  for (const GameObject* child : layout.gameObject()->children()) {
    if (!InRun(*child)) continue;
    run += MeasureAlong(*child, layout.axis);
    ++shown;
  }
  return layout.paddingStart + run + layout.spacing * std::max(0, shown - 1) + layout.paddingEnd;
}

float WidestChild(const GameObject& o, Layout::Axis axis) {
  float widest = 0;
  for (const GameObject* child : o.children())
    if (InRun(*child)) widest = std::max(widest, MeasureAlong(*child, axis));
  return widest;
}

}  // namespace

float MeasureAlong(const GameObject& object, Layout::Axis axis) {
  if (!object.activeSelf()) return 0;
  if (float own = WidgetLength(object, axis); own != 0) return own;
  const Layout* layout = object.GetComponent<Layout>();
  if (!layout) return 0;
  return layout->axis == axis ? RunLength(*layout) : WidestChild(object, axis);
}

float Layout::Length() const { return gameObject() ? RunLength(*this) : 0; }

void Layout::Reposition() {
  if (!gameObject()) return;
  const float length = Length();
  // The run's leading edge, measured along the axis's own direction (down for a column, right
  // for a row) from the origin.
  float edge = justify == Justify::Start ? 0 : justify == Justify::Center ? -length / 2 : -length;
  edge += paddingStart;
  for (GameObject* child : gameObject()->children()) {
    if (!InRun(*child)) continue;
    const float size = MeasureAlong(*child, axis);
    const float centre = edge + size / 2;
    Vec3& p = child->transform().localPosition;
    if (axis == Axis::Column) p.y = -centre;
    else p.x = centre;
    edge += size + spacing;
  }
  for (GameObject* child : gameObject()->children())
    if (Layout* inner = child->GetComponent<Layout>()) inner->Reposition();
}

}  // namespace engine
