// ActivityStatementScreen: asks the server for one month at a time.
#include "wallet/ActivityStatementScreen.h"

#include <cstdio>

#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "engine/Layout.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

using engine::GameObject;
using engine::Handle;

// Shows one month's sums from the server and steps between months. Build makes the widgets; OnShow
// asks with an empty month, Previous and Next with a neighbour of the month on show, and all three
// go through Load, which waits for the answer and hands a successful one to Show. Show keeps it in
// shown_, where the arrows find their limits, so they do nothing until a first answer has come.
// Months are compared as text, which agrees with the calendar because of the fixed YYYY-MM form.
constexpr int kScreenDepth = 32;  // over the responsible-play screen it opens from
// Both lists and the values array in Show are matched by index alone, so a row added or moved in
// one must be added or moved in all three.
constexpr const char* kRowNames[] = {"Deposits", "Withdrawals", "EntryFees", "Prizes", "Emoji", "Other", "Net"};
constexpr const char* kRowTexts[] = {"Deposits",    "Withdrawals", "Entry fees", "Prizes",
                                     "Emoji spent", "Bonuses and adjustments", "Net result of play"};

// Checks each character before the number is read, so the std::stoi calls here and in the callers
// can't throw. "2025-1" fails on its length, "2025-13" on the month's range.
bool IsMonth(const std::string& m) {
  if (m.size() != 7 || m[4] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6})
    if (m[i] < '0' || m[i] > '9') return false;
  const int month = std::stoi(m.substr(5, 2));
  return month >= 1 && month <= 12;
}

}  // namespace

// The result and message are read first, because a refusal need not carry the sums; those are read
// only after a success, and otherwise stay empty.
ActivityStatement ReadActivityStatement(kit::AnswerReader& r) {
  ActivityStatement s;
  s.result = r.Loose("result");
  s.message = r.Optional("message");
  if (!s.success() || !r.ok()) return s;
  s.month = r.Text("month");
  s.firstMonth = r.Text("first_month");
  s.currentMonth = r.Text("current_month");
  s.deposits = r.Text("deposits");
  s.withdrawals = r.Text("withdrawals");
  s.entryFees = r.Text("entry_fees");
  s.prizes = r.Text("prizes");
  s.emoji = r.Text("emoji");
  s.other = r.Text("other");
  s.net = r.Text("net");
  return s;
}

std::string MonthTitle(const std::string& month) {
  static const char* names[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  if (!IsMonth(month)) return month;
  return std::string(names[std::stoi(month.substr(5, 2)) - 1]) + " " + month.substr(0, 4);
}

// Counts in whole months, so a step crosses the year by itself: "2025-01" with -1 gives 2025 * 12
// + 1 - 1 - 1 = 24299, and 24299 / 12 = 2024 with remainder 11, so "2024-12".
std::string ShiftMonth(const std::string& month, int by) {
  if (!IsMonth(month)) return month;
  int index = std::stoi(month.substr(0, 4)) * 12 + std::stoi(month.substr(5, 2)) - 1 + by;
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", index / 12, index % 12 + 1);
  return text;
}

BuiltActivityStatement ActivityStatementScreen::Build(GameObject* parent, MenuManager* menu, std::function<void()> back) {
  BuiltActivityStatement b;
  const kit::Theme& t = kit::theme();
  GameObject* panel = kit::MakeNode("ActivityStatementScreen", parent);
  panel->SetActive(false);  // hidden first: it asks the server only when it is shown
  panel->transform().depth = kScreenDepth;
  b.root = panel;
  kit::MakeSprite(panel, {.name = "Bg", .sprite = "screen_bg", .width = t.screenWidth, .height = t.screenHeight,
                          .blocksInput = true});
  kit::MakeLabel(panel, {.name = "Title", .text = "ACTIVITY STATEMENT", .style = kit::TextStyle::Title, .width = 960,
                         .y = t.Top(110)});
  auto* screen = panel->AddComponent<ActivityStatementScreen>();
  screen->menu = menu;
  screen->back = std::move(back);
  b.screen = screen;

  GameObject* months = kit::MakeRow(panel, {.name = "Months", .spacing = 30, .y = t.Top(300)})->gameObject();
  b.previous = kit::MakeButton(months, {.name = "Previous", .style = kit::Style::Secondary, .text = "<", .width = 120,
                                        .height = 100, .onClick = engine::Bind(screen, &ActivityStatementScreen::Previous)});
  b.month = kit::MakeLabel(months, {.name = "Month", .style = kit::TextStyle::Heading, .fontSize = 42, .width = 560});
  b.next = kit::MakeButton(months, {.name = "Next", .style = kit::Style::Secondary, .text = ">", .width = 120,
                                    .height = 100, .onClick = engine::Bind(screen, &ActivityStatementScreen::Next)});
  months->GetComponent<engine::Layout>()->Reposition();

  GameObject* rows = kit::MakeColumn(panel, {.name = "Rows", .spacing = 14, .y = t.Top(800)})->gameObject();
  for (std::size_t i = 0; i < std::size(kRowNames); ++i)
    b.rows.push_back(kit::MakeListRow(rows, {.name = kRowNames[i], .text = kRowTexts[i], .value = "-", .width = 940,
                                             .height = 90}));
  rows->GetComponent<engine::Layout>()->Reposition();
  Handle<engine::Label> note = kit::MakeLabel(panel, {.name = "Note", .style = kit::TextStyle::Caption, .fontSize = 28,
                                                      .y = t.Top(1340)});
  note->text = "From the server's ledger, in PKR, by UTC dates. Net result: prizes less entry fees and emoji.";
  note->width = 940;
  note->maxLines = 3;
  note->height = kit::Theme::LineHeight(28) * 3;
  b.back = kit::MakeButton(panel, {.name = "Back", .style = kit::Style::Neutral, .text = "BACK", .width = 320,
                                   .height = 100, .y = t.Bottom(120),
                                   .onClick = engine::Bind(screen, &ActivityStatementScreen::Close)});
  // Copied after the last widget is made, since Show and Close reach the widgets through this
  // copy; a handle added to b later would be missing from it.
  screen->built = b;
  panel->SetActive(false);
  if (menu) {
    menu->allScreens.push_back(panel);
    menu->AddScreen(screen);
  }
  return b;
}

// A panel in the navigator's list is shown by its index there, so the navigator makes the switch;
// one that isn't listed, or has no navigator, is simply made active.
void ActivityStatementScreen::Open(MenuManager* menu, GameObject* panel) {
  if (!panel) return;
  if (menu)
    for (int i = 0; i < static_cast<int>(menu->allScreens.size()); ++i)
      if (menu->allScreens[static_cast<std::size_t>(i)].get() == panel) return menu->SwitchScreen(i);
  panel->SetActive(true);
}

void ActivityStatementScreen::OnShow() {
  // The current month first (the server knows which it is).
  StartRoutine(Load(Handle<ActivityStatementScreen>(this), ""));
}

bool ActivityStatementScreen::OnBack() {
  Close();
  return true;
}

// Three ways out, the first available one taken: the callback given to Build, the navigator's
// screen 0, or hiding the panel.
void ActivityStatementScreen::Close() {
  if (back) return back();
  if (menu) return menu->SwitchScreen(0);
  if (built.root) built.root->SetActive(false);
}

void ActivityStatementScreen::Previous() {
  if (shown_.month.empty() || shown_.month <= shown_.firstMonth) return;
  StartRoutine(Load(Handle<ActivityStatementScreen>(this), ShiftMonth(shown_.month, -1)));
}

void ActivityStatementScreen::Next() {
  if (shown_.month.empty() || shown_.month >= shown_.currentMonth) return;
  StartRoutine(Load(Handle<ActivityStatementScreen>(this), ShiftMonth(shown_.month, 1)));
}

// Static, with a handle in place of `this`, because the screen may be destroyed during the wait;
// the handle is tested before anything of it is touched.
engine::Routine ActivityStatementScreen::Load(Handle<ActivityStatementScreen> self, std::string month) {
  net::Json request = {{"month", month}};
  if (GameManager* gm = GameManager::Instance()) request["userid"] = gm->UserID;
  std::optional<ActivityStatement> s = co_await kit::Ask(self, "REQ_ACTIVITY_STATEMENT", request,
                                                         "REQ_ACTIVITY_STATEMENT_RESULT", kit::kAnswerSeconds,
                                                         ReadActivityStatement);
  if (!self) co_return;
  // After a failure shown_ and the rows stay as they were, so the arrows still step from the month
  // on show. No answer, a refusal with a message and one without each get their own text.
  if (!s || !s->success()) {
    if (self->menu)
      self->menu->On_MessagePanel(!s ? "No answer from the server. Please try again."
                                     : s->message.empty() ? "The statement could not be read." : s->message);
    co_return;
  }
  self->Show(*s);
}

void ActivityStatementScreen::Show(const ActivityStatement& s) {
  shown_ = s;
  if (built.month) built.month->text = MonthTitle(s.month);
  // In the order of kRowNames; the loop below stops at the shorter of the two lists.
  const std::string values[] = {s.deposits, s.withdrawals, s.entryFees, s.prizes, s.emoji, s.other, s.net};
  for (std::size_t i = 0; i < built.rows.size() && i < std::size(values); ++i)
    if (built.rows[i].value) built.rows[i].value->text = values[i] + " PKR";
  // Each arrow is off at its end of the range: with a first month of "2025-01" and a current one
  // of "2025-03", "2025-01" leaves only Next on, "2025-02" both.
  if (built.previous) built.previous->isEnabled = s.month > s.firstMonth;
  if (built.next) built.next->isEnabled = s.month < s.currentMonth;
}
