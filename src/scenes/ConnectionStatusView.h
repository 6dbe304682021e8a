// ConnectionStatusView: the strip at the foot of a screen that tells the player about the
// connection to the game server (see ConnectionStatusLine).
#pragma once

#include "engine/GameObject.h"

class ConnectionStatusLine;

namespace scenes {

// Builds the strip under `parent` (hidden until there is something to say) and returns its line.
ConnectionStatusLine* BuildConnectionStatus(engine::GameObject* parent);

}  // namespace scenes
