// Names of the enumerations that travel by name.
#include "appstate/Enums.h"

std::string_view LoginModeName(LOGIN_MODE mode) {
  switch (mode) {
    case LOGIN_MODE::google: return "google";
    case LOGIN_MODE::phone: return "phone";
    case LOGIN_MODE::none: break;
  }
  return "none";
}
