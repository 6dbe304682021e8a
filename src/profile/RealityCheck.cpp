// RealityCheck: the clock of staked play and the reminder over the menu.
#include "profile/RealityCheck.h"

#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "engine/Time.h"
#include "engine/Layout.h"
#include "engine/SceneManager.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

// The single clock: StakedPlayClock::Ensure sets it and the clock's own OnDestroy clears it. It is
// null before the first Ensure and after the clock's object is destroyed, so callers of Instance
// must test it.
StakedPlayClock* clock_ = nullptr;
// A floor in front of the request: below 15 * 60 = 900 played seconds the server isn't asked at
// all. Past it, the interval in the server's answer decides.
constexpr int kShortestIntervalMinutes = 15;

// The mode alone isn't enough: _Wifi may hold a staked value while another scene is active, and
// time outside GameScene must not count.
bool StakedMatchRunning() {
  if (engine::SceneManager::ActiveSceneName() != "GameScene") return false;
  const GameManager* gm = GameManager::Instance();
  return gm && (gm->_Wifi == WIFI::online || gm->_Wifi == WIFI::privateRoom || gm->_Wifi == WIFI::jackpot);
}

// 59 gives "59 min", 60 gives "1 h 0 min" and 65 gives "1 h 5 min".
std::string Duration(int minutes) {
  if (minutes < 60) return std::to_string(minutes) + " min";
  return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

}  // namespace

// Creates the clock once and hands back the same one afterwards, so building the menu again keeps
// the seconds already counted.
StakedPlayClock& StakedPlayClock::Ensure() {
  if (!clock_) {
    engine::GameObject* o = engine::GameObject::Create("StakedPlayClock");
    engine::GameObject::DontDestroyOnLoad(o);
    clock_ = o->AddComponent<StakedPlayClock>();
  }
  return *clock_;
}

StakedPlayClock* StakedPlayClock::Instance() { return clock_; }

void StakedPlayClock::Update() {
  if (StakedMatchRunning()) playedSeconds += engine::Time::deltaTime();
}

void StakedPlayClock::OnDestroy() {
  // Another clock being destroyed must not clear the pointer to the one in use.
  if (clock_ == this) clock_ = nullptr;
}

RealityCheckFigures ReadRealityCheck(kit::AnswerReader& r) {
  RealityCheckFigures f;
  f.result = r.Loose("result");
  // A refusal or a reader error stops here, and the figures keep their defaults. Callers must look
  // at success() before showing them.
  if (!f.success() || !r.ok()) return f;
  f.sessionMinutes = r.Int("session_minutes");
  f.intervalMinutes = r.Int("interval_minutes");
  f.entryFees = r.Text("entry_fees");
  f.prizes = r.Text("prizes");
  f.net = r.Text("net");
  return f;
}

std::string RealityCheckText(const RealityCheckFigures& f) {
  return "You have played for " + Duration(f.sessionMinutes) + " this session. Net result: " + f.net +
         " PKR (prizes " + f.prizes + " PKR, entry fees " + f.entryFees + " PKR).";
}

BuiltRealityCheck RealityCheck::Build(engine::GameObject* parent, MenuManager* menu) {
  BuiltRealityCheck b;
  // CheckNow gives up without a clock, so one has to exist before Start runs.
  StakedPlayClock::Ensure();
  b.modal = kit::MakeModal(parent, {.name = "RealityCheck", .title = "REALITY CHECK", .width = 900, .spacing = 36,
                                    .closeButton = false, .depth = 45});
  b.text = kit::MakeLabel(b.modal.body->gameObject(), {.name = "Text", .style = kit::TextStyle::Body, .fontSize = 34});
  b.text->width = 800;
  b.text->maxLines = 5;
  // The label is still empty when FitModal measures the box, so room for five lines is reserved
  // now; Ask fills in the text later without fitting again.
  b.text->height = kit::Theme::LineHeight(34) * 5;
  auto* check = b.modal.root->AddComponent<RealityCheck>();
  check->menu = menu;
  b.check = check;
  engine::GameObject* row = kit::MakeRow(b.modal.body->gameObject(), {.name = "Answers", .spacing = 30})->gameObject();
  b.stop = kit::MakeButton(row, {.name = "Stop", .style = kit::Style::Neutral, .text = "Stop for now", .width = 330,
                                 .height = 96, .onClick = engine::Bind(check, &RealityCheck::StopForNow)});
  b.keepPlaying = kit::MakeButton(row, {.name = "KeepPlaying", .style = kit::Style::Primary, .text = "Keep playing",
                                        .width = 330, .height = 96,
                                        .onClick = engine::Bind(check, &RealityCheck::KeepPlaying)});
  row->GetComponent<engine::Layout>()->Reposition();
  b.modal.body->Reposition();
  kit::FitModal(b.modal);
  // Copied once the handles are filled, since Ask reaches the label through this copy.
  check->built = b;
  // The holder stays active so that it looks at the clock when the menu comes back; the box and
  // veil show only with a reminder.
  for (engine::GameObject* child : b.modal.root->children()) child->SetActive(false);
  b.modal.root->SetActive(true);
  return b;
}

void RealityCheck::Start() { CheckNow(); }

void RealityCheck::CheckNow() {
  StakedPlayClock* clock = StakedPlayClock::Instance();
  const GameManager* gm = GameManager::Instance();
  // asking_ keeps a second request from starting while one is waiting for its answer.
  if (asking_ || !clock || !gm || !gm->isLogin) return;
  if (clock->playedSeconds < kShortestIntervalMinutes * 60) return;
  asking_ = true;
  StartRoutine(Ask(engine::Handle<RealityCheck>(this)));
}

engine::Routine RealityCheck::Ask(engine::Handle<RealityCheck> self) {
  net::Json request = net::Json::object();
  if (GameManager* gm = GameManager::Instance()) request["userid"] = gm->UserID;
  std::optional<RealityCheckFigures> f =
      co_await kit::Ask(self, "REQ_REALITY_CHECK", request, "REQ_REALITY_CHECK_RESULT", kit::kAnswerSeconds, ReadRealityCheck);
  // The component may have been destroyed during the wait, so the handle is tested before any
  // member is touched.
  if (!self) co_return;
  // Cleared before the exits below, so a missing or refused answer doesn't block a later CheckNow.
  self->asking_ = false;
  StakedPlayClock* clock = StakedPlayClock::Instance();
  if (!f || !f->success() || !clock) co_return;
  // With 1200 seconds played the 900 second floor is passed, but an interval of 30 minutes needs
  // 1800. The clock is left as it is and keeps adding up.
  if (clock->playedSeconds < static_cast<float>(f->intervalMinutes) * 60) co_return;  // not yet: the player's interval is longer
  self->shown = *f;
  if (self->built.text) self->built.text->text = RealityCheckText(*f);
  for (engine::GameObject* child : self->gameObject()->children()) child->SetActive(true);
}

void RealityCheck::KeepPlaying() {
  // The next interval counts from this answer; without the reset the next CheckNow would find the
  // old time and ask again.
  if (StakedPlayClock* clock = StakedPlayClock::Instance()) clock->playedSeconds = 0;
  shown.reset();
  for (engine::GameObject* child : gameObject()->children()) child->SetActive(false);
}

void RealityCheck::StopForNow() {
  // Stopping also resets the clock and hides the box, so the same reminder doesn't return at the
  // next check.
  KeepPlaying();
  if (menu) {
    menu->SwitchScreen(0);
    menu->On_MessagePanel("Time for a rest. Your balances are kept safe.");
  }
}
