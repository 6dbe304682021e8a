// QrCodeGenerator: QR pictures on the display texture.
#include "wallet/QrCodeGenerator.h"

#include <memory>

#include "wallet/QRCodeShare.h"

// Turns a text into a QR picture and hands it to the display texture as a new shared image. A
// failed encode returns false and keeps the old picture; a missing display still returns true.
void QrCodeGenerator::Awake() { ClaimSingleton(false); }

bool QrCodeGenerator::GenerateQrCode(const std::string& text) {
  std::optional<engine::Image> image = wallet::CreateQRCodeImage(text);
  if (!image) return false;
  if (qrCodeDisplay) qrCodeDisplay->image = std::make_shared<engine::Image>(std::move(*image));
  return true;
}

bool QrCodeGenerator::PolaroidQRCode(const std::string& text) {
  std::optional<engine::Image> image = wallet::PolaroidQRCode(text);
  if (!image) return false;
  if (qrCodeDisplay) qrCodeDisplay->image = std::make_shared<engine::Image>(std::move(*image));
  return true;
}
