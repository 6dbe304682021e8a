// The responsible-play screen and its activity statement under the navigator, each leading to the
// other; the settings popup opens the first.
#pragma once

class MenuManager;

namespace scenes {

void BuildResponsiblePlay(MenuManager* menu);

}  // namespace scenes
