// MatchRules: how the current match's app-state choices map onto the rules core and the dice policy.
#pragma once

#include <string_view>

#include "appstate/Enums.h"
#include "rules/MatchState.h"

class GameManager;

// Online here means a match played through the server's turn messages.
bool IsOnlineWifi(WIFI wifi);
// "offline", "online", "vsComputer", "privateRoom" or "jackpot".
std::string_view WifiName(WIFI wifi);
// "blue" .. "orange" for PlayerType values 1..6; "blue" for anything else.
std::string_view PlayerTypeName(int playerType);
rules::GameMode ToRulesMode(GameMode mode);

// Whether the computer player's dice plan may steer dice: only in a free match against the
// computer whose difficulty the player chose at set-up. A practice match, a match presented as
// online (Online_Bot_Mode) and any staked match use fair dice for every seat.
bool DicePlanSteers(const GameManager& gm);

// The rules of the current match as the client plays them: board from the seat count, mode,
// scores from the server's settings, pawns in the yard only in jackpot matches, and a pass-and-play
// match playing on for every place while other matches end with the first seat to finish.
rules::RulesConfig CurrentRulesConfig(const GameManager& gm);
