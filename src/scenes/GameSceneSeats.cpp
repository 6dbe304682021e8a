// GameScene: the seat objects: photo, name, computer marker, score, clock, die, chances, markers.
#include <string>

#include "board/LudoDiceController.h"
#include "board/LudoDiceRollController.h"
#include "board/LudoPlayerController.h"
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "scenes/BoardLayout.h"
#include "scenes/GameScene.h"
#include "scenes/GameSceneLooks.h"
#include "scenes/MenuSceneWidgets.h"

namespace scenes {
namespace {

using engine::GameObject;
using ui::AddLabel;
using ui::AddSprite;
using ui::Node;

// Side of the square photo. The marks round it, its tap area and the positions of the name, badges
// and chat are derived from this value, so changing it moves or resizes them together; photoX and
// dieX in BuildSeat are fixed and do not follow.
constexpr float kPhoto = 120;
// The name box, centred halfway between the panel's middle and the photo's: from 22 px inside the
// panel's outer edge to short of the score under the die.
constexpr float kNameWidth = 206;

// Stacks three faces at the same spot: the tappable one, the looping roll animation and the rolled
// value. They are all left active here, and the controller gets a pointer to each. Only diceInit
// carries a button, so a tap for a roll has to land on that face.
LudoDiceController* BuildDie(GameObject* seat, float x) {
  GameObject* o = Node("Dice", seat, x, 0);
  GameObject* init = Node("diceInit", o);
  AddSprite(init, "Dice", 110, 110);
  auto* tap = init->AddComponent<engine::Button>();
  tap->width = tap->height = 110;
  GameObject* roll = Node("diceRoll", o);
  AddSprite(roll, "dice_roll", 120, 120);
  auto* anim = roll->AddComponent<engine::Animator>();
  anim->AddState({"roll", 0.6f, true, ""});
  roll->AddComponent<LudoDiceRollController>();
  GameObject* value = Node("diceValue", o);
  AddSprite(value, "Dice1", 110, 110);
  // The roll's sound player sits on the die, which stays shown when the roll animation hides.
  PlayWhenShown(roll, o, "dice_roll");
  auto* die = o->AddComponent<LudoDiceController>();
  die->diceInit = init;
  die->diceRoll = roll;
  die->diceValue = value;
  return die;
}

// Starts hidden, as do the three marks inside it, so showing the panel alone gives three empty
// slots.
void BuildChancePanel(GameObject* seat) {
  GameObject* panel = Node("ChancePanel", seat, 0, 120);
  AddSprite(panel, "chance_panel", 300, 90);
  GameObject* inner = Node("panel", panel);
  for (int i = 1; i <= 3; ++i) {
    // Slots are named from "1", not "0", and stand 80 apart round the middle: i = 1, 2, 3 gives x
    // = -80, 0, 80.
    GameObject* slot = Node(std::to_string(i), inner, -80.0f + 80.0f * static_cast<float>(i - 1), 0);
    AddSprite(slot, "chance_slot", 56, 56);
    GameObject* mark = Node("Mark", slot);
    AddSprite(mark, "chance_mark", 48, 48);
    mark->SetActive(false);
  }
  ui::TextChild(panel, "Missed turns", 24, 0, 40);
  panel->SetActive(false);
}

// `sounds` carries the click sound of the seat's controls.
LudoPlayerController* BuildSeat(GameObject* parent, GameObject* sounds, int position, Point at, bool dieOnRight) {
  GameObject* seat = Node("Seat" + std::to_string(position), parent, at.x, at.y);
  AddSprite(seat, "seat_panel", BoardLayout::kSeatPanelWidth, BoardLayout::kSeatPanelHeight);
  // Added before the seat has its LudoPlayerController; SeatLook does its work in LateUpdate, not
  // while the seat is being built.
  AddSeatLook(seat, BoardLayout::kSeatPanelWidth, BoardLayout::kSeatPanelHeight);
  // Photo and die take opposite halves of the panel, and the parts below take their x from these
  // two values, so one flag mirrors the whole seat.
  const float photoX = dieOnRight ? -90 : 90;
  const float dieX = dieOnRight ? 100 : -100;

  GameObject* frame = Node("FramePanel", seat, photoX, 0);
  AddSprite(Node("Image", frame), "TurnMark_blue", kPhoto + 16, kPhoto + 16);
  GameObject* turnMark = Node("TurnMark", seat, photoX, 0);
  AddSprite(turnMark, "turn_mark", kPhoto + 30, kPhoto + 30);
  GameObject* photoPanel = Node("PhotoPanel", seat, photoX, 0);
  auto* photo = Node("Photo", photoPanel)->AddComponent<engine::Texture>();
  photo->width = photo->height = kPhoto;
  photo->placeholder = "avatar_default";
  GameObject* timer = Node("Timer", seat, photoX, 0);
  // The ring sits in a second node of the same name: the outer "Timer" holds the position, the
  // inner one the sprite and the warning sound.
  GameObject* ring = Node("Timer", timer);
  auto* clock = AddSprite(ring, "timer_circle_blue", kPhoto + 24, kPhoto + 24);
  // A radial fill lets the ring be drawn as a partial circle.
  clock->fill = engine::Sprite::Fill::Radial360;
  auto* warning = ring->AddComponent<engine::AudioSource>();
  warning->clip = "timer_warning";
  // The clip repeats until it is stopped.
  warning->loop = true;

  // Under the photo, inside the panel (kNameWidth); a longer name is shrunk to fit.
  const float nameX = photoX / 2;
  // With the die on the right, photoX = -90 puts the name's centre at x = -45, so its 206 px box
  // runs from -148 to 58, short of the score centred at 100.
  GameObject* name = Node("Nickname", seat, nameX, -kPhoto / 2 - 26);
  AddLabel(name, "", 26, ui::kWhite, true, true, kNameWidth);
  GameObject* bot = Node("BotMarker", seat, photoX + kPhoto / 2, kPhoto / 2 - 6);
  AddSprite(bot, "bot_marker", 46, 46);
  ui::TextChild(bot, "BOT", 18);
  bot->SetActive(false);
  GameObject* score = Node("Score", seat, dieX, -80);
  AddLabel(score, "0", 28, ui::kGold, true);
  GameObject* quick = Node("QuickMode", seat, photoX - kPhoto / 2, kPhoto / 2);
  AddSprite(quick, "quick_mode", 44, 44);
  quick->SetActive(false);

  GameObject* chat = Node("Chat", seat, photoX, kPhoto);
  // The bubble stands beside the seat panel, on the side towards the middle of the screen (the
  // seats sit at its edges), level with the panel; the emoji flies up from the photo.
  const float bubbleX = (dieOnRight ? 1 : -1) * (BoardLayout::kSeatPanelWidth / 2 + 140);
  // The bubble is a child of "Chat", which is itself offset by (photoX, kPhoto); subtracting both
  // places it relative to the seat.
  GameObject* bubble = Node("Bubble", chat, bubbleX - photoX, -kPhoto);
  AddSprite(bubble, "chat_bubble", 260, 80);
  ui::TextChild(bubble, "", 28, 0, 6, ui::kDark, true);
  bubble->SetActive(false);
  GameObject* emoji = Node("Emoji", chat);
  AddSprite(emoji, "emoji_0", 80, 80);
  emoji->SetActive(false);

  BuildChancePanel(seat);
  GameObject* autoToggle = Node("AutoModeToggle", seat, dieX, 70);
  AddSprite(autoToggle, "auto_toggle", 90, 40);
  auto* toggle = autoToggle->AddComponent<engine::Toggle>();
  toggle->width = 90;
  toggle->height = 40;
  AddClickSound(toggle, sounds);
  ui::TextChild(autoToggle, "AUTO", 20);
  GameObject* leave = Node("Leave", seat, photoX, 0);
  AddSprite(leave, "leave_marker", kPhoto, kPhoto);
  GameObject* back = Node("backmode", seat, photoX, 0);
  AddSprite(back, "away_marker", kPhoto, kPhoto);
  back->SetActive(false);
  GameObject* mover = Node("MoverName", seat, 0, BoardLayout::kSeatPanelHeight / 2 + 18);
  AddLabel(Node("Label", mover), "", 24, ui::kWhite, true);
  mover->SetActive(false);

  LudoDiceController* die = BuildDie(seat, dieX);
  auto* controller = seat->AddComponent<LudoPlayerController>();
  // The seat's position doubles as its turn number, the value matched against the round's TurnId;
  // seat 0 is the local player.
  controller->TurnId = position;
  controller->DiceController = die;
  controller->emojiStartPosition = {photoX, kPhoto, 0};
  // Same x as the start and 60 higher, so the path is straight up, from y = 120 to 180.
  controller->emojiEndPosition = {photoX, kPhoto + 60, 0};
  auto* photoTap = photoPanel->AddComponent<engine::Button>();
  photoTap->width = photoTap->height = kPhoto;
  AddClickSound(photoTap, sounds);
  // Captures a handle instead of the raw pointer, so a click that comes after the controller is
  // gone does nothing.
  photoTap->AddOnClick([h = engine::Handle<LudoPlayerController>(controller)] {
    if (h) h->OnClick_UserDetail();
  });
  return controller;
}

}  // namespace

// Needs board.kind set and board.pawns already built with children named "0", "1" and so on, since
// each seat is tied to its pawns by that name.
void BuildSeats(GameObject* parent, BuiltBoard& board) {
  const BoardLayout layout =
      BoardLayout::For(board.kind == rules::BoardKind::SixSeat ? BoardKind::SixSeat : BoardKind::FourSeat);
  GameObject* group = Node(board.kind == rules::BoardKind::SixSeat ? "Players6p" : "Players4p", parent);
  const int positions = rules::Geometry(board.kind).positions;
  // Emptied first so that building again does not append to old entries; index p in the list then
  // equals the seat's TurnId.
  board.seats.clear();
  for (int p = 0; p < positions; ++p) {
    Point at = layout.SeatPanel(p);
    // Seats left of the centre get the die on the right, towards the middle of the screen. A seat
    // at exactly x = 0 fails the test and gets its die on the left.
    LudoPlayerController* seat = BuildSeat(group, parent, p, at, at.x < 0);
    // Set only after BuildSeat returns, so nothing inside BuildSeat may rely on the seat's pawns,
    // or on the colour read from them.
    seat->Pawns = board.pawns->child(std::to_string(p));
    board.seats.push_back(seat);
  }
}

}  // namespace scenes
