// ShareCodeManager: the texts a player shares (the referral invitation, a private room's code) and
// the sharing itself: the phone's share sheet, or on a desktop the clipboard, said on the message line.
#pragma once

#include <string>

#include "appstate/Enums.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"

class GameManager;
class MenuManager;

namespace sharing {

std::string ReferralShareText(const std::string& websiteName, int referBonus, const std::string& referralCode,
                              const std::string& websiteUrl);
// Two seats share "2 Player"; every other seat count "4 Player". An empty code: an empty text.
std::string RoomShareText(const std::string& websiteName, GamePlayType seats, int stakeMoney,
                          const std::string& roomCode, const std::string& websiteUrl);
// Hands the text to the platform's share action (subject "Referral Code", chooser "Share Via"). Where
// the platform shares by the clipboard, the message line says so with `copiedMessage`.
void ShareText(const std::string& text, MenuManager* menu, const char* copiedMessage);

}  // namespace sharing

// The room-code share panel: joinNumber shows the room's code; OnShare shares the invitation.
class ShareCodeManager : public kit::Screen {
 public:
  static constexpr const char* kCopiedMessage = "Room code copied. Paste it to your friends to invite them.";
  static constexpr const char* kReferralCopiedMessage = "Copied to the clipboard: paste it wherever you want to share it.";

  engine::Handle<engine::Label> joinNumber;
  engine::Handle<MenuManager> menu;
  // The match type as last shared ("2 Player" or "4 Player").
  std::string NumberOfPlayer;

  void OnShow() override;
  // Shares the invitation to the shown room code (an empty text while there is none).
  void OnShare();
  // The text OnShare shares now.
  std::string ShareText() const;
  // The referral invitation of the signed-in player.
  void ShareReferral();
};
