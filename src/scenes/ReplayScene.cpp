// ReplayScene: the builder of the replay screen and its replayer.
#include "scenes/ReplayScene.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "round/MatchDiceCheck.h"
#include "scenes/BoardLayout.h"
#include "scenes/GameScene.h"
#include "scenes/MenuSceneWidgets.h"

namespace scenes {
namespace {

using engine::GameObject;
using ui::AddLabel;
using ui::AddSprite;
using ui::MakeButton;
using ui::Node;

// Builds the replay screen and plays a match record back on its board. The builder assembles
// everything under an inactive root, links the labels, die and pawn group to the replayer, and
// activates the root last. The replayer loads the record once there is one, then advances the
// model each frame by time scaled with the speed. A pawn's position passes through three stages:
// the route index in the model, the index drawn so far in shown_, and the point in targets_ that
// its transform eases toward.
constexpr const char* kColours[] = {"blue", "red", "green", "yellow", "purple", "orange"};
constexpr int kSpeeds[] = {1, 4, 16};

std::string SpeedName(int times) { return std::to_string(times) + "\u00d7"; }

// A null button, a missing "Label" child or a child without a label component leaves everything
// unchanged.
void SetButtonText(GameObject* button, const std::string& text) {
  if (GameObject* l = button ? button->child("Label") : nullptr)
    if (auto* label = l->GetComponent<engine::Label>()) label->text = text;
}

void BuildControls(GameObject* camera, engine::Handle<MatchReplayer> replayer) {
  GameObject* controls = Node("Controls", camera, 0, -820);
  // The speed buttons are centred at -400, -230 and -60. The loop leaves x at 110, which puts
  // Pause at 140 and Back at 360.
  float x = -400;
  for (int times : kSpeeds) {
    auto* b = MakeButton(controls, "Speed" + std::to_string(times), "button_blue", SpeedName(times), x, 0, 150, 96, 34);
    b->AddOnClick([replayer, times] { if (replayer) replayer.get()->SetSpeed(times); });
    replayer->speedButtons.emplace_back(times, engine::Handle<engine::Sprite>(b->gameObject()->GetComponent<engine::Sprite>()));
    x += 170;
  }
  auto* pause = MakeButton(controls, "Pause", "button_green", "PAUSE", x + 30, 0, 200, 96, 32);
  // Both captures are handles, checked or resolved at the click, since the click comes long after
  // this function has returned.
  pause->AddOnClick([replayer, o = engine::Handle<GameObject>(pause->gameObject())] {
    if (!replayer) return;
    replayer.get()->TogglePause();
    SetButtonText(o.get(), replayer->paused() ? "PLAY" : "PAUSE");
  });
  auto* back = MakeButton(controls, "Back", "button_red", "BACK", x + 250, 0, 200, 96, 32);
  back->AddOnClick([] { engine::SceneManager::Load("MenuScene"); });
}

void BuildReplayScene() {
  const ReplaySource& source = CurrentReplay();
  // The seat count picks the board: five or more seats take the six-seat one, and a record without
  // a seats array counts as four.
  const int seats = source.record.is_object() && source.record.contains("seats") && source.record["seats"].is_array()
                        ? static_cast<int>(source.record["seats"].size())
                        : 4;
  GameObject* root = GameObject::Create("UI Root");
  // Inactive while the tree is built, so the replayer does not start before its links are set.
  root->SetActive(false);
  GameObject* camera = Node("Camera", root);
  AddSprite(Node("Background", camera), "game_bg", 1080, 1920);
  GameObject* game = Node("Game", camera);
  const rules::BoardKind kind = seats >= 5 ? rules::BoardKind::SixSeat : rules::BoardKind::FourSeat;
  BuiltBoard board = BuildBoard(game, kind);
  // The board's own pawns play matches; the replay places pawns of its own.
  if (board.pawns) board.pawns->SetActive(false);

  GameObject* top = Node("Header", camera, 0, 860);
  AddSprite(top, "top_bar", 1080, 200);
  GameObject* replayerObject = Node("Replayer", camera);
  auto* replayer = replayerObject->AddComponent<MatchReplayer>();
  replayer->kind = kind;
  replayer->title = engine::Handle<engine::Label>(AddLabel(Node("Title", top, 0, 40), "REPLAY", 44, ui::kGold, true, true));
  replayer->diceLine = engine::Handle<engine::Label>(AddLabel(Node("DiceCheck", top, 0, -40), "", 32, ui::kWhite, true, false, 1000));
  replayer->status = engine::Handle<engine::Label>(AddLabel(Node("Status", camera, 0, -620), "", 34, ui::kWhite, true, false, 1000));
  replayer->step = engine::Handle<engine::Label>(AddLabel(Node("Step", camera, 0, -700), "", 28, ui::kWhite, false, false, 1000));
  replayer->die = engine::Handle<engine::Sprite>(AddSprite(Node("Die", camera, 0, -540), "Dice1", 110, 110));
  // Hidden until Place sees a die value above 0.
  replayer->die->gameObject()->SetActive(false);
  replayer->pawnGroup = engine::Handle<GameObject>(Node("ReplayPawns", game));
  BuildControls(camera, engine::Handle<MatchReplayer>(replayer));
  root->SetActive(true);
}

}  // namespace

void RegisterReplayScene() { engine::SceneManager::Register("ReplayScene", BuildReplayScene); }

// ---- The replayer

void MatchReplayer::SetSpeed(int times) {
  // The buttons are compared with the clamped value, so a speed that has no button, such as 8,
  // leaves them all blue.
  speed_ = std::clamp(times, 1, 64);
  for (auto& [each, sprite] : speedButtons)
    if (sprite) sprite->spriteName = each == speed_ ? "button_orange" : "button_blue";
}

void MatchReplayer::TogglePause() { paused_ = !paused_; }

void MatchReplayer::Start() {
  // Applying the initial speed here lights the 1x button before anything is loaded.
  SetSpeed(speed_);
  Load();
}

void MatchReplayer::Load() {
  const ReplaySource& source = CurrentReplay();
  // No record yet: loaded_ stays false, and Update tries again when a record or a failure text
  // turns up.
  if (!source.record.is_object()) {
    if (status) status->text = source.failure.empty() ? "Fetching the match record..." : "No replay: " + source.failure;
    return;
  }
  std::string error;
  if (!model_.Load(source.record, error)) {
    if (status) status->text = "No replay: " + error;
    return;
  }
  loaded_ = true;
  if (title) title->text = "REPLAY \u00b7 MATCH " + std::to_string(source.matchId);
  const MatchDiceCheck::Finding dice = MatchDiceCheck::CheckRecord(source.record);
  if (diceLine) {
    diceLine->text = dice.text;
    diceLine->color = dice.ok ? engine::Color{0.45f, 0.9f, 0.45f, 1} : engine::Color{1, 0.45f, 0.4f, 1};
  }
  const BoardLayout layout = BoardLayout::For(kind);
  const rules::MatchState& state = model_.state();
  // Each pass adds one entry to pawns_, shown_ and targets_, so one seat index is valid in all
  // three. Walk, Ease and Place rely on that.
  for (int s = 0; s < state.seatCount; ++s) {
    std::array<GameObject*, 4> row{};
    const std::string colour = kColours[state.seats[s].position % 6];  // the board paints each yard so
    for (int p = 0; p < 4; ++p) {
      GameObject* o = ui::Node("Seat" + std::to_string(s) + "Pawn" + std::to_string(p), pawnGroup.get());
      o->transform().depth = 3;
      AddSprite(o, "pawn_" + colour, layout.pawnSize(), layout.pawnSize());
      row[p] = o;
    }
    pawns_.push_back(row);
    std::array<int, 4> route{};
    for (int p = 0; p < 4; ++p) route[p] = state.seats[s].route[p];
    // The drawn index starts equal to the model's, so no pawn walks before the first step is
    // played.
    shown_.push_back(route);
    targets_.emplace_back();
    const Point yard = layout.YardCentre(state.seats[s].position);
    // The record may name fewer players than there are seats; the label is then empty.
    const std::string name = s < static_cast<int>(model_.seatNames.size()) ? model_.seatNames[s] : "";
    AddLabel(ui::Node("Name" + std::to_string(s), pawnGroup.get(), yard.x, yard.y), name, 30, ui::kWhite, true, true)
        ->gameObject()->transform().depth = 4;
  }
  // placed_ is still false here, so this call puts the pawns straight on their squares.
  Place();
}

void MatchReplayer::Update() {
  if (!loaded_) {
    if (CurrentReplay().record.is_object() || !CurrentReplay().failure.empty()) Load();
    return;
  }
  if (!paused_ && !model_.AtEnd()) {
    // Time left over is carried to the next frame. At 4x a frame of 0.5 s adds 2.0; with gaps of
    // 0.8 two steps are played and 0.4 remains.
    waited_ += engine::Time::deltaTime() * speed_;
    // A fast replay may play several steps in one frame; the board shows where they lead.
    while (!model_.AtEnd() && waited_ >= model_.GapBeforeNext()) {
      // The gap has to be subtracted before Next, because after it GapBeforeNext speaks of the
      // following step.
      waited_ -= model_.GapBeforeNext();
      model_.Next();
    }
  }
  // The order matters: Walk moves the drawn indices, Place turns them into targets, and Ease moves
  // the pawns toward those targets.
  Walk(engine::Time::deltaTime());
  Place();
  Ease(engine::Time::deltaTime());
}

void MatchReplayer::Walk(float dt) {
  constexpr double kSquareSeconds = 0.09;  // at 1x
  const rules::MatchState& state = model_.state();
  bool walking = false;
  walkClock_ += dt * speed_;
  // At 4x a frame of 0.05 s adds 0.2, enough for two squares of 0.09 with 0.02 kept. The guard
  // caps one frame at 200 squares.
  for (int guard = 0; walkClock_ >= kSquareSeconds && guard < 200; ++guard) {
    walkClock_ -= kSquareSeconds;
    walking = false;
    for (std::size_t s = 0; s < shown_.size(); ++s) {
      for (int p = 0; p < 4; ++p) {
        int& at = shown_[s][p];
        const int to = state.seats[s].route[p];
        if (at == to) continue;
        // Forward moves take one square per tick, so 5 to 8 passes through 6 and 7. Leaving the
        // yard or going to a lower index jumps straight there.
        at = at != rules::kYard && to > at ? at + 1 : to;
        walking = walking || at != to;
      }
    }
  }
  // A full square of time can remain only when the guard ended the loop. If the pawns have arrived
  // by then, it is dropped so that it does not rush the next move.
  if (!walking && walkClock_ > kSquareSeconds) walkClock_ = 0;
}

void MatchReplayer::Ease(float dt) {
  // The share of the remaining distance covered in this frame: 0.2 at 60 frames a second. The cap
  // at 1 keeps a long frame from overshooting the target. The replay speed does not enter here.
  const float share = std::min(1.0f, dt * 12.0f);
  for (std::size_t s = 0; s < pawns_.size(); ++s) {
    for (int p = 0; p < 4; ++p) {
      engine::Vec3& at = pawns_[s][p]->transform().localPosition;
      const engine::Vec3& to = targets_[s][p];
      at = {at.x + (to.x - at.x) * share, at.y + (to.y - at.y) * share, 0};
    }
  }
}

void MatchReplayer::Place() {
  const BoardLayout layout = BoardLayout::For(kind);
  const rules::MatchState& state = model_.state();
  for (int s = 0; s < state.seatCount && s < static_cast<int>(pawns_.size()); ++s) {
    const rules::SeatState& seat = state.seats[s];
    const std::array<int, 4>& shown = shown_[s];
    for (int p = 0; p < 4; ++p) {
      const int route = shown[p];
      // The route index is capped at Home, so the square lookup is never asked for one beyond the
      // end of the route.
      Point at = route == rules::kYard ? layout.YardSlot(seat.position, p)
                                       : layout.At(rules::SquareAt(kind, seat.position, std::min(route, state.Home())));
      // Pawns of one seat sharing a square stand a little apart.
      int before = 0;
      // Counts the lower-numbered pawns drawn on the same square. If pawns 0, 2 and 3 share one,
      // they are shifted by 0, 0.22 and 0.44 of a square. Yard pawns have slots of their own and
      // are not shifted.
      for (int q = 0; q < p; ++q) before += shown[q] == route && route != rules::kYard ? 1 : 0;
      at.x += before * layout.squareSize() * 0.22f;
      at.y += before * layout.squareSize() * 0.22f;
      targets_[s][p] = {at.x, at.y, 0};
      // Only the first placement moves the pawns directly; later ones set the target and leave the
      // movement to Ease.
      if (!placed_) pawns_[s][p]->transform().localPosition = targets_[s][p];
    }
  }
  placed_ = true;
  if (die && model_.die() > 0) {
    die->spriteName = "Dice" + std::to_string(model_.die());
    die->gameObject()->SetActive(true);
  }
  const int holder = model_.dieSeat();
  if (status) {
    // Stays empty when the match is running and no seat holds the die, which clears the status
    // text.
    std::string line;
    if (model_.AtEnd()) {
      line = model_.failure().empty() ? "The match is over: the final position." : "Stopped: " + model_.failure();
    } else if (holder >= 0) {
      const std::string name = holder < static_cast<int>(model_.seatNames.size()) ? model_.seatNames[holder] : "";
      // Seats count from 0 in the model and from 1 on screen, so holder 2 without a name reads
      // "Seat 3".
      line = (name.empty() ? "Seat " + std::to_string(holder + 1) : name) + " holds the die";
    }
    status->text = line;
  }
  if (step)
    step->text = "Step " + std::to_string(model_.stepIndex()) + " of " + std::to_string(model_.stepCount()) + " \u00b7 " +
                 std::to_string(model_.diceCount()) + " dice \u00b7 " + SpeedName(speed_) + (paused_ ? " \u00b7 paused" : "");
}

}  // namespace scenes
