// SeatProfileView: what a seat's profile popup offers to the seats; the profile screen implements it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "appstate/Records.h"
#include "engine/Component.h"
#include "engine/Image.h"

namespace engine {
class GameObject;
}

// On the scene object "UI Root/Camera/UserProfilePanel". Without one, the seats write the name and
// a line of detail into the panel's "Name" and "Info" labels.
class SeatProfileView : public engine::Component {
 public:
  // A seated person's profile as the server gave it.
  virtual void ShowPlayer(const UserDetail& detail, std::shared_ptr<engine::Image> photo) = 0;
  // A computer seat: its name and the plain statement that it is a computer player.
  virtual void ShowComputerPlayer(const std::string& name) = 0;
};

// The panel's "Name" label gets `name`, its "Info" label `info` (when they exist).
void FillProfileFallback(engine::GameObject* panel, std::string_view name, std::string_view info);
