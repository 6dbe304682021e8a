// HomePanels: the home screen's contents, the wallet panel with its history, and the home's popups.
#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "engine/Layout.h"
#include "engine/Platform.h"
#include "lobby/HomeManager.h"
#include "lobby/LoginManager.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

using engine::GameObject;

// Builds the home screen, the wallet panel with its history list, and the update and
// account-blocked popups, and gives HomeManager handles to the pieces it keeps fresh. Small makers
// produce single boxes and rows. The ones for advertisements, offers, history rows and the update
// popup are also stored on the manager as prefabs, so it can make more of them later. Build
// creates the manager on an inactive object, fills the panels, binds buttons to the manager's
// operations and activates the object last. Home and wallet share one list of balance labels, so
// one refresh serves both screens.
const kit::Theme& T() { return kit::theme(); }

// Home lies between the navigator's header and its bottom tabs, which show over it: the y of a
// centre `inset` below the header, or above the tabs.
float BelowHeader(float inset) { return T().Top(T().headerHeight + inset); }
float AboveFooter(float inset) { return T().Bottom(T().footerHeight + inset); }

// The picture fills the whole screen and blocks input, so a tap that misses every button stops
// here instead of reaching a screen underneath.
void Backdrop(GameObject* panel) {
  kit::MakeSprite(panel, {.name = "Bg", .sprite = "screen_bg", .width = T().screenWidth, .height = T().screenHeight,
                          .blocksInput = true});
}

// One balance: a caption over its value, on a rounded box.
engine::Handle<engine::Label> BalanceBox(GameObject* row, const std::string& name, const std::string& caption) {
  // The caption sits above the centre and the value below it. Only the value label is returned,
  // because it is the part whose text changes; callers pair it with a balance number in
  // balanceLabels.
  GameObject* box = kit::MakeSprite(row, {.name = name, .sprite = "rounded", .width = 320, .height = 170,
                                          .colour = {0.05f, 0.05f, 0.2f, 0.7f}})
                        ->gameObject();
  kit::MakeLabel(box, {.name = "Caption", .text = caption, .style = kit::TextStyle::Caption, .colour = T().gold, .y = 40});
  return kit::MakeLabel(box, {.name = "Value", .text = "0", .style = kit::TextStyle::Value, .fontSize = 48, .y = -24});
}

// Serves both as the maker behind updateAppPrefab and for the one popup Build makes at once, so
// both look and behave alike. It depends on nothing but its parent.
GameObject* MakeUpdatePopup(GameObject* parent) {
  kit::BuiltModal modal = kit::MakeModal(parent, {.name = "updateAppPopup", .title = "App Update", .width = 840, .height = 520});
  kit::MakeLabel(modal.body->gameObject(), {.name = "Text", .text = "An App Update is out: please get the new version.",
                                            .style = kit::TextStyle::Body, .width = 760});
  // The address is read from the game state at the moment of the tap, not when the popup is built,
  // so a link the server gives later is still the one opened.
  kit::MakeButton(modal.body->gameObject(), {.name = "Update", .style = kit::Style::Primary, .text = "UPDATE", .onClick = [] {
                                               if (GameManager* gm = GameManager::Instance())
                                                 engine::Platform::Get().OpenURL(gm->WebsiteURL);
                                             }});
  // The close button's callback keeps a handle of its own. It is tested before use, so a tap after
  // the popup is destroyed does nothing.
  engine::Handle<GameObject> root = modal.root;
  if (modal.close) modal.close->AddOnClick([root] {
    if (root) root->SetActive(false);
  });
  // The text and the button were added after the body was made, so the layout has to be run again
  // to stack them.
  modal.body->Reposition();
  return modal.root.get();
}

// One advertisement: the button sits on the item itself and the picture on a child of the same 940
// by 180 size, so the whole picture is the tap area. The placeholder stands in until a picture is
// set.
GameObject* MakeAdItem(GameObject* parent) {
  GameObject* item = kit::MakeNode("Ad", parent);
  auto* button = item->AddComponent<engine::Button>();
  button->width = 940;
  button->height = 180;
  GameObject* picture = kit::MakeNode("Picture", item);
  auto* texture = picture->AddComponent<engine::Texture>();
  texture->width = 940;
  texture->height = 180;
  texture->placeholder = "panel";
  return item;
}

// One deposit offer with both texts blank, to be filled per offer. The button has the same 300 by
// 150 size as its background, so the tap area matches what is seen.
GameObject* MakeOfferItem(GameObject* parent) {
  GameObject* item = kit::MakeNode("Offer", parent);
  kit::MakeSprite(item, {.name = "Bg", .sprite = "button_orange", .width = 300, .height = 150});
  kit::MakeLabel(item, {.name = "bid_value", .text = "", .style = kit::TextStyle::Heading, .colour = T().white, .y = 22});
  kit::MakeLabel(item, {.name = "extra_amount", .text = "", .style = kit::TextStyle::Caption, .y = -36});
  auto* button = item->AddComponent<engine::Button>();
  button->width = 300;
  button->height = 150;
  return item;
}

// The child names and their nesting are part of the contract with whoever fills a row. Two labels
// are called "value", the amount under Items and the detail under on/DepTitle, so a search by name
// must start from the right branch.
GameObject* MakeHistoryRow(GameObject* parent) {
  GameObject* row = kit::MakeNode("Row", parent);
  kit::MakeSprite(row, {.name = "Bg", .sprite = "rounded", .width = 960, .height = 120, .colour = {0.05f, 0.05f, 0.2f, 0.75f}});
  GameObject* items = kit::MakeNode("Items", row);
  GameObject* date = kit::MakeNode("MonthDate", items, -420, 0);
  kit::MakeLabel(date, {.name = "date", .style = kit::TextStyle::Heading, .y = 16});
  kit::MakeLabel(date, {.name = "month", .style = kit::TextStyle::Caption, .y = -26});
  kit::MakeLabel(items, {.name = "title", .style = kit::TextStyle::Body, .width = 360, .x = -160, .y = 20,
                         .align = engine::Label::Align::Left});
  kit::MakeLabel(items, {.name = "playmode", .style = kit::TextStyle::Caption, .width = 360, .x = -160, .y = -28,
                         .align = engine::Label::Align::Left});
  GameObject* time = kit::MakeNode("Time", items, 130, -28);
  kit::MakeLabel(time, {.name = "time", .style = kit::TextStyle::Caption});
  kit::MakeLabel(items, {.name = "value", .style = kit::TextStyle::Value, .fontSize = 36, .width = 300, .x = 300, .y = 16});
  kit::MakeLabel(items, {.name = "EntryFees", .style = kit::TextStyle::Caption, .width = 300, .x = 300, .y = -30});
  // The detail part lies 120 below the row's centre, which is exactly one row height, so it falls
  // below the row rather than over its texts. It starts hidden.
  GameObject* on = kit::MakeNode("on", row, 0, -120);
  GameObject* detail = kit::MakeNode("DepTitle", on);
  kit::MakeLabel(detail, {.name = "value", .style = kit::TextStyle::Body});
  on->SetActive(false);
  return row;
}

engine::Grid* AddGrid(GameObject* o, int columns, float w, float h) {
  auto* grid = o->AddComponent<engine::Grid>();
  grid->columns = columns;
  grid->cellWidth = w;
  grid->cellHeight = h;
  return grid;
}

// Fills the wallet and registers its parts on the manager as well as in the result. It appends to
// balanceLabels after Build has added the home labels; the order does not matter, because each
// entry carries its own balance number.
void BuildWallet(GameObject* camera, HomeManager* home, BuiltHome& b) {
  GameObject* wallet = FindOrMakePanel(camera, "WalletPanel");
  // Home gets depth 30 when Build makes it, so 32 puts the wallet in front of it.
  wallet->transform().depth = 32;
  b.walletPanel = wallet;
  Backdrop(wallet);
  kit::BuiltHeader header = kit::MakeHeader(wallet, {.name = "Header", .title = "WALLET",
                                                     .onBack = engine::Bind(home, &HomeManager::CloseWallet)});
  b.walletBack = header.back;
  GameObject* row = kit::MakeRow(wallet, {.name = "Balances", .spacing = 24, .y = T().Top(330)})->gameObject();
  b.walletPoints = BalanceBox(row, "Points", "DEPOSIT");
  b.walletWinnings = BalanceBox(row, "Winnings", "WINNINGS");
  b.walletBonus = BalanceBox(row, "Bonus", "BONUS");
  b.walletWithdraw = kit::MakeButton(wallet, {.name = "Withdrawbtn", .style = kit::Style::Accent, .text = "WITHDRAW",
                                              .y = T().Top(520), .onClick = engine::Bind(home, &HomeManager::OnClick_Withdraw)});
  kit::MakeLabel(wallet, {.name = "HistoryTitle", .text = "HISTORY", .style = kit::TextStyle::Heading, .y = T().Top(650)});
  engine::Handle<engine::Label> empty = kit::MakeLabel(wallet, {.name = "EmptyHistory", .text = "No deposits, withdrawals or games yet.",
                                                               .style = kit::TextStyle::Body, .colour = T().muted, .y = T().Top(760)});
  // Hidden until a history answer turns out empty. It takes nearly the same place as the first row
  // of the list, so the message and rows are not meant to show together.
  empty->gameObject()->SetActive(false);
  home->emptyHistory = empty->gameObject();
  GameObject* list = kit::MakeNode("TransactionTF", wallet, 0, T().Top(750));
  // One column of cells 136 high for rows 120 high, which leaves a gap of 16 between neighbouring
  // rows.
  AddGrid(list, 1, 960, 136);
  b.TransactionTF = list;
  home->WalletPanel = wallet;
  home->TransactionTF = list;
  home->TransItem = MakeHistoryRow;
  // The numbers choose the balance: 0 points, 1 winnings, 2 bonus. They must agree with the ones
  // used for the home labels, or a box would show another balance under its caption.
  home->balanceLabels.emplace_back(b.walletPoints, 0);
  home->balanceLabels.emplace_back(b.walletWinnings, 1);
  home->balanceLabels.emplace_back(b.walletBonus, 2);
  // Hidden once everything is in place. The handles stored above are how the manager reaches the
  // panel and its list from then on.
  wallet->SetActive(false);
}

}  // namespace

BuiltHome HomeManager::Build(GameObject* camera) {
  BuiltHome b;
  GameObject* node = kit::MakeNode("HomeManager", camera->root());
  // Inactive while it is being built, so the manager does not start working with handles that are
  // still empty. The matching activation is the last step before the return.
  node->SetActive(false);
  auto* home = node->AddComponent<HomeManager>();
  b.manager = home;
  bool made = false;
  GameObject* panel = FillPanel(camera, "HomePanel", &made);
  // Only a panel made here gets a depth; one already in the scene keeps the depth it was given
  // there.
  if (made) panel->transform().depth = 30;
  b.panel = panel;
  home->HomePanel = panel;
  Backdrop(panel);

  // Who is signed in, and the way out.
  GameObject* top = kit::MakeNode("Top", panel, 0, BelowHeader(70));
  GameObject* avatar = kit::MakeNode("Avatar", top, T().Left(110) + 20, 0);
  auto* picture = avatar->AddComponent<engine::Texture>();
  picture->width = picture->height = 120;
  picture->placeholder = "avatar_default";
  home->avatarPicture = picture;
  // The avatar opens the profile panel.
  b.avatar = avatar->AddComponent<engine::Button>();
  b.avatar->AddOnClick([] {
    // The menu is looked up on each tap, so it may be created after this screen. Without a menu or
    // a profile panel the tap does nothing.
    if (MenuManager* m = MenuManager::Instance(); m && m->ProfilePanel) m->On_Panel(m->ProfilePanel.get());
  });
  b.name = kit::MakeLabel(top, {.name = "UserName", .text = "Player", .style = kit::TextStyle::Heading, .width = 520,
                                .x = -60, .align = engine::Label::Align::Left});
  b.signOut = kit::MakeButton(top, {.name = "LogOutButton", .style = kit::Style::Danger, .text = "SIGN OUT", .width = 260,
                                    .height = 96, .fontSize = 32, .x = T().Right(160),
                                    .onClick = engine::Bind(home, &HomeManager::OnClick_SignOut)});
  home->nameLabel = b.name;

  // Balances, as the server last gave them.
  GameObject* balances = kit::MakeRow(panel, {.name = "Balances", .spacing = 24, .y = BelowHeader(225)})->gameObject();
  b.points = BalanceBox(balances, "Points", "DEPOSIT");
  b.winnings = BalanceBox(balances, "Winnings", "WINNINGS");
  b.bonus = BalanceBox(balances, "Bonus", "BONUS");
  home->balanceLabels.emplace_back(b.points, 0);
  home->balanceLabels.emplace_back(b.winnings, 1);
  home->balanceLabels.emplace_back(b.bonus, 2);
  GameObject* money = kit::MakeRow(panel, {.name = "Money", .spacing = 40, .y = BelowHeader(370)})->gameObject();
  b.wallet = kit::MakeButton(money, {.name = "WalletButton", .style = kit::Style::Secondary, .text = "WALLET",
                                     .width = 380, .height = 100, .onClick = engine::Bind(home, &HomeManager::OnClick_Wallet)});
  b.withdraw = kit::MakeButton(money, {.name = "Withdrawbtn", .style = kit::Style::Accent, .text = "WITHDRAW",
                                       .width = 380, .height = 100, .onClick = engine::Bind(home, &HomeManager::OnClick_Withdraw)});

  // The advertisement strip.
  GameObject* ads = kit::MakeNode("transImgAd", panel, 0, BelowHeader(530));
  AddGrid(ads, 0, 960, 200);
  b.transImgAd = ads;
  home->transImgAd = ads;
  home->imageAdmobItem = MakeAdItem;

  // The ways into a match.
  GameObject* modes = kit::MakeNode("Modes", panel, 0, -25);
  // Places one mode button relative to the Modes node and binds it to an operation of the manager.
  // Buttons 460 wide centred at -245 and 245 cover -475 to -15 and 15 to 475, which leaves a gap
  // of 30 and matches the 950 width of the jackpot button below.
  auto mode = [&](const char* name, const char* text, kit::Style style, float x, float y, void (HomeManager::*op)()) {
    return kit::MakeButton(modes, {.name = name, .style = style, .text = text, .width = 460, .height = 150, .fontSize = 44,
                                   .x = x, .y = y, .onClick = engine::Bind(home, op)});
  };
  b.playOnline = mode("PlayOnline", "PLAY ONLINE", kit::Style::Primary, -245, 110, &HomeManager::OnClick_OnlineMode);
  b.playWithFriends = mode("PlaywithFriend", "PLAY WITH FRIENDS", kit::Style::Special, 245, 110, &HomeManager::OnClick_PrivateRoomMode);
  b.vsComputer = mode("VsComputer", "VS COMPUTER", kit::Style::Secondary, -245, -55, &HomeManager::OnClick_VsComputerMode);
  b.passAndPlay = mode("PassAndPlay", "PASS & PLAY", kit::Style::Accent, 245, -55, &HomeManager::OnClick_OfflineMode);
  // Unlike the four modes above, this goes to the menu and not to the home manager, so it needs no
  // bound operation.
  b.jackpots = kit::MakeButton(modes, {.name = "Jackpots", .style = kit::Style::Danger, .text = "JACKPOTS & CONTESTS",
                                       .width = 950, .height = 80, .fontSize = 36, .y = -180,
                                       .onClick = [] {
                                         if (MenuManager* m = MenuManager::Instance()) m->ClickedOnJackpotMode();
                                       }});

  // The server's links, each shown while it is set, between the jackpots and the offers.
  GameObject* links = kit::MakeRow(panel, {.name = "Links", .spacing = 16, .y = AboveFooter(490)})->gameObject();
  // Makes a link button, hides it and records it with its number. The handle inside is local and
  // hides the outer result of the same name, so link buttons are reachable through linkButtons and
  // not through BuiltHome.
  auto link = [&](const char* name, const char* text, int which, void (HomeManager::*op)()) {
    engine::Handle<engine::Button> b = kit::MakeButton(links, {.name = name, .style = kit::Style::Neutral, .text = text,
                                                               .width = 190, .height = 70, .fontSize = 26,
                                                               .onClick = engine::Bind(home, op)});
    b->gameObject()->SetActive(false);
    home->linkButtons.emplace_back(b->gameObject(), which);
  };
  // Each number must name the same link as the operation beside it: the number decides when the
  // button shows, the operation decides what a tap opens.
  link("Website", "WEBSITE", 0, &HomeManager::RedirectWebsite);
  link("Telegram", "TELEGRAM", 1, &HomeManager::OpenTelegram);
  link("Youtube", "YOUTUBE", 2, &HomeManager::OpenYoutube);
  link("Instagram", "INSTAGRAM", 3, &HomeManager::OpenInstagram);
  link("Facebook", "FACEBOOK", 4, &HomeManager::OpenFacebookLink);

  // Deposit offers.
  kit::MakeLabel(panel, {.name = "OffersTitle", .text = "OFFERS", .style = kit::TextStyle::Heading, .y = AboveFooter(415)});
  // Starting 330 left of the centre puts the three columns of 330 at -330, 0 and 330, so the
  // offers are centred on the screen.
  GameObject* offers = kit::MakeNode("OfferTrans", panel, -330, AboveFooter(300));
  AddGrid(offers, 3, 330, 170);
  b.OfferTrans = offers;
  home->OfferTrans = offers;
  home->OfferItem = MakeOfferItem;

  BuildWallet(camera, home, b);

  // Popups over every screen.
  home->updateAppPrefab = MakeUpdatePopup;
  GameObject* update = MakeUpdatePopup(camera);
  b.updateAppPopup = update;
  home->updateAppPopup = update;
  kit::BuiltModal blocked = kit::MakeModal(camera, {.name = "AccountBlocked", .title = "ACCOUNT BLOCKED", .width = 860, .height = 560});
  kit::MakeLabel(blocked.body->gameObject(), {.name = "Text", .text = "Your account is blocked. Write to us to find out why.",
                                              .style = kit::TextStyle::Body, .width = 760});
  kit::MakeButton(blocked.body->gameObject(), {.name = "Contact", .style = kit::Style::Primary, .text = "CONTACT US",
                                               .onClick = engine::Bind(home, &HomeManager::SendEmail)});
  // A modal can come without a close button, hence the test before the callback is added.
  if (blocked.close) blocked.close->AddOnClick(engine::Bind(home, &HomeManager::CloseAccountBlocked));
  blocked.body->Reposition();
  b.accountBlocked = blocked.root;
  home->AccountBlocked = blocked.root;

  // Tells the menu which panel is home, so that it can return here. The screen can also be built
  // without a menu.
  if (MenuManager* m = MenuManager::Instance()) m->HomePanel = panel;
  // Last on purpose: every handle, prefab and label the manager uses has been set by now.
  node->SetActive(true);
  return b;
}
