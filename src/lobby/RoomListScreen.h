// RoomListScreen: the lobby (menu screen 7): the server's paid tables with their fees, prizes,
// seats, mode, the server's count of joined players and each table's countdown to its next start;
// the filters by seats and winners, the practice entries, and a JOIN button per table.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Layout.h"
#include "engine/Widgets.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"

class MenuManager;
class RoomManager;
class RoomListScreen;
struct LobbyTable;
struct TableFacts;

// A table's fields as its details and prize pool popups read them (whole rupees without decimals).
TableFacts FactsOf(const LobbyTable& table);

// One table's row ("Tables/<id>"): title, entry, prize, seats and mode, joined count, countdown,
// JOIN button and the "Joined" marker, and the buttons that open its details and its prize pool.
struct TableRow {
  std::int64_t id = 0;
  engine::Handle<engine::GameObject> root, joinedMark;
  engine::Handle<engine::Label> title, entry, prize, seats, joined, timer;
  engine::Handle<engine::Button> join, details, prizePool;
};

struct BuiltRoomList {
  engine::Handle<engine::GameObject> panel, practice;
  engine::Handle<engine::Layout> tables;
  kit::BuiltTabBar filters;
  engine::Handle<engine::Label> empty;
  engine::Handle<engine::Button> practiceTwo, practiceFour, back;
  engine::Handle<RoomListScreen> screen;
  engine::Handle<RoomManager> rooms;
};

class RoomListScreen : public kit::Screen {
 public:
  // The filter tabs, in order: all, then the winners codes 0..3, then practice.
  static constexpr int kAll = 0, kPractice = 5;
  static constexpr const char* kLoadingTables = "Loading the tables...";

  // Fills the lobby's panel (its title and back button stay; the stand-in's line goes) and makes
  // the room manager under the navigator's object ("RoomManager").
  static BuiltRoomList Build(engine::GameObject* panel, MenuManager* menu);

  void OnShow() override;
  void Update() override;
  // A filter tab turned on.
  void Filter(int tab);

  BuiltRoomList built;
  std::vector<TableRow> rows;

 private:
  void Rebuild();
  void Refresh();
  TableRow MakeRow(std::int64_t id);
  // The table's details popup (ShowTableDetailsButton) and its prize pool (OnPricePool).
  void ShowTableDetails(std::int64_t id);
  void OnPricePool(std::int64_t id);
  int filter_ = kAll;
};
