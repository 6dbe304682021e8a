// RegionCheckPanel: built with the menu kit; the lookup is the LocationManager's.
#include "scenes/RegionCheckPanel.h"

#include "lobby/kit/Theme.h"
#include "lobby/kit/WidgetSpecs.h"

namespace scenes {

// Builds a small state label and a full-screen blocking panel, then hands both to a
// LocationManager and returns handles to all three.
BuiltRegionCheck BuildRegionCheck(engine::GameObject* camera) {
  BuiltRegionCheck b;
  const kit::Theme& t = kit::theme();
  engine::GameObject* root = kit::MakeNode("RegionCheck", camera);
  b.stateText = kit::MakeLabel(root, {.name = "stateText", .style = kit::TextStyle::Caption, .fontSize = 26,
                                      .width = 400, .x = t.Right(220), .y = t.Bottom(200)});
  engine::GameObject* panel = kit::MakeNode("BannedStatePanel", camera);
  panel->transform().depth = 200;  // over every screen and popup of the menu
  // The backdrop spans the whole screen and takes the input, so nothing beneath the panel can be
  // pressed while it is shown.
  kit::MakeSprite(panel, {.name = "Blackbg", .sprite = "dim", .width = t.screenWidth, .height = t.screenHeight,
                          .colour = {0, 0, 0, 0.85f}, .blocksInput = true});
  kit::MakeSprite(panel, {.name = "Bg", .sprite = "popup_bg", .width = 900, .height = 520});
  kit::MakeLabel(panel, {.name = "Title", .text = "NOT AVAILABLE HERE", .style = kit::TextStyle::Title, .y = 140});
  engine::Handle<engine::Label> line =
      kit::MakeLabel(panel, {.name = "Line", .text = "Real-money games are not offered in your region.",
                             .style = kit::TextStyle::Body, .colour = t.white, .y = -20});
  // Leaves a margin of 50 on each side of the 900-wide popup.
  line->width = 800;
  line->maxLines = 3;
  panel->SetActive(false);
  b.bannedStatePanel = panel;
  // The manager sits on "RegionCheck", not on the panel, so hiding the panel does not switch off
  // the component that holds it.
  auto* check = root->AddComponent<LocationManager>();
  check->bannedStatePanel = panel;
  check->stateText = b.stateText;
  b.check = check;
  return b;
}

}  // namespace scenes
