// MenuButtons: the small helpers of the menu's buttons: bottom tabs, the lobby's game-type buttons,
// the tutorial's page indicator and the help-desk issue list.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"

namespace engine {
class GameObject;
}

// A bottom tab: subscribes SwitchScreen(index) to its own button when it starts
// (home 0, profile 1, wallet 2, leaderboard 6, refer 10).
class BottomTabButton : public engine::Component {
 public:
  int index = 0;
  void Start() override;
  void Open();
};

// A game-type button of the lobby: SwitchScreen of its configured screen index.
class GameTypeButton : public engine::Component {
 public:
  int index = 0;
  void Start() override;
  void Open();
};

// The tutorial's page dots and its next button. Each frame the page is the whole part of the
// scroll view content's negated x in pages; the dot of that page shows onSprite, the others
// offSprite, NextButton shows exactly on the third page (page 2) and forward (a button that turns
// the page) on the pages before it.
class Indicator : public engine::Component {
 public:
  engine::Handle<engine::ScrollView> scroll;
  float pageWidth = 1;
  std::vector<engine::Handle<engine::Sprite>> dots;
  std::string onSprite = "dot_on", offSprite = "dot_off";
  engine::Handle<engine::GameObject> NextButton, forward;

  int page() const;
  void Update() override;
};

// The tutorial's next button: MoveToGamePlayScreen.
class NextButton : public engine::Component {
 public:
  void Start() override;
  void Next();
};

// The help-desk issue list. Each issue is an object with a child "On" (its open answer) and a
// child "DownArrow". Tapping an issue hides every "On", then shows the tapped one's when the shared
// toggle is clear and flips it, so alternate taps open and close whichever issue is tapped. Each
// frame an issue's "DownArrow" shows exactly while its "On" is hidden.
class TicketManager : public engine::Component {
 public:
  std::vector<engine::Handle<engine::GameObject>> issues;
  bool toggle = false;

  void Tap(int issue);
  void Update() override;
};
