// ResponsiblePlayScreen: the player's own controls, reached from the settings popup: deposit limits
// per day, week and month (with when a change holds), the reality-check interval, a cool-off or a
// self-exclusion behind a confirmation, and the way on to the monthly activity statement. The
// server keeps and enforces every one of them; this screen shows what it answers.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/AnswerReader.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"

class MenuManager;
class ResponsiblePlayScreen;

// One period's deposit limit as the server reports it (amounts in whole PKR as text, "" for none).
struct DepositLimitState {
  std::string period, limit, nextLimit, nextAt, used, resetsAt;
  bool changeWaiting = false;
};
// REQ_RESPONSIBLE_PLAY_RESULT and the answers of the changes, which carry the same figures.
struct ResponsiblePlayState {
  std::string result, message;
  std::vector<DepositLimitState> limits;
  std::string breakKind, breakUntil;
  int realityCheckMinutes = 60;
  bool success() const { return result == "success"; }
};
ResponsiblePlayState ReadResponsiblePlayState(kit::AnswerReader& r);

// The line under a period's row: "Limit 500 PKR, 400 PKR used. Resets Thursday ... (UTC)." and
// the change that waits.
std::string LimitLine(const DepositLimitState& limit);
// The confirmation's text for a pause of `label` ("7 days").
std::string BreakConfirmText(const std::string& label, bool selfExclusion);

// A length of pause offered on the screen.
struct BreakChoice {
  const char* code;
  const char* label;
  bool selfExclusion;
};
const std::vector<BreakChoice>& BreakChoices();

struct BuiltLimitRow {
  engine::Handle<engine::Input> amount;
  engine::Handle<engine::Button> set, remove;
  engine::Handle<engine::Label> line;
};

struct BuiltResponsiblePlay {
  engine::Handle<engine::GameObject> root;
  engine::Handle<ResponsiblePlayScreen> screen;
  std::array<BuiltLimitRow, 3> limits;  // day, week, month
  std::array<engine::Handle<engine::Toggle>, 3> reminder;  // 15, 30, 60 minutes
  engine::Handle<engine::Label> breakLine;
  std::vector<engine::Handle<engine::Button>> breaks;  // in BreakChoices() order
  engine::Handle<engine::Button> statement, back;
  kit::BuiltModal confirm;
  engine::Handle<engine::Label> confirmText;
  engine::Handle<engine::Button> confirmYes, confirmNo;
};

class ResponsiblePlayScreen : public kit::Screen {
 public:
  // Makes the full-screen panel "ResponsiblePlayScreen" under `parent` (hidden) and adds it to the
  // navigator's screens when there is one. `openStatement` opens the activity statement.
  static BuiltResponsiblePlay Build(engine::GameObject* parent, MenuManager* menu,
                                    std::function<void()> openStatement = {});
  // Opens it through the navigator (hiding the other screens), or shows it alone without one.
  static void Open(MenuManager* menu, engine::GameObject* panel);

  void OnShow() override;
  bool OnBack() override;

  void SetLimit(int period);
  void RemoveLimit(int period);
  void ChooseReminder(int minutes);
  void AskBreak(int choice);
  void ConfirmBreak();
  void CancelBreak();
  void Close();

  const ResponsiblePlayState& state() const { return state_; }
  bool loaded() const { return loaded_; }

  engine::Handle<MenuManager> menu;
  BuiltResponsiblePlay built;

 private:
  static engine::Routine Send(engine::Handle<ResponsiblePlayScreen> self, std::string event, net::Json request);
  void Show(const ResponsiblePlayState& s);
  void Say(const std::string& text);

  ResponsiblePlayState state_;
  bool loaded_ = false;
  bool showing_ = false;  // the reminder marks are set from the answer, not by the player
  int pendingBreak_ = -1;
};
