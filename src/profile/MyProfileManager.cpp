// MyProfileManager: filled from the app state each time it shows; the UPI form's request.
#include "profile/MyProfileManager.h"

#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"
#include "profile/ProfileText.h"
#include "lobby/kit/Pieces.h"

// Shows the player's profile popup and saves their payout UPI details on the server. Build fills
// the menu's panel with labels, inputs and buttons and keeps their handles in built, which the
// other methods read; OnShow copies the app state from GameManager into them. The save button runs
// Send_UPI_ID, which checks the two inputs and starts the SendUpi routine; that sends the request,
// has the answer read by ReadUpiAnswer, and on success writes the details the server returned back
// to GameManager. The other buttons open the game history page, the FAQ and the name edit.
UpiAnswer ReadUpiAnswer(kit::AnswerReader& r) {
  UpiAnswer a;
  a.result = r.Loose("result");
  if (a.result == "success") {
    a.upi_id = r.Text("upi_id");
    a.upi_name = r.Text("upi_name");
  }
  return a;
}

// The order of the strips matters: a value such as "site/" with its quotes loses the quotes first,
// which brings the slash to the end where the last loop can remove it. An empty result still gives
// a path, so CheckGameHistory tests for a blank WebsiteURL before calling this.
std::string GameHistoryUrl(const std::string& websiteUrl, const std::string& userId) {
  std::string site = Trimmed(websiteUrl);
  while (!site.empty() && site.front() == '"') site.erase(site.begin());
  while (!site.empty() && site.back() == '"') site.pop_back();
  while (!site.empty() && site.back() == '/') site.pop_back();
  return site + "/gamehistory/" + userId;
}

BuiltMyProfile MyProfileManager::Build(MenuManager* menu) {
  BuiltMyProfile b;
  // Without a menu or its panel the result holds only empty handles, so a caller can test them.
  if (!menu || !menu->MYProfilePanel) return b;
  const kit::BuiltModal modal = kit::RefillModal(menu->MYProfilePanel.get());
  if (!modal.body) return b;
  engine::GameObject* body = modal.body->gameObject();
  auto* screen = modal.root->AddComponent<MyProfileManager>();
  screen->menu = menu;
  auto line = [body](const std::string& name, kit::TextStyle style) {
    return kit::MakeLabel(body, {.name = name, .style = style, .fontSize = 36, .width = 840});
  };
  b.labelName = line("labelName", kit::TextStyle::Heading);
  b.labelPhoneNumber = line("labelPhoneNumber", kit::TextStyle::Caption);
  b.labelAmount = line("labelAmount", kit::TextStyle::Value);
  kit::MakeLabel(body, {.name = "UpiTitle", .text = "PAYOUT UPI", .style = kit::TextStyle::Heading, .fontSize = 34});
  b.inputUPI = kit::MakeInput(body, {.name = "inputUPI", .placeholder = "UPI ID", .width = 760, .height = 90});
  b.inputUPIName = kit::MakeInput(body, {.name = "inputUPIName", .placeholder = "Name on the UPI account",
                                         .width = 760, .height = 90});
  b.bankinfo = line("bankinfo", kit::TextStyle::Caption);
  b.sendUpi = kit::MakeButton(body, {.name = "SendUpi", .style = kit::Style::Primary, .text = "SAVE UPI", .width = 420,
                                     .height = 90, .fontSize = 32,
                                     .onClick = engine::Bind(screen, &MyProfileManager::Send_UPI_ID)});
  engine::GameObject* row = kit::MakeRow(body, {.name = "Links", .spacing = 20})->gameObject();
  b.gameHistory = kit::MakeButton(row, {.name = "GameHistory", .style = kit::Style::Secondary, .text = "GAME HISTORY",
                                        .width = 260, .height = 90, .fontSize = 28,
                                        .onClick = engine::Bind(screen, &MyProfileManager::CheckGameHistory)});
  b.faq = kit::MakeButton(row, {.name = "Faq", .style = kit::Style::Secondary, .text = "FAQ", .width = 260,
                                .height = 90, .fontSize = 28, .onClick = engine::Bind(screen, &MyProfileManager::OpenFAQ)});
  b.editProfile = kit::MakeButton(row, {.name = "EditProfile", .style = kit::Style::Secondary, .text = "EDIT NAME",
                                        .width = 260, .height = 90, .fontSize = 28,
                                        .onClick = [m = engine::Handle<MenuManager>(menu)] {
                                          if (!m) return;
                                          m->Off_Panel(m->MYProfilePanel.get());
                                          m->ShowEditProfileScreen();
                                        }});
  row->GetComponent<engine::Layout>()->Reposition();
  // Laid out from the inside out: the row of links, then the body that holds it, then the modal
  // around the body.
  modal.body->Reposition();
  kit::FitModal(modal);
  screen->built = b;
  return b;
}

// Refreshes the popup from the app state. Each widget is tested first because built stays empty
// until Build has finished.
void MyProfileManager::OnShow() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // Points and WinningAmount together, rounded to a whole amount: 1200.4 + 300.2 shows as "PKR
  // 1,501".
  if (built.labelAmount) built.labelAmount->text = "PKR " + FormatN0(gm->Points + gm->WinningAmount);
  if (built.labelPhoneNumber) built.labelPhoneNumber->text = PhoneWithPrefix(gm->UserPhone);
  if (built.labelName) built.labelName->text = gm->UserName;
  // An empty stored value leaves the input alone, so what the player typed earlier is not wiped
  // when no UPI details are saved yet.
  if (built.inputUPI && !gm->UPIID.empty()) built.inputUPI->SetValue(gm->UPIID);
  if (built.inputUPIName && !gm->UPIName.empty()) built.inputUPIName->SetValue(gm->UPIName);
  if (built.bankinfo) built.bankinfo->text = gm->BankName;
}

void MyProfileManager::Send_UPI_ID() {
  GameManager* gm = GameManager::Instance();
  if (!gm || !built.inputUPI || !built.inputUPIName) return;
  const std::string id = Trimmed(built.inputUPI->value), name = Trimmed(built.inputUPIName->value);
  // Both branches are void, which lets one return statement show the message and leave. An input
  // of only white space counts as empty because the values are trimmed first.
  if (id.empty()) return menu ? menu->On_MessagePanel("Please Input Your UPI ID.") : void();
  if (name.empty()) return menu ? menu->On_MessagePanel("Please Input Your UPI Name.") : void();
  StartRoutine(SendUpi(engine::Handle<MyProfileManager>(this), id, name));
}

// The strings are taken by value because the routine goes on after Send_UPI_ID has returned and
// its locals are gone. For the same reason the screen comes as a handle, not as this.
engine::Routine MyProfileManager::SendUpi(engine::Handle<MyProfileManager> self, std::string id, std::string name) {
  GameManager* gm = GameManager::Instance();
  if (!gm) co_return;
  net::Json request = {{"userid", gm->UserID}, {"upi_id", id}, {"upi_name", name}};
  std::optional<UpiAnswer> answer =
      co_await kit::Ask(self, "REQ_UPI_ID", request, "REQ_UPI_RESULT", kit::kAnswerSeconds, ReadUpiAnswer);
  // The screen may have been destroyed during the wait, so self is tested before use, and
  // GameManager is looked up again instead of trusting the pointer from before the wait.
  if (!self) co_return;
  gm = GameManager::Instance();
  if (!answer || answer->result != "success" || !gm) {
    // The typed values stay in the form for another try.
    if (self->menu) self->menu->On_MessagePanel("Failed to Update your UPI ID\r\n Please try again later");
    co_return;
  }
  // Stores the values from the server's answer, not the typed ones, so the next OnShow fills the
  // form with what the server returned.
  gm->UPIID = answer->upi_id;
  gm->UPIName = answer->upi_name;
  if (self->menu) self->menu->On_MessagePanel("Your UPI ID updated successfully.");
}

void MyProfileManager::CheckGameHistory() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // A blank address goes to the menu's OpenLink instead, since GameHistoryUrl would otherwise
  // build a path with no site in front.
  if (Trimmed(gm->WebsiteURL).empty()) return menu ? menu->OpenLink("") : void();
  const std::string url = GameHistoryUrl(gm->WebsiteURL, gm->UserID);
  engine::Log("historyurl " + url);
  engine::Platform::Get().OpenURL(url);
}

void MyProfileManager::OpenFAQ() {
  if (menu) menu->OnClickFAQ();
}
