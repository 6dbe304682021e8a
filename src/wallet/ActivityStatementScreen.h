// ActivityStatementScreen: one month of the player's money as the server's ledger has it:
// deposits, withdrawals, entry fees, prizes, emoji spend, bonuses and adjustments, and the net
// result of play (prizes less fees and emoji). Earlier and later months by the arrows, from the
// month the account was made to the current one.
#pragma once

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
class ActivityStatementScreen;

// REQ_ACTIVITY_STATEMENT_RESULT; amounts in PKR as the server writes them ("12.5").
struct ActivityStatement {
  std::string result, message;
  std::string month, firstMonth, currentMonth;
  std::string deposits, withdrawals, entryFees, prizes, emoji, other, net;
  bool success() const { return result == "success"; }
};
ActivityStatement ReadActivityStatement(kit::AnswerReader& r);

// "2025-01" → "JANUARY 2025"; the text itself when it is not a month.
std::string MonthTitle(const std::string& month);
// The month before or after "2025-01" ("2024-12", "2025-02").
std::string ShiftMonth(const std::string& month, int by);

struct BuiltActivityStatement {
  engine::Handle<engine::GameObject> root;
  engine::Handle<ActivityStatementScreen> screen;
  engine::Handle<engine::Label> month;
  engine::Handle<engine::Button> previous, next, back;
  // Deposits, withdrawals, entry fees, prizes, emoji, bonuses and adjustments, net result.
  std::vector<kit::BuiltListRow> rows;
};

class ActivityStatementScreen : public kit::Screen {
 public:
  // Makes the full-screen panel "ActivityStatementScreen" under `parent` (hidden) and adds it to
  // the navigator's screens when there is one. `back` runs on BACK (the screen it came from).
  static BuiltActivityStatement Build(engine::GameObject* parent, MenuManager* menu, std::function<void()> back = {});
  static void Open(MenuManager* menu, engine::GameObject* panel);

  void OnShow() override;
  bool OnBack() override;
  void Previous();
  void Next();
  void Close();

  const ActivityStatement& shown() const { return shown_; }

  engine::Handle<MenuManager> menu;
  BuiltActivityStatement built;
  std::function<void()> back;

 private:
  static engine::Routine Load(engine::Handle<ActivityStatementScreen> self, std::string month);
  void Show(const ActivityStatement& s);

  ActivityStatement shown_;
};
