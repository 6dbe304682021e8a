// Screen: showing and hiding a screen's object.
#include "lobby/kit/Screen.h"

#include "engine/GameObject.h"

namespace kit {

void Screen::Show() { gameObject()->SetActive(true); }

void Screen::Hide() { gameObject()->SetActive(false); }

bool Screen::shown() const { return gameObject() && gameObject()->activeInHierarchy(); }

}  // namespace kit
