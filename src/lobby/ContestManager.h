// ContestManager: the contest rankings of the day, the week and the month, one tab each, with a
// row per player (RankItem): rank, name, points, and a badge for the first three.
#pragma once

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
class ContestManager;

struct RankedPlayer {
  std::string username;
  int points = 0, level = 0;
};
// REQ_RANK_LIST_RESULT: "rank_type" and "players" ("username" text, "points" and "level" whole numbers).
struct RankList {
  std::string rankType;
  std::vector<RankedPlayer> players;
};
RankList ReadRankList(kit::AnswerReader& r);

// Highest points first, by taking the largest each time (the earliest on a tie; the first remaining
// one when none left has points above 0).
std::vector<RankedPlayer> RankByPoints(std::vector<RankedPlayer> players);

// One row's parts.
struct RankItem {
  engine::Handle<engine::GameObject> root;
  engine::Handle<engine::Label> rank, username, points;
  engine::Handle<engine::Sprite> badge;
};

struct BuiltContest {
  engine::Handle<ContestManager> screen;
  kit::BuiltModal modal;
  kit::BuiltTabBar tabs;  // daily, weekly, monthly
  engine::Handle<engine::GameObject> DailyGrid, WeeklyGrid, MonthlyGrid;
  engine::Handle<engine::Label> empty;
};

class ContestManager : public kit::Screen {
 public:
  static constexpr std::size_t kMostRows = 10;

  // Makes the panel (a popup over home, hidden) under the navigator and sets its ContestPanel.
  static BuiltContest Build(MenuManager* menu);

  // Each showing asks for the ranking of the tab that is shown.
  void OnShow() override;
  void Daily();
  void Weekly();
  void Monthly();
  // Closes the panel and opens home after it.
  void OnExit();

  // The rows of a grid as shown.
  std::vector<RankItem> Rows(const std::string& rankType) const;
  const std::string& type() const { return type_; }

  engine::Handle<MenuManager> menuManager;
  BuiltContest built;

 private:
  static engine::Routine Ask(engine::Handle<ContestManager> self, std::string rankType);
  void AskFor(const std::string& rankType);
  engine::GameObject* GridOf(const std::string& rankType) const;
  void ShowRows(const std::string& rankType, const std::vector<RankedPlayer>& ranked);
  void Refit();

  std::string type_ = "daily";
  engine::RoutineHandle ask_;
};
