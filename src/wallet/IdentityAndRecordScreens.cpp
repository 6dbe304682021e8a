// IdentityAndRecordScreens: one builder per screen, each into its stand-in's panel.
#include "wallet/IdentityAndRecordScreens.h"

#include "lobby/MenuManager.h"
#include "wallet/CninFlowController.h"
#include "wallet/HistoryControllers.h"
#include "wallet/KYCManager.h"
#include "wallet/KycScreen.h"
#include "wallet/ReferScreen.h"
#include "wallet/SubmitButton.h"

// Gives each builder the panel at its fixed index in the menu's screen list, so the indices must
// agree with those passed to SwitchScreen, such as 4 and 5 in the identity check. KYCManager takes
// only the menu, because it finds its popup there; a null menu builds nothing.
void BuildIdentityAndRecordScreens(MenuManager* menu) {
  if (!menu) return;
  auto screen = [menu](int index) { return menu->allScreens[index].get(); };
  KycScreen::Build(screen(3), menu);
  CninFlowController::Build(screen(4), menu);
  SubmitButton::Build(screen(5), menu, "PanCard");
  LeaderBoardController::Build(screen(6), menu);
  ReferScreen::Build(screen(10), menu);
  WithdrawHistoryController::Build(screen(16), menu);
  DepositHistoryController::Build(screen(17), menu);
  GameHistoryController::Build(screen(18), menu);
  KYCManager::Build(menu);
}
