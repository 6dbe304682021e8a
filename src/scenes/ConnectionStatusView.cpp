// ConnectionStatusView: the connection strip's objects.
#include "scenes/ConnectionStatusView.h"

#include "lobby/ConnectionStatusLine.h"
#include "scenes/MenuSceneWidgets.h"

namespace scenes {

// At the very foot of the design screen: below the menu's PLAY button and the online entry's
// step line, and below the board and the match clock.
constexpr float kStripY = -915;

ConnectionStatusLine* BuildConnectionStatus(engine::GameObject* parent) {
  engine::GameObject* holder = ui::Node("ConnectionStatus", parent);
  holder->transform().depth = 60;
  auto* line = holder->AddComponent<ConnectionStatusLine>();
  engine::GameObject* strip = ui::Node("Strip", holder, 0, kStripY);
  ui::AddSprite(strip, "black", 1080, 90, {0, 0, 0, 0.7f});
  engine::Label* text = ui::AddLabel(ui::Node("Text", strip), "", 32, line->troubleColour, true, false, 1020);
  line->strip = engine::Handle<engine::GameObject>(strip);
  line->text = engine::Handle<engine::Label>(text);
  strip->SetActive(false);
  return line;
}

}  // namespace scenes
