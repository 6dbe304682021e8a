// The mode panel in the menu scene: colour rotation, seat counts, stakes, names and the start.
#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "appstate/GameManager.h"
#include "engine/SceneManager.h"
#include "lobby/MenuManager.h"
#include "lobby/MultiplayerModeSettings.h"
#include "scenes/GameScene.h"
#include "scenes/MenuScene.h"

namespace {

// Checks how the mode panel turns taps and typed names into the GameManager's match settings, and
// how it starts a match or hands over to the lobby. SetUp loads the real menu, opens the panel
// through MenuManager and keeps pointers to the panel and the GameManager. Some tests call the
// panel or its buttons directly, others send pointer and key events at screen positions. The panel
// pointer belongs to the loaded menu scene, so a test that leaves that scene has to find the panel
// again.
class ModePanelTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    scenes::RegisterMenuScene();
    // Stands in for the match scene with a counter, so a test can tell that the game was loaded
    // without building a board.
    engine::SceneManager::Register("GameScene", [this] { ++gameLoads_; });
    engine::SceneManager::Load("MenuScene");
    engine::Engine::Get().Tick(1.0f / 60);
    ASSERT_TRUE(MenuManager::Instance());
    ASSERT_TRUE(MenuManager::Instance()->OpenDirectly("MultiplayerModePanel"));  // as home's entry opens it
    engine::Engine::Get().Tick(1.0f / 60);
    engine::Engine::Get().Tick(1.0f / 60);
    gm_ = GameManager::Instance();
    ASSERT_TRUE(gm_);
    engine::GameObject* o = engine::GameObject::Find(scenes::kModePanelPath);
    ASSERT_TRUE(o);
    panel_ = o->GetComponent<MultiplayerModeSettings>();
    ASSERT_TRUE(panel_);
  }
  engine::Button* ButtonAt(const std::string& path) {
    engine::GameObject* o = engine::GameObject::Find(std::string(scenes::kModePanelPath) + "/" + path);
    return o ? o->GetComponent<engine::Button>() : nullptr;
  }
  // Clicks the button component itself, without going through pointer input. The assertion leaves
  // only this helper, so after a missing button the calling test still runs on.
  void Press(const std::string& path) {
    engine::Button* b = ButtonAt(path);
    ASSERT_TRUE(b) << path;
    b->Click();
  }
  std::string PawnSprite(int seat) {
    return panel_->SelectPlayer[seat]->child("Pawn")->GetComponent<engine::Sprite>()->spriteName;
  }
  GameManager* gm_ = nullptr;
  MultiplayerModeSettings* panel_ = nullptr;
  int gameLoads_ = 0;
};

TEST_F(ModePanelTest, OpensOnTwoSeatsWithTheClassicMode) {
  EXPECT_EQ(gm_->_GamePlayType, GamePlayType::two);
  EXPECT_EQ(gm_->_GameMode, GameMode::classic);
  EXPECT_FALSE(gm_->speedMode);
  EXPECT_TRUE(panel_->SelectPlayer[1]->activeSelf());
  EXPECT_FALSE(panel_->SelectPlayer[2]->activeSelf());
  EXPECT_FALSE(panel_->SelectPlayer[4]->activeSelf());
  // Two players sit on board positions 0 and 2: the second selector shows position 2's colour.
  EXPECT_EQ(PawnSprite(0), "pawn_blue");
  EXPECT_EQ(PawnSprite(1), "pawn_green");
}

TEST_F(ModePanelTest, ModesSeatCountsAndColourRotation) {
  scenes::ChooseWayOfPlay(WIFI::vsComputer);
  Press("Modes/Groups/vscomputermodes/QUICK");
  EXPECT_EQ(gm_->_GameMode, GameMode::quick);
  EXPECT_TRUE(gm_->speedMode);
  Press("Modes/Groups/vscomputermodes/ARROW");
  EXPECT_EQ(gm_->_GameMode, GameMode::arrow);
  EXPECT_FALSE(gm_->speedMode);

  Press("Players/PlayersNumber/4");
  EXPECT_EQ(gm_->_GamePlayType, GamePlayType::four);
  panel_->RotateColours();
  // One turn moves each of the first four colours down a seat and the first to the fourth: 1,2,3,4
  // becomes 2,3,4,1, while 5 and 6 stay put. Seat 0's colour is also the player's own, so
  // _PlayerType turns to red, which is 2.
  EXPECT_EQ(panel_->players, (std::array<int, 6>{2, 3, 4, 1, 5, 6}));  // within the first four
  EXPECT_EQ(gm_->_PlayerType, PlayerType::red);
  Press("Seats/SelectPlayer/Seat2/Pawn");  // tapping any selector turns them all
  EXPECT_EQ(panel_->players, (std::array<int, 6>{3, 4, 1, 2, 5, 6}));
  // After the second turn seat 3 holds colour 2, the red that seat 0 had one turn before.
  EXPECT_EQ(PawnSprite(3), "pawn_red");

  Press("Players/PlayersNumber/3");  // same group: colours kept
  EXPECT_EQ(panel_->players[0], 3);
  Press("Players/PlayersNumber/6");  // to five or six seats: colours start again
  EXPECT_EQ(panel_->players, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(panel_->SelectPlayer[4]->activeSelf());
  EXPECT_TRUE(panel_->SelectPlayer[5]->activeSelf());
  panel_->RotateColours();
  EXPECT_EQ(panel_->players, (std::array<int, 6>{2, 3, 4, 5, 6, 1}));  // all six now
  Press("Players/PlayersNumber/5");
  EXPECT_TRUE(panel_->SelectPlayer[4]->activeSelf());
  EXPECT_FALSE(panel_->SelectPlayer[5]->activeSelf());
  EXPECT_EQ(PawnSprite(4), "pawn_orange");
}

TEST_F(ModePanelTest, StakesStepWithinTheListAndPrizesKeepTheCommission) {
  gm_->Commission = 10;
  panel_->SetBids({100, 250, 1000});
  // The prize is both players' stakes less the commission in percent: 2 x 100 is 200, less 10%
  // gives 180; 2 x 1000 less 10% gives 1800.
  EXPECT_EQ(panel_->wins, (std::vector<int>{180, 450, 1800}));
  EXPECT_EQ(panel_->stake_money->text, "100");
  panel_->PreviousStake();
  // Stepping back from the first stake stays on it; there is no wrap to the last.
  EXPECT_EQ(panel_->count, 0);
  for (int i = 0; i < 5; ++i) panel_->NextStake();
  // Five steps over three stakes stop at the last index, 2, and the prize shown follows the stake.
  EXPECT_EQ(panel_->count, 2);
  EXPECT_EQ(panel_->win_money->text, "1800");
}

TEST_F(ModePanelTest, StartWritesNamesAndColoursAndLoadsTheGame) {
  scenes::ChooseWayOfPlay(WIFI::offline);
  Press("Players/PlayersNumber/3");
  // With three seats the turn still runs over the first four colours, so seat 2 gets 4 and the
  // unused fourth entry takes 1.
  panel_->RotateColours();
  auto field = [&](int seat) {
    return panel_->SelectPlayer[seat]->child("PlayerName")->GetComponent<engine::Input>();
  };
  field(0)->SetValue("  Ayesha ");
  field(2)->SetValue("Bilal");
  Press("Play");
  engine::Engine::Get().Tick(1.0f / 60);
  EXPECT_EQ(gameLoads_, 1);
  ASSERT_GE(gm_->playerNames.size(), 3u);
  // The typed name was "  Ayesha ", so the spaces around it are cut off before it is stored.
  EXPECT_EQ(gm_->playerNames[0], "Ayesha");    // no signed-in name: the typed one stands
  EXPECT_EQ(gm_->playerNames[1], "Player 2");  // left empty
  EXPECT_EQ(gm_->playerNames[2], "Bilal");
  EXPECT_EQ(gm_->playerColors, (std::array<int, 6>{2, 3, 4, 1, 5, 6}));
  EXPECT_EQ(gm_->_GamePlayType, GamePlayType::three);
  EXPECT_EQ(gm_->_Wifi, WIFI::offline);
}

TEST_F(ModePanelTest, SignedInNameAndSecondRowTakePrecedence) {
  // A signed-in name goes to seat 0.
  gm_->UserName = "Zara";
  auto row2 = engine::GameObject::Create("Row2");
  for (int i = 0; i < 6; ++i) {
    auto* sel = engine::GameObject::Create("Sel" + std::to_string(i), row2);
    auto* name = engine::GameObject::Create("PlayerName", sel);
    // Only seat 1 has text in the second row. The others are empty there, so their names must come
    // from the first row or from the default.
    name->AddComponent<engine::Input>()->SetValue(i == 1 ? "Second row" : "");
    panel_->SelectPlayer2.push_back(engine::Handle<engine::GameObject>(sel));
  }
  panel_->SelectPlayer[1]->child("PlayerName")->GetComponent<engine::Input>()->SetValue("First row");
  panel_->SelectPlayer[3]->child("PlayerName")->GetComponent<engine::Input>()->SetValue("Only first");
  scenes::ChooseWayOfPlay(WIFI::vsComputer);
  panel_->OnStartGame();
  EXPECT_EQ(gm_->playerNames[0], "Zara");
  EXPECT_EQ(gm_->playerNames[1], "Second row");
  EXPECT_EQ(gm_->playerNames[3], "Only first");
  // Against the computer, default names count the computer seats from 1 after the player's, so
  // index 2 is "Computer 2"; in pass and play index 1 is already "Player 2".
  EXPECT_EQ(gm_->playerNames[2], "Computer 2");
}

TEST_F(ModePanelTest, StakedWaysOfPlayGoThroughTheLobby) {
  int checks = 0, creates = 0;
  // The lobby calls are replaced by counters, so that OnStart can be followed without a server.
  panel_->checkRoom = [&] { ++checks; };
  panel_->createRoom = [&] { ++creates; };
  panel_->SetBids({500});
  gm_->_Wifi = WIFI::online;
  panel_->OnStart();
  EXPECT_EQ(checks, 1);
  // The stake chosen on the panel, here the only one in the list, is stored for the room.
  EXPECT_EQ(gm_->RoomStakeMoney, 500);
  gm_->_Wifi = WIFI::jackpot;
  panel_->OnStart();
  gm_->_Wifi = WIFI::privateRoom;
  panel_->OnStart();
  // Three starts have run by now, so a count of one shows that only the private room creates a
  // room.
  EXPECT_EQ(creates, 1);
  EXPECT_FALSE(panel_->gameObject()->activeSelf());
  // Gives a scene load that was asked for a frame to happen, so the zero below means that none
  // was.
  engine::Engine::Get().Tick(1.0f / 60);
  EXPECT_EQ(gameLoads_, 0);
}

TEST_F(ModePanelTest, ComesBackFromAMatchAsThePlayerLeftIt) {
  // This test needs the real match scene to leave from, in place of the counter that SetUp
  // registered.
  scenes::RegisterGameScene();
  auto tap = [&](const std::string& path) {
    engine::GameObject* o = engine::GameObject::Find(path);
    ASSERT_TRUE(o) << path;
    engine::Vec3 p = o->transform().worldPosition();
    Fe().input().PointerDown(p.x, p.y);
    Fe().input().PointerUp(p.x, p.y);
  };
  const std::string panel = scenes::kModePanelPath;
  tap(panel + "/PlayTabs/Computer");
  tap(panel + "/Difficulty/Hard");
  tap(panel + "/Modes/Groups/vscomputermodes/ARROW");
  tap(panel + "/Players/PlayersNumber/4");
  tap(panel + "/Seats/SelectPlayer/Seat1/Pawn");
  tap(panel + "/Seats/SelectPlayer/Seat1/PlayerName");
  // Typed text goes to the field tapped just before it, so each tap must come right before its
  // text.
  Fe().input().TypeText("Ayesha");
  tap(panel + "/Seats/SelectPlayer/Seat3/PlayerName");
  Fe().input().TypeText("Bilal");
  // Copied now, because panel_ goes away with the menu scene when the match loads. The GameManager
  // is kept across scenes, so gm_ can still be read after the return.
  const std::array<int, 6> colours = panel_->players;
  const std::string secondPawn = PawnSprite(1);
  tap(panel + "/Play");
  Frames(3);
  ASSERT_EQ(engine::SceneManager::ActiveSceneName(), "GameScene");
  Frames(120);
  tap("UI Root/Camera/TopBar/ExitButton");
  Frames(2);
  tap("UI Root/Camera/ExitPanel/Yes");
  Frames(3);
  ASSERT_EQ(engine::SceneManager::ActiveSceneName(), "MenuScene");
  ASSERT_TRUE(MenuManager::Instance());
  // Back from a match the menu opens on home, whose entry leads to the mode panel.
  EXPECT_TRUE(MenuManager::Instance()->HomePanel->activeInHierarchy());
  MenuManager::Instance()->On_MultiplayerModes();
  Frames(2);

  engine::GameObject* o = engine::GameObject::Find(scenes::kModePanelPath);
  ASSERT_TRUE(o);
  auto* again = o->GetComponent<MultiplayerModeSettings>();
  // An object or toggle that is not found also reads as off, so a path used with EXPECT_FALSE must
  // be kept in step with the scene.
  auto on = [&](const std::string& path) {
    engine::GameObject* b = engine::GameObject::Find(panel + "/" + path);
    auto* t = b ? b->GetComponent<engine::Toggle>() : nullptr;
    return t && t->value;
  };
  auto typed = [&](int seat) {
    return again->SelectPlayer[seat]->child("PlayerName")->GetComponent<engine::Input>()->value;
  };
  EXPECT_EQ(gm_->_Wifi, WIFI::vsComputer);
  EXPECT_TRUE(on("PlayTabs/Computer"));
  EXPECT_TRUE(on("Difficulty/Hard"));
  EXPECT_TRUE(on("Modes/Groups/vscomputermodes/ARROW"));
  EXPECT_FALSE(on("Modes/Groups/vscomputermodes/CLASSIC"));
  EXPECT_EQ(gm_->_GameMode, GameMode::arrow);
  EXPECT_TRUE(on("Players/PlayersNumber/4"));
  EXPECT_FALSE(on("Players/PlayersNumber/2"));
  EXPECT_EQ(gm_->_GamePlayType, GamePlayType::four);
  EXPECT_TRUE(again->SelectPlayer[3]->activeSelf());
  EXPECT_EQ(again->players, colours);
  // A colour number is also the PlayerType value, so the first seat's colour names the player's
  // type.
  EXPECT_EQ(gm_->_PlayerType, static_cast<PlayerType>(colours[0]));
  EXPECT_EQ(typed(0), "Ayesha");
  EXPECT_EQ(typed(1), "");  // left empty: the placeholder shows again
  EXPECT_EQ(typed(2), "Bilal");
  EXPECT_EQ(again->SelectPlayer[1]->child("Pawn")->GetComponent<engine::Sprite>()->spriteName, secondPawn);
}

TEST_F(ModePanelTest, BackKeyOpensTheExitPanel) {
  engine::GameObject* exit = engine::GameObject::Find(scenes::kMenuExitPanelPath);
  ASSERT_TRUE(exit);
  EXPECT_FALSE(exit->activeSelf());
  Fe().input().Key(SDLK_ESCAPE, 0);
  Frames(2);
  EXPECT_TRUE(exit->activeSelf());
  Fe().input().PointerDown(-170, -90);  // "KEEP PLAYING"
  Fe().input().PointerUp(-170, -90);
  // No frame runs between the release and this check: this button hides the panel at once, while
  // the close "X" takes its time.
  EXPECT_FALSE(exit->activeSelf());
}

TEST_F(ModePanelTest, TheExitPanelsCloseAndExitButtons) {
  engine::GameObject* exit = engine::GameObject::Find(scenes::kMenuExitPanelPath);
  ASSERT_TRUE(exit);
  engine::GameObject* dark = exit->child("Blackbg");
  ASSERT_TRUE(dark);
  auto tap = [&](float x, float y) {
    Fe().input().PointerDown(x, y);
    Fe().input().PointerUp(x, y);
  };
  Fe().input().Key(SDLK_ESCAPE, 0);
  Frames(30);
  EXPECT_TRUE(dark->activeInHierarchy());
  tap(330, 190);  // the close "X": the box shrinks away, then the panel goes
  // Six frames in, the box is still shrinking and the panel must be active; after 36 it must be
  // gone.
  Frames(6);
  EXPECT_TRUE(exit->activeSelf());
  Frames(30);
  EXPECT_FALSE(exit->activeSelf());
  EXPECT_FALSE(dark->activeSelf());

  Fe().input().Key(SDLK_ESCAPE, 0);
  Frames(30);
  ASSERT_TRUE(exit->activeSelf());
  // Closing switched the dark backdrop off by itself, so opening the panel again has to switch it
  // back on.
  EXPECT_TRUE(dark->activeSelf());
  EXPECT_FALSE(engine::Engine::Get().quitRequested());
  tap(170, -90);  // "EXIT"
  // Exit only raises a flag on the engine, which is why the test can go on and read it.
  EXPECT_TRUE(engine::Engine::Get().quitRequested());
}

}  // namespace
