// MatchRules: app-state choices mapped onto the rules core.
#include "board/MatchRules.h"

#include "appstate/GameManager.h"

// Translates the app state into terms the rules core and the dice policy use. CurrentRulesConfig
// reads the GameManager and goes through ToRulesMode for the mode. Nothing is cached, so a setting
// changed later reaches only a config built after the change.
bool IsOnlineWifi(WIFI wifi) {
  return wifi == WIFI::online || wifi == WIFI::privateRoom || wifi == WIFI::jackpot;
}

std::string_view WifiName(WIFI wifi) {
  switch (wifi) {
    case WIFI::offline: return "offline";
    case WIFI::online: return "online";
    case WIFI::vsComputer: return "vsComputer";
    case WIFI::privateRoom: return "privateRoom";
    case WIFI::jackpot: return "jackpot";
  }
  return "offline";
}

std::string_view PlayerTypeName(int playerType) {
  static constexpr std::string_view kNames[] = {"blue", "red", "green", "yellow", "purple", "orange"};
  // Player types count from 1, so 3 reads kNames[2], "green"; the check keeps values such as 0 or
  // 7 from indexing outside the array.
  if (playerType < 1 || playerType > 6) return kNames[0];
  return kNames[playerType - 1];
}

rules::GameMode ToRulesMode(GameMode mode) {
  switch (mode) {
    case GameMode::quick: return rules::GameMode::quick;
    case GameMode::arrow: return rules::GameMode::arrow;
    case GameMode::classic: break;
  }
  // Classic shares this return with values the switch does not list.
  return rules::GameMode::classic;
}

bool DicePlanSteers(const GameManager& gm) {
  return gm._Wifi == WIFI::vsComputer && !gm.Online_Bot_Mode && !gm.isPracticeMode &&
         gm.RoomStakeMoney <= 0;
}

rules::RulesConfig CurrentRulesConfig(const GameManager& gm) {
  rules::RulesConfig config;
  config.board = rules::BoardFor(static_cast<int>(gm._GamePlayType));
  config.mode = ToRulesMode(gm._GameMode);
  config.yardStart = gm._Wifi == WIFI::jackpot;
  config.killPoint = gm.KillPoint;
  config.homePoint = gm.HomePoint;
  config.firstFinishEnds = gm._Wifi != WIFI::offline;
  return config;
}
