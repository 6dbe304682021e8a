// Push availability names.
#include "engine/PushService.h"

namespace engine {

// Maps each availability value to its enumerator's spelling. The views point at string literals,
// so they stay valid for the whole run.
std::string_view ToString(PushAvailability availability) {
  switch (availability) {
    case PushAvailability::Available: return "Available";
    case PushAvailability::UnavailableDisabled: return "UnavailableDisabled";
    case PushAvailability::UnavailableInvalid: return "UnavailableInvalid";
    case PushAvailability::UnavailableMissing: return "UnavailableMissing";
    case PushAvailability::UnavailablePermission: return "UnavailablePermission";
    case PushAvailability::UnavailableUpdating: return "UnavailableUpdating";
    case PushAvailability::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
    case PushAvailability::UnavailableOther: return "UnavailableOther";
  }
  // The switch has no default, which lets compilers warn about an unhandled enumerator; a value
  // outside the enum ends up here.
  return "UnavailableOther";
}

}  // namespace engine
