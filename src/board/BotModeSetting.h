// BotModeSetting: the computer player's difficulty as the player chooses it and the pieces read it.
#pragma once

#include <string>
#include <string_view>

#include "rules/BotMode.h"

class GameManager;

// Stored-settings key of the difficulty the player last chose ("Easy", "Medium", "Hard").
inline constexpr std::string_view kBotModeSettingKey = "BotMode";

// The difficulty name of a BotMode text: trimmed, quotes removed, lower case; empty gives
// "Medium", text starting with "e" "Easy", with "h" "Hard", anything else "Medium".
std::string GetBotModeName(std::string_view botModeText);

// The difficulty the player chose last, from the stored settings; Medium when none was stored.
rules::BotMode StoredBotMode();

// Match set-up: the player chose a difficulty. Writes it into the app state's BotMode (which the
// dice and the computer player read) and keeps it in the stored settings for the next match.
void ChooseBotMode(GameManager& gm, rules::BotMode mode);

// Match set-up without an explicit choice: the app state takes the stored difficulty (Medium by
// default) unless a BotMode text is already set.
void ApplyStoredBotMode(GameManager& gm);
