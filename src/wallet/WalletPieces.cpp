// WalletPieces: shared builders of the wallet's screens.
#include "wallet/WalletPieces.h"

#include "appstate/SocketManager.h"
#include "lobby/MenuManager.h"

namespace wallet {

using engine::GameObject;

void ClearStandIn(GameObject* panel) {
  if (!panel) return;
  // Children are looked up by name and missing ones are skipped, so a panel that holds none of the
  // three is left as it is.
  for (const char* standIn : {"Line", "Body", "Back"})
    if (GameObject* o = panel->child(standIn)) GameObject::Destroy(o);
}

GameObject* SubScreen(GameObject* panel, const std::string& name, const std::string& step) {
  GameObject* screen = kit::MakeNode(name, panel);
  kit::MakeLabel(screen, {.name = "StepIndicator", .text = step, .style = kit::TextStyle::Caption, .fontSize = 30,
                          .y = kit::theme().Top(320)});
  // Starts hidden; the flow that owns the sub-screen has to activate it.
  screen->SetActive(false);
  return screen;
}

engine::Handle<engine::Input> Field(GameObject* column, const std::string& name, const std::string& caption,
                                    const std::string& placeholder, engine::Input::Validation validation, int limit,
                                    engine::Handle<engine::Label>* captionOut) {
  // Added before the input so that it comes first in the column. Its name is made from the
  // caption, not from `name`, so two fields with one caption in the same column get labels of the
  // same name.
  engine::Handle<engine::Label> label = kit::MakeLabel(column, {.name = caption + "_Label", .text = caption, .style = kit::TextStyle::Caption,
                          .fontSize = 30, .width = 860, .align = engine::Label::Align::Left});
  // Lets a caller change the caption later; null means it is not wanted.
  if (captionOut) *captionOut = label;
  return kit::MakeInput(column, {.name = name, .placeholder = placeholder, .characterLimit = limit,
                                 .validation = validation, .width = 880, .height = 96});
}

engine::Handle<engine::Label> ValueRow(GameObject* column, const std::string& name, const std::string& caption,
                                       float width) {
  GameObject* row = kit::MakeNode(name + "Row", column);
  // MakeNode is given no size, so the row gets a Widget that states its width and height.
  auto* area = row->AddComponent<engine::Widget>();
  area->width = width;
  area->height = 64;
  // Each label is 20 narrower than half the row and sits a quarter of the width off the centre.
  // For a width of 860 that is 410 wide at x -215 and 215, which leaves a gap of 20 in the middle.
  kit::MakeLabel(row, {.name = "Caption", .text = caption, .style = kit::TextStyle::Caption, .fontSize = 32,
                       .width = width / 2 - 20, .x = -width / 4, .align = engine::Label::Align::Left});
  return kit::MakeLabel(row, {.name = "Value", .style = kit::TextStyle::Body, .fontSize = 32, .width = width / 2 - 20,
                              .x = width / 4, .align = engine::Label::Align::Right});
}

engine::Handle<engine::Button> FlowButton(GameObject* parent, const std::string& name, const std::string& text,
                                          kit::Style style, std::function<void()> onClick, float width) {
  return kit::MakeButton(parent, {.name = name, .style = style, .text = text, .width = width, .height = 100,
                                  .fontSize = 34, .onClick = std::move(onClick)});
}

void Say(MenuManager* menu, const std::string& text) {
  // Without a menu the message is dropped, so callers can pass their handle's pointer untested.
  if (menu) menu->On_MessagePanel(text);
}

void HideMessageLine(MenuManager* menu) {
  if (menu && menu->messagePanel) menu->messagePanel->SetActive(false);
}

std::shared_ptr<net::SocketIOClient> GameSocket() {
  SocketManager* sm = SocketManager::Instance();
  // Callers must test the result before use. While they hold the returned pointer, the client
  // stays alive.
  return sm ? sm->GetSocketIOComponent() : nullptr;
}

}  // namespace wallet
