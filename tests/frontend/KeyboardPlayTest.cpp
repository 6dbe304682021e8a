// Playing with the keyboard: Tab's focus ring over the buttons, Space and Enter rolling only when
// the local seat may roll, number keys and arrows choosing among the lit pawns, and the ring drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontendFixture.h"
#include "appstate/GameManager.h"
#include "board/LudoDiceController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "engine/SceneManager.h"
#include "lobby/MenuManager.h"
#include "engine/Widgets.h"
#include "frontend/AppStart.h"
#include "frontend/MatchKeys.h"
#include "round/LudoRoundController.h"
#include "scenes/GameScene.h"
#include "scenes/MenuScene.h"

namespace {

using engine::GameObject;

class KeyboardPlayTest : public FrontendTest {
 protected:
  // A key press as SDL delivers it, straight into the input code.
  void Press(SDL_Keycode key, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.state = SDL_PRESSED;
    Fe().input().Handle(e);
  }
  std::string FocusName() {
    engine::Button* b = Fe().input().keyFocus();
    return b ? b->gameObject()->name() : "";
  }
  void OpenMenu() {
    Fe();
    scenes::RegisterMenuScene();
    engine::SceneManager::Register("GameScene", [this] { ++gameLoads_; });
    engine::SceneManager::Load("MenuScene");
    Frames(3);  // the menu's start (first start, sign-in panels) under way
    ASSERT_TRUE(MenuManager::Instance()->OpenDirectly("MultiplayerModePanel"));  // as home's entry opens it
    Frames(2);
    GameManager::Instance()->settingData.sound = false;
  }
  void LoadMatch(const std::string& play) {
    frontend::LaunchOptions o;
    o.scene = "game";
    o.seats = 2;
    o.mode = "classic";
    o.play = play;
    Fe();
    scenes::RegisterGameScene();
    frontend::ApplyScriptedMatch(o);
    GameManager::Instance()->settingData.sound = false;
    engine::SceneManager::Load("GameScene");
    Frames(1);
    ASSERT_TRUE(round());
    round()->Seed(11);
    Frames(150);
  }
  LudoRoundController* round() { return LudoRoundController::Instance(); }
  // Frames until the condition holds, at most `cap`; whether it came.
  template <class F>
  bool FramesUntil(F done, int cap = 1200) {
    for (int i = 0; i < cap; ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  struct DieState {
    bool rolling, rolled;
    bool operator==(const DieState&) const = default;
  };
  std::vector<DieState> Dice() {
    std::vector<DieState> out;
    for (LudoPlayerController* seat : round()->PlayerControllers)
      out.push_back({seat->DiceController->isRolling, seat->DiceController->isRolled});
    return out;
  }
  std::vector<int> Places() {
    std::vector<int> out;
    for (LudoPlayerController* seat : round()->PlayerControllers)
      for (LudoPawnController* pawn : seat->AllPawns()) out.push_back(pawn->currentPath);
    return out;
  }
  int gameLoads_ = 0;
};

TEST_F(KeyboardPlayTest, TabCyclesTheReachableButtonsAndEnterPressesTheFocusedOne) {
  OpenMenu();
  scenes::ChooseWayOfPlay(WIFI::offline);
  Frames(1);
  std::vector<engine::Button*> stops = Fe().input().TabStops();
  ASSERT_GE(stops.size(), 10u);
  EXPECT_EQ(stops.front()->gameObject()->name(), "Offline");
  EXPECT_EQ(stops.back()->gameObject()->name(), "Play");
  for (engine::Button* b : stops) EXPECT_TRUE(b->gameObject()->activeInHierarchy()) << b->gameObject()->name();
  EXPECT_EQ(FocusName(), "");
  Press(SDLK_TAB);
  EXPECT_EQ(FocusName(), "Offline");
  Press(SDLK_TAB);
  EXPECT_EQ(FocusName(), "Computer");
  Press(SDLK_TAB, KMOD_LSHIFT);
  Press(SDLK_TAB, KMOD_LSHIFT);
  EXPECT_EQ(FocusName(), "Play");  // backwards from the first wraps to the last
  Press(SDLK_TAB);
  Press(SDLK_TAB);
  Press(SDLK_SPACE);  // "VS COMPUTER", as a tap on it
  EXPECT_EQ(GameManager::Instance()->_Wifi, WIFI::vsComputer);
  EXPECT_EQ(FocusName(), "Computer");
  Press(SDLK_TAB);
  EXPECT_EQ(FocusName(), "Easy");  // the difficulty row shown for the computer is reachable now

  // A field the ring reaches takes the typing; Tab moves on and leaves it.
  while (FocusName() != "PlayerName") Press(SDLK_TAB);
  engine::Input* field = dynamic_cast<engine::Input*>(Fe().input().keyFocus());
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->selected);
  Fe().input().TypeText("Ayesha");
  Press(SDLK_SPACE);  // typing's own space comes as text; the key presses nothing
  EXPECT_EQ(field->value, "Ayesha");
  EXPECT_TRUE(field->selected);
  Press(SDLK_TAB);
  EXPECT_FALSE(field->selected);
  EXPECT_EQ(Fe().input().focusedInput(), nullptr);

  // A tap hides the ring.
  Fe().input().PointerDown(0, 0);
  Fe().input().PointerUp(0, 0);
  EXPECT_EQ(Fe().input().keyFocus(), nullptr);
  EXPECT_EQ(gameLoads_, 0);
}

TEST_F(KeyboardPlayTest, AnOpenPanelTakesTheRingAndEscapeStaysTheBackKey) {
  OpenMenu();
  Press(SDLK_TAB);
  Press(SDLK_TAB);
  EXPECT_EQ(FocusName(), "Computer");
  const WIFI wifi = GameManager::Instance()->_Wifi;
  Press(SDLK_ESCAPE);
  Frames(30);
  GameObject* exit = GameObject::Find(scenes::kMenuExitPanelPath);
  ASSERT_TRUE(exit && exit->activeSelf());
  // Under the panel's dark cover nothing is reachable: Tab visits the panel's own buttons only.
  std::vector<std::string> names;
  for (engine::Button* b : Fe().input().TabStops()) names.push_back(b->gameObject()->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Close", "KeepPlay", "Exit"}));
  EXPECT_EQ(Fe().input().keyFocus(), nullptr) << "the ring's button lies under the cover now";
  Press(SDLK_RETURN);
  Frames(1);
  EXPECT_TRUE(exit->activeSelf());
  EXPECT_FALSE(engine::Engine::Get().quitRequested());
  EXPECT_EQ(GameManager::Instance()->_Wifi, wifi) << "nothing under the cover was pressed";
  Press(SDLK_TAB);
  EXPECT_EQ(FocusName(), "Close");
  Press(SDLK_TAB);
  EXPECT_EQ(FocusName(), "KeepPlay");
  Press(SDLK_KP_ENTER);
  Frames(1);
  EXPECT_FALSE(exit->activeSelf());
  EXPECT_FALSE(engine::Engine::Get().quitRequested());
}

TEST_F(KeyboardPlayTest, KeysFromTheEventQueueReachTheRouterEachFrame) {
  OpenMenu();
  for (SDL_Keycode key : {SDLK_TAB, SDLK_TAB}) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  Frames(1);
  EXPECT_EQ(FocusName(), "Computer");
}

TEST_F(KeyboardPlayTest, SpaceAndEnterRollOnlyWhenTheLocalSeatMayRoll) {
  LoadMatch("computer");
  LudoPlayerController* me = round()->PlayerControllers[0];
  LudoPlayerController* computer = round()->PlayerControllers[1];
  ASSERT_TRUE(FramesUntil([&] { return frontend::RollTarget() != nullptr; }));
  EXPECT_EQ(round()->TurnSeat(), me);
  Press(SDLK_SPACE);
  EXPECT_TRUE(me->DiceController->isRolling);
  EXPECT_EQ(frontend::RollTarget(), nullptr);  // a second press cannot roll again
  ASSERT_TRUE(FramesUntil([&] { return me->DiceController->isRolled; }));
  std::vector<DieState> dice = Dice();
  Press(SDLK_RETURN);
  EXPECT_EQ(Dice(), dice) << "a settled die is not rolled again";

  // Play on with the keys until the computer holds the turn; then no key acts, on either die.
  ASSERT_TRUE(FramesUntil([&] {
    if (frontend::RollTarget()) Press(SDLK_SPACE);
    if (!frontend::LitPawns().empty()) Press(SDLK_1);
    return round()->TurnSeat() == computer && !computer->DiceController->isRolled;
  }, 3000));
  EXPECT_EQ(frontend::RollTarget(), nullptr);
  EXPECT_TRUE(frontend::LitPawns().empty());
  for (SDL_Keycode key : {SDLK_SPACE, SDLK_RETURN, SDLK_1, SDLK_RIGHT, SDLK_KP_2}) {
    dice = Dice();
    std::vector<int> places = Places();
    Press(key);
    EXPECT_EQ(Dice(), dice) << SDL_GetKeyName(key);
    EXPECT_EQ(Places(), places) << SDL_GetKeyName(key);
  }

  // The exit panel over the board: the die is covered, Space does not roll beneath it.
  ASSERT_TRUE(FramesUntil([&] { return frontend::RollTarget() != nullptr; }, 3000));
  round()->ClickExitGame();
  EXPECT_EQ(frontend::RollTarget(), nullptr);
  dice = Dice();
  Press(SDLK_SPACE);
  EXPECT_EQ(Dice(), dice);
}

TEST_F(KeyboardPlayTest, NumberKeysAndArrowsMoveAmongTheLitPawns) {
  LoadMatch("offline");  // pass and play: every seat is played here
  auto focusedPawn = [&]() -> LudoPawnController* {
    engine::Button* b = Fe().input().keyFocus();
    return b ? b->gameObject()->GetComponent<LudoPawnController>() : nullptr;
  };
  LudoPlayerController* seat = nullptr;
  auto paths = [&] {
    std::vector<int> out;
    for (LudoPawnController* pawn : seat->AllPawns()) out.push_back(pawn->currentPath);
    return out;
  };
  auto moved = [&](const std::vector<int>& before) {
    std::vector<LudoPawnController*> out;
    for (size_t i = 0; i < seat->AllPawns().size(); ++i)
      if (seat->AllPawns()[i]->currentPath != before[i]) out.push_back(seat->AllPawns()[i]);
    return out;
  };

  // The first roll: every pawn waits on the start square, all lit, one place for the ring.
  ASSERT_TRUE(FramesUntil([&] { return frontend::RollTarget() != nullptr; }));
  seat = round()->TurnSeat();
  Press(SDLK_SPACE);
  ASSERT_TRUE(FramesUntil([&] { return frontend::LitPawns().size() >= 2; }));
  std::vector<LudoPawnController*> lit = frontend::LitPawns();
  for (LudoPawnController* pawn : lit) EXPECT_EQ(round()->SeatOfPawn(pawn), seat);
  for (size_t i = 1; i < lit.size(); ++i) EXPECT_LT(lit[i - 1]->pawnIndex, lit[i]->pawnIndex);
  ASSERT_EQ(frontend::LitChoices(), std::vector<LudoPawnController*>{lit[0]});
  Press(SDLK_RIGHT);
  EXPECT_EQ(focusedPawn(), lit[0]);
  Press(SDLK_RIGHT);
  EXPECT_EQ(focusedPawn(), lit[0]) << "no other place to go to";
  Press(SDLK_2);  // no second place: nothing moves
  Frames(1);
  EXPECT_EQ(frontend::LitPawns(), lit);
  // Enter moves one pawn from the ring's place, as a tap there does.
  std::vector<int> before = paths();
  Press(SDLK_RETURN);
  Frames(90);
  EXPECT_EQ(moved(before).size(), 1u);
  EXPECT_EQ(Fe().input().keyFocus(), nullptr);  // the ring goes with the choice

  // Later, lit pawns on several places: the arrows step from place to place, both ways round.
  ASSERT_TRUE(FramesUntil([&] {
    if (frontend::RollTarget()) Press(SDLK_SPACE);
    return frontend::LitChoices().size() >= 2;
  }, 6000));
  seat = round()->TurnSeat();
  std::vector<LudoPawnController*> choices = frontend::LitChoices();
  for (size_t i = 1; i < choices.size(); ++i) {
    EXPECT_LT(choices[i - 1]->pawnIndex, choices[i]->pawnIndex);
    EXPECT_FALSE(frontend::SharePlace(*choices[i - 1], *choices[i]));
  }
  Press(SDLK_LEFT);
  EXPECT_EQ(focusedPawn(), choices.back());
  for (LudoPawnController* expected : choices) {
    Press(SDLK_DOWN);
    EXPECT_EQ(focusedPawn(), expected);
  }
  Press(SDLK_UP);
  EXPECT_EQ(focusedPawn(), choices[choices.size() - 2]);

  // Number key N moves the pawn of the N-th place.
  before = paths();
  Press(SDLK_2);
  Frames(90);
  std::vector<LudoPawnController*> changed = moved(before);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_TRUE(frontend::SharePlace(*changed[0], *choices[1]) || changed[0] == choices[1]);
}

TEST_F(KeyboardPlayTest, TheFocusRingIsDrawnAroundWhatHasIt) {
  OpenMenu();
  auto yellow = [&](const engine::Image& img, engine::Button* b) {
    engine::Rect r = b->clickRect();
    const frontend::Viewport& v = Fe().renderer().viewport();
    SDL_FPoint a = v.ToScreen(r.x - 30, r.y + r.height + 30), c = v.ToScreen(r.x + r.width + 30, r.y - 30);
    int n = 0;
    for (int y = std::max(0, int(a.y)); y < std::min(img.height, int(c.y)); ++y)
      for (int x = std::max(0, int(a.x)); x < std::min(img.width, int(c.x)); ++x) {
        const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
        n += p[0] > 230 && p[1] > 190 && p[1] < 235 && p[2] < 60;
      }
    return n;
  };
  engine::Button* play = GameObject::Find(std::string(scenes::kModePanelPath) + "/Play")->GetComponent<engine::Button>();
  int before = yellow(Shot(), play);
  Press(SDLK_TAB, KMOD_SHIFT);
  ASSERT_EQ(Fe().input().keyFocus(), play);
  int after = yellow(Shot(), play);
  EXPECT_GT(after - before, 200) << "a bright frame round the button";
}

TEST_F(KeyboardPlayTest, InAMatchTabReadsFromTheTopBarAndLeavesTheBoardToItsKeys) {
  LoadMatch("computer");
  std::vector<engine::Button*> stops = Fe().input().TabStops();
  ASSERT_GE(stops.size(), 3u);
  // A free match hides the prize box, so its button is no stop.
  EXPECT_EQ(stops[0]->gameObject()->name(), "ExitButton");
  EXPECT_EQ(stops[1]->gameObject()->name(), "RulesButton");
  for (engine::Button* b : stops) {
    EXPECT_FALSE(b->gameObject()->GetComponent<LudoPawnController>()) << "a pawn";
    EXPECT_NE(b, round()->PlayerControllers[0]->DiceController->tapTarget()) << "the die";
    EXPECT_FALSE(frontend::IsBoardPiece(*b)) << b->gameObject()->name();
  }
  // The seat's photo opens its profile; then Tab stays in the profile's panel.
  while (FocusName() != "PhotoPanel") Press(SDLK_TAB);
  Press(SDLK_RETURN);
  Frames(40);
  stops = Fe().input().TabStops();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0]->gameObject()->name(), "Close");
  Press(SDLK_TAB);
  Press(SDLK_SPACE);
  Frames(40);
  EXPECT_GT(Fe().input().TabStops().size(), 1u) << "the profile closed";
}

}  // namespace
