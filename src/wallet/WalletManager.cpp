// WalletManager and BankManager: the older forms, their checks in order and their requests.
#include "wallet/WalletManager.h"

#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"
#include "wallet/WalletPieces.h"
#include "wallet/WalletSettings.h"
#include "wallet/WalletText.h"

namespace {

using engine::GameObject;
using engine::Handle;

// Makes the modal and leaves it hidden. The manager component does not exist yet at this point, so
// the Build functions add it to the root afterwards and hook their own closing handler to the
// close button.
kit::BuiltModal Popup(GameObject* parent, const std::string& name, const std::string& title, std::function<void()> close) {
  kit::BuiltModal m = kit::MakeModal(parent, {.name = name, .title = title, .width = 960, .spacing = 18});
  if (m.close) m.close->AddOnClick(std::move(close));
  m.root->SetActive(false);
  return m;
}

// GET on the payout paths; `done` gets the body, or nullopt with the error logged.
void PayoutGet(const std::string& url, std::function<void(std::optional<std::string>)> done) {
  Global* global = Global::Instance();
  if (!global) {
    // Cuts the address at the "?", so the player id and amounts in the query stay out of this
    // warning.
    engine::LogWarning("[Wallet] no HTTP client for " + url.substr(0, url.find('?')));
    // `done` runs here before PayoutGet returns; on the normal path it runs later, from the HTTP
    // callback. Callers must cope with both orders.
    return done(std::nullopt);
  }
  global->http().Get(url, [done = std::move(done)](const net::HttpResult& r) {
    if (!r.ok) {
      engine::LogWarning("[Wallet] payout path: " + r.error);
      return done(std::nullopt);
    }
    done(r.body);
  });
}

}  // namespace

// ---- WalletManager

BuiltLegacyWithdraw WalletManager::Build(GameObject* parent, MenuManager* menu) {
  BuiltLegacyWithdraw b;
  b.modal = Popup(parent, "LegacyWithdrawPanel", "UPI OR BANK ID", {});
  GameObject* body = b.modal.body->gameObject();
  auto* m = b.modal.root->AddComponent<WalletManager>();
  m->menu = menu;
  b.manager = m;
  // The manager had to be added first, since this handler is bound to it. Off_Panel hides the root
  // it is given.
  if (b.modal.close) b.modal.close->AddOnClick(engine::Bind(m, &WalletManager::Off_Panel, b.modal.root.get()));
  b.withdrawable = wallet::ValueRow(body, "Withdrawable", "Withdrawable balance", 860);
  b.upi = wallet::ValueRow(body, "Upi", "Saved UPI id", 860);
  b.total = wallet::ValueRow(body, "Total", "Points", 860);
  b.winnings = wallet::ValueRow(body, "Winnings", "Winnings", 860);
  GameObject* modes = kit::MakeRow(body, {.name = "Modes", .spacing = 30})->gameObject();
  // Both choices share group 51, and UPI starts on to match bankmode's initial false. The
  // callbacks ignore the "off" change, so the mode is set by the choice that was turned on, and
  // they test the handle in case the manager is gone.
  b.upiChecked = kit::MakeChoice(modes, {.name = "UpiMode", .text = "UPI", .group = 51, .value = true, .width = 300,
                                         .height = 90, .onChange = [h = Handle<WalletManager>(m)](bool on) {
                                           if (h && on) h->Select_UPI();
                                         }});
  b.bankChecked = kit::MakeChoice(modes, {.name = "BankMode", .text = "BANK", .group = 51, .width = 300, .height = 90,
                                          .onChange = [h = Handle<WalletManager>(m)](bool on) {
                                            if (h && on) h->Select_BankMode();
                                          }});
  // Laid out after both choices exist; the column that holds this row follows once its last widget
  // is in, and the modal is fitted to it after that.
  modes->GetComponent<engine::Layout>()->Reposition();
  b.InputBankID = wallet::Field(body, "InputBankID", "Bank id", "Your bank id");
  // Takes at most 12 characters but does not restrict which ones, so Request_Withdraw has to parse
  // the text itself.
  b.InputWthAmount = wallet::Field(body, "InputWthAmount", "Amount (PKR)", "Amount to withdraw", engine::Input::Validation::None, 12);
  b.ValueDesc = kit::MakeLabel(body, {.name = "ValueDesc", .style = kit::TextStyle::Caption, .fontSize = 28});
  b.sendbutton = kit::MakeButton(body, {.name = "SendButton", .style = kit::Style::Primary, .text = "WITHDRAW",
                                        .width = 420, .height = 100,
                                        .onClick = engine::Bind(m, &WalletManager::Request_Withdraw)});
  b.waitingmessage = kit::MakeLabel(body, {.name = "Waiting", .text = "Please wait...", .style = kit::TextStyle::Caption})->gameObject();
  b.waitingmessage->SetActive(false);
  b.modal.body->Reposition();
  kit::FitModal(b.modal);
  // The manager works from this copy of the handles. A widget added to `b` after this line would
  // be missing from it.
  m->built = b;
  return b;
}

void WalletManager::OnShow() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (built.InputWthAmount) built.InputWthAmount->SetValue("");
  if (built.InputBankID) built.InputBankID->SetValue(gm->BankName);
  if (built.ValueDesc)
    built.ValueDesc->text = "* Min - " + std::to_string(gm->MinWithdraw) + " , Max - " + std::to_string(gm->MaxWithdraw);
  // SetMode is also called directly, so bankmode ends up false even if the toggle was already on
  // and reports no change.
  if (built.upiChecked) built.upiChecked->Set(true);
  SetMode(false);
  if (built.total) built.total->text = "PKR " + BalanceText(gm->Points);
  if (built.winnings) built.winnings->text = "PKR " + BalanceText(gm->WinningAmount);
}

// These two rows follow the app state on each update, while the total and the winnings are written
// when the form shows and after an accepted request.
void WalletManager::Update() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (built.withdrawable) built.withdrawable->text = "PKR " + BalanceText(gm->WinningAmount);
  if (built.upi) built.upi->text = gm->UPIID;
}

// The mode does not hide the bank id box. It decides which id Request_Withdraw checks and which
// one it sends.
void WalletManager::SetMode(bool bank) {
  bankmode = bank;
  if (built.InputBankID) built.InputBankID->gameObject()->SetActive(true);
}

void WalletManager::Select_UPI() { SetMode(false); }
void WalletManager::Select_BankMode() { SetMode(true); }

void WalletManager::Off_Panel(GameObject* panel) {
  if (panel) panel->SetActive(false);
}

// Runs the checks in a fixed order and stops at the first that fails: amount text, KYC, payout id,
// amount present, limits, winnings. Nothing is sent or stored until the last one has passed.
void WalletManager::Request_Withdraw() {
  GameManager* gm = GameManager::Instance();
  if (!gm || !built.InputWthAmount || !built.InputBankID) return;
  const std::string typed = built.InputWthAmount->value;
  const std::optional<int> amount = WholeAmount(TrimText(typed));
  // Text that is not a whole amount ends the request here without a message. An empty box goes on,
  // and is reported further down, after the KYC and id checks.
  if (!typed.empty() && !amount) return;
  auto say = [this](const std::string& text) { wallet::Say(menu.get(), text); };
  // "1" is the one status that lets a withdrawal through; other values are logged and refused.
  if (gm->GetNormalizedKycStatus() != "1") {
    engine::Log("[Wallet] KYC status " + gm->GetNormalizedKycStatus());
    return say("Please Verifiy KYC First.");
  }
  const std::string bankId = TrimText(built.InputBankID->value);
  // Looks just at the id of the chosen mode: an empty bank id does not stop a UPI request, nor a
  // missing UPI id a bank request.
  if ((!bankmode && gm->UPIID.empty()) || (bankmode && bankId.empty())) return say("Please Check UPI ID or Bank ID again.");
  // The amount can be missing here only when the box was empty. Below this line it is safe to
  // dereference.
  if (!amount) return say("Please Input Withdraw Amount.");
  // Both limits are inclusive: with a minimum of 100 and a maximum of 5000, 100 and 5000 pass
  // while 99 and 5001 are refused.
  if (*amount < gm->MinWithdraw) return say("* Min Withdraw Amount is " + std::to_string(gm->MinWithdraw));
  if (*amount > gm->MaxWithdraw) return say("* Max Withdraw Amount is " + std::to_string(gm->MaxWithdraw));
  // Measured against the winnings alone, not the points: with 900 points and 200 winnings, a
  // request for 300 is refused.
  if (static_cast<float>(*amount) > gm->WinningAmount)
    return say("* Insufficient coins. Try a lower entry game or top up your wallet..");
  // Hidden so that a second press cannot send the request again while the first one waits;
  // Withdraw shows it again when the wait ends.
  if (built.sendbutton) built.sendbutton->gameObject()->SetActive(false);
  gm->BankID = built.InputBankID->value;
  // One of the two ids is passed as an empty string, depending on the mode. The amount goes along
  // twice: as typed for the request, and as a number for the figures shown afterwards.
  StartRoutine(Withdraw(Handle<WalletManager>(this), typed, *amount, bankmode ? "" : gm->UPIID, bankmode ? bankId : ""));
}

// A static coroutine that takes its arguments by value: it goes on after Request_Withdraw has
// returned, so references to that method's locals would dangle. The manager is reached through a
// handle that can be tested after the wait.
engine::Routine WalletManager::Withdraw(Handle<WalletManager> self, std::string amount, int whole, std::string upi,
                                        std::string bank) {
  const GameManager* gm = GameManager::Instance();
  net::Json request = net::Json::object();
  request["userid"] = gm ? gm->UserID : "";
  request["amount"] = amount;
  request["upi_id"] = upi;
  request["bank_id"] = bank;
  std::optional<net::Json> answer = co_await kit::Ask(self, "REQ_WITHDRAW", request, "REQ_WITHDRAW_RESULT", kAnswerSeconds);
  // The form may have been destroyed during the wait, so this test must come before the first use
  // of `self`.
  if (!self) co_return;
  // Comes before the answer is examined, so the button is back after success, refusal and silence
  // alike.
  if (self->built.sendbutton) self->built.sendbutton->gameObject()->SetActive(true);
  if (!answer) co_return wallet::Say(self->menu.get(), "No response from server. Please try again.");
  // Anything but "success" counts as a refusal. The server's own message is preferred, and the
  // fixed text stands in when that is empty.
  if (AnswerText(*answer, "result") != "success") {
    const std::string reason = AnswerMessage(*answer);
    co_return wallet::Say(self->menu.get(), reason.empty() ? "Insufficient coins. Try a lower entry game or top up your wallet."
                                                           : reason);
  }
  wallet::Say(self->menu.get(), "You requested Withdraw Successfully");
  self->gameObject()->SetActive(false);
  // Shown until the server's next balances (the app state waits for them).
  if (const GameManager* now = GameManager::Instance()) {
    // Only the labels are lowered; the app state keeps its figures. With 500 points, 300 winnings
    // and a request for 100, the total reads 400 and the winnings 200. The GameManager is fetched
    // again because the wait lies between this and the first lookup.
    if (self->built.total) self->built.total->text = "PKR " + BalanceText(now->Points - static_cast<float>(whole));
    if (self->built.winnings) self->built.winnings->text = "PKR " + BalanceText(now->WinningAmount - static_cast<float>(whole));
    if (self->built.withdrawable)
      self->built.withdrawable->text = "PKR " + BalanceText(now->WinningAmount - static_cast<float>(whole));
  }
}

void WalletManager::SendRequestWithdrawInfo(const std::string& amount, bool bankMode) {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (built.waitingmessage) built.waitingmessage->SetActive(true);
  // For a bank transfer the "transfermode" parameter is sent empty rather than left out.
  const std::string url = wallet::QueryUrl(wallet::PayoutHost(), "/cashfree/transfer_balance",
                                           {{"playerid", gm->UserID}, {"amount", amount},
                                            {"transfermode", bankMode ? "" : "upi"}});
  engine::Log("uri => " + url);
  // The reply can arrive after the form is gone, hence the handle instead of `this`. The waiting
  // line is cleared before the body is tested, so a failed call does not leave it on screen.
  PayoutGet(url, [self = Handle<WalletManager>(this)](std::optional<std::string> body) {
    if (!self) return;
    if (self->built.waitingmessage) self->built.waitingmessage->SetActive(false);
    if (self->built.sendbutton) self->built.sendbutton->gameObject()->SetActive(true);
    if (!body) return wallet::Say(self->menu.get(), "Something Is Wrong !");
    engine::Log("[Wallet] " + *body);
    // The last argument turns parse exceptions off: a body that is not JSON gives a discarded
    // value instead of throwing inside the callback.
    net::Json answer = net::Json::parse(*body, nullptr, false);
    wallet::Say(self->menu.get(), AnswerText(answer, "message"));
  });
}

// ---- BankManager

BuiltBankDetails BankManager::Build(GameObject* parent, MenuManager* menu) {
  BuiltBankDetails b;
  b.modal = Popup(parent, "BankDetailsPanel", "BANK DETAILS", {});
  GameObject* body = b.modal.body->gameObject();
  auto* m = b.modal.root->AddComponent<BankManager>();
  m->menu = menu;
  b.manager = m;
  if (b.modal.close)
    b.modal.close->AddOnClick([root = b.modal.root] {
      if (root) root->SetActive(false);
    });
  b.lbBankName = kit::MakeLabel(body, {.name = "lbBankName", .style = kit::TextStyle::Heading, .colour = kit::theme().gold});
  b.inputAccHolder = wallet::Field(body, "inputAccHolder", "Account holder", "Name on the account");
  b.inputBank = wallet::Field(body, "inputBank", "Bank", "Bank name");
  b.inputAccNum = wallet::Field(body, "inputAccNum", "Account number", "Account number", engine::Input::Validation::None, 34);
  b.IFSC = wallet::Field(body, "IFSC", "IFSC code", "IFSC code", engine::Input::Validation::None, 34);
  b.submit = kit::MakeButton(body, {.name = "SubmitBankInfo", .style = kit::Style::Primary, .text = "SAVE", .width = 420,
                                    .height = 100, .onClick = engine::Bind(m, &BankManager::Submit_BankInfo)});
  b.modal.body->Reposition();
  kit::FitModal(b.modal);
  m->built = b;
  return b;
}

void BankManager::OnShow() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (built.inputAccHolder) built.inputAccHolder->SetValue(gm->AccHolder);
  // AccName carries the account number, not a name: Submit_BankInfo stores the number box there
  // and sends it as "acc_num". The holder's name is in AccHolder.
  if (built.inputAccNum) built.inputAccNum->SetValue(gm->AccName);
  if (built.IFSC) built.IFSC->SetValue(gm->IFSC);
  if (built.inputBank) built.inputBank->SetValue(gm->BankName);
  if (built.lbBankName) built.lbBankName->text = gm->BankName;
}

void BankManager::Submit_BankInfo() {
  GameManager* gm = GameManager::Instance();
  if (!gm || !built.inputAccHolder || !built.inputBank || !built.inputAccNum || !built.IFSC) return;
  // The four boxes must hold some text; their format is not checked here.
  if (built.inputAccHolder->value.empty() || built.inputBank->value.empty() || built.inputAccNum->value.empty() ||
      built.IFSC->value.empty())
    return wallet::Say(menu.get(), "Please Check the Input Field Again");
  // The app state takes the new values before either request goes out, and both requests are
  // filled from it. Reopening the form therefore shows what was last submitted, whatever the
  // server answered.
  gm->AccHolder = built.inputAccHolder->value;
  gm->AccName = built.inputAccNum->value;
  gm->IFSC = built.IFSC->value;
  gm->BankName = built.inputBank->value;
  if (built.lbBankName) built.lbBankName->text = gm->BankName;
  net::Json request = net::Json::object();
  request["userid"] = gm->UserID;
  request["acc_holder"] = gm->AccHolder;
  request["bank_name"] = gm->BankName;
  request["acc_num"] = gm->AccName;
  request["ifsc"] = gm->IFSC;
  // Save and the beneficiary call below run independently; neither waits for the other's result.
  StartRoutine(Save(Handle<BankManager>(this), std::move(request)));
  // The payout beneficiary; its answer is only logged.
  const std::string url = wallet::QueryUrl(wallet::PayoutHost(), "/cashfree/add_beneficiary",
                                           {{"playerid", gm->UserID}, {"name", gm->UserName}, {"account", gm->AccName},
                                            {"ifsc", gm->IFSC}, {"bankname", gm->BankName}});
  // Captures nothing, so it needs no handle test. A missing body is skipped because PayoutGet has
  // already logged the reason.
  PayoutGet(url, [](std::optional<std::string> body) {
    if (body) engine::Log("[Wallet] beneficiary: " + *body);
  });
}

engine::Routine BankManager::Save(Handle<BankManager> self, net::Json request) {
  std::optional<net::Json> answer =
      co_await kit::Ask(self, "REQ_BANK_INFO", request, "REQ_UPDATE_BANKINFO_RESULT", kAnswerSeconds);
  // As in Withdraw, the popup may be gone after the wait.
  if (!self) co_return;
  // No answer in time and an answer other than "success" both end in the failure message.
  const bool saved = answer && AnswerText(*answer, "result") == "success";
  wallet::Say(self->menu.get(), saved ? "BankInfo Updated Successfully !" : " Failed ");
}
