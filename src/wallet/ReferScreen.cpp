// ReferScreen: the code, the share and the download QR code.
#include "wallet/ReferScreen.h"

#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/WidgetSpecs.h"
#include "wallet/QrCodeGenerator.h"
#include "lobby/ShareCodeManager.h"

// Builds the referral panel and fills it from the game manager. Build creates the widgets with the
// bonus, code and QR picture still empty, wires the share button to the share component and the
// generator to the texture, and registers the screen with the menu if there is one. OnShow then
// writes the current code, bonus and website address into those widgets, so changed values appear
// at its next call.
BuiltRefer ReferScreen::Build(engine::GameObject* panel, MenuManager* menu) {
  BuiltRefer b;
  if (!panel) return b;
  if (engine::GameObject* line = panel->child("Line")) engine::GameObject::Destroy(line);
  const kit::Theme& t = kit::theme();
  auto* screen = panel->AddComponent<ReferScreen>();
  b.screen = screen;
  b.bonus = kit::MakeLabel(panel, {.name = "Bonus", .style = kit::TextStyle::Body, .fontSize = 36, .y = t.Top(400)});
  b.bonus->width = 900;
  b.bonus->maxLines = 3;
  engine::GameObject* codeBox = kit::MakeNode("CodeBox", panel, 0, t.Top(560));
  kit::MakeSprite(codeBox, {.name = "Bg", .sprite = "rounded", .width = 620, .height = 150});
  kit::MakeLabel(codeBox, {.name = "Caption", .text = "YOUR REFERRAL CODE", .style = kit::TextStyle::Caption,
                           .fontSize = 26, .colour = t.dark, .y = 44});
  b.ReferCode = kit::MakeLabel(codeBox, {.name = "ReferCode", .style = kit::TextStyle::Title, .fontSize = 64,
                                         .colour = t.dark, .width = 580, .y = -16});
  auto* share = panel->AddComponent<ShareCodeManager>();
  share->menu = menu;
  b.share = share;
  b.ShareButton = kit::MakeButton(panel, {.name = "ShareButton", .style = kit::Style::Primary, .text = "SHARE CODE",
                                          .width = 520, .height = 110, .y = t.Top(720),
                                          .onClick = engine::Bind(share, &ShareCodeManager::ShareReferral)});
  engine::GameObject* qr = kit::MakeNode("QRCode", panel, 0, t.Top(1060));
  auto* picture = qr->AddComponent<engine::Texture>();
  picture->width = picture->height = 480;
  b.qrCode = picture;
  b.qrCaption = kit::MakeLabel(panel, {.name = "QRCaption", .text = "Scan to download the game",
                                       .style = kit::TextStyle::Caption, .fontSize = 30, .y = t.Top(1330)});
  auto* generator = qr->AddComponent<QrCodeGenerator>();
  // The generator draws into this texture; without the link it would report success and show
  // nothing.
  generator->qrCodeDisplay = picture;
  b.generator = generator;
  // The screen gets a copy of the handles, so this must follow the last assignment to b; OnShow
  // skips widgets whose handle is empty.
  screen->built = b;
  if (menu) menu->AddScreen(screen);
  return b;
}

void ReferScreen::OnShow() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (built.ReferCode) built.ReferCode->text = gm->Referral_code;
  if (built.bonus)
    built.bonus->text = "Invite friends: when one signs up with your code, you both get " +
                        std::to_string(gm->ReferBonus) + " PKR.";
  const bool link = !gm->WebsiteURL.empty();
  if (link && built.generator) built.generator->PolaroidQRCode(gm->WebsiteURL);
  // Drawing can fail even with an address, so the picture node shows only when an image is present
  // too. The caption depends on the address alone.
  if (built.qrCode) built.qrCode->gameObject()->SetActive(link && built.qrCode->image);
  if (built.qrCaption) built.qrCaption->gameObject()->SetActive(link);
}
