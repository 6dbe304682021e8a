// TimerManager: countdown, finish, and the time spent with the app paused.
#include "round/TimerManager.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "appstate/GameManager.h"
#include "engine/Clock.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "round/LudoRoundController.h"

namespace {

// UTC round-trip text: 2024-05-01T12:30:05.1230000Z.
std::string UtcText(int64_t millis) {
  std::time_t secs = static_cast<std::time_t>(millis / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[48];
  // Three millisecond digits and four fixed zeros make up the seven-digit fraction.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d0000Z", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis % 1000));
  return buf;
}

std::optional<int64_t> ParseUtcText(const std::string& text) {
  std::tm tm{};
  int ms = 0;
  // %3d takes just the milliseconds and leaves the trailing zeros and Z unread. Text that does not
  // yield all seven numbers is turned down.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &ms) != 7)
    return std::nullopt;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // timegm reads the fields as UTC, matching gmtime_r in UtcText; a local-time conversion would
  // shift the result by the time zone.
  return static_cast<int64_t>(timegm(&tm)) * 1000 + ms;
}

}  // namespace

void TimerManager::Awake() { ClaimSingleton(false); }

std::string TimerManager::Format(int seconds) {
  if (seconds < 0) seconds = 0;
  char buf[16];
  // 125 seconds gives "02 : 05".
  std::snprintf(buf, sizeof buf, "%02d : %02d", seconds / 60, seconds % 60);
  return buf;
}

int TimerManager::PlayTime() {
  GameManager& gm = *GameManager::Instance();
  // The first match wins: a joined room's own time goes before any fallback, and a private quick
  // match gets the private time, not the quick one.
  if (gm.joinedRoomPlayTime > 0) return gm.joinedRoomPlayTime;
  if (gm.isPracticeMode) return PRACTICE_FIXED_SECONDS;
  if (gm._Wifi == WIFI::privateRoom) return PRIVATE_FLOOR_SECONDS;
  if (gm._GameMode == GameMode::quick) return QUICK_FLOOR_SECONDS;
  return CLASSIC_FLOOR_SECONDS;
}

void TimerManager::StartTimer(std::function<void()> finishCallBack) {
  GameManager& gm = *GameManager::Instance();
  // Must come before timerObject is shown below, because StopTimer hides it.
  StopTimer();
  finish_ = std::move(finishCallBack);
  started_ = true;
  remaining_ = PlayTime();
  engine::Log("[TIMER] playTime=" + std::to_string(remaining_) + " selectedPlayTime=" +
              std::to_string(static_cast<int>(gm.selectedPlayTime)) + " GameMode=" +
              std::to_string(static_cast<int>(gm._GameMode)) + " Wifi=" + std::to_string(static_cast<int>(gm._Wifi)) +
              " Classic=" + std::to_string(CLASSIC_FLOOR_SECONDS) + " Quick=" + std::to_string(QUICK_FLOOR_SECONDS) +
              " Private=" + std::to_string(PRIVATE_FLOOR_SECONDS));
  if (timerObject) timerObject->SetActive(true);
  // The countdown carries the new serial. Any later change of serial_ makes it end itself at its
  // next check, so two countdowns never both take seconds off.
  StartRoutine(Countdown(engine::Handle<TimerManager>(this), ++serial_));
}

void TimerManager::StopTimer() {
  ++serial_;
  started_ = false;
  if (timerObject) timerObject->SetActive(false);
}

engine::Routine TimerManager::Countdown(engine::Handle<TimerManager> self, int serial) {
  while (self && self->serial_ == serial) {
    if (self->timerText) self->timerText->text = Format(self->remaining_);
    co_await engine::WaitSeconds(1.0f);
    // The timer may have been destroyed, stopped or restarted during the wait, so both are checked
    // again before remaining_ is touched.
    if (!self || self->serial_ != serial) co_return;
    self->remaining_ -= 1;
    // Testing below zero keeps "00 : 00" on the label for one step: from 1 the label shows 1, then
    // 0, and the finish comes at -1.
    if (self->remaining_ < 0) {
      GameManager::Instance()->selectedPlayTime = 0;
      self->Finish();
      engine::Log("Timer Completed");
      co_return;
    }
  }
}

void TimerManager::Finish() {
  GameManager& gm = *GameManager::Instance();
  gm.joinedRoomPlayTime = 0;
  gm.selectedPlayTime = 0;
  ++serial_;
  started_ = false;
  // The callback is moved out before it runs, so it can call StartTimer and set a new finish_
  // without disturbing itself, and a second Finish finds nothing to run.
  auto finish = std::move(finish_);
  finish_ = nullptr;
  if (finish) finish();
}

engine::Routine TimerManager::FinishLater(engine::Handle<TimerManager> self, int serial, float seconds) {
  co_await engine::WaitSeconds(seconds);
  // A StopTimer or StartTimer during the wait changes serial_ and so cancels this finish.
  if (self && self->serial_ == serial) self->Finish();
}

void TimerManager::OnApplicationPause(bool paused) {
  if (paused) {
    pausedAtUtc_ = UtcText(engine::EpochMillis());
    return;
  }
  if (!started_ || pausedAtUtc_.empty()) return;
  auto pausedAt = ParseUtcText(pausedAtUtc_);
  // Cleared so that one pause is taken off the clock only once.
  pausedAtUtc_.clear();
  if (!pausedAt) return;
  if (LudoRoundController* round = LudoRoundController::Instance()) round->ShowLoaderFor(4.0f);
  // Part seconds are dropped: 3900 ms away costs 3 seconds.
  const int away = static_cast<int>((engine::EpochMillis() - *pausedAt) / 1000);
  remaining_ -= away;
  if (remaining_ <= 0) {
    remaining_ = 0;
    // started_ stays true until Finish, so another pause and resume within the wait comes here
    // again and replaces the pending finish with a new one.
    const int serial = ++serial_;  // stops the countdown; the finish follows in 2 s
    if (timerObject) timerObject->SetActive(false);
    StartRoutine(FinishLater(engine::Handle<TimerManager>(this), serial, 2.0f));
  }
}
