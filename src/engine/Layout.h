// Layout: a column or a row that places the active children of its object one after another.
#pragma once

#include "engine/Component.h"

namespace engine {

// A column runs top to bottom, a row left to right. Inactive children take no room: hiding one
// closes the gap, and so does a child with a LayoutIgnore. A child's length along the axis is its size:
//   - the first Widget on it with a non-zero size along the axis (times its localScale), else
//   - the run of a Layout on it (along the same axis) or its widest child (across it), else 0.
// Only the axis coordinate of each child's localPosition is set; the other one stays as the child
// has it, so a row of a column may sit off centre. Positions follow the children at every
// LateUpdate (so a position tween on a laid-out child is overridden); Reposition does it at once.
class Layout : public Component {
 public:
  enum class Axis { Column, Row };
  // Where the run (padding included) sits against the object's origin: Start puts its top (column)
  // or left edge (row) on the origin, Center centres it there, End puts its bottom or right edge there.
  enum class Justify { Start, Center, End };

  Axis axis = Axis::Column;
  Justify justify = Justify::Center;
  float spacing = 0;
  // Room before the first child and after the last one.
  float paddingStart = 0, paddingEnd = 0;

  // Places the children now, then those of every layout below (nested columns and rows).
  void Reposition();
  // The run's length now: padding, active children and the spacing between them.
  float Length() const;
  void LateUpdate() override { Reposition(); }
};

// On a child of a layout: the child keeps the place it has and takes no room in the run (a
// background, a button pinned to a corner).
class LayoutIgnore : public Component {};

// The length along `axis` of an object as a layout sees it (see Layout), for active objects; 0
// for inactive ones.
float MeasureAlong(const GameObject& object, Layout::Axis axis);

}  // namespace engine
