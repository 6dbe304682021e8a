// LudoPlayerController: the turn clock, lost chances, the move check and the automatic move.
#include <algorithm>
#include <string>


#include "appstate/GameManager.h"
#include "board/LudoDiceController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "board/MatchRules.h"
#include "board/RoundReports.h"
#include "engine/Audio.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Widgets.h"

// ---- The clock

void LudoPlayerController::ClockStep() {
  // Runs once a frame from Update while the seat is not Paused. It drains the clock first and only
  // then decides: an unrolled die leads to an automatic roll or a lost chance, a rolled one to an
  // automatic move or a lost chance.
  GameManager* gm = GameManager::Instance();
  if (!gm || !Timer || !DiceController) return;
  // The fill goes from 1 to 0 in `speed` seconds of unscaled time: at speed 20 a frame of 0.1 s
  // takes off 0.005. `time` counts scaled time beside it and feeds the whole seconds left in
  // gm->Timer.
  Timer->SetFill(Timer->fillAmount - engine::Time::unscaledDeltaTime() / speed);
  time += engine::Time::deltaTime();
  gm->Timer = static_cast<int>(speed - time);
  // The return sits below the drain on purpose: while isChecked is set the clock still runs down,
  // but nothing is rolled, moved or lost.
  if (isChecked) return;
  const float fill = Timer->fillAmount;
  WarningSound(fill);
  if (fill > limitTime) return;

  const bool online = IsOnlineWifi(gm->_Wifi);
  const bool localSeat = TurnId == 0;
  // TurnOn enables the Timer and Initialize disables it. ResumePlay can let this step run with the
  // Timer disabled, and then the seat neither rolls nor loses a chance for an unrolled die.
  if (!DiceController->isRolled && Timer->enabled()) {
    if (online) {
      LostChance();
    } else if (isAUTO || (gm->Online_Bot_Mode && !localSeat)) {
      // Computer seats (and seats switched to automatic play) roll for themselves.
      DiceController->Dice_Roll();
    }
    if (!online && gm->Online_Bot_Mode && localSeat) LostChance();
  }
  // Read afresh, because the branch above may just have rolled. While the die does not count as
  // rolled, the decision waits for a later frame.
  if (!DiceController->isRolled) return;
  if (isIgnored || gm->_Wifi == WIFI::offline || isAUTO) {
    // Set before the automatic move starts, so that the following frames return early and do not
    // start a second one for the same roll.
    isChecked = true;
    CheckDice();
    return;
  }
  // The player rolled but did not move in time.
  LostChance();
}

// Sounds while the fill lies strictly between 0 and 0.5, which at speed 20 is the last ten
// seconds. `x` is the latch that makes Play run once per warning; leaving the range clears it. The
// latch is set even when sound is switched off, so switching it on halfway does not start the
// current warning.
void LudoPlayerController::WarningSound(float fill) {
  auto* audio = Timer ? Timer->gameObject()->GetComponent<engine::AudioSource>() : nullptr;
  if (fill > 0 && fill < 0.5f) {
    if (x == 0) {
      x = 1;
      GameManager* gm = GameManager::Instance();
      if (audio && gm && gm->settingData.sound) audio->Play();
    }
  } else {
    x = 0;
    if (audio) audio->Stop();
  }
}

// Needed apart from WarningSound, whose stopping branch is reached only through ClockStep. Once
// Initialize has set Paused, ClockStep no longer runs and the warning would play on.
void LudoPlayerController::StopClockSound() {
  x = 0;
  if (auto* audio = Timer ? Timer->gameObject()->GetComponent<engine::AudioSource>() : nullptr) audio->Stop();
}

// ---- Lost chances

void LudoPlayerController::LostChance() {
  GameManager* gm = GameManager::Instance();
  RoundReports* round = Round();
  // ClockStep can come back here on each frame after the clock ran out. The lapsed flag lets only
  // the first call count, until TimerCheck lowers it about three seconds later.
  if (!gm || !round || round->ClockLapsed()) return;
  // Capped at 3, the value TimerCheck compares with, so a further loss keeps it at 3.
  timeChance = std::min(3, timeChance + 1);
  if (TurnId == 0) engine::Log("TimeChance : >>>>>  " + std::to_string(timeChance));
  StartRoutine(TimerCheck(engine::Handle<LudoPlayerController>(this)));
  round->MovePlayedOut();
  round->SetClockLapsed(true);
}

// Lights the marks cumulatively: chance 2 lights the first child of "1" and of "2". It only
// switches marks on; a chance of 0 changes nothing.
void LudoPlayerController::ShowChanceMark(int chance) {
  engine::GameObject* panel = gameObject()->child("ChancePanel/panel");
  if (!panel) return;
  for (int i = 1; i <= std::min(chance, 3); ++i) {
    engine::GameObject* mark = panel->child(std::to_string(i));
    if (mark && !mark->children().empty()) mark->children().front()->SetActive(true);
  }
}

void LudoPlayerController::TimerCheck1() { ShowChanceMark(timeChance); }

// Waits one second, shows the marks and the panel, and hides the panel two seconds later. The seat
// can be destroyed during either wait, so the handle is tested after both.
engine::Routine LudoPlayerController::TimerCheck(engine::Handle<LudoPlayerController> self) {
  co_await engine::WaitSeconds(1.0f);
  if (!self) co_return;
  self->ShowChanceMark(self->timeChance);
  engine::GameObject* panel = self->gameObject()->child("ChancePanel");
  if (panel) panel->SetActive(true);
  co_await engine::WaitSeconds(2.0f);
  if (!self) co_return;
  if (panel) panel->SetActive(false);
  GameManager* gm = GameManager::Instance();
  if (!gm) co_return;
  // Lowering the flag lets LostChance count again and takes away one of the conditions isCheckInit
  // looks at.
  if (RoundReports* round = self->Round()) round->SetClockLapsed(false);
  // Three lost chances give the match up, unless it has ended meanwhile.
  if (self->timeChance == 3 && self->nickName() == gm->UserName && !gm->EndGame) {
    engine::Log("---- Leave Game ----");
    // Reached only by the seat whose name equals gm->UserName. Another seat with three lost
    // chances just shows its marks here.
    if (RoundReports* round = self->Round()) round->LocalSeatGaveUp();
  }
}

// ---- Move check after the roll

void LudoPlayerController::CheckMove() {
  // The routine gets the serial of the current turn and stops if it has changed after the wait.
  // CheckDice stores its routine in the same handle, so moveCheckPending tells about whichever was
  // started last.
  moveCheck_ = StartRoutine(CheckingMove(engine::Handle<LudoPlayerController>(this), turnSerial_));
}

void LudoPlayerController::CheckDice() {
  moveCheck_ = StartRoutine(CheckBoard(engine::Handle<LudoPlayerController>(this), turnSerial_));
}

void LudoPlayerController::EndMove() {
  if (RoundReports* round = Round()) round->MovePlayedOut();
}

bool LudoPlayerController::AnyMovableOnTrack() const {
  // An empty track gives false, which callers treat like a track where no pawn can move.
  return std::any_of(PawnsMoved.begin(), PawnsMoved.end(), [](auto* p) { return p->IsMovePossible(); });
}

// Looks at the roll 0.2 s after CheckMove and either plays the one obvious move, highlights the
// pawns to choose from, or ends the turn when nothing can move.
engine::Routine LudoPlayerController::CheckingMove(engine::Handle<LudoPlayerController> self, int serial) {
  co_await engine::WaitSeconds(0.2f);
  if (!self || self->turnSerial_ != serial) co_return;
  RoundReports* round = self->Round();
  if (round && round->PawnMoved()) co_return;  // the automatic move got there first
  const int steps = self->MoveSteps;
  auto& moved = self->PawnsMoved;
  auto& yard = self->PawnsStatic;
  if (steps == 6 && moved.empty()) {
    engine::Log("start move");
    if (yard.empty()) self->EndMove();  // a finished seat has nothing to start
    else yard.front()->StartMove();
  } else if (steps == 6) {
    // A six can start any yard pawn, so these are highlighted without a test. Pawns on the track
    // must pass IsMovePossible: on a route of 10 squares a pawn at index 3 can go 6 steps to index
    // 9, one at index 4 cannot.
    for (LudoPawnController* p : yard) {
      self->OnCheck_PawnHighlight(p);
      p->InitializeAnim();
    }
    for (LudoPawnController* p : moved) {
      if (!p->IsMovePossible()) continue;
      self->OnCheck_PawnHighlight(p);
      p->InitializeAnim();
    }
    // A pawn left in the yard keeps the turn open, since the six can still bring it out.
    if (!self->AnyMovableOnTrack() && yard.empty()) self->EndMove();
  } else if (moved.size() == 1) {
    // With one pawn on the track and no six there is nothing to choose, so its square is tapped
    // for the player.
    LudoPawnController* only = moved.front();
    if (only->IsMovePossible()) {
      engine::Log("Direct mov000e");
      if (LudoPathController* square = only->CurrentSquare(); square && round) round->SquareTapped(square);
    } else {
      self->EndMove();
    }
  } else if (!moved.empty() && self->AnyMovableOnTrack()) {
    for (LudoPawnController* p : moved) {
      if (!p->IsMovePossible()) continue;
      self->OnCheck_PawnHighlight(p);
      p->InitializeAnim();
    }
  } else {
    // Reached without a six when the track is empty, or when several pawns stand on it and none
    // can move.
    self->EndMove();
  }
}

// ---- Automatic move

engine::Routine LudoPlayerController::CheckBoard(engine::Handle<LudoPlayerController> self, int serial) {
  // Runs before the first wait, so the handle must be valid when the routine starts; it is tested
  // again after the wait.
  RoundReports* round = self->Round();
  const float wait = round ? round->RandomRange(0.05f, 0.1f) : 0.05f;
  co_await engine::WaitSeconds(wait);
  if (!self || self->turnSerial_ != serial) co_return;
  if (RoundReports* now = self->Round(); now && now->PawnMoved()) co_return;
  engine::Log("Check tokens after waiting time passed   " + std::to_string(self->MoveSteps));
  self->ChooseAutoMove();
}

void LudoPlayerController::ChooseAutoMove() {
  RoundReports* round = Round();
  // Comes before the choice because the IntelBotmove marks read below belong to the plan for this
  // roll.
  if (isComputer && round) round->ChooseComputerMove(MoveSteps);
  auto& moved = PawnsMoved;
  auto& yard = PawnsStatic;
  // Online the server referees every move: a seat marked out plays its choice as a tap does (the
  // local seat's is sent, another seat's waits for the server's move), never moving a pawn on
  // this board alone.
  GameManager* gm = GameManager::Instance();
  const bool online = gm && IsOnlineWifi(gm->_Wifi);
  // Does nothing without a square or a round. Only a seat marked out in a match that is not online
  // uses SquareChosen.
  auto tap = [this, online, round](LudoPawnController* p) {
    LudoPathController* square = p->CurrentSquare();
    if (!square || !round) return;
    if (isIgnored && !online) round->SquareChosen(square);
    else round->SquareTapped(square);
  };
  if (MoveSteps == 6 && !moved.empty() && yard.empty()) {
    LudoPawnController* marked = nullptr;
    // A mark counts only if its pawn can move, so an unplayable plan falls back to the first
    // movable pawn.
    for (auto* p : moved)
      if (p->IntelBotmove && p->IsMovePossible()) {
        marked = p;
        break;
      }
    // The planned pawn when there is one, else the first that can move (any pawn of a seat on
    // automatic play, so a person's seat on automatic play moves too).
    LudoPawnController* chosen = nullptr;
    for (auto* p : moved)
      if (p->IsMovePossible() && (!marked || p->IntelBotmove)) {
        chosen = p;
        break;
      }
    if (chosen) tap(chosen);
    if (moved.size() == 1 && !moved.front()->IsMovePossible()) EndMove();
    return;
  }
  if (MoveSteps == 6) {
    // With a six, a waiting yard pawn goes before the pawns on the track, whatever the plan
    // marked.
    if (yard.empty()) EndMove();  // a finished seat
    else yard.front()->StartMove();
    return;
  }
  if (moved.empty()) {
    EndMove();
    return;
  }
  // Without a playable mark the loop below takes the first movable pawn in PawnsMoved, the one
  // that came onto the track earliest.
  const bool anyMarked =
      std::any_of(moved.begin(), moved.end(), [](auto* p) { return p->IntelBotmove && p->IsMovePossible(); });
  LudoPawnController* chosen = nullptr;
  for (auto* p : moved) {
    if (!p->IsMovePossible()) continue;
    if (anyMarked && !(p->isBot && p->IntelBotmove)) continue;
    chosen = p;
    break;
  }
  if (!chosen) {
    EndMove();
    return;
  }
  tap(chosen);
}
