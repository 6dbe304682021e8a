// ToggleController: stores each change of its pair in the stored settings and settingData.
#include "profile/ToggleController.h"

#include "appstate/AppPrefs.h"
#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {
// Ties a pair of exclusive toggles to one setting and keeps that setting stored. Whichever toggle
// becomes checked calls Changed, which writes the new state and has the game manager save its
// copy. Set works through the same toggles after this delay, so a change made by code is stored
// just as a tap is. Awake finds the toggles by their place in the row, so Build has to create Off,
// then On, before the label.
constexpr float kSetDelaySeconds = 0.1f;
}

ToggleController::Built ToggleController::Build(engine::GameObject* parent, const std::string& name,
                                                const std::string& text, Controls controls, int group) {
  Built b;
  engine::GameObject* row = kit::MakeRow(parent, {.name = name, .spacing = 24})->gameObject();
  b.Off = kit::MakeChoice(row, {.name = "Off", .text = "OFF", .style = kit::Style::Danger, .group = group,
                                .width = 200, .height = 96});
  b.On = kit::MakeChoice(row, {.name = "On", .text = "ON", .style = kit::Style::Primary, .group = group,
                               .width = 200, .height = 96});
  kit::MakeLabel(row, {.name = "Label", .text = text, .style = kit::TextStyle::Heading, .width = 360});
  row->GetComponent<engine::Layout>()->Reposition();
  auto* pair = row->AddComponent<ToggleController>();
  pair->controls = controls;
  b.pair = pair;
  return b;
}

void ToggleController::Awake() {
  // Every pair does this, whatever its own setting, so a vibration flag exists once any pair has
  // woken.
  if (!AppPrefs::Has(AppPrefs::Vibrate)) AppPrefs::SetFlag(AppPrefs::Vibrate, true);
  if (gameObject()->children().size() >= 2) {
    Off = gameObject()->children()[0]->GetComponent<engine::Toggle>();
    On = gameObject()->children()[1]->GetComponent<engine::Toggle>();
  }
  engine::Handle<ToggleController> self(this);
  // Only the toggle that becomes checked reports; the one being unchecked is ignored, so one
  // switch stores one state.
  if (Off) Off->onChange.push_back([self](bool checked) { if (self && checked) self->Changed(false); });
  if (On) On->onChange.push_back([self](bool checked) { if (self && checked) self->Changed(true); });
}

void ToggleController::Set(bool off) {
  Invoke([self = engine::Handle<ToggleController>(this), off] {
    // The pair may be destroyed during the delay, so the handle is tested first.
    if (!self) return;
    engine::Handle<engine::Toggle> pick = off ? self->Off : self->On;
    if (!pick) return;
    // For example, Set(true) with Off already checked calls Changed(false) directly.
    if (pick->value) self->Changed(!off);  // already checked: store the state all the same
    else pick->Set(true);
  }, kSetDelaySeconds);
}

void ToggleController::Changed(bool on) {
  GameManager* gm = GameManager::Instance();
  switch (controls) {
    case Controls::Sound:
      AppPrefs::SetFlag(AppPrefs::Sound, on);
      if (gm) gm->settingData.sound = on;
      break;
    case Controls::Music:
      AppPrefs::SetFlag(AppPrefs::Music, on);
      if (gm) gm->settingData.music = on;
      break;
    case Controls::Vibrate:
      AppPrefs::SetFlag(AppPrefs::Vibrate, on);
      if (gm) gm->settingData.vibration = on;
      break;
    // This setting has no preference flag here: it lives in settingData alone, so without a game
    // manager nothing is kept.
    case Controls::Notification:
      if (gm) gm->settingData.notification = on;
      break;
  }
  if (gm) gm->WriteSettingData();
}
