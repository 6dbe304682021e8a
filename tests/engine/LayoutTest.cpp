// Columns and rows: placement by size, spacing and padding, collapse of inactive children, nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Layout.h"
#include "engine/Widgets.h"

namespace {

using engine::GameObject;
using engine::Layout;

// Checks where Layout puts its children and what length it reports, using real widgets of known
// size in an engine with an empty tree. Children are placed by their centres, with y growing
// upwards, so a column that starts at its top gives negative y values. A test either calls
// Reposition for an immediate result or runs a frame and lets the layout follow by itself. Nested
// layouts are measured by their content and are laid out from the outer call.
class LayoutTest : public EngineTest {
 protected:
  // A child with a widget of that size.
  static GameObject* Box(GameObject* parent, const std::string& name, float w, float h) {
    auto* widget = GameObject::Create(name, parent)->AddComponent<engine::Widget>();
    widget->width = w;
    widget->height = h;
    return widget->gameObject();
  }
  static Layout* MakeLayout(Layout::Axis axis, Layout::Justify justify, float spacing, float padStart, float padEnd) {
    auto* l = GameObject::Create("Layout")->AddComponent<Layout>();
    l->axis = axis;
    l->justify = justify;
    l->spacing = spacing;
    l->paddingStart = padStart;
    l->paddingEnd = padEnd;
    return l;
  }
  // Reads back only the coordinate the layout controls, y for a column and x for a row, in child
  // order, so one list can be compared for either axis.
  static std::vector<float> Along(const Layout& l) {
    std::vector<float> out;
    for (GameObject* c : l.gameObject()->children()) {
      const engine::Vec3 p = c->transform().localPosition;
      out.push_back(l.axis == Layout::Axis::Column ? p.y : p.x);
    }
    return out;
  }
};

TEST_F(LayoutTest, PlacesChildrenBySizeSpacingPaddingAndJustification) {
  using A = Layout::Axis;
  using J = Layout::Justify;
  struct Case {
    const char* what;
    A axis;
    J justify;
    float spacing, padStart, padEnd;
    std::vector<float> expected;  // of children sized 100, 50 and 30 along the axis
    float length;
  };
  // First case: the 100 child is centred at -50 and ends at -100, the gap of 10 puts the next top
  // at -110 and its centre at -135, and the last is at -170 - 15 = -185. The length is 100 + 50 +
  // 30 + 2 * 10 = 200. With centring and paddings 20 and 40 the length is 260, so the run starts
  // at 130 - 20 = 110 and the first centre is 60.
  const std::vector<Case> cases = {
      {"column from its top", A::Column, J::Start, 10, 0, 0, {-50, -135, -185}, 200},
      {"column with padding", A::Column, J::Start, 10, 20, 40, {-70, -155, -205}, 260},
      {"column centred", A::Column, J::Center, 10, 0, 0, {50, -35, -85}, 200},
      {"column centred, uneven padding", A::Column, J::Center, 10, 20, 40, {60, -25, -75}, 260},
      {"column up to its bottom", A::Column, J::End, 10, 0, 0, {150, 65, 15}, 200},
      {"row from its left", A::Row, J::Start, 10, 0, 0, {50, 135, 185}, 200},
      {"row centred", A::Row, J::Center, 0, 0, 0, {-40, 35, 75}, 180},
      {"row up to its right", A::Row, J::End, 10, 5, 5, {-155, -70, -20}, 210},
  };
  for (const Case& c : cases) {
    // Drops the previous case's layout and boxes, so each case starts from an empty tree.
    engine::Engine::Get().Reset();
    Layout* l = MakeLayout(c.axis, c.justify, c.spacing, c.padStart, c.padEnd);
    const bool column = c.axis == A::Column;
    // The cross size of 7 matches none of the run sizes, so measuring the wrong axis would change
    // both the positions and the length.
    for (float size : {100.0f, 50.0f, 30.0f}) Box(l->gameObject(), "Item", column ? 7 : size, column ? size : 7);
    l->Reposition();
    // Exact comparison works here because all the expected values are whole numbers, which float
    // holds exactly.
    EXPECT_EQ(Along(*l), c.expected) << c.what;
    EXPECT_FLOAT_EQ(l->Length(), c.length) << c.what;
  }
}

TEST_F(LayoutTest, AnInactiveChildTakesNoRoomAndComesBackInItsPlace) {
  Layout* l = MakeLayout(Layout::Axis::Column, Layout::Justify::Start, 10, 0, 0);
  GameObject* a = Box(l->gameObject(), "A", 10, 100);
  GameObject* b = Box(l->gameObject(), "B", 10, 50);
  GameObject* c = Box(l->gameObject(), "C", 10, 30);
  b->SetActive(false);
  Tick();  // the layout follows at the end of the frame
  EXPECT_EQ(a->transform().localPosition.y, -50);
  // B gives up its gap as well as its height: C's top is at -100 - 10 = -110, its centre at -125,
  // and the length is 100 + 10 + 30 = 140.
  EXPECT_EQ(c->transform().localPosition.y, -125);
  EXPECT_FLOAT_EQ(l->Length(), 140);
  b->SetActive(true);
  Tick();
  EXPECT_EQ(b->transform().localPosition.y, -135);
  EXPECT_EQ(c->transform().localPosition.y, -185);
}

TEST_F(LayoutTest, AChildWithLayoutIgnoreKeepsItsPlaceAndTakesNoRoom) {
  Layout* l = MakeLayout(Layout::Axis::Column, Layout::Justify::Start, 10, 0, 0);
  GameObject* a = Box(l->gameObject(), "A", 10, 100);
  // It stands between A and C and is 400 tall, so if it were counted C would land at -535 instead
  // of -125.
  GameObject* pinned = Box(l->gameObject(), "Pinned", 10, 400);
  pinned->AddComponent<engine::LayoutIgnore>();
  pinned->transform().localPosition.y = -777;
  GameObject* c = Box(l->gameObject(), "C", 10, 30);
  l->Reposition();
  EXPECT_EQ(a->transform().localPosition.y, -50);
  EXPECT_EQ(pinned->transform().localPosition.y, -777);
  EXPECT_EQ(c->transform().localPosition.y, -125);
  EXPECT_FLOAT_EQ(l->Length(), 140);
}

TEST_F(LayoutTest, TheCrossCoordinateAndScaleOfAChildAreKept) {
  Layout* l = MakeLayout(Layout::Axis::Column, Layout::Justify::Start, 0, 0, 0);
  GameObject* a = Box(l->gameObject(), "A", 10, 100);
  a->transform().localPosition.x = 33;
  // Halving the y scale makes the 100 tall box count as 50: its centre is at -25 and, with no
  // spacing, B's centre is at -50 - 10 = -60.
  a->transform().localScale = {1, 0.5f, 1};
  GameObject* b = Box(l->gameObject(), "B", 10, 20);
  l->Reposition();
  EXPECT_EQ(a->transform().localPosition.x, 33) << "a column sets y only";
  EXPECT_EQ(a->transform().localPosition.y, -25) << "the scaled height counts";
  EXPECT_EQ(b->transform().localPosition.y, -60);
}

TEST_F(LayoutTest, NestedRowsAndColumnsMeasureByTheirContent) {
  Layout* column = MakeLayout(Layout::Axis::Column, Layout::Justify::Start, 10, 0, 0);
  Box(column->gameObject(), "Title", 10, 60);
  auto* row = GameObject::Create("Row", column->gameObject())->AddComponent<Layout>();
  row->axis = Layout::Axis::Row;
  row->spacing = 20;
  GameObject* left = Box(row->gameObject(), "Left", 100, 40);
  GameObject* right = Box(row->gameObject(), "Right", 100, 80);
  // Axis and spacing stay at their defaults; the expected positions below rely on these being a
  // column with no gap, which makes this layout 60 long.
  auto* inner = GameObject::Create("Inner", column->gameObject())->AddComponent<Layout>();
  Box(inner->gameObject(), "One", 10, 30);
  Box(inner->gameObject(), "Two", 10, 30);
  GameObject* last = Box(column->gameObject(), "Last", 10, 10);
  column->Reposition();
  // The title ends at -60 and the gap brings the row's top to -70; half of its height of 80 gives
  // -110.
  EXPECT_EQ(row->gameObject()->transform().localPosition.y, -110) << "a row is as tall as its tallest child";
  // The row is centred by default and 100 + 20 + 100 = 220 wide, so it runs from -110 and its
  // first child is centred at -60.
  EXPECT_EQ(left->transform().localPosition.x, -60) << "the row below was laid out too";
  EXPECT_EQ(right->transform().localPosition.x, 60);
  EXPECT_EQ(inner->gameObject()->transform().localPosition.y, -190) << "a column is as long as its run";
  EXPECT_EQ(last->transform().localPosition.y, -235);
  right->SetActive(false);
  column->Reposition();
  // The remaining child is 40 tall, so the row's centre is -70 - 20 = -90, and that child now sits
  // alone in the middle at x 0.
  EXPECT_EQ(row->gameObject()->transform().localPosition.y, -90) << "the row shrank to its remaining child";
  EXPECT_EQ(left->transform().localPosition.x, 0);
}

TEST_F(LayoutTest, AnEmptyLayoutHasOnlyItsPadding) {
  Layout* l = MakeLayout(Layout::Axis::Row, Layout::Justify::Center, 10, 8, 4);
  l->Reposition();
  EXPECT_FLOAT_EQ(l->Length(), 12);
  Box(l->gameObject(), "Hidden", 50, 50)->SetActive(false);
  // Read without another Reposition: a hidden child adds neither its 50 nor a gap, leaving 8 + 4 =
  // 12.
  EXPECT_FLOAT_EQ(l->Length(), 12);
}

}  // namespace
