// KycStatusView: verified, pending, rejected or not verified.
#include "profile/KycStatusView.h"

#include "appstate/AppPrefs.h"
#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "engine/Bind.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {
// Shows the player's document check as a coloured label beside a button that leads on to it.
// OnShow first displays what GameManager already holds, then starts AskStatus to ask the server. A
// usable answer is stored in AppPrefs and GameManager before ShowStatus draws again, so both
// passes read the status through GetNormalizedKycStatus.
const engine::Color kGreen{0.1f, 0.6f, 0.2f, 1}, kRed{0.8f, 0.12f, 0.12f, 1}, kDark{0.15f, 0.15f, 0.25f, 1};
// About 0.55, the button's opacity while it is off.
constexpr float kOffAlpha = 140.0f / 255.0f;
}  // namespace

BuiltKycStatus KycStatusView::Build(engine::GameObject* parent, MenuManager* menu) {
  BuiltKycStatus b;
  engine::GameObject* row = kit::MakeNode("KycStatus", parent);
  engine::GameObject* base = kit::MakeNode("Base", row, -200, 0);
  kit::MakeSprite(base, {.name = "Bg", .sprite = "rounded", .width = 400, .height = 90});
  b.status = kit::MakeLabel(base, {.name = "Status", .style = kit::TextStyle::Heading, .fontSize = 34, .width = 380});
  b.action = kit::MakeButton(row, {.name = "Action", .style = kit::Style::Accent, .text = "VERIFY NOW", .width = 360,
                                   .height = 90, .fontSize = 32, .x = 200,
                                   .onClick = engine::Bind(menu, &MenuManager::SwitchScreen, 3)});
  auto* view = row->AddComponent<KycStatusView>();
  b.view = view;
  // ShowStatus does nothing until these handles are set, so this must come before the view is
  // first shown.
  view->built = b;
  return b;
}

void KycStatusView::OnShow() {
  GameManager* gm = GameManager::Instance();
  ShowStatus(gm ? gm->GetNormalizedKycStatus() : "");
  if (gm && !gm->UserID.empty()) StartRoutine(AskStatus(engine::Handle<KycStatusView>(this)));
}

// Needs a GameManager at the start; OnShow runs it only when there is one with a UserID.
engine::Routine KycStatusView::AskStatus(engine::Handle<KycStatusView> self) {
  net::Json request = JsonRequest().Add("userid", GameManager::Instance()->UserID).json();
  std::optional<net::Json> answer = co_await kit::Ask(self, "REQ_CHECK_KYC", request, "REQ_CHECK_KYC_RESULT",
                                                      kit::kAnswerSeconds);
  // The view may have gone during the wait; with no answer, the status already shown stays.
  if (!self || !answer) co_return;
  GameManager* gm = GameManager::Instance();
  kit::AnswerReader reader(*answer);
  const std::string result = reader.Optional("result"), status = reader.Optional("status");
  // Preferences get the word and GameManager the digit: "2" is stored as REJECTED and kept as "2".
  // Any other code gives null, and nothing is changed.
  const char* stored = status == "0" ? "PENDING" : status == "1" ? "SUCCESS" : status == "2" ? "REJECTED" : nullptr;
  if (!gm || result != "success" || !stored) co_return;
  AppPrefs::Set(AppPrefs::KYC_VERFIY, stored);
  gm->KYCStatus = status;
  self->ShowStatus(gm->GetNormalizedKycStatus());
}

// Verified and pending switch the button off, while rejected keeps it on with another text.
// Anything else, the empty string included, counts as not verified.
void KycStatusView::ShowStatus(const std::string& status) {
  if (!built.status || !built.action) return;
  bool on = true;
  std::string action = "VERIFY NOW";
  if (status == "1") {
    built.status->text = "VERIFIED";
    built.status->color = kGreen;
    on = false;
  } else if (status == "0") {
    built.status->text = "PENDING";
    built.status->color = kDark;
    on = false;
  } else if (status == "2") {
    built.status->text = "REJECTED";
    built.status->color = kDark;
    action = "GO TO KYC";
  } else {
    built.status->text = "NOT VERIFIED";
    built.status->color = kRed;
  }
  built.action->isEnabled = on;
  built.action->SetAlpha(on ? 1.0f : kOffAlpha);
  if (engine::GameObject* label = built.action->gameObject()->child("Label"))
    if (auto* text = label->GetComponent<engine::Label>()) text->text = action;
}
