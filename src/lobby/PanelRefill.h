// PanelRefill: a popup the menu built as a stand-in, emptied for the lobby's real content.
#pragma once

#include "engine/GameObject.h"
#include "lobby/kit/Pieces.h"

// The parts of the modal on `panel` (as kit::MakeModal names them), its body emptied but for the
// title. Parts that are missing come back null.
kit::BuiltModal RefillPanel(engine::GameObject* panel);
