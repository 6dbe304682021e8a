// QrCodeGenerator: draws a text as a QR code on its display texture. One per app (a second one
// destroys itself).
#pragma once

#include <string>

#include "engine/Handle.h"
#include "engine/Singleton.h"
#include "engine/Widgets.h"

class QrCodeGenerator : public engine::Singleton<QrCodeGenerator> {
 public:
  engine::Handle<engine::Texture> qrCodeDisplay;

  void Awake() override;
  // The text's code at its minimum size on qrCodeDisplay (left as it was when none could be made).
  bool GenerateQrCode(const std::string& text);
  // The fixed 480 x 480 drawing (400 x 400 and 40 pixels of white all round) on qrCodeDisplay.
  bool PolaroidQRCode(const std::string& text);
};
