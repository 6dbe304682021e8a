// ShareCodeManager: the code label and the invitation's way out.
#include "lobby/ShareCodeManager.h"

#include "appstate/GameManager.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "lobby/MenuManager.h"
#include "lobby/PrivateRoom.h"

void ShareCodeManager::OnEnable() {
  if (!joinNumber) return;
  joinNumber->text = "";
  if (const GameManager* gm = GameManager::Instance()) joinNumber->text = gm->PrivateRoomId;
}

std::string ShareCodeManager::ShareText() const {
  const GameManager* gm = GameManager::Instance();
  if (!gm || !joinNumber) return "";
  return private_room::ShareText(joinNumber->text, gm->_GamePlayType, gm->RoomStakeMoney, gm->Websitename,
                                 gm->WebsiteURL);
}

void ShareCodeManager::OnShare() {
  const std::string text = ShareText();
  engine::Log("check====================>" + text);
  engine::Platform& platform = engine::Platform::Get();
  platform.Share(text, private_room::kShareSubject, private_room::kShareChooser);
  // Where the platform has no share sheet it copies the text; the player is told.
  if (!text.empty() && platform.Clipboard() == text)
    if (MenuManager* menu = MenuManager::Instance()) menu->On_MessagePanel(kCopiedMessage);
}
