// WalletScreen: the figures are read from the app state each time the screen shows.
#include "wallet/WalletScreen.h"

#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/WidgetSpecs.h"
#include "wallet/WalletPieces.h"
#include "wallet/WalletText.h"

namespace {

using engine::GameObject;
using engine::Handle;

const kit::Theme& T() { return kit::theme(); }

// `screen` is the menu's screen number; it is bound now and handed to SwitchScreen on each click.
Handle<engine::Button> Jump(GameObject* parent, const std::string& name, const std::string& text, MenuManager* menu,
                            int screen, kit::Style style = kit::Style::Secondary) {
  return kit::MakeButton(parent, {.name = name, .style = style, .text = text, .width = 440, .height = 100,
                                  .fontSize = 30, .onClick = engine::Bind(menu, &MenuManager::SwitchScreen, screen)});
}

Handle<engine::Label> Figure(GameObject* row, const std::string& name, const std::string& caption, float x) {
  GameObject* cell = kit::MakeNode(name, row, x, 0);
  kit::MakeSprite(cell, {.name = "Bg", .sprite = "rounded", .width = 220, .height = 170, .colour = {0.12f, 0.14f, 0.22f, 1}});
  kit::MakeLabel(cell, {.name = "Caption", .text = caption, .style = kit::TextStyle::Caption, .fontSize = 26,
                        .width = 200, .y = 45});
  // Reads "0" until ShowBalances writes the first real figure; the returned handle is what it
  // writes through.
  return kit::MakeLabel(cell, {.name = "Value", .text = "0", .style = kit::TextStyle::Heading, .fontSize = 40,
                               .colour = T().gold, .width = 200, .y = -20});
}

}  // namespace

BuiltWallet WalletScreen::Build(GameObject* panel, MenuManager* menu) {
  BuiltWallet b;
  // Without a panel the result holds only empty handles, and no screen is registered with the
  // menu.
  if (!panel) return b;
  // Done before the new nodes are added, since it removes children by name and should meet only
  // the old ones.
  wallet::ClearStandIn(panel);
  // The balance card.
  GameObject* card = kit::MakeNode("MyBalance", panel, 0, T().Top(500));
  kit::MakeSprite(card, {.name = "Bg", .sprite = "rounded", .width = 940, .height = 300, .colour = {0.14f, 0.20f, 0.16f, 1}});
  // The card has its own component for its four labels. Build fills in the handles, and
  // ShowBalances refreshes it through `built.balance`.
  auto* balance = card->AddComponent<MyBalanaceManager>();
  balance->menu = menu;
  kit::MakeLabel(card, {.name = "TotalCaption", .text = "Total Balance", .style = kit::TextStyle::Caption, .y = 100});
  balance->total = kit::MakeLabel(card, {.name = "Total", .style = kit::TextStyle::Title, .fontSize = 64,
                                         .colour = T().gold, .y = 30});
  Handle<engine::Layout> parts = kit::MakeRow(card, {.name = "Parts", .spacing = 30, .y = -80});
  // Makes one cell of the row and returns its value label. Three cells of 280 with two gaps of 30
  // take 900, which fits the card's width of 940.
  auto part = [&](const char* name, const char* caption) {
    GameObject* cell = kit::MakeNode(name, parts->gameObject());
    auto* area = cell->AddComponent<engine::Widget>();
    area->width = 280;
    area->height = 90;
    kit::MakeLabel(cell, {.name = "Caption", .text = caption, .style = kit::TextStyle::Caption, .fontSize = 26, .y = 22});
    return kit::MakeLabel(cell, {.name = "Value", .style = kit::TextStyle::Body, .fontSize = 32, .width = 280, .y = -22});
  };
  balance->added = part("Added", "Added Amount");
  balance->winnings = part("Winnings", "Winnings");
  balance->bonus = part("Bonus", "Bonus");
  parts->Reposition();
  b.balance = balance;
  // The four figures.
  GameObject* figures = kit::MakeNode("Figures", panel, 0, T().Top(800));
  // The cells are 220 wide and their centres 230 apart, which leaves 10 between neighbours and
  // puts the four evenly around x 0.
  b.depositLabel = Figure(figures, "Deposit", "Deposit", -345);
  b.winningsLabel = Figure(figures, "Winnings", "Winnings", -115);
  b.cashbackLabel = Figure(figures, "Cashback", "Cashback", 115);
  b.bonusLabel = Figure(figures, "Bonus", "Bonus", 345);
  // The buttons on.
  GameObject* rows = kit::MakeColumn(panel, {.name = "Buttons", .spacing = 24, .y = T().Top(1210)})->gameObject();
  GameObject* money = kit::MakeRow(rows, {.name = "Money", .spacing = 30})->gameObject();
  b.AddMoneyButton = Jump(money, "AddMoneyButton", "ADD MONEY", menu, 8, kit::Style::Primary);
  b.WithdrawMoneyButton = Jump(money, "WithdrawMoneyButton", "WITHDRAW", menu, 9, kit::Style::Accent);
  // The gate sits on the button's own object, where RefreshWithdrawal looks it up and where its
  // SetActive takes effect.
  b.WithdrawMoneyButton->gameObject()->AddComponent<WithdrawalGate>();
  GameObject* histories = kit::MakeRow(rows, {.name = "Histories", .spacing = 30})->gameObject();
  b.DepositHistoryButton = Jump(histories, "DepositHistoryButton", "DEPOSIT HISTORY", menu, 17);
  b.WithdrawHistoryButton = Jump(histories, "WithdrawHistoryButton", "WITHDRAW HISTORY", menu, 16);
  GameObject* more = kit::MakeRow(rows, {.name = "More", .spacing = 30})->gameObject();
  b.ConvertToPointsButton = Jump(more, "ConvertToPointsButton", "CONVERT TO POINTS", menu, 19, kit::Style::Special);
  b.GameHistoryButton = Jump(more, "GameHistoryButton", "GAME HISTORY", menu, 18);
  // Later on, RefreshWithdrawal lays out just the Money row again, as its withdraw button can come
  // and go.
  for (GameObject* row : {money, histories, more}) row->GetComponent<engine::Layout>()->Reposition();
  rows->GetComponent<engine::Layout>()->Reposition();
  auto* screen = panel->AddComponent<WalletScreen>();
  b.screen = screen;
  // The screen has its handles before the menu learns of it, so a call from the menu finds them
  // filled.
  screen->built = b;
  if (menu) menu->AddScreen(screen);
  return b;
}

void WalletScreen::OnShow() {
  // Guards ShowBalances, which uses the GameManager without a test of its own.
  if (!GameManager::Instance()) return;
  ShowBalances();
  RefreshWithdrawal();
}

void WalletScreen::Update() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // Compared with the method last applied, so the button's visibility and its row are redone only
  // after a change.
  if (gm->withdrawalMethod != withdrawalMethod_) RefreshWithdrawal();
  // The balance poll goes on while the wallet shows: an approved deposit or a prize shows at once.
  if (gm->Points != shownPoints_ || gm->WinningAmount != shownWinnings_ || gm->Bonus != shownBonus_) ShowBalances();
}

// The caller must have made sure that a GameManager exists; OnShow and Update both do.
void WalletScreen::ShowBalances() {
  const GameManager* gm = GameManager::Instance();
  // Remembers what is about to be shown. Without these three copies Update would see a difference
  // each time and write the labels again.
  shownPoints_ = gm->Points;
  shownWinnings_ = gm->WinningAmount;
  shownBonus_ = gm->Bonus;
  if (built.depositLabel) built.depositLabel->text = BalanceText(gm->Points);
  if (built.winningsLabel) built.winningsLabel->text = BalanceText(gm->WinningAmount);
  if (built.cashbackLabel) built.cashbackLabel->text = "0";
  if (built.bonusLabel) built.bonusLabel->text = std::to_string(gm->Bonus);
  if (built.balance) built.balance->Refresh();
}

// The screen drives the gate from outside because the gate's own object may be inactive.
void WalletScreen::RefreshWithdrawal() {
  const GameManager* gm = GameManager::Instance();
  if (!gm || !built.WithdrawMoneyButton) return;
  withdrawalMethod_ = gm->withdrawalMethod;
  if (auto* gate = built.WithdrawMoneyButton->gameObject()->GetComponent<WithdrawalGate>()) gate->Refresh();
  // Must follow the gate, so that the row is laid out with the button's new visibility.
  if (auto* row = built.WithdrawMoneyButton->gameObject()->parent()->GetComponent<engine::Layout>()) row->Reposition();
}

void MyBalanaceManager::OnShow() { Refresh(); }

void MyBalanaceManager::Refresh() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // The total is the sum of the three parts shown under it: 500 points, 300 winnings and a bonus
  // of 50 make 850. The bonus is a whole number and is converted for the sum.
  if (total) total->text = "PKR " + BalanceText(gm->Points + gm->WinningAmount + static_cast<float>(gm->Bonus));
  if (winnings) winnings->text = "PKR " + BalanceText(gm->WinningAmount);
  if (added) added->text = "PKR " + BalanceText(gm->Points);
  if (bonus) bonus->text = "PKR " + std::to_string(gm->Bonus);
}

void MyBalanaceManager::Click_Close() {
  // Hides the menu's profile panel, not the card this component sits on, and does nothing if that
  // panel is missing or already hidden.
  if (menu && menu->MYProfilePanel && menu->MYProfilePanel->activeSelf()) menu->MYProfilePanel->SetActive(false);
}

void WithdrawalGate::Refresh() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // Only method 1 shows the button; any other value hides it. Without a GameManager the visibility
  // stays as it was.
  const bool shown = gm->withdrawalMethod == 1;
  // SetActive is called only when the state really changes.
  if (gameObject()->activeSelf() != shown) gameObject()->SetActive(shown);
}

void WithdrawalFeatureToggle::ApplyVisibility() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // Applies the gate's rule to a list of objects, skipping empty handles. Unlike the gate, it sets
  // the state even when it is already right.
  for (const auto& o : withdrawButtons)
    if (o) o->SetActive(gm->withdrawalMethod == 1);
}

void CoinsAmount::FixedUpdate() {
  const GameManager* gm = GameManager::Instance();
  // An assigned label wins; otherwise the Label on this object is used, looked up again on each
  // fixed step. With neither, nothing is written.
  engine::Label* l = label ? label.get() : gameObject()->GetComponent<engine::Label>();
  // The bonus is left out here, unlike in the wallet card's total: 500 points, 300 winnings and a
  // bonus of 50 show as 800, not 850.
  if (gm && l) l->text = BalanceText(gm->Points + gm->WinningAmount);
}
