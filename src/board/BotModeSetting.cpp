// BotModeSetting: difficulty choice, storage and reading.
#include "board/BotModeSetting.h"

#include "appstate/GameManager.h"
#include "engine/Platform.h"

// Going through the enum reduces every spelling to one of the three fixed names, so "EASY" comes
// back as "Easy".
std::string GetBotModeName(std::string_view botModeText) {
  return std::string(rules::BotModeName(rules::ParseBotMode(botModeText)));
}

rules::BotMode StoredBotMode() {
  auto text = engine::Platform::Get().settings().GetString(kBotModeSettingKey);
  // The default here covers only a missing setting; stored text of any form goes through the
  // parser.
  return text ? rules::ParseBotMode(*text) : rules::kDefaultBotMode;
}

void ChooseBotMode(GameManager& gm, rules::BotMode mode) {
  gm.BotMode = std::string(rules::BotModeName(mode));
  // The fixed name is what gets stored, so StoredBotMode reads the same mode back.
  engine::Platform::Get().settings().SetString(kBotModeSettingKey, gm.BotMode);
}

void ApplyStoredBotMode(GameManager& gm) {
  if (gm.BotMode.empty()) gm.BotMode = std::string(rules::BotModeName(StoredBotMode()));
}
