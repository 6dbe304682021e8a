// The game screen as built: yards keep their art, nothing overlaps the seat panels, names stay in
// their panels, the fair-play banner comes and goes, the result panel's rows, and the screen's sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontendFixture.h"
#include "appstate/GameManager.h"
#include "board/LudoDiceController.h"
#include "board/LudoPlayerController.h"
#include "board/MatchRules.h"
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/SceneManager.h"
#include "engine/Widgets.h"
#include "frontend/AppStart.h"
#include "frontend/SoundPlayer.h"
#include "round/GameUIController.h"
#include "round/LudoRoundController.h"
#include "scenes/BoardLayout.h"
#include "scenes/GameScene.h"

namespace {

using engine::GameObject;

// An axis-aligned rectangle with x0 <= x1 and y0 <= y1, y growing upwards. Overlaps compares
// strictly, so boxes that only share an edge (0..10 and 10..20) do not overlap, while Inside
// accepts shared edges.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool Inside(const Box& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
};

// Lets the failure messages show a box as its ranges. It sits in Box's own namespace so that the
// stream operator is found by argument lookup.
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.x0 << ".." << b.x1 << " x " << b.y0 << ".." << b.y1 << "]";
}

// Design-space box of an object's sprite, or of its label's width (a label's height is taken as
// 1.2 times its font size).
Box BoxOf(const GameObject* o) {
  // The world position is taken as the centre and scale is not applied: a sprite 400 wide at x =
  // 100 gives -100..300. A sprite is preferred over a label, and an object with neither gives an
  // empty box at its position.
  engine::Vec3 p = o->transform().worldPosition();
  float w = 0, h = 0;
  if (auto* s = o->GetComponent<engine::Sprite>()) {
    w = s->width, h = s->height;
  } else if (auto* l = o->GetComponent<engine::Label>()) {
    w = l->width, h = 1.2f * static_cast<float>(l->fontSize);
  }
  return {p.x - w / 2, p.y - h / 2, p.x + w / 2, p.y + h / 2};
}

// Shared ground for the tests of the built game screen. Load has to come first, since round() and
// camera() look up what the scene has created.
class GameScreenTest : public FrontendTest {
 protected:
  // Loads the game scene for a scripted match and lets the loading cover lift.
  void Load(int seats, const std::string& play = "computer") {
    frontend::LaunchOptions o;
    o.scene = "game";
    o.seats = seats;
    o.mode = "classic";
    o.play = play;
    o.seed = 7;
    Fe();
    scenes::RegisterGameScene();
    frontend::ApplyScriptedMatch(o);
    // Sound is switched on before the scene loads, so that the tests of jingles and clicks do not
    // hang on a stored setting.
    GameManager::Instance()->settingData.sound = true;
    engine::SceneManager::Load("GameScene");
    Frames(150);
    ASSERT_TRUE(round());
  }
  LudoRoundController* round() { return LudoRoundController::Instance(); }
  GameObject* camera() { return GameObject::Find(scenes::kGameCameraPath); }
  // Passes null through, so a missing object and an object without a source look the same to the
  // caller.
  engine::AudioSource* SourceOf(GameObject* o) { return o ? o->GetComponent<engine::AudioSource>() : nullptr; }
};

class GameScreenLayoutTest : public GameScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(GameScreenLayoutTest, YardsClockBannerAndNamesKeepTheirPlaces) {
  const int seats = GetParam();
  Load(seats);
  // Five seats already need the six-yard board; two to four play on the four-yard one.
  const bool six = seats >= 5;
  const GameManager& gm = *GameManager::Instance();

  // Yards: only the four pawn places take the seat's socket; the ground keeps the yard art.
  GameObject* yards = GameObject::Find(six ? "UI Root/Camera/Game/Yards6P" : "UI Root/Camera/Game/Yards4P");
  ASSERT_TRUE(yards);
  for (GameObject* yard : yards->children()) {
    if (!yard->activeSelf()) continue;
    // A yard's name is its position number, which is also the index into playerColors. A name that
    // is not a number would make stoi throw.
    const int position = std::stoi(yard->name());
    EXPECT_EQ(yard->child("Ground")->GetComponent<engine::Sprite>()->spriteName, "yard") << "yard " << position;
    const std::string socket = "pawnBg_" + std::string(PlayerTypeName(gm.playerColors[position]));
    for (int n = 0; n < 4; ++n)
      EXPECT_EQ(yard->child(std::to_string(n))->GetComponent<engine::Sprite>()->spriteName, socket)
          << "yard " << position << " place " << n;
  }

  // Everything a seat in play shows in and round its panel.
  const Box screen{-scenes::kDesignWidth / 2, -scenes::kDesignHeight / 2, scenes::kDesignWidth / 2,
                   scenes::kDesignHeight / 2};
  // Collects every box that the clock and the banner must keep clear of: seat panels, names,
  // visible extras, the top bar and the chat buttons.
  std::vector<Box> taken;
  for (int i = 0; i < seats; ++i) {
    GameObject* seat = round()->PlayerControllers[i]->gameObject();
    ASSERT_TRUE(seat->activeInHierarchy());
    Box panel = BoxOf(seat);
    taken.push_back(panel);
    Box name = BoxOf(seat->child("Nickname"));
    // Only the sides are compared with the panel, since a name may sit above or below it. The
    // whole name must still be on the screen.
    EXPECT_GE(name.x0, panel.x0) << "seat " << i << " name " << name << " panel " << panel;
    EXPECT_LE(name.x1, panel.x1) << "seat " << i << " name " << name << " panel " << panel;
    EXPECT_TRUE(name.Inside(screen)) << "seat " << i << " name " << name;
    taken.push_back(name);
    // These parts count only where they exist and are switched on. For MoverName the box is that
    // of its Label child, which carries the text.
    for (const char* part : {"AutoModeToggle", "MoverName"})
      if (GameObject* o = seat->child(part); o && o->activeSelf())
        taken.push_back(BoxOf(part == std::string("MoverName") ? o->child("Label") : o));
  }
  taken.push_back(BoxOf(camera()->child("TopBar")));
  for (const char* button : {"ChatButton0", "ChatButton1"}) taken.push_back(BoxOf(camera()->child(button)));

  GameObject* clock = camera()->child("MatchClock");
  GameObject* banner = camera()->child("WarningBanner");
  ASSERT_TRUE(clock && banner);
  EXPECT_FALSE(banner->activeSelf()) << "the banner shows only in staked matches against people";
  // The banner is off here, but its box comes from position and size alone, so its place can still
  // be checked.
  const Box clockBox = BoxOf(clock), bannerBox = BoxOf(banner);
  EXPECT_TRUE(clockBox.Inside(screen));
  EXPECT_TRUE(bannerBox.Inside(screen));
  EXPECT_FALSE(clockBox.Overlaps(bannerBox)) << clockBox << " " << bannerBox;
  EXPECT_TRUE(BoxOf(banner->child("Text")).Inside(bannerBox));
  for (const Box& b : taken) {
    EXPECT_FALSE(clockBox.Overlaps(b)) << "clock " << clockBox << " overlaps " << b;
    EXPECT_FALSE(bannerBox.Overlaps(b)) << "banner " << bannerBox << " overlaps " << b;
  }
}

// 2 and 4 seats cover the four-yard board, 5 and 6 the six-yard one, with 5 at the point where the
// board changes.
INSTANTIATE_TEST_SUITE_P(Boards, GameScreenLayoutTest, ::testing::Values(2, 4, 5, 6),
                         [](const auto& info) { return std::to_string(info.param) + "seats"; });

TEST_F(GameScreenTest, TheFairPlayBannerShowsBrieflyInStakedMatchesOnly) {
  Fe();
  // This test needs no game scene: a GameManager and a bare screen with the controller and a
  // banner are enough.
  GameObject::Create("GameManager")->AddComponent<GameManager>();
  struct Case {
    WIFI wifi;
    bool shows;
  };
  for (Case c : {Case{WIFI::online, true}, Case{WIFI::privateRoom, true}, Case{WIFI::vsComputer, false},
                 Case{WIFI::offline, false}}) {
    GameManager::Instance()->_Wifi = c.wifi;
    GameObject* screen = GameObject::Create("Screen");
    // The screen stays off while it is put together, so that the controller starts with its banner
    // already assigned.
    screen->SetActive(false);
    GameObject* banner = GameObject::Create("WarningBanner", screen);
    banner->AddComponent<engine::Animator>()->AddState({"SlideIn", 0.5f, false, ""});
    auto* ui = screen->AddComponent<GameUIController>();
    ui->warningBanner = banner;
    screen->SetActive(true);
    auto step = [&](float seconds) {
      // Quarter seconds are exact in floating point, so step(1) is exactly 4 frames. A length
      // between two quarters is rounded up to the next frame.
      for (float t = 0; t < seconds; t += 0.25f) Fe().Frame(0.25f, false);
    };
    step(1);
    EXPECT_EQ(banner->activeSelf(), c.shows) << static_cast<int>(c.wifi);
    step(ui->bannerSeconds);
    EXPECT_FALSE(banner->activeSelf()) << static_cast<int>(c.wifi);
    // The three steps add up to 1 + bannerSeconds + (300 - bannerSeconds) = 301 seconds, just past
    // the 300 second mark and well before the second showing ends.
    step(300 - ui->bannerSeconds);
    EXPECT_EQ(banner->activeSelf(), c.shows) << "again after 300 s: " << static_cast<int>(c.wifi);
    GameObject::Destroy(screen);
    // Gives the destroyed screen a frame to go before the next case builds another under the same
    // names.
    Frames(1);
  }
}

class ResultPanelLayoutTest : public GameScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(ResultPanelLayoutTest, EveryRowFitsTheWindowAboveContinue) {
  const int seats = GetParam();
  Load(seats);
  std::vector<int> ranking;
  // Takes the TurnId of the first seats in list order, stopping at the number in play because the
  // list may hold more controllers. The first seat, the local player's, thus comes first.
  for (LudoPlayerController* seat : round()->PlayerControllers)
    if (static_cast<int>(ranking.size()) < seats) ranking.push_back(seat->TurnId);
  round()->Ranking = ranking;
  round()->ShowRankResult("");
  Frames(150);  // the panel opens after the board has stopped
  GameObject* popup = camera()->child("GameEndPopup");
  ASSERT_TRUE(popup->activeSelf());
  const Box window = BoxOf(popup->child("Window"));
  const Box button = BoxOf(popup->child("PopupAnimation/CloseButton"));
  const Box line = BoxOf(popup->child("PopupAnimation/WinLine"));
  const Box title = BoxOf(popup->child("PopupAnimation/Title"));
  EXPECT_TRUE(button.Inside(window)) << button << " in " << window;
  EXPECT_TRUE(title.Inside(window)) << title << " in " << window;
  // Rows are read in child order, which must also be the order of the places from top to bottom of
  // the ranking.
  const auto& rows = round()->RankGrid->children();
  ASSERT_EQ(static_cast<int>(rows.size()), seats);
  std::vector<std::string> places;
  for (size_t k = 0; k < rows.size(); ++k) {
    const Box row = BoxOf(rows[k]);
    EXPECT_TRUE(row.Inside(window)) << "row " << k << " " << row << " in " << window;
    EXPECT_FALSE(row.Overlaps(button)) << "row " << k << " " << row << " under CONTINUE " << button;
    EXPECT_FALSE(row.Overlaps(line)) << "row " << k;
    // Each row is compared only with the one before it, which is enough for rows laid out in
    // sequence.
    if (k > 0) EXPECT_FALSE(row.Overlaps(BoxOf(rows[k - 1]))) << "row " << k;
    places.push_back(rows[k]->child("RankNo")->GetComponent<engine::Label>()->text);
  }
  const std::vector<std::string> words{"1st", "2nd", "3rd", "4th", "5th", "6th"};
  // The expected list is cut to the number of seats: with 3 seats it is 1st, 2nd, 3rd.
  EXPECT_EQ(places, std::vector<std::string>(words.begin(), words.begin() + seats));
  // With two seats a first place is simply a win; with more, the line names the place.
  EXPECT_EQ(popup->child("PopupAnimation/WinLine")->GetComponent<engine::Label>()->text,
            seats == 2 ? "You won!" : "You finished 1st");
}

INSTANTIATE_TEST_SUITE_P(Seats, ResultPanelLayoutTest, ::testing::Values(2, 3, 4, 5, 6));

TEST_F(GameScreenTest, TheRulesWrapInTheirPanelAndScrollWhenLong) {
  Load(4);
  camera()->child("TopBar/RulesButton")->GetComponent<engine::Button>()->Click();
  // The frames let the panel open and the text be laid out, as textHeight and maxScroll are read
  // next.
  Frames(30, true);
  GameObject* panel = camera()->child("RulesPanel");
  auto* view = panel->child("RulesView")->GetComponent<engine::ScrollView>();
  auto* text = panel->child("RulesView/Content/RulesText")->GetComponent<engine::Label>();
  ASSERT_TRUE(view && text);
  EXPECT_EQ(text->text, GameUIController::GameRulesText(*GameManager::Instance()));
  EXPECT_GT(text->textHeight, 4 * text->fontSize) << "several lines at the label's own size";
  EXPECT_EQ(view->maxScroll(), 0) << "the rules fit: nothing to scroll";
  const Box close = BoxOf(panel->child("Close"));
  // The text's position is its top edge here, unlike the centre that BoxOf assumes, so the bottom
  // is one text height below it.
  const float textBottom = text->gameObject()->transform().worldPosition().y - text->textHeight;
  EXPECT_GT(textBottom, close.y1) << "the text ends above CLOSE";

  std::string longer;
  // Eight copies with blank lines between them are far taller than the view. The frame that
  // follows measures the new text before maxScroll is read.
  for (int i = 0; i < 8; ++i) longer += text->text + "\n\n";
  text->text = longer;
  Frames(1, true);
  EXPECT_GT(view->maxScroll(), 0);
  // A distance far beyond the end must stop at maxScroll instead of running past the text.
  view->ScrollBy(100000);
  EXPECT_FLOAT_EQ(view->scroll, view->maxScroll());
  camera()->child("RulesPanel/Close")->GetComponent<engine::Button>()->Click();
  Frames(30, true);
  camera()->child("TopBar/RulesButton")->GetComponent<engine::Button>()->Click();
  // The view was left at its end, so 0 shows that opening the panel puts the scroll back, and does
  // so within the click, with no frame in between.
  EXPECT_EQ(view->scroll, 0) << "the rules open at their start";
}

// winText is the local player's place as a bare number: in {2, 1, 0, 3} seat 0 stands at index 2,
// so its place is 3.
struct PlaceCase {
  std::vector<int> ranking;
  const char* winText;
  bool win;
};

class GuestPlaceTest : public GameScreenTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(GuestPlaceTest, AGuestsPlaceIsTheFirstSeatsAndOnlyAFirstPlaceSoundsTheWin) {
  // The scripted match has no account name: the local player is seat 0 all the same.
  const PlaceCase& c = GetParam();
  Load(4);
  ASSERT_TRUE(GameManager::Instance()->UserName.empty());
  round()->Ranking = c.ranking;
  round()->ShowRankResult("");
  Frames(2);
  EXPECT_EQ(round()->winText->text, c.winText);
  engine::AudioSource* sound = SourceOf(round()->gameObject());
  // The order of the checks matters: a missing source ends the test early, and a serial of 0 means
  // that nothing was played, whatever the clip says.
  const bool won = sound && sound->playSerial() > 0 && sound->lastClip() == "win";
  EXPECT_EQ(won, c.win);
}

INSTANTIATE_TEST_SUITE_P(Places, GuestPlaceTest,
                         ::testing::Values(PlaceCase{{0, 1, 2, 3}, "1", true}, PlaceCase{{2, 1, 0, 3}, "3", false}),
                         [](const auto& info) { return std::string("place") + info.param.winText; });

TEST_F(GameScreenTest, DiceRollsClicksAndTheCoinCountUpSound) {
  Load(4, "offline");  // pass-and-play: no die rolls by itself
  // Taken before the roll, so that the later comparison shows the request reached the sound player
  // and did not stop at the die's source.
  const int before = Fe().sound().playedCount();
  std::vector<engine::AudioSource*> dice;
  for (LudoPlayerController* seat : round()->PlayerControllers) {
    engine::AudioSource* s = SourceOf(seat->DiceController->gameObject());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->playSerial(), 0) << "no roll sound while the scene wakes";
    dice.push_back(s);
  }
  // Only the seat whose turn it is can roll, so the click goes to that seat's die.
  LudoPlayerController* turn = round()->TurnSeat();
  ASSERT_TRUE(turn);
  turn->DiceController->diceInit->GetComponent<engine::Button>()->Click();
  Frames(2);
  engine::AudioSource* rolled = SourceOf(turn->DiceController->gameObject());
  // The serial grows by one with each request, so exactly 1 means one click gave one roll sound
  // and not one per frame of the roll.
  EXPECT_EQ(rolled->playSerial(), 1);
  EXPECT_EQ(rolled->lastClip(), "dice_roll");
  EXPECT_GT(Fe().sound().playedCount(), before);
  Frames(60);  // the roll ends; the die stays silent until the next roll
  EXPECT_EQ(rolled->playSerial(), 1);

  // Button clicks sound through the source on the camera, apart from the dice and the round, so
  // its serial counts clicks alone.
  engine::AudioSource* ui = SourceOf(camera());
  ASSERT_TRUE(ui);
  camera()->child("TopBar/RulesButton")->GetComponent<engine::Button>()->Click();
  Frames(1);
  EXPECT_EQ(ui->lastClip(), scenes::kClickClip);
  const int clicks = ui->playSerial();
  camera()->child("RulesPanel/Close")->GetComponent<engine::Button>()->Click();
  Frames(1);
  // One more than before: closing the panel sounds once, with the same source as opening it.
  EXPECT_EQ(ui->playSerial(), clicks + 1);

  // The count-up is started directly, without playing a match to its end. Its coin sound goes
  // through the round's own source, the one that also carries the win jingle.
  round()->results().Count(1500, 1000);
  Frames(60);
  engine::AudioSource* roundSound = SourceOf(round()->gameObject());
  ASSERT_TRUE(roundSound);
  EXPECT_EQ(roundSound->lastClip(), "coins");
}

}  // namespace
