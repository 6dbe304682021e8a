// The responsible-play screens of the menu scene.
#include "scenes/ResponsiblePlayPanels.h"

#include "lobby/MenuManager.h"
#include "profile/RealityCheck.h"
#include "profile/ResponsiblePlayScreen.h"
#include "wallet/ActivityStatementScreen.h"

namespace scenes {

// Builds the responsible-play screen, its activity statement and the reality check under the
// navigator, and does nothing for a null menu.
void BuildResponsiblePlay(MenuManager* menu) {
  if (!menu) return;
  engine::GameObject* panels = menu->gameObject();
  BuiltActivityStatement statement = ActivityStatementScreen::Build(panels, menu);
  engine::Handle<MenuManager> m(menu);
  BuiltResponsiblePlay play = ResponsiblePlayScreen::Build(
      panels, menu, [m, s = statement.root] { ActivityStatementScreen::Open(m.get(), s.get()); });
  // Set last because the two screens need each other: the statement's root had to exist for the
  // opener above.
  statement.screen->back = [m, p = play.root] { ResponsiblePlayScreen::Open(m.get(), p.get()); };
  RealityCheck::Build(panels, menu);
}

}  // namespace scenes
