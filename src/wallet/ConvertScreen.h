// ConvertScreen: menu screen 19: winnings converted to points for play. The server moves the
// money; the screen shows the change at once and then the balances the server answers with.
#pragma once

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"
#include "net/Json.h"

class MenuManager;
class ConvertScreen;

struct BuiltConvert {
  engine::Handle<ConvertScreen> screen;
  engine::Handle<engine::Label> winnings, points;
  engine::Handle<engine::Input> amountInputField;
  engine::Handle<engine::Button> ConvertButton, back;
};

class ConvertScreen : public kit::Screen {
 public:
  static constexpr float kAnswerSeconds = 15;
  static BuiltConvert Build(engine::GameObject* panel, MenuManager* menu);
  void OnShow() override;
  void Update() override;
  void OnConvert();

  // The conversion request: the profile report with the winnings "-N", the new points and the
  // conversion's own id.
  static net::Json ConvertRequest(int amount, const std::string& convertId);

  engine::Handle<MenuManager> menu;
  BuiltConvert built;

 private:
  static engine::Routine Convert(engine::Handle<ConvertScreen> self, int amount);
};

// Applies a balance answer of the server (points, winning_amount, bonus) to the app state; false
// when it holds none.
bool ApplyServerBalances(const net::Json& answer);
