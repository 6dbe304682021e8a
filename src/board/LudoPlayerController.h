// LudoPlayerController: one player's seat: pawns, die, turn clock, score, name, chances, auto play.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Transform.h"

class LudoDiceController;
class LudoPawnController;
class RoundReports;
namespace engine {
class GameObject;
class Label;
class Sprite;
class Texture;
class Toggle;
class AudioSource;
}  // namespace engine

class LudoPlayerController : public engine::Component {
 public:
  // The seat's board position (0..3 four-seat, 0..5 six-seat); the round's seat index differs on a
  // two-player board (seat 1 is position 2).
  int TurnId = 0;
  LudoDiceController* DiceController = nullptr;
  // Parent of the seat's four pawns, in child order.
  engine::GameObject* Pawns = nullptr;
  std::vector<LudoPawnController*> PawnsMoved;      // on the track, in the order they came onto it
  std::vector<LudoPawnController*> PawnsStatic;     // in the yard
  std::vector<LudoPawnController*> PawnsCompleted;  // home, as the server reported
  int MoveSteps = 0;
  int Score = 0;
  engine::Label* lbScore = nullptr;
  int captured_opponent = 0;
  int captured_mine = 0;
  int timeChance = 0;
  bool isAUTO = false;
  bool buffAuto = false;
  bool isIgnored = false;
  bool isChecked = false;
  bool Paused = true;
  float speed = 20;
  float limitTime = 0;
  float time = 0;
  int x = 0;
  bool m_bClickedpawn = false;
  engine::Sprite* Timer = nullptr;
  engine::GameObject* TurnMark = nullptr;
  engine::Label* NickNameLabel = nullptr;
  engine::Texture* Photo = nullptr;
  engine::GameObject* Chat = nullptr;
  engine::Vec3 emojiStartPosition, emojiEndPosition;
  engine::GameObject* UserProfilePanel = nullptr;
  engine::GameObject* AutoModeToggle = nullptr;
  engine::GameObject* Leave = nullptr;
  engine::GameObject* backmode = nullptr;
  // Shown beside the name of a computer seat.
  engine::GameObject* BotMarker = nullptr;
  RoundReports* RoundController = nullptr;  // the scene's round, found when unset

  // The player's name (the label shows it in upper case; comparisons use this text).
  const std::string& nickName() const { return nickName_; }
  void SetNickName(std::string name);
  // The seat is played by the computer in a match against the computer: shows the computer
  // marker, and the profile popup says so.
  bool isComputer = false;
  void SetComputer(bool computer);

  // ---- Called by the round controller
  void TurnOn();
  void TurnOff();
  void Initialize();
  void Dice_Init();
  bool isCheckInit() const;
  void TimerCheck1();
  void ShowOut();
  void HidenOut();
  void Stopplay();
  void ResumePlay();
  void PausedTime();
  void ResumedTime();
  // Refreshes the score label from Score.
  void RefreshScore();

  // ---- Called by the pieces and the scene
  void CheckMove();
  void CheckDice();
  void ControlPawnsArray(LudoPawnController* pawn);
  void OnCheck_PawnHighlight(LudoPawnController* pawn);
  void disablePawn(LudoPawnController* pawn);
  void OnDisable_PawnHighlight();
  void OnValueChange_AutoToggle();
  void Click_ChanceBtn();
  void Click_CloseChanceBtn();
  void OnClick_UserDetail();
  // The pawns of the seat in child order of Pawns.
  std::vector<LudoPawnController*> AllPawns() const;
  // Hides (or shows) the quick-mode marker, the child "QuickMode".
  void SetQuickModeMarker(bool shown);
  bool clockRunning() const;
  // A move check or automatic move started by a roll has not run yet (it runs a moment after the
  // roll settles and may end the turn).
  bool moveCheckPending() const { return moveCheck_.running(); }

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  static engine::Routine ClockRoutine(engine::Handle<LudoPlayerController> self);
  static engine::Routine MarkAutoPlayers(engine::Handle<LudoPlayerController> self);
  static engine::Routine ClearCheckedLater(engine::Handle<LudoPlayerController> self, int serial, float delay);
  static engine::Routine CheckingMove(engine::Handle<LudoPlayerController> self, int serial);
  static engine::Routine CheckBoard(engine::Handle<LudoPlayerController> self, int serial);
  static engine::Routine TimerCheck(engine::Handle<LudoPlayerController> self);
  RoundReports* Round() const;
  void ClockStep();
  void LostChance();
  void WarningSound(float fill);
  void StopClockSound();
  void EndMove();
  void ShowChanceMark(int chance);
  bool AnyMovableOnTrack() const;
  void ChooseAutoMove();
  void PulseTurnMark(float dt);

  std::string nickName_;
  // Raised at every change of turn; a move check or automatic move started for an earlier turn
  // sees the change and does nothing (so one turn is never ended twice).
  int turnSerial_ = 0;
  engine::RoutineHandle moveCheck_;
  bool clockStarted_ = false;
  bool pulsing_ = false;
  float pulseClock_ = 0;
  bool pauseRecorded_ = false;
  double pausedAt_ = 0;
  int pausedTimerLeft_ = 0;
};
