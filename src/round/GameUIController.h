// GameUIController: the game screen's panels (chat, settings, rules) and its keep-awake and banner.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"

class GameManager;
namespace engine {
class GameObject;
}

// On the scene object "UI Root/Camera".
class GameUIController : public engine::Component {
 public:
  engine::GameObject* chatPanel = nullptr;
  engine::GameObject* settingsPanel = nullptr;
  engine::GameObject* rulesPanel = nullptr;
  engine::GameObject* chatButtons[2] = {nullptr, nullptr};
  // Shown only in staked matches against people (online, private room): slides in at the start and
  // every 300 s, stays for bannerSeconds, then hides again.
  engine::GameObject* warningBanner = nullptr;
  float bannerSeconds = 6;
  // Some panel of the game screen is open.
  bool isOpenAnyPanel = false;

  void OpenChat();
  void CloseChat();
  void OpenSettings();
  void CloseSettings();
  void OpenGameRule();
  void CloseGameRule();

  // The rules panel's text for the current match, saying in plain words how the dice are drawn.
  static std::string GameRulesText(const GameManager& gm);

  // A short message to the player over the board (the child "Notice" of the camera, made on first
  // use), hidden again after `seconds`; a newer message replaces it. It takes no taps.
  void ShowNotice(const std::string& text, float seconds = 3);
  // The same through the game screen's controller, when the game scene is up.
  static void Notify(const std::string& text, float seconds = 3);
  // The message showing, or "" when none is.
  std::string noticeText() const;

  void Start() override;

 private:
  static engine::Routine BannerLoop(engine::Handle<GameUIController> self);
  static engine::Routine HideNoticeLater(engine::Handle<GameUIController> self, int serial, float seconds);
  engine::GameObject* NoticeObject();
  int noticeSerial_ = 0;
  void Slide(engine::GameObject* panel, bool in);
};
