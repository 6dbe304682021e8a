// LudoPlayerController: set-up, turn on and off, highlights, pause, profile popup of a seat.
#include "board/LudoPlayerController.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "appstate/GameManager.h"
#include "board/LudoDiceController.h"
#include "board/LudoPawnController.h"
#include "board/MatchRules.h"
#include "board/RoundReports.h"
#include "board/SeatProfileView.h"
#include "engine/Audio.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Widgets.h"

namespace {

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void SetWidgetsAlpha(engine::GameObject* o, float a) {
  if (!o) return;
  for (auto* w : o->GetComponents<engine::Widget>()) w->SetAlpha(a);
}

}  // namespace

RoundReports* LudoPlayerController::Round() const {
  // The const_cast lets a const method store the round it found. If there is no instance yet the
  // pointer stays null and the next call looks again, so callers must test the result.
  auto* self = const_cast<LudoPlayerController*>(this);
  if (!self->RoundController) self->RoundController = RoundReports::Instance();
  return self->RoundController;
}

void LudoPlayerController::SetNickName(std::string name) {
  // The spelling is kept as given, because TimerCheck compares it with gm->UserName and the
  // profile popup looks the player up by it. "Jo" is stored as "Jo" and shown as "JO".
  nickName_ = std::move(name);
  if (NickNameLabel) NickNameLabel->text = Upper(nickName_);
}

void LudoPlayerController::SetComputer(bool computer) {
  // Besides the marker, this flag makes ChooseAutoMove ask the round for a computer move and makes
  // the profile popup present the seat as a computer player.
  isComputer = computer;
  if (BotMarker) BotMarker->SetActive(computer);
}

void LudoPlayerController::RefreshScore() {
  if (lbScore) lbScore->text = std::to_string(Score);
}

std::vector<LudoPawnController*> LudoPlayerController::AllPawns() const {
  // Built anew from the scene at each call, so it covers yard and track pawns alike. Children
  // without a pawn component are skipped, and an unset Pawns gives an empty list.
  std::vector<LudoPawnController*> out;
  if (!Pawns) return out;
  for (engine::GameObject* c : Pawns->children())
    if (auto* p = c->GetComponent<LudoPawnController>()) out.push_back(p);
  return out;
}

void LudoPlayerController::SetQuickModeMarker(bool shown) {
  if (engine::GameObject* q = gameObject()->child("QuickMode")) q->SetActive(shown);
}

// The Timer widget's enabled state doubles as the running flag: TurnOn sets it and Initialize
// clears it.
bool LudoPlayerController::clockRunning() const { return Timer && Timer->enabled(); }

// ---- Lifecycle

void LudoPlayerController::Awake() {
  // References already set are kept; only the empty ones are looked up among the seat's children,
  // or by full path for the profile panel. A child that is not found leaves its pointer null,
  // which is why later code tests these pointers before use.
  GameManager* gm = GameManager::Instance();
  engine::GameObject* self = gameObject();
  if (!UserProfilePanel) UserProfilePanel = engine::GameObject::Find("UI Root/Camera/UserProfilePanel");
  if (!Photo) {
    if (engine::GameObject* panel = self->child("PhotoPanel"); panel && !panel->children().empty())
      Photo = panel->children().front()->GetComponent<engine::Texture>();
  }
  if (!Chat) Chat = self->child("Chat");
  if (!Timer) {
    if (engine::GameObject* t = self->child("Timer"); t && !t->children().empty())
      Timer = t->children().front()->GetComponent<engine::Sprite>();
  }
  if (!NickNameLabel) {
    if (engine::GameObject* n = self->child("Nickname")) NickNameLabel = n->GetComponent<engine::Label>();
  }
  if (!lbScore) {
    if (engine::GameObject* s = self->child("Score")) lbScore = s->GetComponent<engine::Label>();
  }
  if (!TurnMark) TurnMark = self->child("TurnMark");
  if (!Leave) Leave = self->child("Leave");
  if (!backmode) backmode = self->child("backmode");
  if (!BotMarker) BotMarker = self->child("BotMarker");
  if (!AutoModeToggle) AutoModeToggle = self->child("AutoModeToggle");
  if (!DiceController) DiceController = self->GetComponentInChildren<LudoDiceController>();
  if (Timer) {
    Timer->SetEnabled(false);
    StopClockSound();
  }
  // Takes the label's text as the name only while none is set, so a name given before Awake is
  // kept.
  if (NickNameLabel && nickName_.empty()) SetNickName(NickNameLabel->text);
  const bool jackpot = gm && gm->_Wifi == WIFI::jackpot;
  PawnsMoved.clear();
  PawnsStatic.clear();
  // In jackpot mode the pawns begin in the yard and need a six to come out; in the other modes
  // they count as on the track from the beginning. Both lists are emptied first so no pawn is
  // listed twice.
  for (LudoPawnController* pawn : AllPawns()) (jackpot ? PawnsStatic : PawnsMoved).push_back(pawn);
  if (AutoModeToggle && gm && IsOnlineWifi(gm->_Wifi)) AutoModeToggle->SetActive(false);
  if (AutoModeToggle) {
    if (auto* toggle = AutoModeToggle->GetComponent<engine::Toggle>()) {
      // The toggle may outlive the seat, so the callback holds a handle and does nothing once the
      // seat is gone.
      toggle->onChange.push_back([h = engine::Handle<LudoPlayerController>(this)](bool) {
        if (h) h->OnValueChange_AutoToggle();
      });
    }
  }
}

void LudoPlayerController::Start() {
  GameManager* gm = GameManager::Instance();
  Round();
  if (Leave) Leave->SetActive(false);
  // A missing manager counts as not jackpot, the same reading as in Awake, so the pawns placed
  // here are the ones Awake put in PawnsMoved.
  if (!gm || gm->_Wifi != WIFI::jackpot)
    for (LudoPawnController* pawn : PawnsMoved) pawn->InitStartMove();
  StartRoutine(MarkAutoPlayers(engine::Handle<LudoPlayerController>(this)));
  StartRoutine(ClockRoutine(engine::Handle<LudoPlayerController>(this)));
}

// Reads isAUTO once, a second after Start. A later change of the toggle does not pass through here
// but goes to the round by ChangeAutoStatus.
engine::Routine LudoPlayerController::MarkAutoPlayers(engine::Handle<LudoPlayerController> self) {
  co_await engine::WaitSeconds(1.0f);
  if (!self || !self->DiceController) co_return;
  if (self->isAUTO) {
    self->DiceController->isBotDice = true;
    for (LudoPawnController* pawn : self->PawnsMoved) pawn->isBot = true;
  } else {
    self->DiceController->isBotDice = false;
  }
}

// Holds the clock back for the first 1.3 s. A turn that begins earlier keeps its full clock,
// because Update does not reach ClockStep until clockStarted_ is set.
engine::Routine LudoPlayerController::ClockRoutine(engine::Handle<LudoPlayerController> self) {
  co_await engine::WaitSeconds(1.3f);
  if (!self) co_return;
  self->time = 0;
  self->clockStarted_ = true;
}

void LudoPlayerController::Update() {
  // Comes before the clock tests, so the mark also pulses before the clock has started.
  PulseTurnMark(engine::Time::deltaTime());
  if (!clockStarted_) return;
  // The fill starts at 1, so a limit of 3 is met at once and an automatic seat acts as soon as
  // isChecked is cleared. With 0 a person has the whole clock. Set on each frame, so switching
  // automatic play takes effect during the turn.
  limitTime = isAUTO ? 3.0f : 0.0f;
  if (!Paused) ClockStep();
}

void LudoPlayerController::PulseTurnMark(float dt) {
  if (!pulsing_ || !TurnMark) return;
  pulseClock_ += dt;
  // The phase runs from 0 to 2 every 0.6 s. At 0.15 s it is 0.5 and the alpha 0.75; at 0.3 s it is
  // 1 and the alpha 0.5; at 0.45 s it is 1.5 and the alpha is back at 0.75.
  float phase = std::fmod(pulseClock_, 0.6f) / 0.3f;  // 1 -> 0.5 over 0.3 s and back
  SetWidgetsAlpha(TurnMark, phase < 1 ? 1 - 0.5f * phase : 0.5f + 0.5f * (phase - 1));
}

// ---- Turn on and off

void LudoPlayerController::TurnOn() {
  GameManager* gm = GameManager::Instance();
  RoundReports* round = Round();
  engine::Log("TurnId" + std::to_string(TurnId));
  if (round) round->TurnStarting();
  if (round && round->IsLocalSeat(this) && gm) gm->Vibrating();
  // Raised before ClearCheckedLater is started below, which must carry the new turn's number.
  // Routines left from the turn before carry an older one and stop.
  ++turnSerial_;
  if (DiceController) DiceController->isRolling = false;
  if (Timer) {
    Timer->SetEnabled(true);
    Timer->SetFill(1);
  }
  time = 0;
  MoveSteps = 0;
  if (DiceController) DiceController->isTurn = true;
  pulsing_ = true;
  pulseClock_ = 0;
  Paused = false;
  // Holds back rolls and lost chances for a random 0.1 to 1 s. Without it an automatic seat, whose
  // limit is met at once, would roll in the first frames of its turn.
  isChecked = true;
  const float delay = round ? round->RandomRange(0.1f, 1.0f) : 0.1f;
  StartRoutine(ClearCheckedLater(engine::Handle<LudoPlayerController>(this), turnSerial_, delay));
  if (DiceController) {
    DiceController->isRolled = false;
    DiceController->OnEnable_DiceInit();
  }
  if (round) round->TurnTaken();
}

engine::Routine LudoPlayerController::ClearCheckedLater(engine::Handle<LudoPlayerController> self, int serial,
                                                        float delay) {
  co_await engine::WaitSeconds(delay);
  // Without the serial test, a delay left over from an earlier turn could end the hold of a newer
  // turn too soon.
  if (self && self->turnSerial_ == serial) self->isChecked = false;
}

void LudoPlayerController::TurnOff() {
  // Initialize resets the seat and pauses the clock; the die and the warning sound need their own
  // calls, as Initialize touches neither the sound nor the die's display.
  Initialize();
  if (DiceController) DiceController->OnDisable_DiceInit();
  StopClockSound();
}

void LudoPlayerController::Initialize() {
  // Makes a pending move check or automatic move of this turn stop when it wakes, so it cannot act
  // after the turn is over.
  ++turnSerial_;
  if (Timer) {
    Timer->SetFill(1);
    Timer->SetEnabled(false);
  }
  time = 0;
  if (DiceController) DiceController->isTurn = false;
  pulsing_ = false;
  // The pulse may have stopped at any alpha down to 0.5, so the mark is set back to full.
  SetWidgetsAlpha(TurnMark, 1);
  Paused = true;
  OnDisable_PawnHighlight();
}

// Clears the shown value and the stored steps but leaves isRolled alone; TurnOn is what resets
// that.
void LudoPlayerController::Dice_Init() {
  if (DiceController) {
    DiceController->DiceValue_Disable();
    DiceController->isRolling = false;
  }
  MoveSteps = 0;
}

bool LudoPlayerController::isCheckInit() const {
  GameManager* gm = GameManager::Instance();
  RoundReports* round = Round();
  if (!DiceController || !gm || !round) return false;
  // True when it is this seat's turn, its die is still unrolled, and either the clock has lapsed
  // or the game has ended. A missing die, manager or round gives false.
  return !DiceController->isRolled && DiceController->isTurn && (round->ClockLapsed() || gm->EndGame);
}

// ---- Out, pause

void LudoPlayerController::ShowOut() {
  // From here on, a roll not played before the clock runs out is moved automatically by ClockStep
  // instead of costing a chance.
  isIgnored = true;
  engine::Log(std::string("rfwet asas   ") + (isIgnored ? "True" : "False"));
}

void LudoPlayerController::HidenOut() {
  isIgnored = false;
  engine::Log(std::string(" asas   ") + (isIgnored ? "True" : "False"));
  if (backmode) backmode->SetActive(false);
}

void LudoPlayerController::Stopplay() {
  Paused = true;
  // Saved before isAUTO is cleared, for ResumePlay to restore. The two calls must pair up: a
  // second Stopplay in between would save the cleared value.
  buffAuto = isAUTO;
  isAUTO = false;
  Initialize();
}

void LudoPlayerController::ResumePlay() {
  // Restores only the pause and the automatic play. Initialize also disabled the Timer and took
  // the turn from the die, and TurnOn is what sets those again.
  Paused = false;
  isAUTO = buffAuto;
}

void LudoPlayerController::PausedTime() {
  GameManager* gm = GameManager::Instance();
  pauseRecorded_ = true;
  // Real time is used so that the absence is measured even if game time stands still meanwhile.
  pausedAt_ = engine::Time::realtimeSinceStartup();
  pausedTimerLeft_ = gm ? gm->Timer : 0;
}

void LudoPlayerController::ResumedTime() {
  if (!pauseRecorded_ || !Timer) return;
  // One recorded pause is charged once; a second resume without a new PausedTime does nothing.
  pauseRecorded_ = false;
  int away = static_cast<int>(engine::Time::realtimeSinceStartup() - pausedAt_);
  // Takes the whole seconds away off the fill. At speed 20 with 12 s left, an absence of 5.7 s
  // counts as 5 and lowers the fill by 0.25. An absence as long as the time left or longer leaves
  // the fill as it is.
  if (away < pausedTimerLeft_) Timer->SetFill(Timer->fillAmount - static_cast<float>(away) / speed);
}

// ---- Highlights

void LudoPlayerController::OnCheck_PawnHighlight(LudoPawnController* pawn) {
  GameManager* gm = GameManager::Instance();
  RoundReports* round = Round();
  if (!pawn || !gm) return;
  // Online, pawns are highlighted only for the seat whose turn the round says it is. Offline there
  // is no such test, so the caller decides.
  if (IsOnlineWifi(gm->_Wifi) && !(round && round->IsTurnSeat(this))) return;
  if (engine::GameObject* h = pawn->Highlight()) h->SetActive(true);
}

void LudoPlayerController::disablePawn(LudoPawnController* pawn) {
  if (!pawn) return;
  if (engine::GameObject* h = pawn->Highlight()) h->SetActive(false);
}

void LudoPlayerController::OnDisable_PawnHighlight() {
  m_bClickedpawn = true;
  // Goes over all the pawns and not just those on the track, because a six also highlights pawns
  // in the yard.
  for (LudoPawnController* pawn : AllPawns()) {
    disablePawn(pawn);
    pawn->StopAnim();
  }
}

void LudoPlayerController::ControlPawnsArray(LudoPawnController* pawn) {
  // Appending keeps PawnsMoved in order of arrival, which the automatic move relies on for its
  // first choice. There is no test for duplicates, so call it once for each pawn that leaves the
  // yard.
  PawnsMoved.push_back(pawn);
  std::erase(PawnsStatic, pawn);
}

// ---- Controls

void LudoPlayerController::OnValueChange_AutoToggle() {
  if (!AutoModeToggle) return;
  // Without a Toggle component isAUTO keeps its value, and the round is still told of it.
  if (auto* toggle = AutoModeToggle->GetComponent<engine::Toggle>()) isAUTO = toggle->value;
  if (RoundReports* round = Round()) round->ChangeAutoStatus(isAUTO);
}

void LudoPlayerController::Click_ChanceBtn() {
  if (engine::GameObject* p = gameObject()->child("ChancePanel")) p->SetActive(true);
}

void LudoPlayerController::Click_CloseChanceBtn() {
  if (engine::GameObject* p = gameObject()->child("ChancePanel")) p->SetActive(false);
}

void LudoPlayerController::OnClick_UserDetail() {
  RoundReports* round = Round();
  if (!UserProfilePanel || !round) return;
  // May be null for a name the round does not know; the popup then shows an empty record with just
  // the seat's name.
  const UserDetail* entry = round->DetailOfPlayer(nickName_);
  UserProfilePanel->SetActive(true);
  auto* view = UserProfilePanel->GetComponent<SeatProfileView>();
  // A computer seat is never shown as a person: no made-up id or statistics.
  if (isComputer) {
    if (view) view->ShowComputerPlayer(nickName_);
    else FillProfileFallback(UserProfilePanel, nickName_, "Computer player");
    return;
  }
  // A copy, so filling in a missing name does not change the round's own entry.
  UserDetail shown = entry ? *entry : UserDetail{};
  if (shown.username.empty()) shown.username = nickName_;
  if (view) view->ShowPlayer(shown, Photo ? Photo->image : nullptr);
  else FillProfileFallback(UserProfilePanel, shown.username, shown.userid);
}
