// ReferScreen: refer and earn (menu screen 10): the player's referral code, the bonus it earns, the
// share button, and a QR code of the game's download address for a friend beside the player.
#pragma once

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"

class MenuManager;
class ReferScreen;
class ShareCodeManager;
class QrCodeGenerator;

struct BuiltRefer {
  engine::Handle<ReferScreen> screen;
  engine::Handle<engine::Label> ReferCode, bonus, qrCaption;
  engine::Handle<engine::Button> ShareButton;
  engine::Handle<engine::Texture> qrCode;
  engine::Handle<ShareCodeManager> share;
  engine::Handle<QrCodeGenerator> generator;
};

class ReferScreen : public kit::Screen {
 public:
  static BuiltRefer Build(engine::GameObject* panel, MenuManager* menu);
  void OnShow() override;
  BuiltRefer built;
};
