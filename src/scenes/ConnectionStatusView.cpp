// ConnectionStatusView: the connection strip's objects.
#include "scenes/ConnectionStatusView.h"

#include "lobby/ConnectionStatusLine.h"
#include "lobby/kit/Theme.h"
#include "scenes/MenuSceneWidgets.h"

namespace scenes {

// At the very foot of the design screen: below the menu's PLAY button and the online entry's
// step line, and below the board and the match clock.
constexpr float kStripY = -915, kStripHeight = 90;

ConnectionStatusLine* BuildConnectionStatus(engine::GameObject* parent, engine::GameObject* footer) {
  engine::GameObject* holder = ui::Node("ConnectionStatus", parent);
  holder->transform().depth = 60;
  auto* line = holder->AddComponent<ConnectionStatusLine>();
  engine::GameObject* strip = ui::Node("Strip", holder, 0, kStripY);
  ui::AddSprite(strip, "black", 1080, kStripHeight, {0, 0, 0, 0.7f});
  engine::Label* text = ui::AddLabel(ui::Node("Text", strip), "", 32, line->troubleColour, true, false, 1020);
  line->strip = engine::Handle<engine::GameObject>(strip);
  line->text = engine::Handle<engine::Label>(text);
  strip->SetActive(false);
  if (footer) {
    line->keepAbove = engine::Handle<engine::GameObject>(footer);
    line->raisedY = kit::theme().Bottom(kit::theme().footerHeight + kStripHeight / 2);
  }
  return line;
}

}  // namespace scenes
