// RegionCheckPanel: the menu's region check: its label and the panel that blocks a banned region.
#pragma once

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "glue/LocationManager.h"

namespace scenes {

struct BuiltRegionCheck {
  engine::Handle<LocationManager> check;
  engine::Handle<engine::GameObject> bannedStatePanel;
  engine::Handle<engine::Label> stateText;
};

// Under camera: "RegionCheck" with the LocationManager and its label, and "BannedStatePanel" over
// everything (hidden until a banned region is found).
BuiltRegionCheck BuildRegionCheck(engine::GameObject* camera);

}  // namespace scenes
