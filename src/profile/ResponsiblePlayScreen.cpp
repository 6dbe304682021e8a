// ResponsiblePlayScreen: built once under the navigator; its figures come from the server each
// time it shows and after every change.
#include "profile/ResponsiblePlayScreen.h"

#include <utility>

#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "engine/Layout.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

using engine::GameObject;
using engine::Handle;

// The period's index, 0 to 2, ties this list, kPeriodNames and built.limits together, and this
// spelling is what goes to the server. All three must keep the same order.
constexpr const char* kPeriods[] = {"day", "week", "month"};
constexpr const char* kPeriodNames[] = {"DAILY", "WEEKLY", "MONTHLY"};
// In step with built.reminder: Show finds the toggle to mark by comparing the entry at the same
// index with the server's minutes.
constexpr int kMinutes[] = {15, 30, 60};
constexpr int kScreenDepth = 30;  // over home and its bars, under the popups' confirmation

// The height is fixed for the full number of lines, whatever the text. Show can then replace a
// line's text without laying out the column again.
Handle<engine::Label> Wrapped(GameObject* parent, const std::string& name, int fontSize, int lines) {
  Handle<engine::Label> l = kit::MakeLabel(parent, {.name = name, .style = kit::TextStyle::Body, .fontSize = fontSize});
  l->width = 940;
  l->maxLines = lines;
  l->height = kit::Theme::LineHeight(fontSize) * static_cast<float>(lines);
  return l;
}

Handle<engine::Label> Heading(GameObject* parent, const std::string& name, const std::string& text) {
  return kit::MakeLabel(parent, {.name = name, .text = text, .style = kit::TextStyle::Heading, .fontSize = 36,
                                 .colour = kit::theme().gold});
}

}  // namespace

// Reads in stages: the result and message first, then the list of limits, then the break and
// reminder fields. It returns at the first stage that fails, so the state may be partly filled and
// the reader's error must be heeded.
ResponsiblePlayState ReadResponsiblePlayState(kit::AnswerReader& r) {
  ResponsiblePlayState s;
  s.result = r.Loose("result");
  // Read before the success test because Send shows this message for a refusal too.
  s.message = r.Optional("message");
  if (!s.success() || !r.ok()) return s;
  const net::Json& limits = r.List("limits");
  if (!r.ok()) return s;
  for (std::size_t i = 0; i < limits.size(); ++i) {
    kit::AnswerReader l(limits[i]);
    DepositLimitState d;
    d.period = l.Text("period");
    d.limit = l.Text("limit");
    // The flag arrives as text, and any text other than "true" counts as no waiting change.
    d.changeWaiting = l.Text("change_waiting") == "true";
    d.nextLimit = l.Text("next_limit");
    d.nextAt = l.Text("next_at");
    d.used = l.Text("used");
    d.resetsAt = l.Text("resets_at");
    if (!l.ok()) {
      // Each entry has its own reader, so its error has to be passed on to the outer one. The
      // index is added to say which entry failed, as in "limits[1]: ..." for the second.
      r.Fail("limits[" + std::to_string(i) + "]: " + l.error());
      return s;
    }
    s.limits.push_back(std::move(d));
  }
  s.breakKind = r.Text("break_kind");
  s.breakUntil = r.Text("break_until");
  s.realityCheckMinutes = r.Int("reality_check_minutes");
  return s;
}

// A limit of "500" with "400" used reads "Limit 500 PKR, 400 PKR used. Resets ... (UTC)." With no
// limit, the amount deposited so far is given and the reset time is left out.
std::string LimitLine(const DepositLimitState& d) {
  std::string line = d.limit.empty() ? "No limit. " + d.used + " PKR deposited so far."
                                     : "Limit " + d.limit + " PKR, " + d.used + " PKR used. Resets " + d.resetsAt + " (UTC).";
  // A waiting change is added to the current limit, not put in its place. With a next limit of
  // "800" it adds " Becomes 800 PKR on ...", and with an empty one " Removed on ...".
  if (d.changeWaiting)
    line += (d.nextLimit.empty() ? " Removed on " : " Becomes " + d.nextLimit + " PKR on ") + d.nextAt + " (UTC).";
  return line;
}

// For "7 days" and false the text starts "Take a break from staked games and deposits for 7
// days?"; with true it starts "Exclude yourself".
std::string BreakConfirmText(const std::string& label, bool selfExclusion) {
  return std::string(selfExclusion ? "Exclude yourself" : "Take a break") + " from staked games and deposits for " +
         label + "? Withdrawals stay open. This cannot be undone early, not even by support.";
}

// The position in this list is the choice number that AskBreak and ConfirmBreak use, and it is
// also the order of built.breaks. The code is what ConfirmBreak sends; the label is only for
// display.
const std::vector<BreakChoice>& BreakChoices() {
  static const std::vector<BreakChoice> choices = {
      {"24h", "24 hours", false}, {"7d", "7 days", false}, {"30d", "30 days", false}, {"6w", "6 weeks", false},
      {"6m", "6 months", true},   {"1y", "1 year", true},  {"5y", "5 years", true},
  };
  return choices;
}

BuiltResponsiblePlay ResponsiblePlayScreen::Build(GameObject* parent, MenuManager* menu,
                                                  std::function<void()> openStatement) {
  BuiltResponsiblePlay b;
  const kit::Theme& t = kit::theme();
  GameObject* panel = kit::MakeNode("ResponsiblePlayScreen", parent);
  panel->SetActive(false);  // hidden first: it asks the server only when it is shown
  panel->transform().depth = kScreenDepth;
  b.root = panel;
  // The background takes the input, so touches don't reach what lies beneath this full-screen
  // panel.
  kit::MakeSprite(panel, {.name = "Bg", .sprite = "screen_bg", .width = t.screenWidth, .height = t.screenHeight,
                          .blocksInput = true});
  kit::MakeLabel(panel, {.name = "Title", .text = "RESPONSIBLE PLAY", .style = kit::TextStyle::Title, .width = 960,
                         .y = t.Top(110)});
  // The component is added before the rows because their buttons bind to it.
  auto* screen = panel->AddComponent<ResponsiblePlayScreen>();
  screen->menu = menu;
  b.screen = screen;

  GameObject* body = kit::MakeColumn(panel, {.name = "Body", .spacing = 14, .y = 40})->gameObject();
  Heading(body, "LimitsTitle", "DEPOSIT LIMITS");
  Handle<engine::Label> rule = Wrapped(body, "LimitsRule", 28, 2);
  rule->text = "A lower limit holds at once. A higher one, or removing one, holds 24 hours after you ask.";
  for (int i = 0; i < 3; ++i) {
    GameObject* row = kit::MakeRow(body, {.name = std::string("Limit_") + kPeriods[i], .spacing = 16})->gameObject();
    kit::MakeLabel(row, {.name = "Period", .text = kPeriodNames[i], .style = kit::TextStyle::Body, .fontSize = 30,
                         .width = 200});
    BuiltLimitRow& l = b.limits[static_cast<std::size_t>(i)];
    // The field accepts integers of up to 7 characters. Its value stays text all the way into the
    // request.
    l.amount = kit::MakeInput(row, {.name = "Amount", .placeholder = "PKR", .characterLimit = 7,
                                    .validation = engine::Input::Validation::Integer, .width = 260, .height = 84});
    // The loop index is bound into the handler, so one SetLimit serves all three rows: 0 for day,
    // 1 for week, 2 for month.
    l.set = kit::MakeButton(row, {.name = "Set", .style = kit::Style::Primary, .text = "SET", .width = 170,
                                  .height = 84, .fontSize = 28,
                                  .onClick = engine::Bind(screen, &ResponsiblePlayScreen::SetLimit, i)});
    l.remove = kit::MakeButton(row, {.name = "Remove", .style = kit::Style::Neutral, .text = "REMOVE", .width = 200,
                                     .height = 84, .fontSize = 28,
                                     .onClick = engine::Bind(screen, &ResponsiblePlayScreen::RemoveLimit, i)});
    row->GetComponent<engine::Layout>()->Reposition();
    l.line = Wrapped(body, std::string("Line_") + kPeriods[i], 26, 2);
  }

  Heading(body, "ReminderTitle", "REALITY CHECK");
  Handle<engine::Label> reminderRule = Wrapped(body, "ReminderRule", 28, 2);
  reminderRule->text = "Between staked matches, a reminder of your time and result every:";
  GameObject* reminders = kit::MakeRow(body, {.name = "Reminder", .spacing = 20})->gameObject();
  for (int i = 0; i < 3; ++i) {
    const int minutes = kMinutes[i];
    // The 60 minute choice starts marked, in line with the default of realityCheckMinutes before
    // the first answer.
    b.reminder[static_cast<std::size_t>(i)] = kit::MakeChoice(
        reminders, {.name = "Every" + std::to_string(minutes), .text = std::to_string(minutes) + " MIN", .group = 7,
                    .value = minutes == 60, .width = 220, .height = 84, .fontSize = 28,
                    .onChange = [s = Handle<ResponsiblePlayScreen>(screen), minutes](bool on) {
                      if (s && on) s->ChooseReminder(minutes);
                    }});
  }
  reminders->GetComponent<engine::Layout>()->Reposition();

  Heading(body, "BreakTitle", "TAKE A BREAK");
  b.breakLine = Wrapped(body, "BreakLine", 28, 2);
  GameObject* coolOff = kit::MakeRow(body, {.name = "CoolOff", .spacing = 14})->gameObject();
  GameObject* exclusion = kit::MakeRow(body, {.name = "SelfExclusion", .spacing = 14})->gameObject();
  const std::vector<BreakChoice>& choices = BreakChoices();
  for (int i = 0; i < static_cast<int>(choices.size()); ++i) {
    const BreakChoice& c = choices[static_cast<std::size_t>(i)];
    // Buttons are stored in list order although they stand in two rows. Four go to the cool-off
    // row, 4 * 225 + 3 * 14 = 942 wide with spacing, and three to the exclusion row, 3 * 290 + 2 *
    // 14 = 898.
    b.breaks.push_back(kit::MakeButton(c.selfExclusion ? exclusion : coolOff,
                                       {.name = std::string("Break_") + c.code, .style = c.selfExclusion ? kit::Style::Danger
                                                                                                        : kit::Style::Accent,
                                        .text = c.label, .width = c.selfExclusion ? 290.0f : 225.0f, .height = 84,
                                        .fontSize = 26,
                                        .onClick = engine::Bind(screen, &ResponsiblePlayScreen::AskBreak, i)}));
  }
  // Laid out after the loop, when both rows have all their buttons, and before the column that
  // stacks them.
  for (GameObject* row : {coolOff, exclusion}) row->GetComponent<engine::Layout>()->Reposition();
  Handle<engine::Label> exclusionRule = Wrapped(body, "BreakRule", 26, 2);
  exclusionRule->text = "The first row is a cool-off, the second a self-exclusion.";
  body->GetComponent<engine::Layout>()->Reposition();

  GameObject* foot = kit::MakeRow(panel, {.name = "Foot", .spacing = 30, .y = t.Bottom(120)})->gameObject();
  b.back = kit::MakeButton(foot, {.name = "Back", .style = kit::Style::Neutral, .text = "BACK", .width = 300,
                                  .height = 100, .onClick = engine::Bind(screen, &ResponsiblePlayScreen::Close)});
  // The callback is moved into the button, so openStatement must not be used after this.
  b.statement = kit::MakeButton(foot, {.name = "Statement", .style = kit::Style::Secondary, .text = "ACTIVITY STATEMENT",
                                       .width = 520, .height = 100, .fontSize = 30,
                                       .onClick = std::move(openStatement)});
  foot->GetComponent<engine::Layout>()->Reposition();

  // A child of the panel, so hiding the screen hides the confirmation with it.
  b.confirm = kit::MakeModal(panel, {.name = "ConfirmBreak", .title = "ARE YOU SURE?", .width = 900, .spacing = 36,
                                     .closeButton = false, .depth = 10});
  b.confirmText = Wrapped(b.confirm.body->gameObject(), "Text", 32, 4);
  GameObject* answers = kit::MakeRow(b.confirm.body->gameObject(), {.name = "Answers", .spacing = 30})->gameObject();
  b.confirmNo = kit::MakeButton(answers, {.name = "Cancel", .style = kit::Style::Neutral, .text = "CANCEL", .width = 300,
                                          .height = 96, .onClick = engine::Bind(screen, &ResponsiblePlayScreen::CancelBreak)});
  b.confirmYes = kit::MakeButton(answers, {.name = "Confirm", .style = kit::Style::Danger, .text = "CONFIRM",
                                           .width = 300, .height = 96,
                                           .onClick = engine::Bind(screen, &ResponsiblePlayScreen::ConfirmBreak)});
  answers->GetComponent<engine::Layout>()->Reposition();
  b.confirm.body->Reposition();
  kit::FitModal(b.confirm);
  b.confirm.root->SetActive(false);

  // Must follow the creation of all the widgets: the methods work on this copy, and a handle
  // filled in later would be missing from it.
  screen->built = b;
  panel->SetActive(false);
  if (menu) {
    // The panel's position in allScreens is the number SwitchScreen takes, which Open looks up
    // again.
    menu->allScreens.push_back(panel);
    menu->AddScreen(screen);
  }
  return b;
}

// The index is searched for at each call, so it needs no fixed number here. A null panel is
// ignored; a panel the navigator doesn't list, or no navigator at all, means the panel is simply
// made active.
void ResponsiblePlayScreen::Open(MenuManager* menu, GameObject* panel) {
  if (!panel) return;
  if (menu) {
    for (int i = 0; i < static_cast<int>(menu->allScreens.size()); ++i)
      if (menu->allScreens[static_cast<std::size_t>(i)].get() == panel) return menu->SwitchScreen(i);
  }
  panel->SetActive(true);
}

void ResponsiblePlayScreen::OnShow() {
  // Drops a break that was chosen but not confirmed on an earlier visit, so the screen doesn't
  // come back with its question open.
  CancelBreak();
  // The request starts empty because Send adds the user id itself.
  StartRoutine(Send(Handle<ResponsiblePlayScreen>(this), "REQ_RESPONSIBLE_PLAY", net::Json::object()));
}

// Back closes the innermost thing first: an open confirmation, and only then the screen. Both
// paths return true.
bool ResponsiblePlayScreen::OnBack() {
  if (built.confirm.root && built.confirm.root->activeSelf()) {
    CancelBreak();
    return true;
  }
  Close();
  return true;
}

void ResponsiblePlayScreen::Close() {
  if (menu) {
    // Screen 0 comes first and the settings popup is then opened over it, which is where the
    // player came from.
    menu->SwitchScreen(0);
    menu->On_Settings();
  } else if (built.root) {
    built.root->SetActive(false);
  }
}

// Period is an index from 0 to 2 and isn't checked here; the buttons made in Build pass only those
// values.
void ResponsiblePlayScreen::SetLimit(int period) {
  const BuiltLimitRow& row = built.limits[static_cast<std::size_t>(period)];
  // An empty field is stopped here because an empty amount is what RemoveLimit sends. Without this
  // test, SET on an empty field would ask for removal.
  if (!row.amount || row.amount->value.empty()) return Say("Please enter the limit in PKR.");
  StartRoutine(Send(Handle<ResponsiblePlayScreen>(this), "REQ_SET_DEPOSIT_LIMIT",
                    {{"period", kPeriods[period]}, {"amount", row.amount->value}}));
}

// Uses the same event as SetLimit, with an empty amount standing for no limit. The row changes
// only when the answer arrives.
void ResponsiblePlayScreen::RemoveLimit(int period) {
  StartRoutine(Send(Handle<ResponsiblePlayScreen>(this), "REQ_SET_DEPOSIT_LIMIT",
                    {{"period", kPeriods[period]}, {"amount", ""}}));
}

void ResponsiblePlayScreen::ChooseReminder(int minutes) {
  // Nothing is sent while Show is setting the marks, nor for the interval already in force.
  // Without this, displaying an answer could set off another request.
  if (showing_ || minutes == state_.realityCheckMinutes) return;
  StartRoutine(Send(Handle<ResponsiblePlayScreen>(this), "REQ_SET_REALITY_CHECK", {{"minutes", std::to_string(minutes)}}));
}

// Only remembers the choice and opens the question; the request waits for ConfirmBreak. A choice
// outside the list is ignored, so pendingBreak_ is either -1 or a valid index.
void ResponsiblePlayScreen::AskBreak(int choice) {
  const std::vector<BreakChoice>& choices = BreakChoices();
  if (choice < 0 || choice >= static_cast<int>(choices.size())) return;
  pendingBreak_ = choice;
  const BreakChoice& c = choices[static_cast<std::size_t>(choice)];
  if (built.confirmText) built.confirmText->text = BreakConfirmText(c.label, c.selfExclusion);
  if (built.confirm.title) built.confirm.title->text = c.selfExclusion ? "SELF-EXCLUSION" : "COOL-OFF";
  if (built.confirm.root) built.confirm.root->SetActive(true);
}

void ResponsiblePlayScreen::ConfirmBreak() {
  // Taking the choice and clearing it in one step means a second press finds -1 and sends nothing.
  const int choice = std::exchange(pendingBreak_, -1);
  if (built.confirm.root) built.confirm.root->SetActive(false);
  if (choice < 0) return;
  StartRoutine(Send(Handle<ResponsiblePlayScreen>(this), "REQ_TAKE_BREAK",
                    {{"length", BreakChoices()[static_cast<std::size_t>(choice)].code}}));
}

void ResponsiblePlayScreen::CancelBreak() {
  pendingBreak_ = -1;
  if (built.confirm.root) built.confirm.root->SetActive(false);
}

// The path shared by loading and by every change, as each answer carries the full state. The event
// and request are taken by value because the routine outlives the call that started it, and
// references could dangle across the wait.
engine::Routine ResponsiblePlayScreen::Send(Handle<ResponsiblePlayScreen> self, std::string event, net::Json request) {
  if (GameManager* gm = GameManager::Instance()) request["userid"] = gm->UserID;
  // The answer's name follows from the request's: "REQ_TAKE_BREAK" is answered by
  // "REQ_TAKE_BREAK_RESULT".
  const std::string answer = event + "_RESULT";
  std::optional<ResponsiblePlayState> s =
      co_await kit::Ask(self, event, request, answer, kit::kAnswerSeconds, ReadResponsiblePlayState);
  // The screen may be gone once the wait ends, so the handle is tested before it is used.
  if (!self) co_return;
  if (!s) co_return self->Say("No answer from the server. Please try again.");
  // A refusal returns before Show, so the figures of the last good answer stay on screen. The
  // server's own message is preferred to the general one.
  if (!s->success()) co_return self->Say(s->message.empty() ? "The change was refused." : s->message);
  self->Show(*s);
  if (!s->message.empty()) self->Say(s->message);
}

// Redraws everything from one answer; nothing is changed on screen ahead of the server. state_ is
// replaced first, so ChooseReminder already compares with the new interval while the marks are
// being set.
void ResponsiblePlayScreen::Show(const ResponsiblePlayState& s) {
  state_ = s;
  loaded_ = true;
  // Rows are matched by position, not by the period's name, so the answer has to list day, week
  // and month in that order. The two bounds cope with a shorter or longer list; rows without an
  // entry keep what they showed.
  for (std::size_t i = 0; i < built.limits.size() && i < s.limits.size(); ++i) {
    const BuiltLimitRow& row = built.limits[i];
    if (row.line) row.line->text = LimitLine(s.limits[i]);
    // The field gets the limit now in force. A waiting change appears only in the line below it.
    if (row.amount) row.amount->SetValue(s.limits[i].limit);
    // With no limit there is nothing to remove, so the button is disabled.
    if (row.remove) row.remove->isEnabled = !s.limits[i].limit.empty();
  }
  // Raised around Set so that a toggle callback it triggers ends in ChooseReminder without a
  // request.
  showing_ = true;
  for (std::size_t i = 0; i < built.reminder.size(); ++i)
    if (built.reminder[i] && kMinutes[i] == s.realityCheckMinutes) built.reminder[i]->Set(true);
  showing_ = false;
  // An empty break kind means no pause is running. Of the others, "self_exclusion" has its own
  // wording and any other kind is shown as a break.
  const bool paused = !s.breakKind.empty();
  if (built.breakLine)
    built.breakLine->text = !paused ? "Pause staked games and deposits. Withdrawals stay open."
                            : s.breakKind == "self_exclusion" ? "You are excluded from staked play until " + s.breakUntil + " (UTC)."
                                                              : "Your break runs until " + s.breakUntil + " (UTC).";
}

// Without a menu the message is dropped, as there is no panel to show it on.
void ResponsiblePlayScreen::Say(const std::string& text) {
  if (menu) menu->On_MessagePanel(text);
}
