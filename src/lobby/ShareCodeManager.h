// ShareCodeManager: the room code of a private room and its share button: the invitation text goes
// to the platform's share sheet (the desktop copies it to the clipboard, and the message line says so).
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"

class ShareCodeManager : public engine::Component {
 public:
  static constexpr const char* kCopiedMessage = "Room code copied. Paste it to your friends to invite them.";

  // The code shown: PrivateRoomId, each time the area is shown.
  void OnEnable() override;
  // Shares the invitation for the shown code (an empty text while there is none).
  void OnShare();
  // The text OnShare shares now.
  std::string ShareText() const;

  engine::Handle<engine::Label> joinNumber;
};
