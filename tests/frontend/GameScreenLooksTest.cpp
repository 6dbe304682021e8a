// The game screen's looks follow the match: the turn holder's lit panel and pulsing die, the local
// player's turn cue, seat colours, count badges on shared squares, the top bar's money boxes, the
// winner's confetti and the chat sheet below the board.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FrontendFixture.h"
#include "appstate/GameManager.h"
#include "board/LudoDiceController.h"
#include "board/LudoPathController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "engine/SceneManager.h"
#include "engine/Widgets.h"
#include "frontend/AppStart.h"
#include "round/GameUIController.h"
#include "round/LudoRoundController.h"
#include "scenes/BoardLayout.h"
#include "scenes/GameScene.h"
#include "scenes/GameSceneLooks.h"

namespace {

using engine::GameObject;

// Plays scripted matches in the full game scene and checks that its looks agree with the state of
// the round. Load applies the options, lets the test change the app state, loads the scene and
// runs it past its loading cover. The tests then push the round into a state directly, by giving a
// turn, moving pawns between lists or ending the match, and run a frame or more so that the looks
// can catch up. They read the result from the scene's objects by path, so renaming an object in
// the scene breaks them.
class LooksTest : public FrontendTest {
 protected:
  // Loads a scripted match; `before` may change the app state the round reads when it starts.
  void Load(int seats, const std::string& play, const std::function<void(GameManager&)>& before = {}) {
    frontend::LaunchOptions o;
    o.scene = "game";
    o.seats = seats;
    o.mode = "classic";
    o.play = play;
    o.seed = 7;
    Fe();
    scenes::RegisterGameScene();
    frontend::ApplyScriptedMatch(o);
    // Comes after the scripted options, so the test's values win, and before the scene loads,
    // because the round reads them when it starts.
    if (before) before(*GameManager::Instance());
    engine::SceneManager::Load("GameScene");
    // 2.5 s of frames, enough for the loading cover to lift. The turn cue depends on that.
    Frames(150);
    ASSERT_TRUE(round());
  }
  LudoRoundController* round() { return LudoRoundController::Instance(); }
  GameObject* camera() { return GameObject::Find(scenes::kGameCameraPath); }
  static scenes::SeatLook* LookOf(LudoPlayerController* seat) { return seat->gameObject()->GetComponent<scenes::SeatLook>(); }
  // Gives the turn to seat `index` the way the round does, without waiting for the current one.
  void GiveTurn(int index) {
    // The old turn ends while TurnId still names its holder; only then does the number move on.
    // The frame at the end lets the looks see the new holder, as they do not change within these
    // calls.
    round()->TurnOff();
    round()->TurnId = index;
    round()->PlayerControllers[index]->TurnOn();
    Frames(1);
  }
  GameObject* Cue() { return camera()->child("TurnCue/Banner"); }
};

class TurnLightTest : public LooksTest, public ::testing::WithParamInterface<int> {};

TEST_P(TurnLightTest, OnlyTheTurnHoldersPanelIsLitAndEachSeatShowsItsOwnColour) {
  const int seats = GetParam();
  Load(seats, "offline");
  const auto& list = round()->PlayerControllers;
  std::set<std::string> colours;
  for (int i = 0; i < seats; ++i) {
    const std::string colour = scenes::SeatColourName(*list[i]);
    ASSERT_FALSE(colour.empty()) << "seat " << i;
    colours.insert(colour);
    EXPECT_EQ(list[i]->gameObject()->GetComponent<engine::Sprite>()->spriteName, "seat_panel_" + colour) << "seat " << i;
  }
  // A set drops repeats, so the sizes match only if no two seats share a colour.
  EXPECT_EQ(static_cast<int>(colours.size()), seats) << "every seat in play has a colour of its own";

  // Each turn goes to another seat than the one before, even with two seats: 1, 0, 1. Going back
  // to a seat also shows that its light can come on again.
  for (int turn : {seats - 1, 0, 1}) {
    GiveTurn(turn);
    for (int i = 0; i < seats; ++i) {
      const bool holder = i == turn;
      EXPECT_EQ(LookOf(list[i])->lit(), holder) << "turn " << turn << " seat " << i;
      EXPECT_EQ(list[i]->gameObject()->child("TurnLight")->activeSelf(), holder) << "turn " << turn << " seat " << i;
      EXPECT_EQ(list[i]->TurnMark->GetComponent<engine::Sprite>()->enabled(), holder)
          << "turn " << turn << " seat " << i;
      // The holder's panel keeps its full red channel of 1, and the others are tinted darker.
      EXPECT_EQ(list[i]->gameObject()->GetComponent<engine::Sprite>()->color.r == 1, holder)
          << "the others' panels step back; turn " << turn << " seat " << i;
    }
  }
  // Only the flag is set and no turn is ended, so the lights must watch the end of the match as
  // well as the turn.
  GameManager::Instance()->EndGame = true;
  Frames(1);
  for (int i = 0; i < seats; ++i) EXPECT_FALSE(LookOf(list[i])->lit()) << "the match is over; seat " << i;
}

INSTANTIATE_TEST_SUITE_P(Boards, TurnLightTest, ::testing::Values(2, 4, 6),
                         [](const auto& info) { return std::to_string(info.param) + "seats"; });

TEST_F(LooksTest, TheDiePulsesWhileItMayBeTappedForARoll) {
  Load(4, "offline");
  GiveTurn(1);
  LudoPlayerController* seat = round()->PlayerControllers[1];
  EXPECT_TRUE(LookOf(seat)->diePulsing());
  for (int i : {0, 2, 3}) EXPECT_FALSE(LookOf(round()->PlayerControllers[i])->diePulsing()) << "seat " << i;
  bool grew = false;
  // Watches one second of frames, since the pulse may be near its smallest size in any single one.
  // The die must grow by more than 5 percent at some point.
  for (int f = 0; f < 60; ++f, Frames(1)) grew = grew || seat->DiceController->diceInit->transform().localScale.x > 1.05f;
  EXPECT_TRUE(grew);

  seat->Paused = true;  // the clock would roll for an automatic seat at once
  seat->isAUTO = true;
  Frames(1);
  EXPECT_FALSE(LookOf(seat)->diePulsing()) << "automatic play rolls by itself";
  seat->isAUTO = false;
  Frames(1);
  EXPECT_TRUE(LookOf(seat)->diePulsing());
  seat->Paused = false;

  // Clicks the die's own tap target, the way a player would, after the pause has been lifted.
  seat->DiceController->tapTarget()->Click();
  Frames(1);
  EXPECT_FALSE(LookOf(seat)->diePulsing()) << "a rolling die no longer asks for a tap";
  // The pulse must put the scale back when it stops. Otherwise the die would keep whatever size it
  // had in that frame.
  EXPECT_FLOAT_EQ(seat->DiceController->diceInit->transform().localScale.x, 1);
}

TEST_F(LooksTest, AComputerSeatsDieDoesNotAskForATap) {
  Load(4, "computer");
  GiveTurn(2);
  // The seat has the turn and its panel is lit, so the missing pulse comes from the computer
  // player and not from a missing turn.
  EXPECT_TRUE(LookOf(round()->PlayerControllers[2])->lit());
  EXPECT_FALSE(LookOf(round()->PlayerControllers[2])->diePulsing());
}

TEST_F(LooksTest, TheTurnCueShowsBrieflyForTheLocalSeatOnly) {
  Load(4, "offline");
  // Seat 1 is played by hand on this device as well, but only seat 0 counts as the local one for
  // the cue.
  GiveTurn(1);
  EXPECT_FALSE(Cue()->activeSelf());
  GiveTurn(0);
  EXPECT_TRUE(Cue()->activeSelf());
  // The cast drops any part of a frame, and the two extra frames make up for that and for rounding
  // in the summed time.
  Frames(static_cast<int>(scenes::TurnCue::kSeconds * 60) + 2);
  EXPECT_FALSE(Cue()->activeSelf()) << "the cue is short";
  // TurnOff and TurnOn both run again here, so the cue must go by a change of holder and not by
  // the turn being switched on.
  GiveTurn(0);  // another roll of the same turn holder: no new cue
  EXPECT_FALSE(Cue()->activeSelf());
  for (int other : {2, 3}) {
    GiveTurn(other);
    EXPECT_FALSE(Cue()->activeSelf()) << "seat " << other;
  }
  // After turns of other seats the same seat is a new holder again, so the cue returns.
  GiveTurn(0);
  EXPECT_TRUE(Cue()->activeSelf());
  // The cue has only just appeared and has most of its time left, so it is the change of turn that
  // hides it.
  GiveTurn(1);
  EXPECT_FALSE(Cue()->activeSelf()) << "the cue goes with the turn";
}

TEST_F(LooksTest, TheTurnCueWaitsForTheLoadingCover) {
  Load(2, "offline");
  // Gives the turn away first, so that handing it to seat 0 below counts as a change of holder.
  GiveTurn(1);
  camera()->child("Loading")->SetActive(true);
  GiveTurn(0);
  // Half a second under the cover must neither show the cue nor use it up. It appears in the first
  // frame after the cover is gone.
  Frames(30);
  EXPECT_FALSE(Cue()->activeSelf());
  camera()->child("Loading")->SetActive(false);
  Frames(1);
  EXPECT_TRUE(Cue()->activeSelf());
}

TEST_F(LooksTest, SharedSquaresCarryACountBadgeAndTheirPawnsStandApart) {
  Load(4, "offline");
  // The scene holds one set of badges for each board, and a match of four uses the first.
  auto* badges = camera()->child("Game/Badges4p")->GetComponent<scenes::StackBadges>();
  ASSERT_TRUE(badges);
  for (GameObject* badge : camera()->child("Game/Badges6p")->children())
    EXPECT_FALSE(badge->activeSelf()) << "the hidden board shows no badge";
  // Every pawn starts on its seat's start square: four on each.
  LudoPathController* start = round()->PlayerControllers[0]->AllPawns()[0]->CurrentSquare();
  ASSERT_TRUE(start);
  for (LudoPlayerController* seat : round()->PlayerControllers) {
    GameObject* badge = badges->BadgeOn(seat->AllPawns()[0]->CurrentSquare());
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->child("Count")->GetComponent<engine::Label>()->text, "4");
  }

  // Two of seat 0's pawns move on to another square; each square lays out and badges its pair.
  LudoPathController* other = round()->PlayerControllers[0]->AllPawns()[0]->real_paths[3];
  for (int n = 0; n < 2; ++n) {
    LudoPawnController* pawn = start->Pawns.back();
    start->Pawns.pop_back();
    other->Pawns.push_back(pawn);
  }
  // The pawns were moved by editing the lists, with no walk across the board, so nothing has
  // placed them yet. Both squares need a new layout: one lost pawns and the other gained them.
  start->LayoutPawns();
  other->LayoutPawns();
  Frames(1);
  for (LudoPathController* square : {start, other}) {
    GameObject* badge = badges->BadgeOn(square);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->child("Count")->GetComponent<engine::Label>()->text, "2");
    // A set of x positions: two pawns drawn on top of each other would leave only one entry.
    std::set<float> xs;
    for (LudoPawnController* p : square->Pawns) xs.insert(p->transform().worldPosition().x);
    EXPECT_EQ(xs.size(), 2u) << "the pawns of a shared square stand apart";
  }

  // One pawn alone: no badge.
  LudoPawnController* pawn = other->Pawns.back();
  other->Pawns.pop_back();
  start->Pawns.push_back(pawn);
  // Only the square that lost a pawn is laid out again. The start square's badge still has to read
  // 3 a frame later, so the count follows the list of pawns and not the layout call.
  other->LayoutPawns();
  Frames(1);
  // BadgeOn gives nullptr for a square without a badge, here because a single pawn is left.
  EXPECT_EQ(badges->BadgeOn(other), nullptr);
  EXPECT_EQ(badges->BadgeOn(start)->child("Count")->GetComponent<engine::Label>()->text, "3");
}

// One kind of match with and without money. The flag decides both what is put into the app state
// and which parts of the top bar must be visible.
struct MoneyCase {
  const char* name;
  bool staked;
};

class TopBarTest : public LooksTest, public ::testing::WithParamInterface<MoneyCase> {};

TEST_P(TopBarTest, TheMoneyBoxesShowOnlyWhereThereIsMoney) {
  const bool staked = GetParam().staked;
  Load(2, "computer", [&](GameManager& gm) {
    // All three values change together: the match counts as one of the lobby's, with 100 staked
    // and 180 to win, or it has no money at all.
    gm.Online_Bot_Mode = staked;  // the lobby's match against computer players at a paid table
    gm.RoomWinMoney = staked ? 180 : 0;
    gm.RoomStakeMoney = staked ? 100 : 0;
  });
  GameObject* bar = camera()->child("TopBar");
  for (const char* part : {"WinmoneyUI", "BidsUI", "PrizePoolButton", "prizePool"})
    EXPECT_EQ(bar->child(part)->activeInHierarchy(), staked) << part;
  // Hidden in both cases, unlike the parts above, which follow the stake.
  EXPECT_FALSE(bar->child("WinMoneyLabel")->activeSelf()) << "it would repeat the prize box";
  EXPECT_TRUE(bar->child("MyPoints")->activeInHierarchy()) << "the balance always shows";
  EXPECT_EQ(bar->child("BalanceBox/Caption")->GetComponent<engine::Label>()->text, "BALANCE");
  if (staked) {
    EXPECT_EQ(bar->child("WinmoneyUI/Caption")->GetComponent<engine::Label>()->text, "PRIZE");
    EXPECT_EQ(bar->child("BidsUI/Caption")->GetComponent<engine::Label>()->text, "ENTRY");
    EXPECT_EQ(bar->child("prizePool")->GetComponent<engine::Label>()->text, "PKR 180");
  }
  // The boxes and the bar's buttons stand side by side, none over another.
  std::vector<std::pair<std::string, engine::Rect>> shown;
  for (const char* box : {"BalanceBox/Back", "WinmoneyUI/Back", "BidsUI/Back"})
    if (bar->child(box)->activeInHierarchy()) shown.push_back({box, bar->child(box)->GetComponent<engine::Sprite>()->screenRect()});
  for (const char* button : {"ExitButton", "PrizePoolButton", "RulesButton"})
    if (bar->child(button)->activeInHierarchy())
      shown.push_back({button, bar->child(button)->GetComponent<engine::Button>()->clickRect()});
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const engine::Rect &a = shown[i].second, &b = shown[j].second;
      // Compares only the horizontal ranges, so two parts one above the other would fail as well.
      // Touching edges are allowed because both comparisons are strict.
      EXPECT_FALSE(a.x < b.x + b.width && b.x < a.x + a.width) << shown[i].first << " and " << shown[j].first;
    }
}

INSTANTIATE_TEST_SUITE_P(Matches, TopBarTest,
                         ::testing::Values(MoneyCase{"free", false}, MoneyCase{"staked", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LooksTest, ConfettiFallsOverTheWinnersRow) {
  Load(4, "computer");
  auto* party = camera()->child("GameEndPopup/PopupAnimation/WinCelebration")->GetComponent<scenes::WinCelebration>();
  ASSERT_TRUE(party);
  // The ranking lists seat numbers with the winner first. Setting it by hand and asking for the
  // result skips playing the match out.
  round()->Ranking = {0, 1, 2, 3};
  round()->ShowRankResult("");
  Frames(150);  // the panel opens 2 s after the ranking
  ASSERT_TRUE(camera()->child("GameEndPopup")->activeSelf());
  GameObject* row = party->Row();
  ASSERT_TRUE(row);
  // The effect has to find the first entry of the rank list by itself, and that entry exists only
  // once the panel is filled.
  EXPECT_EQ(row, round()->RankGrid->children().front()) << "the first row is the winner's";
  const engine::Vec3 at = row->transform().worldPosition();
  // Heights are kept in the order of the children and compared by index after ten more frames. One
  // piece that stood still would make the count too small.
  std::vector<float> before;
  for (GameObject* piece : party->gameObject()->children()) {
    ASSERT_TRUE(piece->activeInHierarchy());
    const engine::Vec3 p = piece->transform().worldPosition();
    EXPECT_LE(std::abs(p.x - at.x), 430) << "over the row";
    EXPECT_LE(std::abs(p.y - at.y), 170) << "over the row";
    before.push_back(p.y);
  }
  Frames(10);
  int moved = 0;
  for (size_t i = 0; i < before.size(); ++i)
    moved += party->gameObject()->children()[i]->transform().worldPosition().y != before[i];
  EXPECT_EQ(moved, static_cast<int>(before.size())) << "every piece moves";
}

class ChatSheetTest : public LooksTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChatSheetTest, TheOpenChatLeavesTheBoardInSight) {
  const int seats = GetParam();
  Load(seats, "computer");
  // Gives the app's user the nickname of seat 0, so that the sheet opened from that seat is the
  // player's own.
  GameManager::Instance()->UserName = round()->PlayerControllers[0]->nickName();
  GameObject* sheet = camera()->child("ChatPanel");
  GameObject* board = camera()->child(seats >= 5 ? "Game/Board6p" : "Game/Board4p");
  const engine::Rect b = board->GetComponent<engine::Sprite>()->screenRect();
  // Aimed at the player's own seat the sheet offers the messages, at an opponent the emoji.
  struct View {
    int seat;
    const char* grid;
  };
  // Both views run in one match, one after the other, so the second also shows that a closed sheet
  // opens again with the other grid.
  for (View v : {View{0, "ChatContent/ScrollPanel/MessageList/MessageGrid"},
                 View{1, "ChatContent/ScrollPanel/EmojiList/EmojiGrid"}}) {
    round()->PlayerControllers[v.seat]->gameObject()->child("Nickname")->GetComponent<engine::Button>()->Click();
    // Half a second for the sheet to reach its place. The positions below would be wrong while it
    // still moves.
    Frames(30);
    ASSERT_TRUE(sheet->activeSelf());
    const engine::Rect box = sheet->GetComponent<engine::Sprite>()->screenRect();
    // With y up, a rectangle's y is its lower edge. The sheet's top edge may therefore at most
    // touch the board's lower edge.
    EXPECT_LE(box.y + box.height, b.y) << "the sheet ends below the board";
    // The screen's middle is 0, so its lower edge is minus half the design height. One unit is
    // left for rounding.
    EXPECT_GE(box.y, -scenes::kDesignHeight / 2 - 1) << "and stays on the screen";
    GameObject* grid = sheet->child(v.grid);
    ASSERT_TRUE(grid->activeInHierarchy()) << v.grid;
    // Every cell must lie wholly inside the sheet and be the topmost button at its own centre. A
    // cell that sticks out or is covered by something else fails by name.
    for (GameObject* cell : grid->children()) {
      const engine::Rect c = cell->GetComponent<engine::Sprite>()->screenRect();
      EXPECT_GE(c.x, box.x) << v.grid << " " << cell->name();
      EXPECT_LE(c.x + c.width, box.x + box.width) << v.grid << " " << cell->name();
      EXPECT_GE(c.y, box.y) << v.grid << " " << cell->name();
      EXPECT_LE(c.y + c.height, box.y + box.height) << v.grid << " " << cell->name();
      const engine::Vec3 at = cell->transform().worldPosition();
      EXPECT_EQ(engine::HitTest(at.x, at.y), cell->GetComponent<engine::Button>()) << "a tap reaches " << cell->name();
    }
    // A tap on the sheet's bare part stops there, and the close button takes its own.
    EXPECT_EQ(engine::HitTest(box.x + 20, box.y + 20), nullptr);
    GameObject* close = sheet->child("Close");
    const engine::Vec3 at = close->transform().worldPosition();
    ASSERT_EQ(engine::HitTest(at.x, at.y), close->GetComponent<engine::Button>());
    close->GetComponent<engine::Button>()->Click();
    Frames(30);
    const engine::Rect gone = sheet->GetComponent<engine::Sprite>()->screenRect();
    // The sheet leaves by moving: its top edge ends at or below the screen's lower edge. The next
    // view starts from this closed position.
    EXPECT_LE(gone.y + gone.height, -scenes::kDesignHeight / 2) << "closed, the sheet is off the screen";
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, ChatSheetTest, ::testing::Values(4, 6),
                         [](const auto& info) { return std::to_string(info.param) + "seats"; });

}  // namespace
