// HistoryControllers: the deposit (menu screen 17), withdrawal (16) and game (18) histories and the
// leaderboard (6). Each asks the server for its list every time it is shown and rebuilds its rows
// from the answer.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Prefab.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"
#include "net/Json.h"
#include "wallet/HistoryItems.h"
#include "wallet/SocketListeners.h"

class MenuManager;
class HistoryController;
class LeaderBoardController;

struct BuiltHistory {
  engine::Handle<HistoryController> controller;
  engine::Handle<engine::ScrollView> scroll;
  engine::Handle<engine::GameObject> container;  // the rows, first on top
  engine::Handle<engine::Grid> grid;
  engine::Handle<engine::Label> empty;
  engine::Handle<engine::Button> back;
};

// What one history list asks and how it fills a row.
struct HistoryKind {
  const char* request;    // "REQ_GET_DEPOSITE_HISTORY"
  const char* answer;     // "RES_GET_DEPOSITE_HISTORY"
  const char* logLine;    // "Response in Deposit History is "
  const char* emptyText;  // shown over an empty list
  engine::Prefab row;
  std::function<void(engine::GameObject* row, const net::Json& record)> fill;
};

class HistoryController : public kit::Screen {
 public:
  // Fills a history screen's panel (its title and back button stay, its stand-in line goes).
  static BuiltHistory Build(engine::GameObject* panel, MenuManager* menu, HistoryKind kind);

  void Start() override;
  void OnShow() override;
  void OnDestroy() override;
  bool OnBack() override;
  // Rebuilds the list from an answer; one that is not the expected object leaves it as it was.
  void OnAnswer(const net::Json& payload);

  engine::Handle<MenuManager> menu;
  engine::Handle<engine::GameObject> container;
  engine::Handle<engine::Grid> grid;
  engine::Handle<engine::ScrollView> scroll;
  engine::Handle<engine::Label> empty;
  HistoryKind kind;

 private:
  wallet::SocketListeners listeners_;
};

class DepositHistoryController {
 public:
  static BuiltHistory Build(engine::GameObject* panel, MenuManager* menu);
};
class WithdrawHistoryController {
 public:
  static BuiltHistory Build(engine::GameObject* panel, MenuManager* menu);
};
class GameHistoryController {
 public:
  static BuiltHistory Build(engine::GameObject* panel, MenuManager* menu);
};

struct BuiltLeaderboard {
  engine::Handle<LeaderBoardController> controller;
  std::array<engine::Handle<LeaderboardItem>, 3> topItems;
  engine::Handle<engine::GameObject> container;
  engine::Handle<engine::Grid> grid;
};

class LeaderBoardController : public kit::Screen {
 public:
  static BuiltLeaderboard Build(engine::GameObject* panel, MenuManager* menu);

  void Start() override;
  void OnShow() override;
  void OnDestroy() override;
  void OnAnswer(const net::Json& payload);

  engine::Handle<MenuManager> menu;
  std::array<engine::Handle<LeaderboardItem>, 3> topItems;
  engine::Handle<engine::GameObject> container;
  engine::Handle<engine::Grid> grid;
  engine::Handle<engine::ScrollView> scroll;
  engine::Handle<engine::Label> empty;

 private:
  wallet::SocketListeners listeners_;
};
