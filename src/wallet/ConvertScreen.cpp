// ConvertScreen: the check, the change shown at once, the request and the server's balances.
#include "wallet/ConvertScreen.h"

#include "appstate/GameManager.h"
#include "appstate/UserDataUpdater.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"
#include "wallet/WalletPieces.h"
#include "wallet/WalletText.h"

namespace {
const kit::Theme& T() { return kit::theme(); }

// Accepts the text only when the whole of it is a number: "12.5" gives 12.5, but "12abc" gives
// nothing, because stof stops after 2 of its 5 characters. Empty text gives nothing too, as does
// text on which stof throws, being unreadable or outside a float's range.
std::optional<float> NumberOf(const net::Json& answer, const char* key) {
  const std::string text = AnswerText(answer, key);
  if (text.empty()) return std::nullopt;
  try {
    size_t used = 0;
    const float value = std::stof(text, &used);
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}
}  // namespace

// Points and winnings are both parsed before either is stored, so an answer lacking one of them
// leaves the state untouched. The bonus is optional and has no effect on the result.
bool ApplyServerBalances(const net::Json& answer) {
  GameManager* gm = GameManager::Instance();
  const std::optional<float> points = NumberOf(answer, "points"), winnings = NumberOf(answer, "winning_amount");
  if (!gm || !points || !winnings) return false;
  gm->Points = *points;
  gm->WinningAmount = GameManager::ConvertToDecimal(*winnings);
  // The cast drops the fraction, so 12.9 is stored as 12; with no readable bonus the old one
  // stays.
  if (std::optional<float> bonus = NumberOf(answer, "bonus")) gm->Bonus = static_cast<int>(*bonus);
  return true;
}

BuiltConvert ConvertScreen::Build(engine::GameObject* panel, MenuManager* menu) {
  BuiltConvert b;
  if (!panel) return b;
  wallet::ClearStandIn(panel);
  auto* screen = panel->AddComponent<ConvertScreen>();
  screen->menu = menu;
  b.screen = screen;
  engine::Handle<engine::Layout> rows = kit::MakeColumn(panel, {.name = "Balances", .spacing = 16, .y = T().Top(480)});
  b.winnings = wallet::ValueRow(rows->gameObject(), "Winnings", "Winnings");
  b.points = wallet::ValueRow(rows->gameObject(), "Points", "Points (deposit balance)");
  rows->Reposition();
  kit::MakeLabel(panel, {.name = "Explain", .text = "Converted winnings become points for entry fees.",
                         .style = kit::TextStyle::Caption, .fontSize = 30, .width = 940, .y = T().Top(640)});
  b.amountInputField = kit::MakeInput(panel, {.name = "amountInputField", .placeholder = "Amount to convert",
                                              .characterLimit = 9, .width = 720, .y = T().Top(760),
                                              .onSubmit = engine::Bind(screen, &ConvertScreen::OnConvert)});
  b.ConvertButton = wallet::FlowButton(panel, "ConvertButton", "CONVERT", kit::Style::Primary,
                                       engine::Bind(screen, &ConvertScreen::OnConvert));
  b.ConvertButton->gameObject()->transform().localPosition.y = T().Top(900);
  b.back = wallet::FlowButton(panel, "Back", "BACK", kit::Style::Neutral,
                              engine::Bind(menu, &MenuManager::SwitchScreen, 2), 320);
  b.back->gameObject()->transform().localPosition.y = T().Bottom(330);
  // The other methods reach the widgets only through this copy, so it is taken once every handle
  // in b is set, and before the menu learns of the screen.
  screen->built = b;
  if (menu) menu->AddScreen(screen);
  return b;
}

void ConvertScreen::OnShow() {
  if (built.amountInputField) built.amountInputField->SetValue("");
}

// Copies both figures from GameManager each time it runs, so neither OnConvert nor
// ApplyServerBalances has to touch a label.
void ConvertScreen::Update() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (built.winnings) built.winnings->text = "PKR " + BalanceText(gm->WinningAmount);
  if (built.points) built.points->text = "PKR " + BalanceText(gm->Points);
}

// Expects the conversion to be already made in GameManager, since the payload is built from the
// state as it stands. An amount of 250 is passed as "-250". Without a GameManager the request
// holds only the two fields set below.
net::Json ConvertScreen::ConvertRequest(int amount, const std::string& convertId) {
  const GameManager* gm = GameManager::Instance();
  net::Json request = gm ? UserDataUpdater::UserInfoPayload(*gm, "-" + std::to_string(amount)) : net::Json::object();
  request["updatetype"] = "ConvertToPoints";
  request["convert_id"] = convertId;
  return request;
}

void ConvertScreen::OnConvert() {
  GameManager* gm = GameManager::Instance();
  if (!gm || !built.amountInputField) return;
  const std::optional<int> amount = WholeAmount(TrimText(built.amountInputField->value));
  if (!amount) return;
  // Converting the full winnings is allowed; only a larger amount is turned away, which keeps the
  // figure from going below zero. A second tap is checked against the reduced figure: with 150
  // won, a first 100 leaves 50 and a second 100 is refused.
  if (gm->WinningAmount < static_cast<float>(*amount)) return wallet::Say(menu.get(), "Insufficient winning amount");
  // Shown at once; the server's answer brings the balances it holds.
  gm->WinningAmount -= static_cast<float>(*amount);
  gm->Points += static_cast<float>(*amount);
  // Started after both balances have moved, because ConvertRequest reads them from GameManager.
  StartRoutine(Convert(engine::Handle<ConvertScreen>(this), *amount));
  wallet::Say(menu.get(), "Points Added in Balance.");
}

// Static, with a handle in place of this, because the screen can be destroyed while the routine
// waits; self is tested after each wait before anything of the screen is used.
engine::Routine ConvertScreen::Convert(engine::Handle<ConvertScreen> self, int amount) {
  net::Json request = ConvertRequest(amount, MakeOrderId("CNV"));
  std::optional<net::Json> answer =
      co_await kit::Ask(self, "REQ_UPDATE_USERINFO", request, "REQ_UPDATE_USERINFO_RESULT", kAnswerSeconds);
  if (!self) co_return;
  if (answer && ApplyServerBalances(*answer)) co_return;
  if (answer) engine::LogWarning("[Wallet] conversion refused: " + AnswerMessage(*answer));
  // Refused or unanswered: the server's own figures replace the change shown.
  const GameManager* gm = GameManager::Instance();
  if (!gm) co_return;
  net::Json coins = net::Json::object();
  coins["userid"] = gm->UserID;
  std::optional<net::Json> balances = co_await kit::Ask(self, "REQ_GET_COINS", coins, "REQ_COIN_RESULT", kAnswerSeconds);
  if (!self) co_return;
  // This answer must be marked successful before its figures count, while the conversion's own
  // answer above needs only to carry both balances.
  if (balances && IsSuccessAnswer(*balances)) ApplyServerBalances(*balances);
  if (answer && !IsSuccessAnswer(*answer)) wallet::Say(self->menu.get(), AnswerMessage(*answer));
}
