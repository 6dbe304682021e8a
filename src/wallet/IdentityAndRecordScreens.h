// IdentityAndRecordScreens: fills the menu's identity check screens (3, 4, 5 and the KYCPanel
// popup), the histories (16, 17, 18), the leaderboard (6) and refer and earn (10).
#pragma once

class MenuManager;

void BuildIdentityAndRecordScreens(MenuManager* menu);
