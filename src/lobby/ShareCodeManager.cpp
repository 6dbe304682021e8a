// ShareCodeManager: share texts and sharing.
#include "lobby/ShareCodeManager.h"

#include "appstate/GameManager.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "lobby/MenuManager.h"

namespace sharing {

// Builds the invitation texts from GameManager's values and passes them to the platform's share
// action. The room path runs from OnShow, which puts the room's code in the joinNumber label, to
// OnShare, which reads the code back from that label. The referral path needs neither the label
// nor OnShow. Both end in the same sharing function, which differs only in the message shown after
// a copy.
std::string ReferralShareText(const std::string& websiteName, int referBonus, const std::string& referralCode,
                              const std::string& websiteUrl) {
  const std::string bonus = std::to_string(referBonus);
  return "\xF0\x9F\x8E\x89 Join me on " + websiteName + "! \xF0\x9F\x8E\xAE\n\n\xF0\x9F\x92\xB0 Earn " + bonus +
         " PKR Bonus!\n\nUse my referral code while signing up, and both of us will receive " + bonus +
         " PKR as a referral bonus. \xF0\x9F\x8E\x81\n\n\xF0\x9F\x94\x91 Referral Code: " + referralCode +
         "\n\n\xF0\x9F\x93\xB2 Download the App Now:\n" + websiteUrl +
         "\n\n\xF0\x9F\x9A\x80 Start playing, invite friends, and earn exciting rewards!";
}

std::string RoomShareText(const std::string& websiteName, GamePlayType seats, int stakeMoney,
                          const std::string& roomCode, const std::string& websiteUrl) {
  if (roomCode.empty()) return "";
  const std::string type = seats == GamePlayType::two ? "2 Player" : "4 Player";
  return "\xF0\x9F\x94\xA5 I challenge you on " + websiteName + "! \xF0\x9F\x94\xA5\n\n\xF0\x9F\x8E\xAE Match Type: " +
         type + "\n\xF0\x9F\x92\xB0 Entry Fee: " + std::to_string(stakeMoney) +
         " PKR\n\xF0\x9F\x8F\xB7\xEF\xB8\x8F Room Code: " + roomCode +
         "\n\nThink you can beat me? \xF0\x9F\x98\x8E\n\n\xF0\x9F\x93\xB2 Open the app \xE2\x86\x92 Play With Friend "
         "\xE2\x86\x92 Join Room \xE2\x86\x92 Enter the Room Code.\n\n\xF0\x9F\x9A\x80 Download the App:\n" +
         websiteUrl;
}

void ShareText(const std::string& text, MenuManager* menu, const char* copiedMessage) {
  engine::Platform& platform = engine::Platform::Get();
  platform.Share(text, "Referral Code", "Share Via");
  // Finding the text on the clipboard is how a desktop copy is told from a phone's share sheet.
  // The empty text is excluded because it would equal an empty clipboard and announce a copy of
  // nothing.
  if (menu && !text.empty() && platform.Clipboard() == text)
    menu->On_MessagePanel(copiedMessage);
}

}  // namespace sharing

void ShareCodeManager::OnShow() {
  if (!joinNumber) return;
  // Cleared first, so that without an app state the panel does not keep showing the code of an
  // earlier room.
  joinNumber->text.clear();
  if (GameManager* gm = GameManager::Instance()) joinNumber->text = gm->PrivateRoomId;
}

std::string ShareCodeManager::ShareText() const {
  const GameManager* gm = GameManager::Instance();
  // The code comes from the label, not from PrivateRoomId, so what is shared is what the player
  // sees. A code that changes while the panel is open is not picked up until the label is
  // refilled.
  const std::string code = joinNumber ? joinNumber->text : "";
  // Before a room code exists there is nothing to invite to: the shared text is empty.
  if (!gm || code.empty()) return "";
  return sharing::RoomShareText(gm->Websitename, gm->_GamePlayType, gm->RoomStakeMoney, code, gm->WebsiteURL);
}

void ShareCodeManager::OnShare() {
  // Only a record of the match type: the shared text works out its own from the app state. It is
  // updated even when there is no code to share.
  if (const GameManager* gm = GameManager::Instance())
    NumberOfPlayer = gm->_GamePlayType == GamePlayType::two ? "2 Player" : "4 Player";
  const std::string text = ShareText();
  engine::Log("check====================>" + text);
  // The panel's own menu takes precedence over the global one. With neither, the text is still
  // shared but no message appears.
  MenuManager* shown = menu ? menu.get() : MenuManager::Instance();
  sharing::ShareText(text, shown, kCopiedMessage);
}

void ShareCodeManager::ShareReferral() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  MenuManager* shown = menu ? menu.get() : MenuManager::Instance();
  sharing::ShareText(sharing::ReferralShareText(gm->Websitename, gm->ReferBonus, gm->Referral_code, gm->WebsiteURL),
                     shown, kReferralCopiedMessage);
}
