// TableDetailsPopUp: the prize details of a lobby table (entry, prizes by place, the match type),
// and PrizePoolPanel: its prize pool (what the first and second places pay in and win). The table
// list's items open them with their own fields.
#pragma once

#include <string>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"

class MenuManager;

// A table's fields as its list item holds them (the server's texts).
struct TableFacts {
  std::string seats;  // "2" or "4"
  std::string entry, win, win_2, win_4_1, win_4_2, win_4_3;
};

struct TableDetails {
  std::string heading, entryAmount, winAmount, firstPrize, secondPrize, thirdPrize;
};
// Two seats: "1 Vs 1", the prize `win` for the winner alone; more: "1 Vs 3", three prizes and their
// whole sum as the amount won.
TableDetails DetailsOf(const TableFacts& t);

struct PrizePool {
  bool rows = false;  // false for a seat count other than 2 or 4: the panel alone shows
  std::string firstEntry, firstWins, secondEntry, secondWins;
};
PrizePool PrizePoolOf(const TableFacts& t);

class TableDetailsPopUp : public kit::Screen {
 public:
  // Makes both popups under the navigator (hidden).
  static engine::Handle<TableDetailsPopUp> Build(MenuManager* menu);
  static TableDetailsPopUp* Find();

  // Fills the details from the table and opens them (ShowTableDetailsButton).
  void Show(const TableFacts& table);
  // Fills the prize pool from the table and opens it (OnPricePool).
  void ShowPrizePool(const TableFacts& table);

  engine::Handle<engine::GameObject> mainPanel, prizePoolPanel;
  engine::Handle<engine::Label> entryAmount, winAmount, firstPrize, secondPrize, thirdPrize, heading;
  engine::Handle<engine::Label> firstEntry, firstWins, secondEntry, secondWins;
  engine::Handle<engine::GameObject> prizes;
};
