// AccountScreen: filled from the app state each time it shows.
#include "profile/AccountScreen.h"

#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "engine/Bind.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/WidgetSpecs.h"
#include "profile/ProfileText.h"

namespace {
using engine::GameObject;
using engine::Handle;

// Lays out the profile tab in code and refreshes it from the game state. Build() creates the
// widgets, attaches the screen component, gives it the handles and registers it with the menu.
// OnShow() then changes only texts, images and button state through those handles. The buttons
// that lead to a numbered menu screen share one helper, which binds the number to SwitchScreen().
Handle<engine::Button> Jump(GameObject* row, const std::string& name, const std::string& text, MenuManager* menu,
                            int screen) {
  return kit::MakeButton(row, {.name = name, .style = kit::Style::Secondary, .text = text, .width = 300,
                               .height = 90, .fontSize = 28,
                               .onClick = engine::Bind(menu, &MenuManager::SwitchScreen, screen)});
}
}  // namespace

BuiltAccount AccountScreen::Build(GameObject* panel, MenuManager* menu) {
  BuiltAccount b;
  if (!panel) return b;
  for (const char* standIn : {"Line", "Body"})
    if (GameObject* o = panel->child(standIn)) GameObject::Destroy(o);
  const kit::Theme& t = kit::theme();
  b.UserProfileImage = MakeAvatar(panel, "UserProfileImage", 200, t.Top(400));
  b.UserName = kit::MakeLabel(panel, {.name = "UserName", .style = kit::TextStyle::Heading, .fontSize = 44,
                                      .width = 900, .y = t.Top(540)});
  b.UserMobile = kit::MakeLabel(panel, {.name = "UserMobile", .style = kit::TextStyle::Caption, .fontSize = 34,
                                        .width = 900, .y = t.Top(600)});
  GameObject* kycPlace = kit::MakeNode("Kyc", panel, 0, t.Top(690));
  b.kyc = KycStatusView::Build(kycPlace, menu);
  engine::Handle<engine::Layout> stats = kit::MakeColumn(panel, {.name = "Statistics", .spacing = 8, .y = t.Top(1020)});
  // An empty UserDetail supplies the captions here. OnShow() fills in the values by position, so
  // both calls have to yield the rows in the same order.
  for (const auto& [text, value] : StatisticsRows(UserDetail{}))
    b.statistics.push_back(kit::MakeListRow(stats->gameObject(), {.name = text, .text = text, .value = value,
                                                                  .width = 900, .height = 64}));
  stats->Reposition();
  // The three button rows are 110 apart, which leaves a gap of 20 between buttons 90 high.
  GameObject* rowA = kit::MakeRow(panel, {.name = "Buttons", .spacing = 20, .y = t.Bottom(540)})->gameObject();
  b.editProfile = kit::MakeButton(rowA, {.name = "EditProfile", .style = kit::Style::Primary, .text = "EDIT PROFILE",
                                         .width = 300, .height = 90, .fontSize = 28,
                                         .onClick = engine::Bind(menu, &MenuManager::ShowEditProfileScreen)});
  b.KycButton = Jump(rowA, "KycButton", "IDENTITY CHECK", menu, 3);
  b.GameHistoryButton = Jump(rowA, "GameHistoryButton", "GAME HISTORY", menu, 18);
  GameObject* rowB = kit::MakeRow(panel, {.name = "MoreButtons", .spacing = 20, .y = t.Bottom(430)})->gameObject();
  b.WalletBalanceButton = Jump(rowB, "WalletBalanceButton", "WALLET", menu, 2);
  b.SoundScreen = Jump(rowB, "SoundScreen", "SOUND", menu, 13);
  b.AboutUsButton = Jump(rowB, "AboutUsButton", "ABOUT US", menu, 11);
  GameObject* rowC = kit::MakeRow(panel, {.name = "HelpButtons", .spacing = 20, .y = t.Bottom(320)})->gameObject();
  b.CustomerSupportButton = Jump(rowC, "CustomerSupportButton", "SUPPORT", menu, 12);
  // Done once the rows have all their buttons, so the layout works on the full set.
  for (GameObject* row : {rowA, rowB, rowC}) row->GetComponent<engine::Layout>()->Reposition();
  auto* screen = panel->AddComponent<AccountScreen>();
  b.screen = screen;
  // The screen keeps its own copy of the handles: anything set in `b` after this line would not
  // reach it.
  screen->built = b;
  if (menu) menu->AddScreen(screen);
  return b;
}

void AccountScreen::OnShow() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (built.UserName) built.UserName->text = gm->UserName;
  if (built.UserMobile) built.UserMobile->text = PhoneWithPrefix(gm->UserPhone);
  const auto rows = StatisticsRows(OwnDetail(*gm));
  // Stops at the shorter of the two lists, so a surplus row keeps its old value.
  for (size_t i = 0; i < rows.size() && i < built.statistics.size(); ++i)
    if (built.statistics[i].value) built.statistics[i].value->text = rows[i].second;
  if (built.KycButton) {
    const bool open = gm->CanOpenKycPanel();
    built.KycButton->isEnabled = open;
    // 140 / 255 is about 0.55, so the button looks dimmed while it is disabled.
    built.KycButton->SetAlpha(open ? 1.0f : 140.0f / 255.0f);
  }
  // The picture already in memory shows at once; the download below replaces it when it arrives.
  if (built.UserProfileImage && gm->AvatarImage) built.UserProfileImage->image = gm->AvatarImage;
  if (!gm->AvatarURL.empty())
    if (Global* global = Global::Instance())
      global->DownloadImageFromURL(gm->AvatarURL, [image = built.UserProfileImage](std::shared_ptr<engine::Image> i) {
        if (image) image->image = std::move(i);
      });
}
