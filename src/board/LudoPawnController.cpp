// LudoPawnController: leaving the yard, the walk, being captured, the effects and instant placement.
#include "board/LudoPawnController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "appstate/GameManager.h"
#include "board/RoundReports.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Prefab.h"
#include "engine/Time.h"
#include "engine/Widgets.h"

namespace {

// Moves one pawn along real_paths, where currentPath is the index of its square. Leaving the yard
// and walking are routines that wait while PawnMotion, a helper component added in Awake,
// interpolates position and scale. The round supplies the outcome through LeaveYardWith or Move
// and hears back through MovePlayedOut or WalkEnded. Since the pawn may be gone when a wait ends,
// the routines hold a Handle and test it before going on.
const char* BoolText(bool b) { return b ? "True" : "False"; }

// Moves and scales a pawn over time; one per pawn, driven by the pawn's Update.
struct Motion {
  // World positions when used for a slide, local scales when used for scaling.
  engine::Vec3 from, to;
  float elapsed = 0, duration = 0;
  bool active = false;
};

}  // namespace

// Per-pawn motion state lives in a small component so the header stays free of it.
class PawnMotion : public engine::Component {
 public:
  // The two run independently, so a pawn can grow and shrink while it slides.
  Motion slide, scale;
  void Update() override {
    float dt = engine::Time::deltaTime();
    Step(slide, dt, [this](engine::Vec3 v) { transform().SetWorldPosition(v); });
    Step(scale, dt, [this](engine::Vec3 v) { transform().localScale = v; });
  }

 private:
  template <class F>
  static void Step(Motion& m, float dt, F apply) {
    if (!m.active) return;
    m.elapsed += dt;
    // Capped at 1 so the last step lands exactly on the target: 0.05 s into a 0.2 s motion gives
    // 0.25, and 0.25 s gives 1. A duration of zero or less jumps to the end and avoids the
    // division.
    float t = m.duration <= 0 ? 1 : std::min(1.0f, m.elapsed / m.duration);
    apply(engine::Lerp(m.from, m.to, t));
    if (t >= 1) m.active = false;
  }
};

void LudoPawnController::Awake() {
  // Must exist before any movement, because SlideTo, ScaleTo and PlaceOn use the component without
  // a null check.
  if (!gameObject()->GetComponent<PawnMotion>()) gameObject()->AddComponent<PawnMotion>();
  // The yard spot in the parent's space; LeaveYard starts from it and SendBack returns to it.
  initPosition = transform().localPosition;
  tokenScale = is6p ? engine::Vec3{1, 1, 1} : engine::Vec3{1.11f, 1.11f, 1.11f};
  tokenScale_init = is6p ? engine::Vec3{1, 1, 1} : engine::Vec3{1.06f, 1.06f, 1};
  Init_Paths();
}

void LudoPawnController::Start() {
  if (particle_capture && !captureEffect_) {
    engine::GameObject* fx = engine::Instantiate(particle_capture, gameObject());
    if (fx) {
      fx->transform().localPosition = {};
      // One hidden instance is made here and reused for each capture, unlike the arrival effect,
      // which is created anew.
      fx->SetActive(false);
      captureEffect_ = fx;
    }
  }
  Round();
  if (engine::Button* tap = TapTarget()) {
    // Drops handlers added earlier, so one tap calls StartMove once.
    tap->onClick.clear();
    tap->AddOnClick([h = engine::Handle<LudoPawnController>(this)] {
      if (h) h->StartMove();
    });
  }
  StartRoutine(DisableTapAfterStart(engine::Handle<LudoPawnController>(this)));
}

engine::Routine LudoPawnController::DisableTapAfterStart(engine::Handle<LudoPawnController> self) {
  co_await engine::WaitSeconds(1.2f);
  // isBot is read after the wait, so it may still be set during the first 1.2 s. A bot pawn then
  // loses its tap handler and gets times under which one walked square takes 2 x 0.1 = 0.2 s, the
  // same as its slide.
  if (!self || !self->isBot) co_return;
  if (engine::Button* tap = self->TapTarget()) tap->onClick.clear();
  self->tweenPositionDuration = 0.2f;
  self->tweenScaleDuration = 0.1f;
}

void LudoPawnController::Update() {
  if (!animPlaying_) return;
  animClock_ += engine::Time::deltaTime();
  if (engine::GameObject* h = Highlight()) {
    // The sine part runs from 0 to 1, so the highlight pulses between 1.0 and 1.12 times its size,
    // about once every 0.8 s.
    float s = 1.0f + 0.12f * (0.5f + 0.5f * std::sin(animClock_ * 8.0f));
    h->transform().localScale = {s, s, 1};
  }
}

RoundReports* LudoPawnController::Round() const {
  auto* self = const_cast<LudoPawnController*>(this);
  if (!self->RoundController) self->RoundController = RoundReports::Instance();
  return self->RoundController;
}

engine::Button* LudoPawnController::TapTarget() const { return gameObject()->GetComponent<engine::Button>(); }

engine::GameObject* LudoPawnController::Highlight() const {
  const auto& kids = gameObject()->children();
  // The first child counts as the highlight, so the order of the pawn's children matters.
  return kids.empty() ? nullptr : kids.front();
}

LudoPathController* LudoPawnController::CurrentSquare() const {
  if (currentPath < 0 || currentPath >= static_cast<int>(real_paths.size())) return nullptr;
  return real_paths[currentPath];
}

void LudoPawnController::SetTapEnabled(bool on) {
  if (engine::Button* tap = TapTarget()) tap->isEnabled = on;
}

void LudoPawnController::Init_Paths() {
  real_paths = paths;
  GameManager* gm = GameManager::Instance();
  // Cut from a fresh copy of paths, so calling this again never shortens the path twice. In quick
  // mode 57 squares become 51; a path of six or fewer stays whole.
  if (gm && gm->_GameMode == GameMode::quick && real_paths.size() > 6) real_paths.resize(real_paths.size() - 6);
}

bool LudoPawnController::IsMovePossible() const {
  RoundReports* round = Round();
  if (!round) return false;
  // The last square must be hit exactly or not reached. With 57 squares and the pawn at 54, a 2
  // leads to index 56 and is allowed, a 3 is not.
  return currentPath + round->TurnDie() < static_cast<int>(real_paths.size());
}

void LudoPawnController::InitializeAnim() {
  animPlaying_ = true;
  animClock_ = 0;
}

void LudoPawnController::StopAnim() {
  animPlaying_ = false;
  if (engine::GameObject* h = Highlight()) h->transform().localScale = {1, 1, 1};
}

void LudoPawnController::SlideTo(engine::Vec3 world, float seconds) {
  auto* m = gameObject()->GetComponent<PawnMotion>();
  // Starts from where the pawn is now, so a slide that replaces a running one does not jump.
  m->slide = {transform().worldPosition(), world, 0, seconds, true};
  // Applies a zero-length slide at once instead of on the next frame.
  if (seconds <= 0) m->Update();
}

void LudoPawnController::ScaleTo(engine::Vec3 from, engine::Vec3 to, float seconds) {
  auto* m = gameObject()->GetComponent<PawnMotion>();
  m->scale = {from, to, 0, seconds, true};
  // Applied immediately, so the previous scale is not left standing until PawnMotion's next
  // update.
  transform().localScale = from;
}

void LudoPawnController::PlaceOn(LudoPathController* square) {
  auto* m = gameObject()->GetComponent<PawnMotion>();
  // A slide still running would otherwise pull the pawn off its new square at the next update.
  m->slide.active = false;
  RoundReports* round = Round();
  if (!round) return;
  const RoundReports::SquareSpot spot = round->SpotOf(square);
  transform().SetWorldPosition(spot.position);
  transform().depth = spot.pawnDepth;
  round->PawnRests(this, square);
}

engine::Vec3 LudoPawnController::PositionOn(const LudoPathController* square) const {
  RoundReports* round = Round();
  // Without a round the answer is the pawn's present position, so a slide to it goes nowhere.
  return round ? round->SpotOf(square).position : transform().worldPosition();
}

// ---- Yard

void LudoPawnController::InitStartMove() {
  if (real_paths.empty()) return;
  currentPath = 0;
  PlaceOn(real_paths.front());
  // Once on the track the pawn is not tapped itself; its square reports taps through
  // LudoPathController::OnClick.
  SetTapEnabled(false);
}

void LudoPawnController::StartMove() {
  if (RoundReports* round = Round()) round->YardPawnTapped(this);
}

void LudoPawnController::LeaveYardWith(const rules::MoveOutcome& outcome) {
  outcome_ = outcome;
  StartRoutine(LeaveYard(engine::Handle<LudoPawnController>(this)));
}

engine::Routine LudoPawnController::LeaveYard(engine::Handle<LudoPawnController> self) {
  if (self->real_paths.empty()) co_return;
  self->transform().localPosition = self->initPosition;
  self->SlideTo(self->PositionOn(self->real_paths.front()), self->tweenPositionDuration);
  self->walking_ = true;
  co_await engine::WaitSeconds(self->tweenPositionDuration);
  if (!self) co_return;
  self->walking_ = false;
  self->currentPath = 0;
  // Sets the exact position and registers the pawn on the square before the round is told that the
  // move has played out.
  self->PlaceOn(self->real_paths.front());
  self->SetTapEnabled(false);
  if (RoundReports* round = self->Round()) round->MovePlayedOut();
}

// ---- The walk

void LudoPawnController::Move(const rules::MoveOutcome& outcome) {
  GameManager* gm = GameManager::Instance();
  RoundReports* round = Round();
  if (!gm || !round) return;
  engine::Log(std::string("Move called-->") + BoolText(round->PawnMoved()));
  outcome_ = outcome;
  // Read once, so the length of the walk stays fixed even if the round's die changes meanwhile.
  moveSteps = round->TurnDie();
  StartRoutine(OnMove(engine::Handle<LudoPawnController>(this), moveSteps));
}

engine::Routine LudoPawnController::OnMove(engine::Handle<LudoPawnController> self, int steps) {
  const int start = self->currentPath + 1;
  const int final = self->currentPath + steps;
  // A walk past the end is not begun and currentPath stays as it was, but the round is still told
  // that the move is over.
  if (final >= static_cast<int>(self->real_paths.size())) {
    if (RoundReports* round = self->Round()) round->MovePlayedOut();
    co_return;
  }
  self->walking_ = true;
  for (int i = start; i <= final; ++i) {
    // Raised as each step begins, so during the walk it names the square being entered. From 3
    // with two steps, the pawn enters 4 and then 5.
    self->currentPath += 1;
    self->Round()->PlaySound(clips::token_walk);
    LudoPathController* square = self->real_paths[i];
    self->SlideTo(self->PositionOn(square), self->tweenPositionDuration);
    self->ScaleTo(self->tokenScale, {1.5f, 1.5f, 1}, self->tweenScaleDuration);
    // Each square lasts two scale waits, growing and then shrinking. The slide has to fit into
    // that time, or the next one starts before the pawn has reached the square.
    co_await engine::WaitSeconds(self->tweenScaleDuration);
    if (!self) co_return;
    self->ScaleTo({1.5f, 1.5f, 1}, self->tokenScale, self->tweenScaleDuration);
    co_await engine::WaitSeconds(self->tweenScaleDuration);
    if (!self) co_return;
    RoundReports* round = self->Round();
    if (!round) co_return;
    self->transform().rotation = round->SpotOf(square).rotation;
    engine::Log("ccc--path--->>> " + std::to_string(round->SpotOf(self->real_paths[final]).pawnCount) + "\n d - " +
                self->gameObject()->name());
  }
  self->walking_ = false;
  // The walk does not register the pawn on its last square; it hands both to the round and leaves
  // the rest to WalkEnded.
  if (RoundReports* round = self->Round()) round->WalkEnded(self.get(), self->real_paths[final]);
}

// ---- Captured, effects

void LudoPawnController::SendBack(bool toYard) {
  transform().localScale = tokenScale_init;
  transform().rotation = 0;
  // Zero for the yard and for the first square alike, so currentPath alone cannot tell the two
  // apart.
  currentPath = 0;
  Init_Paths();
  if (toYard) {
    engine::Vec3 world = initPosition;
    if (gameObject()->parent()) {
      engine::Vec3 keep = transform().localPosition;
      // SlideTo needs a world target but initPosition is local. The pawn is put there briefly to
      // read the world position, then restored so that the slide starts from where it was
      // captured.
      transform().localPosition = initPosition;
      world = transform().worldPosition();
      transform().localPosition = keep;
    }
    SlideTo(world, tweenPositionDuration);
  } else if (!real_paths.empty()) {
    LudoPathController* start = real_paths.front();
    SlideTo(PositionOn(start), tweenPositionDuration);
    // Registered at once, while the slide to the square is still under way.
    if (RoundReports* round = Round()) round->PawnRests(this, start);
    SetTapEnabled(false);
  }
}

void LudoPawnController::ShowCaptureEffect() {
  if (engine::GameObject* fx = captureEffect_.get()) {
    fx->SetActive(true);
    Invoke([h = engine::Handle<engine::GameObject>(fx)] {
      if (h) h->SetActive(false);
    }, 3.0f);
  }
}

void LudoPawnController::ShowArrivalEffect() {
  if (!particle_arrive) return;
  if (engine::GameObject* fx = engine::Instantiate(particle_arrive, gameObject())) {
    fx->transform().localPosition = {};
    Invoke([h = engine::Handle<engine::GameObject>(fx)] {
      // The handle covers an effect destroyed earlier, for instance together with its pawn.
      if (h) engine::GameObject::Destroy(h.get());
    }, 1.5f);
  }
}

// ---- Instant placement

void LudoPawnController::DirectMove() {
  engine::Log(std::to_string(currentPath));
  // The caller sets currentPath beforehand; an index outside the path leaves the pawn where it
  // stands.
  if (currentPath < 0 || currentPath >= static_cast<int>(real_paths.size())) return;
  PlaceOn(real_paths[currentPath]);
}

void LudoPawnController::DirectMove_Completed() {
  if (real_paths.empty()) return;
  // Taken from real_paths, so in quick mode this is the end of the shortened path.
  currentPath = static_cast<int>(real_paths.size()) - 1;
  PlaceOn(real_paths.back());
}
