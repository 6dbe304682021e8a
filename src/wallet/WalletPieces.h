// WalletPieces: what the wallet's screens build alike: the stand-in cleared from a panel, the
// sub-screens of a flow, captioned fields and value rows, the message line and the game server's
// connection.
#pragma once

#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/kit/WidgetSpecs.h"
#include "net/SocketIOClient.h"

class MenuManager;

namespace wallet {

// Removes a stand-in panel's line, its buttons and its back button; the title stays.
void ClearStandIn(engine::GameObject* panel);
// A hidden sub-screen of a flow: a node with a "Title" and a "StepIndicator" label.
engine::GameObject* SubScreen(engine::GameObject* panel, const std::string& name, const std::string& step);
// A caption "{caption}_Label" over an input named `name`, both in `column` (names hold no "/",
// which separates the parts of a path).
engine::Handle<engine::Input> Field(engine::GameObject* column, const std::string& name, const std::string& caption,
                                    const std::string& placeholder,
                                    engine::Input::Validation validation = engine::Input::Validation::None,
                                    int limit = 64, engine::Handle<engine::Label>* captionOut = nullptr);
// A row "{name}Row" with the caption on the left and its value label ("Value") on the right.
engine::Handle<engine::Label> ValueRow(engine::GameObject* column, const std::string& name, const std::string& caption,
                                       float width = 900);
// A button of the flows.
engine::Handle<engine::Button> FlowButton(engine::GameObject* parent, const std::string& name, const std::string& text,
                                          kit::Style style, std::function<void()> onClick, float width = 420);

void Say(MenuManager* menu, const std::string& text);
// Hides the message line at once.
void HideMessageLine(MenuManager* menu);
// The app's game server connection, or null.
std::shared_ptr<net::SocketIOClient> GameSocket();

}  // namespace wallet
