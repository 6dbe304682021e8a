// The still layer: the frame's first items, unchanged for a while, are copied from a texture; the
// picture is the same as one drawn item by item, and a change among them drops the layer.
#include "FrontendFixture.h"
#include "engine/Widgets.h"

namespace stilllayer {

class StillLayerTest : public FrontendTest {
 protected:
  // Panels under a counter that changes every frame.
  void Build() {
    for (int i = 0; i < 8; ++i) {
      engine::GameObject* go = engine::GameObject::Create("Panel" + std::to_string(i));
      go->transform().localPosition = {float(-300 + 80 * i), float(-400 + 100 * i), 0};
      go->transform().depth = i;
      auto* s = go->AddComponent<engine::Sprite>();
      s->spriteName = "panel";
      s->width = 400;
      s->height = 260;
      s->color = {1, 1, 1, 0.8f};
      panels.push_back(s);
    }
    engine::GameObject* c = engine::GameObject::Create("Counter");
    c->transform().depth = 100;
    counter = c->AddComponent<engine::Label>();
  }
  void DrawnFrames(int n) {
    for (int i = 0; i < n; ++i) {
      counter->text = std::to_string(++count);
      Fe().Frame(1.0f / 60, true);
    }
  }
  std::vector<engine::Sprite*> panels;
  engine::Label* counter = nullptr;
  int count = 0;
};

TEST_F(StillLayerTest, TheCopiedLayerLooksLikeTheItemsDrawnOneByOne) {
  Build();
  DrawnFrames(40);
  Fe().Redraw();
  ASSERT_GE(Fe().renderer().stats().layered, 8) << "the still panels went into the layer";
  engine::Image layered = *Fe().Capture();
  Fe().renderer().SetOutputSize(540, 960);  // same size: the layer is dropped
  Fe().Redraw();
  ASSERT_EQ(Fe().renderer().stats().layered, 0);
  engine::Image drawn = *Fe().Capture();
  ASSERT_EQ(layered.rgba.size(), drawn.rgba.size());
  EXPECT_TRUE(layered.rgba == drawn.rgba);
}

TEST_F(StillLayerTest, AChangeInTheLayerDropsItAndTheNewLookShows) {
  Build();
  DrawnFrames(40);
  Fe().Redraw();
  ASSERT_GE(Fe().renderer().stats().layered, 8);
  engine::Image before = *Fe().Capture();
  panels[2]->color = {1, 0.2f, 0.2f, 1};
  DrawnFrames(1);
  Fe().Redraw();
  EXPECT_LT(Fe().renderer().stats().layered, 3) << "only the panels under the changed one may stay";
  engine::Image changed = *Fe().Capture();
  EXPECT_FALSE(changed.rgba == before.rgba) << "the new colour shows, not the kept layer";
  Fe().renderer().SetOutputSize(540, 960);
  Fe().Redraw();
  EXPECT_TRUE(changed.rgba == Fe().Capture()->rgba);
  DrawnFrames(40);
  EXPECT_GE(Fe().renderer().stats().layered, 8) << "held still again, the panels are kept again";
}

}  // namespace stilllayer
