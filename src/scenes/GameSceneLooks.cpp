// GameSceneLooks: the turn light, die pulse, turn cue, stack badges, top bar boxes, win confetti
// and the chat sheet of the game screen.
#include "scenes/GameSceneLooks.h"

#include <algorithm>
#include <cmath>

#include "appstate/GameManager.h"
#include "board/LudoDiceController.h"
#include "board/LudoPathController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "board/RoundControllerBase.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/Widgets.h"
#include "scenes/BoardLayout.h"
#include "scenes/MenuSceneWidgets.h"

namespace scenes {
namespace {

using engine::GameObject;
using ui::AddLabel;
using ui::AddSprite;
using ui::Node;

// Draws the moving touches of the game screen and builds the objects they need. The views are
// polled: in each LateUpdate they read the current state of the round, pawns or panels and set
// sprites, alpha, scale and visibility from it, so nothing has to notify them. The seat lights and
// the turn cue both ask TurnHolder whose turn it is, and so agree. Builders create the child
// objects first and then attach the view, which finds its parts by child name, child order or
// handle. The top bar and chat sheet are also arranged once, on objects that already exist.
constexpr float kTwoPi = 6.2831853f;

// 0 .. 1 .. 0 over one period.
float Wave(float clock, float period) { return 0.5f - 0.5f * std::cos(kTwoPi * clock / period); }

// Accepts null and returns null both for a missing object and for one without a sprite, so callers
// need a single test.
engine::Sprite* SpriteOf(GameObject* o) { return o ? o->GetComponent<engine::Sprite>() : nullptr; }

// These names complete "seat_panel_" and "seat_light_", so a colour added here needs both sprites.
constexpr const char* kColourNames[] = {"blue", "red", "green", "yellow", "purple", "orange"};

// Anything not in the list becomes empty, so a plain "pawn" sprite cannot lead to a panel sprite
// name that ends in "pawn".
std::string KnownColour(std::string_view name) {
  for (const char* c : kColourNames)
    if (name == c) return c;
  return "";
}

}  // namespace

// Null means nobody holds the turn: no round, a finished game, or a TurnId outside the seat list.
// A missing GameManager does not count as finished.
LudoPlayerController* TurnHolder() {
  RoundControllerBase* round = RoundControllerBase::Instance();
  GameManager* gm = GameManager::Instance();
  if (!round || (gm && gm->EndGame)) return nullptr;
  const auto& seats = round->PlayerControllers;
  if (round->TurnId < 0 || round->TurnId >= static_cast<int>(seats.size())) return nullptr;
  return seats[round->TurnId];
}

// The first pawn that has a sprite decides, even if its name is not a known colour; pawns without
// one are passed over. "pawn_red" loses its five-character prefix and gives "red", while plain
// "pawn" gives an empty string.
std::string SeatColourName(const LudoPlayerController& seat) {
  for (LudoPawnController* pawn : seat.AllPawns()) {
    engine::Sprite* s = SpriteOf(pawn->gameObject());
    if (!s) continue;
    std::string_view name = s->spriteName;
    if (name.starts_with("pawn_")) name.remove_prefix(5);
    return KnownColour(name);
  }
  return "";
}

// ---- Seat

void SeatLook::LateUpdate() {
  auto* seat = gameObject()->GetComponent<LudoPlayerController>();
  if (!seat) return;
  clock_ += engine::Time::deltaTime();
  Paint(*seat);
}

// Repaints everything from the current state, so a colour or turn change shows on the next frame
// without any event.
void SeatLook::Paint(LudoPlayerController& seat) {
  const std::string colour = SeatColourName(seat);
  const bool lit = TurnHolder() == &seat;
  if (engine::Sprite* panel = gameObject()->GetComponent<engine::Sprite>()) {
    panel->spriteName = colour.empty() ? "seat_panel" : "seat_panel_" + colour;
    // The panels waiting for their turn step back a little, so the lit one stands out.
    const float shade = lit ? 1.0f : 0.78f;
    // Only the brightness changes; the panel's own alpha is carried over.
    panel->color = {shade, shade, shade, panel->color.a};
  }

  // Restarts the pulse only on the frame the seat gains the turn, so it begins at its dimmest.
  // Without the lit_ test the clock would be reset each frame and the light would never pulse.
  if (lit && !lit_) clock_ = 0;
  lit_ = lit;
  if (GameObject* light = gameObject()->child("TurnLight")) {
    light->SetActive(lit);
    if (engine::Sprite* s = SpriteOf(light)) {
      s->spriteName = "seat_light_" + (colour.empty() ? std::string("yellow") : colour);
      // Alpha swings between 0.55 and 1: Wave is 0 at the start of a period and 1 halfway through.
      s->SetAlpha(0.55f + 0.45f * Wave(clock_, kPulseSeconds));
    }
  }
  // The gold ring round the photo marks the turn too; between turns it would only add noise.
  if (seat.TurnMark)
    for (auto* w : seat.TurnMark->GetComponents<engine::Widget>()) w->SetEnabled(lit);

  // The die and its tap target may both be missing; the null tests in the condition below come
  // before the fields they guard.
  LudoDiceController* die = seat.DiceController;
  engine::Button* tap = die ? die->tapTarget() : nullptr;
  // A seat on automatic play rolls by itself: its die does not wait for a tap.
  diePulsing_ = lit && !seat.isAUTO && die && tap && tap->isEnabled && die->isTurn && !die->isRolled &&
                !die->isRolling && die->diceInit && die->diceInit->activeSelf();
  if (die && die->diceInit) {
    // Grows the die to at most 1.12 times its size. The plain 1 in the other case matters too: it
    // restores a die whose pulse stopped midway.
    const float k = diePulsing_ ? 1 + 0.12f * Wave(clock_, kPulseSeconds) : 1;
    die->diceInit->transform().localScale = {k, k, 1};
  }
}

// The light reaches 22 beyond each edge of the panel, so a 340 by 170 panel gets 384 by 214.
// SeatLook finds it by the name "TurnLight", so the two must match.
void AddSeatLook(GameObject* seat, float panelWidth, float panelHeight) {
  GameObject* light = Node("TurnLight", seat);
  AddSprite(light, "seat_light_yellow", panelWidth + 44, panelHeight + 44);
  light->SetActive(false);
  seat->AddComponent<SeatLook>();
}

// ---- Turn cue

bool TurnCue::showing() const { return banner && banner->activeSelf(); }

// Shows the banner once per turn of the local player. pending_ is set when the turn begins and
// cleared when the banner appears or the turn ends, so a cue that waited too long is dropped
// instead of appearing in someone else's turn.
void TurnCue::LateUpdate() {
  RoundControllerBase* round = RoundControllerBase::Instance();
  LudoPlayerController* holder = TurnHolder();
  // Entry 0 of PlayerControllers is the local player; the empty test has to come before that
  // access.
  const bool mine = round && holder && !round->PlayerControllers.empty() && holder == round->PlayerControllers[0];
  if (mine && !wasHolder_) pending_ = true;
  wasHolder_ = mine;
  if (!banner) return;
  if (!mine) {
    pending_ = false;
    banner->SetActive(false);
    return;
  }
  // While the cover is up the cue stays pending, so its time is not spent unseen. With no cover it
  // shows at once.
  if (pending_ && !(cover && cover->activeInHierarchy())) {
    pending_ = false;
    shownFor_ = 0;
    // The centre is looked up at show time because it depends on the player count: five or more
    // use the six-seat board.
    const Point c = BoardLayout::ForSeatCount(round->playerCount).centre();
    gameObject()->transform().localPosition = {c.x, c.y, 0};
    banner->SetActive(true);
  }
  // Hidden at this point means the cue has already run in this turn or is still waiting for the
  // cover.
  if (!banner->activeSelf()) return;
  shownFor_ += engine::Time::deltaTime();
  if (shownFor_ >= kSeconds) {
    banner->SetActive(false);
    return;
  }
  // Pops in with a small overshoot, holds, then fades.
  const float in = std::min(shownFor_ / 0.25f, 1.0f);
  const float scale = in < 1 ? 0.6f + 0.55f * in - 0.15f * in * in * in : 1;
  banner->transform().localScale = {scale, scale, 1};
  // Full until 0.35 seconds remain, then a straight fade: with 0.175 left, alpha is 0.5. The clamp
  // holds it at 1 before that.
  const float alpha = std::clamp((kSeconds - shownFor_) / 0.35f, 0.0f, 1.0f);
  for (auto* w : banner->GetComponents<engine::Widget>()) w->SetAlpha(alpha);
  // Reaches direct children only, which covers the text; a widget nested deeper would not be set
  // here.
  for (GameObject* c : banner->children())
    for (auto* w : c->GetComponents<engine::Widget>()) w->SetAlpha(alpha);
}

// Looks up "Loading" now, so the cover must already be under the camera, or the cue will not wait
// for it. The view sits on the outer object because it hides the banner and must go on watching
// turns meanwhile.
void BuildTurnCue(GameObject* camera) {
  GameObject* cue = Node("TurnCue", camera);
  cue->transform().depth = 35;
  GameObject* banner = Node("Banner", cue);
  AddSprite(banner, "turn_cue", 440, 110);
  GameObject* text = Node("Text", banner, 0, 4);
  text->transform().depth = 1;
  AddLabel(text, "YOUR TURN", 50, ui::kDark, true);
  banner->SetActive(false);
  auto* view = cue->AddComponent<TurnCue>();
  view->banner = engine::Handle<GameObject>(banner);
  view->cover = engine::Handle<GameObject>(camera->child("Loading"));
}

// ---- Stack badges

GameObject* StackBadges::BadgeOn(const LudoPathController* square) const {
  // placed_ runs parallel to the child badges but is empty until the first LateUpdate, hence both
  // bounds. Unused entries are null, and the active test keeps them from matching a null square.
  for (size_t i = 0; i < placed_.size() && i < gameObject()->children().size(); ++i)
    if (placed_[i] == square && gameObject()->children()[i]->activeSelf()) return gameObject()->children()[i];
  return nullptr;
}

// Hands out the badges afresh each frame in the order of the squares, so a given badge may mark
// another square on the next frame.
void StackBadges::LateUpdate() {
  const auto& badges = gameObject()->children();
  placed_.assign(badges.size(), nullptr);
  size_t next = 0;
  if (pawns && pawns->activeInHierarchy()) {
    for (const LudoPathController* square : squares) {
      // With the pool used up, the remaining squares simply get no badge.
      if (next >= badges.size()) break;
      // Walking pawns are left out, so one passing over does not change the number: two at rest
      // and one walking show 2, one at rest and one walking show nothing.
      const int resting = static_cast<int>(
          std::count_if(square->Pawns.begin(), square->Pawns.end(), [](auto* p) { return !p->walking(); }));
      if (resting < 2) continue;
      GameObject* badge = badges[next];
      const engine::Vec3 at = square->Position();
      // Moves the badge 0.38 of a side right and up from the square's middle, near its top right
      // corner.
      badge->transform().SetWorldPosition({at.x + squareSize * 0.38f, at.y + squareSize * 0.38f, 0});
      if (GameObject* text = badge->child("Count"))
        if (auto* l = text->GetComponent<engine::Label>()) l->text = std::to_string(resting);
      badge->SetActive(true);
      placed_[next++] = square;
    }
  }
  // Hides the badges left over from earlier frames. When the pawn group is hidden, next is still 0
  // and all of them go.
  for (size_t i = next; i < badges.size(); ++i) badges[i]->SetActive(false);
}

void BuildStackBadges(GameObject* parent, const std::string& name, GameObject* pawns,
                      std::vector<LudoPathController*> squares, float squareSize) {
  GameObject* group = Node(name, parent);
  // At most half the board's pawns can share squares two by two.
  const size_t pool = squares.size() >= 80 ? 12 : 8;
  // A square of 50 would give 26 and is raised to 30; one of 72 gives 37.4, and its count a font
  // size of 24.
  const float side = std::max(30.0f, squareSize * 0.52f);
  for (size_t i = 0; i < pool; ++i) {
    GameObject* badge = Node(std::to_string(i), group);
    AddSprite(badge, "stack_badge", side, side);
    GameObject* count = Node("Count", badge, 0, 1);
    count->transform().depth = 1;
    AddLabel(count, "", static_cast<int>(side * 0.66f), ui::kDark, true);
    badge->SetActive(false);
  }
  auto* view = group->AddComponent<StackBadges>();
  view->squares = std::move(squares);
  view->pawns = engine::Handle<GameObject>(pawns);
  view->squareSize = squareSize;
}

// ---- Top bar

void TopBarMoney::LateUpdate() {
  GameObject* bar = gameObject();
  GameObject* prize = bar->child("WinmoneyUI");
  // The prize box is the one switch: the pool button and label copy its own active flag each
  // frame, so showing or hiding them elsewhere does not last.
  const bool money = prize && prize->activeSelf();
  for (const char* part : {"PrizePoolButton", "prizePool"})
    if (GameObject* o = bar->child(part)) o->SetActive(money);
}

// Each number gets a caption and a box: the balance, the prize and the entry fee; the round's own
// second prize label repeats the prize box and stays hidden.
void DressTopBar(GameObject* bar) {
  struct Box {
    const char* object;
    const char* value;  // the value label, below the object ("" when it is the object)
    const char* caption;
    float x;
  };
  // Boxes are 164 wide and x is their middle, so PRIZE ends at 12 and ENTRY begins at 18. Widening
  // or moving one can make them overlap.
  for (Box b : {Box{"BalanceBox", "", "BALANCE", -250}, Box{"WinmoneyUI", "Winmoney", "PRIZE", -70},
                Box{"BidsUI", "Bids", "ENTRY", 100}}) {
    // Existing objects are reused because the round is linked to WinmoneyUI and BidsUI by path; a
    // second object of that name could be found instead.
    GameObject* box = bar->child(b.object);
    if (!box) box = Node(b.object, bar);
    box->transform().localPosition = {b.x, 0, 0};
    GameObject* back = Node("Back", box);
    back->transform().depth = -1;
    AddSprite(back, "stat_box", 164, 100);
    GameObject* caption = Node("Caption", box, 0, 26);
    AddLabel(caption, b.caption, 19, engine::Color{0.75f, 0.8f, 1, 1}, true);
    if (*b.value)
      if (GameObject* value = box->child(b.value)) value->transform().localPosition = {0, -14, 0};
  }
  // The balance label is a sibling of its box, not a child, so its x must be kept equal to the
  // -250 in the table.
  if (GameObject* points = bar->child("MyPoints")) points->transform().localPosition = {-250, -14, 0};
  if (GameObject* repeat = bar->child("WinMoneyLabel")) repeat->SetActive(false);
  bar->AddComponent<TopBarMoney>();
}

// ---- Win celebration

GameObject* WinCelebration::Row() const {
  // The celebration follows the first shown row of the grid; null, for no grid or no shown row,
  // hides all the pieces.
  if (!grid) return nullptr;
  for (GameObject* row : grid->children())
    if (row->activeSelf()) return row;
  return nullptr;
}

// Each piece's place is computed from the clock and its index alone, with nothing stored per
// piece, so the confetti follows the row if it moves.
void WinCelebration::LateUpdate() {
  clock_ += engine::Time::deltaTime();
  GameObject* row = Row();
  const auto& pieces = gameObject()->children();
  for (size_t i = 0; i < pieces.size(); ++i) pieces[i]->SetActive(row != nullptr);
  if (!row) return;
  const engine::Vec3 at = row->transform().worldPosition();
  float w = 820, h = 140;
  if (auto* s = row->GetComponent<engine::Sprite>()) w = s->width, h = s->height;
  // Each piece falls from above the row to below it on its own period and lane, swaying and
  // turning; coins flip about their upright axis.
  for (size_t i = 0; i < pieces.size(); ++i) {
    const float f = static_cast<float>(i);
    // Gives periods from 1.6 to just under 2.34 seconds; piece 1 takes 1.6 + 0.34 = 1.94.
    const float period = 1.6f + 0.37f * std::fmod(f * 7.3f, 5.0f) / 5.0f * 2;
    // Phase runs from 0 at the top to just under 1 at the bottom; the 0.618 step per index keeps
    // the pieces from starting together.
    const float phase = std::fmod(clock_ / period + f * 0.618f, 1.0f);
    // Lanes lie between -0.5 and 0.5 of the width. Piece 1 gets -0.118, about 93 left of the
    // middle on a row 820 wide.
    const float lane = std::fmod(f * 0.381966f, 1.0f) - 0.5f;
    const float x = at.x + lane * w * 0.96f + std::sin(kTwoPi * (phase + f * 0.13f)) * 14;
    // For a row 120 high, a piece falls from 150 above its middle to 120 below it.
    const float y = at.y + h * 0.5f + 90 - phase * (h + 150);
    GameObject* piece = pieces[i];
    piece->transform().SetWorldPosition({x, y, 0});
    // Must match the i % 5 test in BuildWinCelebration, which gives these pieces the coin sprite.
    const bool coin = i % 5 == 0;
    if (coin) {
      // The cosine squeezes the width through zero and mirrors it, which reads as two full flips
      // per fall.
      piece->transform().localScale = {std::cos(kTwoPi * phase * 2), 1, 1};
      piece->transform().rotation = 0;
    } else {
      // Two whole turns per fall, odd pieces one way and even ones the other, so the angle does
      // not jump when the phase wraps to 0.
      piece->transform().rotation = 360 * phase * (i % 2 ? 2 : -2) + f * 37;
    }
    // Fades in over the first 12% of the fall and out over the last 20%, which hides the jump back
    // to the top. Phases 0.06 and 0.9 both give 0.5.
    const float fade = std::clamp(std::min(phase / 0.12f, (1 - phase) / 0.2f), 0.0f, 1.0f);
    if (engine::Sprite* s = SpriteOf(piece)) s->SetAlpha(fade);
  }
}

// LateUpdate moves all children of this object as pieces, so nothing else should be placed under
// it.
void BuildWinCelebration(GameObject* popup, GameObject* grid) {
  GameObject* o = Node("WinCelebration", popup);
  o->transform().depth = 5;
  static constexpr engine::Color kConfetti[] = {
      {1, 0.84f, 0.2f, 1}, {1, 0.36f, 0.54f, 1}, {0.36f, 0.88f, 1, 1}, {0.65f, 1, 0.36f, 1}, {0.8f, 0.5f, 1, 1}};
  for (int i = 0; i < WinCelebration::kPieces; ++i) {
    GameObject* piece = Node(std::to_string(i), o);
    if (i % 5 == 0)
      AddSprite(piece, "coin", 44, 44);
    else
      AddSprite(piece, "confetti", 16, 26, kConfetti[i % 5]);
  }
  auto* view = o->AddComponent<WinCelebration>();
  view->grid = engine::Handle<GameObject>(grid);
}

// ---- Chat sheet

namespace {

constexpr float kSheetHeight = 430;
constexpr float kSheetY = -960 + kSheetHeight / 2;  // resting on the bottom of the screen

}  // namespace

void DressChatSheet(GameObject* chatPanel) {
  if (!chatPanel) return;
  // Puts the middle at -745 - 430 = -1175, so the sheet's top edge is at -960, just below the
  // screen. This equals the slide's start, so opening begins without a jump.
  chatPanel->transform().localPosition = {0, kSheetY - kSheetHeight, 0};
  if (engine::Sprite* back = chatPanel->GetComponent<engine::Sprite>()) {
    back->width = 1080;
    back->height = kSheetHeight;
    back->blocksInput = true;  // taps on the sheet do not reach the seats under it
  }
  if (auto* slide = chatPanel->GetComponent<engine::TweenPosition>()) {
    slide->from = {0, kSheetY - kSheetHeight, 0};
    slide->to = {0, kSheetY, 0};
  }
  if (GameObject* close = chatPanel->child("Close")) {
    close->transform().localPosition = {420, 150, 0};
    for (auto* w : close->GetComponents<engine::Widget>()) w->width = 170, w->height = 70;
  }
  // Both views sit left of the close button with their first row 80 above the sheet's middle: the
  // messages three to a row, the emoji grid four to a row (its place is the view switch's).
  constexpr float kFirstRowY = 80;
  constexpr float kGridY = 305;  // the grids' own height in the content
  if (GameObject* content = chatPanel->child("ChatContent")) {
    // Lowers the content to 80 - 305 = -225; the grid's 305 below brings the first row back to 80,
    // provided the scroll objects between add no offset.
    content->transform().localPosition.y = kFirstRowY - kGridY;
    if (GameObject* grid = content->child("ScrollPanel/MessageList/MessageGrid")) {
      const float contentX = content->transform().localPosition.x;
      // Subtracting the content's x makes -280 count from the sheet's middle: with the content at
      // -60, the grid goes to -220.
      grid->transform().localPosition = {-280 - contentX, kGridY, 0};
      if (auto* g = grid->GetComponent<engine::Grid>()) {
        g->columns = 3;
        g->cellWidth = 280;
        // Comes after the new column count and cell width, so that cells already in the grid are
        // laid out with them.
        g->Reposition();
      }
    }
  }
}

}  // namespace scenes
