// ConnectionStatusView: the strip at the foot of a screen that tells the player about the
// connection to the game server (see ConnectionStatusLine).
#pragma once

#include "engine/GameObject.h"

class ConnectionStatusLine;

namespace scenes {

// Builds the strip under `parent` (hidden until there is something to say) and returns its line.
// While `footer` (the menu's bottom tabs, when given) shows, the strip sits just above it.
ConnectionStatusLine* BuildConnectionStatus(engine::GameObject* parent, engine::GameObject* footer = nullptr);

}  // namespace scenes
