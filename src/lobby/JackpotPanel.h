// JackpotPanel: the jackpots the server offers (series of matches for one entry fee and a prize for
// the series), the player's progress in each, joining a series and playing its next match.
// JackpotManager: one jackpot's row in the list.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/AnswerReader.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"

class MenuManager;
class JackpotPanel;

// REQ_JACKPOT_RESULT: "result", "jackpot_length" and "jackpots" (texts "id", "jackpot_entry",
// "number_of_game"), read when the result is "success".
struct JackpotOffer {
  int id = 0, entry = 0, games = 0;
};
struct JackpotList {
  std::string result;
  std::vector<JackpotOffer> jackpots;
};
JackpotList ReadJackpotList(kit::AnswerReader& r);

// REQ_JACKPOT_CHECK_RESULT: "result", "length", "myJackpot" ("jackpotid", "current", "total").
struct JackpotProgress {
  int id = 0, played = 0, total = 0;
};
struct JackpotStatus {
  std::string result;
  std::vector<JackpotProgress> mine;
};
JackpotStatus ReadJackpotStatus(kit::AnswerReader& r);

// The prize of a series: games × entry × (100 − commission) / 100, in whole rupees.
int SeriesPrize(int games, int entry, int commission);

class JackpotManager : public engine::Component {
 public:
  int jackpotID = 0, entry = 0, currentRound = 0, totalRound = 0, winnings = 0;
  bool joined = false;
  engine::Handle<JackpotPanel> panel;
  engine::Handle<engine::Label> title, entryLabel, total, current, prize;
  engine::Handle<engine::Sprite> progress;
  engine::Handle<engine::Button> Join, Play;

  // Shows the fields (and Join or Play).
  void Refresh();
  // The player's progress from the server: played is capped at the total.
  void SetProgress(int played, int totalGames);
  void JoinJackpot();
  void PlayJackpot();
};

struct BuiltJackpotPanel {
  engine::Handle<JackpotPanel> panel;
  kit::BuiltModal modal;
  engine::Handle<engine::GameObject> jackpotTrans;  // the rows ("Jackpot0", ...)
  engine::Handle<engine::Label> loading;
  engine::Handle<engine::Button> contests;
};

class JackpotPanel : public kit::Screen {
 public:
  // Makes the panel (a popup over home, hidden) under the navigator and sets its JackpotPanel.
  static BuiltJackpotPanel Build(MenuManager* menu);

  // Each showing asks for the list afresh (OnPlayJackPot).
  void OnShow() override;
  void OnHide() override;
  void OnPlayJackPot();
  // The rows now listed.
  std::vector<JackpotManager*> Items() const;
  // One join at a time: false while one is under way.
  bool JoinJackpot(JackpotManager& item);
  void PlayJackpot(JackpotManager& item);

  engine::Handle<MenuManager> menuManager;
  BuiltJackpotPanel built;

 private:
  static engine::Routine LoadList(engine::Handle<JackpotPanel> self);
  static engine::Routine Join(engine::Handle<JackpotPanel> self, engine::Handle<JackpotManager> item);
  void ClearItems();
  JackpotManager* AddItem(const JackpotOffer& offer, int commission, int index);
  void ApplyStatus(const JackpotStatus& status);
  void Refit();
  void Say(const std::string& text);

  engine::RoutineHandle list_, join_;
  bool joining_ = false;
  std::uint64_t shortHandler_ = 0;
};
