// GameScene: the game screen's panels: top bar, result panel, prize pool, exit confirmation,
// profile popup, disconnected panel, loading cover, chat/settings/rules panels.
#include <algorithm>
#include <string>

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/Widgets.h"
#include "profile/UserProfiler.h"
#include "round/FairDiceWitness.h"
#include "scenes/GameScene.h"
#include "scenes/GameSceneLooks.h"
#include "scenes/MenuSceneWidgets.h"

namespace scenes {
namespace {

using engine::GameObject;
using ui::AddLabel;
using ui::AddSprite;
using ui::MakeButton;
using ui::Node;

GameObject* Modal(GameObject* camera, const std::string& name, float w, float h) {
  GameObject* panel = Node(name, camera);
  panel->transform().depth = 50;
  auto* dim = Node("Blackbg", panel)->AddComponent<engine::Sprite>();
  dim->spriteName = "black";
  dim->width = 1080;
  dim->height = 1920;
  dim->color = {0, 0, 0, 0.6f};
  dim->blocksInput = true;
  AddSprite(Node("Window", panel), "panel_window", w, h);
  panel->SetActive(false);
  return panel;
}

// The result panel fitted to its rows (two to six): the window grows with them, the title and
// the result line keep to its top and CONTINUE stays under the last row.
class ResultPanelLayout : public engine::Component {
 public:
  static constexpr float kRowPitch = 130, kTopPad = 60, kTitleH = 100, kLineH = 110, kBottomPad = 60;
  static constexpr float kButtonGap = 40, kButtonH = 100, kDiceH = 70;
  engine::Handle<engine::Sprite> window;
  engine::Handle<engine::GameObject> title, line, rows, button;
  // The dice check's line under the rows (collapsed while it says nothing) and REPLAY beside
  // CONTINUE while it shows.
  engine::Handle<engine::GameObject> dice, diceText, replay;

  void LateUpdate() override {
    if (!window || !title || !line || !rows || !button) return;
    int n = 0;
    for (const GameObject* row : rows->children()) n += row->activeSelf() ? 1 : 0;
    n = std::max(n, 2);
    const float diceH = dice && diceText && diceText->activeSelf() ? kDiceH : 0;
    const float height = kTopPad + kTitleH + kLineH + n * kRowPitch + diceH + kButtonGap + kButtonH + kBottomPad;
    const float top = height / 2;
    window->height = height;
    title->transform().localPosition.y = top - kTopPad - kTitleH / 2;
    line->transform().localPosition.y = top - kTopPad - kTitleH - kLineH / 2;
    const float firstRow = top - kTopPad - kTitleH - kLineH - kRowPitch / 2;
    rows->transform().localPosition.y = firstRow;
    const float lastRowBottom = firstRow - (n - 1) * kRowPitch - kRowPitch / 2;
    if (dice) dice->transform().localPosition.y = lastRowBottom - kDiceH / 2;
    const bool replayShown = replay && replay->activeSelf();
    button->transform().localPosition = {replayShown ? 190.0f : 0.0f, lastRowBottom - diceH - kButtonGap - kButtonH / 2, 0};
    if (replay) replay->transform().localPosition = {-190, button->transform().localPosition.y, 0};
  }
};

GameObject* Grid(GameObject* parent, const std::string& name, float y, float cellW, float cellH) {
  GameObject* o = Node(name, parent, 0, y);
  auto* grid = o->AddComponent<engine::Grid>();
  grid->columns = 1;
  grid->cellWidth = cellW;
  grid->cellHeight = cellH;
  return o;
}

void BuildTopBar(GameObject* camera) {
  GameObject* bar = Node("TopBar", camera, 0, 880);
  AddSprite(bar, "top_bar", 1080, 140);
  MakeButton(bar, "ExitButton", "button_red", "EXIT", -440, 0, 160, 80, 30);
  AddLabel(Node("MyPoints", bar, -220, 0), "0", 34, ui::kGold, true);
  GameObject* win = Node("WinmoneyUI", bar, 20, 0);
  AddLabel(Node("Winmoney", win), "0", 30, ui::kWhite, true);
  GameObject* bids = Node("BidsUI", bar, 180, 0);
  AddLabel(Node("Bids", bids), "0", 30, ui::kWhite, true);
  MakeButton(bar, "PrizePoolButton", "button_gold", "", 330, 0, 120, 80, 24);
  AddLabel(Node("prizePool", bar, 330, -50), "PKR 0", 22, ui::kWhite);
  AddLabel(Node("WinMoneyLabel", bar, 20, -50), "0", 22, ui::kWhite);
  MakeButton(bar, "RulesButton", "button_blue", "?", 450, 0, 80, 80, 34);
  DressTopBar(bar);
}

// Below the board, in the free middle of the bottom row: on the four-seat board between the two
// bottom seats, on the six-seat board under the local seat. The top gap between the top bar and the
// top seats is too narrow for it, and the six-seat board has a seat in the top middle.
constexpr float kMatchClockY = -772;
// Under the clock, between the two chat buttons (at x = +-440, 160 wide) of an online match.
constexpr float kWarningBannerY = -880;

void BuildMatchClock(GameObject* camera) {
  GameObject* clock = Node("MatchClock", camera, 0, kMatchClockY);
  AddSprite(clock, "clock_bg", 240, 64);
  AddLabel(Node("TimerText", clock), "00 : 00", 34, ui::kWhite, true);
  clock->SetActive(false);
}

// The fair-play notice; GameUIController shows it for a few seconds in staked matches only.
void BuildWarningBanner(GameObject* camera) {
  GameObject* banner = Node("WarningBanner", camera, 0, kWarningBannerY);
  banner->transform().depth = 30;
  AddSprite(banner, "clock_bg", 690, 64);
  AddLabel(Node("Text", banner), "Play fair: leaving a running match counts as a loss.", 24, ui::kWhite, false, false,
           650);
  banner->AddComponent<engine::Animator>()->AddState({"SlideIn", 0.5f, false, ""});
  banner->SetActive(false);
}

// The rules in wrapped lines from the top of the side panel, in a view that scrolls when they
// run longer than it (drag or wheel).
void BuildRulesText(GameObject* panel) {
  AddLabel(Node("Title", panel, 0, 690), "GAME RULES", 44, ui::kGold, true, true);
  GameObject* viewObject = Node("RulesView", panel, 0, 20);
  auto* view = viewObject->AddComponent<engine::ScrollView>();
  view->width = 680;
  view->height = 1200;
  engine::Label* text = AddLabel(Node("RulesText", view->content(), 0, view->height / 2), "", 30, ui::kWhite, false,
                                 false, view->width);
  text->maxLines = 0;
  text->pivot = engine::Label::Pivot::Top;
  text->align = engine::Label::Align::Left;
}

}  // namespace

void BuildPanels(GameObject* camera) {
  BuildTopBar(camera);

  // Result panel with its row template.
  GameObject* end = Modal(camera, "GameEndPopup", 900, 1200);
  GameObject* anim = Node("PopupAnimation", end);
  auto* animator = anim->AddComponent<engine::Animator>();
  animator->AddState({"PopupOpen", 0.3f, false, ""});
  animator->AddState({"PopupClose", 0.3f, false, ""});
  auto* layout = anim->AddComponent<ResultPanelLayout>();
  layout->window = engine::Handle<engine::Sprite>(end->child("Window")->GetComponent<engine::Sprite>());
  layout->title = engine::Handle<GameObject>(Node("Title", anim));
  AddLabel(layout->title.get(), "RESULT", 56, ui::kGold, true, true);
  // The round's own result text stays undrawn; "WinLine" says the result as a sentence.
  AddLabel(Node("winText", anim), "", 48, ui::kGold, true, true)->SetEnabled(false);
  layout->line = engine::Handle<GameObject>(Node("WinLine", anim));
  AddLabel(layout->line.get(), "", 44, ui::kGold, true, true, 820);
  layout->rows = engine::Handle<GameObject>(Grid(anim, "RankGrid", 0, 820, ResultPanelLayout::kRowPitch));
  BuildWinCelebration(anim, anim->child("RankGrid"));
  layout->button = engine::Handle<GameObject>(
      MakeButton(anim, "CloseButton", "button_green", "CONTINUE", 0, 0, 360, ResultPanelLayout::kButtonH, 36)->gameObject());
  layout->dice = engine::Handle<GameObject>(Node("DiceCheck", anim));
  engine::Label* diceText = AddLabel(Node("Text", layout->dice.get()), "", 34, ui::kWhite, true, false, 820);
  diceText->gameObject()->SetActive(false);
  layout->diceText = engine::Handle<GameObject>(diceText->gameObject());
  layout->replay = engine::Handle<GameObject>(
      MakeButton(anim, "ReplayButton", "button_blue", "REPLAY", 0, 0, 320, ResultPanelLayout::kButtonH, 36)->gameObject());
  layout->replay->SetActive(false);
  auto* diceLine = layout->dice->AddComponent<DiceCheckLine>();
  diceLine->label = engine::Handle<engine::Label>(diceText);
  diceLine->replay = layout->replay;
  AddSprite(Node("Firework", end, 0, 300), "firework", 900, 600)->gameObject()->SetActive(false);
  AddSprite(Node("CoinEffect", camera, -220, 880), "coin_effect", 160, 160)->gameObject()->SetActive(false);

  // Prize-pool panel.
  GameObject* prize = Modal(camera, "PrizeDistribution", 760, 900);
  AddLabel(Node("Title", prize, 0, 380), "PRIZE POOL", 48, ui::kGold, true, true);
  GameObject* fee = Node("EntryFee", prize, 0, 280);
  AddLabel(Node("Caption", fee, -150, 0), "Entry fee", 32, ui::kWhite);
  AddLabel(Node("value", fee, 150, 0), "PKR 0", 32, ui::kGold, true);
  Grid(prize, "PrizeTrans", 160, 680, 90);
  MakeButton(prize, "GotItButton", "button_green", "GOT IT", 0, -380, 300, 90, 34);

  // Exit confirmation.
  GameObject* exit = Modal(camera, "ExitPanel", 800, 460);
  AddLabel(Node("Text", exit, 0, 90), "Do you want to leave the match?", 38, ui::kWhite, true);
  MakeButton(exit, "Yes", "button_red", "YES", -170, -110, 260, 100, 36);
  MakeButton(exit, "No", "button_green", "NO", 170, -110, 260, 100, 36);

  // Profile popup of a seat.
  GameObject* profile = Modal(camera, "UserProfilePanel", 760, 560);
  AddLabel(Node("Name", profile, 0, 150), "", 44, ui::kGold, true);
  AddLabel(Node("Info", profile, 0, 40), "", 32, ui::kWhite, false, false, 680);
  MakeButton(profile, "Close", "button_blue", "CLOSE", 0, -180, 280, 90, 34);
  UserProfiler::Build(profile);

  // Disconnected panel.
  GameObject* lost = Modal(camera, "DisconnectedPanel", 800, 420);
  AddLabel(Node("MyConnectError", lost, 0, 80), "Connection lost. Reconnecting...", 34, ui::kWhite, true);
  AddLabel(Node("OpponentConnectError", lost, 0, 80), "An opponent lost the connection.", 34, ui::kWhite, true);
  AddLabel(Node("Timer", lost, 0, -40), "", 34, ui::kGold, true);

  // Side panels that slide in.
  for (const char* name : {"ChatPanel", "SettingsPanel", "RulesPanel"}) {
    GameObject* panel = Node(name, camera, 1080, 0);
    panel->transform().depth = 40;
    AddSprite(panel, "side_panel", 760, 1500);
    auto* slide = panel->AddComponent<engine::TweenPosition>();
    slide->from = {1080, 0, 0};
    slide->to = {160, 0, 0};
    slide->duration = 0.25f;
    slide->SetEnabled(false);
    MakeButton(panel, "Close", "button_blue", "CLOSE", 0, -650, 280, 90, 34);
    panel->SetActive(false);
  }
  BuildRulesText(camera->child("RulesPanel"));
  MakeButton(camera, "ChatButton0", "button_blue", "CHAT", -440, -880, 160, 80, 28);
  MakeButton(camera, "ChatButton1", "button_blue", "EMOJI", 440, -880, 160, 80, 28);
  BuildMatchClock(camera);
  BuildWarningBanner(camera);

  // Loading cover, on top of everything while the match is set up.
  GameObject* loading = Node("Loading", camera);
  loading->transform().depth = 100;
  auto* cover = AddSprite(loading, "screen_bg", 1080, 1920);
  cover->blocksInput = true;
  AddLabel(Node("Text", loading), "Loading...", 48, ui::kWhite, true);
}

}  // namespace scenes
