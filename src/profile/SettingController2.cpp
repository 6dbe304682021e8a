// SettingController2: the pairs set from the stored settings when the screen starts.
#include "profile/SettingController2.h"

#include "appstate/AppPrefs.h"
#include "appstate/GameManager.h"
#include "engine/Log.h"
#include "lobby/kit/Theme.h"
#include "lobby/kit/WidgetSpecs.h"

BuiltSoundSettings SettingController2::Build(engine::GameObject* panel) {
  BuiltSoundSettings b;
  if (!panel) return b;
  if (engine::GameObject* line = panel->child("Line")) engine::GameObject::Destroy(line);
  engine::GameObject* column = kit::MakeColumn(panel, {.name = "Toggles", .spacing = 40,
                                                       .y = kit::theme().Top(620)})->gameObject();
  using C = ToggleController::Controls;
  b.musicToggle = ToggleController::Build(column, "musicToggle", "MUSIC", C::Music, 11);
  b.soundToggle = ToggleController::Build(column, "soundToggle", "SOUND", C::Sound, 12);
  b.vibratToggle = ToggleController::Build(column, "vibratToggle", "VIBRATION", C::Vibrate, 13);
  b.notifiToggle = ToggleController::Build(column, "notifiToggle", "NOTIFICATIONS", C::Notification, 14);
  column->GetComponent<engine::Layout>()->Reposition();
  auto* screen = panel->AddComponent<SettingController2>();
  b.screen = screen;
  screen->built = b;
  return b;
}

void SettingController2::Start() {
  // A setting never stored is on, as the settings popup and the music at start-up take it: merely
  // opening this screen must not switch the music off.
  auto off = [](std::string_view key) { return !AppPrefs::GetFlag(key, true); };
  if (built.musicToggle.pair) built.musicToggle.pair->Set(off(AppPrefs::Music));
  if (built.soundToggle.pair) built.soundToggle.pair->Set(off(AppPrefs::Sound));
  if (built.vibratToggle.pair) built.vibratToggle.pair->Set(off(AppPrefs::Vibrate));
  engine::Log("Music: " + AppPrefs::Get(AppPrefs::Music).value_or("") +
              " Sound: " + AppPrefs::Get(AppPrefs::Sound).value_or(""));
  GameManager* gm = GameManager::Instance();
  // The notification pair shows the setting itself: on while notifications are on.
  if (built.notifiToggle.pair) built.notifiToggle.pair->Set(!(gm && gm->settingData.notification));
}

void SettingController2::Exit() { gameObject()->SetActive(false); }
