// RealityCheck: the reminder of staked play. StakedPlayClock counts the game time of staked
// matches (tables, private rooms, jackpots) across scenes; back in the menu, once that time
// reaches the player's interval (15, 30 or 60 minutes, the server's record), the reminder shows
// the session's time and the ledger's net result with "Keep playing" and "Stop for now". It never
// shows during a match: only the menu scene builds it.
#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/AnswerReader.h"
#include "lobby/kit/Pieces.h"

class MenuManager;
class RealityCheck;

// Kept across scenes; counts while the game scene runs a staked match.
class StakedPlayClock : public engine::Component {
 public:
  static StakedPlayClock& Ensure();
  static StakedPlayClock* Instance();
  void Update() override;
  void OnDestroy() override;

  float playedSeconds = 0;  // since the last reminder
};

// REQ_REALITY_CHECK_RESULT.
struct RealityCheckFigures {
  std::string result;
  int sessionMinutes = 0, intervalMinutes = 60;
  std::string entryFees, prizes, net;
  bool success() const { return result == "success"; }
};
RealityCheckFigures ReadRealityCheck(kit::AnswerReader& r);
// "You have played for 1 h 5 min this session. Net result: -42 PKR (prizes 18 PKR, entry fees 60 PKR)."
std::string RealityCheckText(const RealityCheckFigures& f);

struct BuiltRealityCheck {
  kit::BuiltModal modal;
  engine::Handle<engine::Label> text;
  engine::Handle<engine::Button> keepPlaying, stop;
  engine::Handle<RealityCheck> check;
};

class RealityCheck : public engine::Component {
 public:
  static BuiltRealityCheck Build(engine::GameObject* parent, MenuManager* menu);
  void Start() override;
  // Asks the server when the staked time has reached the shortest interval.
  void CheckNow();
  void KeepPlaying();
  void StopForNow();

  engine::Handle<MenuManager> menu;
  BuiltRealityCheck built;
  std::optional<RealityCheckFigures> shown;

 private:
  static engine::Routine Ask(engine::Handle<RealityCheck> self);
  bool asking_ = false;
};
