// TimerManager: the match clock: counts the match's play time down on a label and ends the match.
#pragma once

#include <functional>
#include <string>

#include "engine/Routine.h"
#include "engine/Singleton.h"

namespace engine {
class GameObject;
class Label;
}  // namespace engine

// One per game scene (a per-scene singleton).
class TimerManager : public engine::Singleton<TimerManager> {
 public:
  static constexpr int CLASSIC_FLOOR_SECONDS = 480;
  static constexpr int QUICK_FLOOR_SECONDS = 300;
  static constexpr int PRIVATE_FLOOR_SECONDS = 900;
  static constexpr int PRACTICE_FIXED_SECONDS = 60;

  engine::Label* timerText = nullptr;
  engine::GameObject* timerObject = nullptr;

  // Stops any running countdown and starts a new one from the play time; finishCallBack runs once
  // when the time is up.
  void StartTimer(std::function<void()> finishCallBack);
  // Ends the countdown, clears the started flag, hides timerObject.
  void StopTimer();
  // The play time a new countdown starts from (joinedRoomPlayTime, else the fallback by kind).
  static int PlayTime();

  bool started() const { return started_; }
  int remaining() const { return remaining_; }
  // Sets the seconds left on a running countdown (the label follows at the next step).
  void SetRemaining(int seconds) { remaining_ = seconds; }
  // The text of the label for a number of seconds: "{0:00} : {1:00}".
  static std::string Format(int seconds);

  void Awake() override;
  void OnApplicationPause(bool paused) override;

 private:
  static engine::Routine Countdown(engine::Handle<TimerManager> self, int serial);
  static engine::Routine FinishLater(engine::Handle<TimerManager> self, int serial, float seconds);
  void Finish();

  int remaining_ = 0;
  bool started_ = false;
  int serial_ = 0;
  std::function<void()> finish_;
  std::string pausedAtUtc_;
};
