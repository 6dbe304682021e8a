// MultiplayerModePanel: the mode panel's objects, built on the menu kit, and its way-of-play tabs.
#include <algorithm>
#include <array>
#include <string>

#include "appstate/GameManager.h"
#include "board/BotModeSetting.h"
#include "engine/Animator.h"
#include "engine/Bind.h"
#include "engine/Layout.h"
#include "lobby/MenuManager.h"
#include "lobby/MultiplayerModeSettings.h"
#include "lobby/UIPopup.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

using engine::GameObject;
using engine::Handle;

// Builds the mode panel as one column on which MultiplayerModeSettings sits as a component, and
// keeps its tabs and rows in step with the chosen way of play. Build adds the component first,
// then each builder hangs its widgets under the column and stores handles in the component's
// fields or in BuiltModePanel. Some buttons get their handler at once through engine::Bind. Those
// put into GameModes, NumberOfPlayers and SelectPlayer get theirs later, in the component's Start,
// so these lists must be filled before it runs. Widgets are also found again by object name and
// child order, so a renamed or reordered node must be changed at its lookups too. The chosen
// values themselves live in GameManager.
constexpr int kWayGroup = 1, kDifficultyGroup = 2, kModeGroup = 3, kSeatGroup = 4, kOfflineModeGroup = 5;
// The rows run down from this height of the design screen; the pinned parts give their own.
constexpr float kRowsTop = 615;
constexpr float kTabsHeight = 110, kRowHeight = 150;
// Over the menu's screens, with its other popups.
constexpr int kPopupDepth = 20;
// The index is the value ChooseMode casts to GameMode, so the order must match that enum. The
// names double as object names, which ChooseWayOfPlay uses in its lookup path.
constexpr const char* kModeNames[3] = {"CLASSIC", "QUICK", "ARROW"};

// A part that keeps its place on the design screen (y from the screen's centre), out of the rows.
GameObject* Pin(GameObject* o, float y) {
  // The column itself stands at kRowsTop, so the wanted screen height is turned into an offset
  // from it: the title's 800 becomes 800 - 615 = 185. LayoutIgnore keeps the column from placing
  // the part as one more row.
  o->AddComponent<engine::LayoutIgnore>();
  o->transform().localPosition.y = y - kRowsTop;
  return o;
}

// A row of the panel: a section title above its choices, kRowHeight tall in the column.
GameObject* Row(GameObject* panel, const std::string& name, const std::string& title) {
  // The node draws nothing itself, so the Widget is there to give the row its height. An empty
  // title leaves the heading out, as the seat row does to put its own hint there.
  GameObject* row = kit::MakeNode(name, panel);
  auto* area = row->AddComponent<engine::Widget>();
  area->height = kRowHeight;
  if (!title.empty())
    kit::MakeLabel(row, {.name = "Title_" + title, .text = title, .style = kit::TextStyle::Heading});
  return row;
}

// The y values here count from the pinned node: the crown's 112 puts its centre at 912 on the
// design screen, the tagline's -86 at 714.
void BuildTitle(GameObject* panel) {
  GameObject* title = Pin(kit::MakeNode("Title", panel), 800);
  kit::MakeSprite(title, {.name = "Crown", .sprite = "crown", .width = 110, .height = 88, .y = 112});
  kit::MakeLabel(title, {.name = "Logo", .text = "LUDO", .style = kit::TextStyle::Title, .fontSize = 150});
  kit::MakeLabel(title, {.name = "Tagline", .text = "Pass & play  \u00B7  vs computer", .style = kit::TextStyle::Caption,
                         .fontSize = 32, .colour = engine::Color{1, 1, 1, 0.75f}, .y = -86});
}

void BuildWayTabs(GameObject* panel, MultiplayerModeSettings* settings, BuiltModePanel& b) {
  GameObject* tabs = kit::MakeNode("PlayTabs", panel);
  tabs->AddComponent<engine::Widget>()->height = kTabsHeight;
  // Tabs 440 wide with centres at -232 and 232 leave a gap of 24 between them.
  b.offline = kit::MakeChoice(tabs, {.name = "Offline", .text = "PASS & PLAY", .group = kWayGroup, .width = 440,
                                     .height = 108, .fontSize = 40, .x = -232});
  b.computer = kit::MakeChoice(tabs, {.name = "Computer", .text = "VS COMPUTER", .group = kWayGroup, .width = 440,
                                      .height = 108, .fontSize = 40, .x = 232});
  (GameManager::Instance()->_Wifi == WIFI::offline ? b.offline : b.computer)->Set(true);
  // The handlers are added after the first Set above, so marking the starting tab can't run
  // ChooseWayOfPlay while the rows below are still to be built.
  b.offline->AddOnClick(engine::Bind(settings, &MultiplayerModeSettings::ChooseWayOfPlay, WIFI::offline));
  b.computer->AddOnClick(engine::Bind(settings, &MultiplayerModeSettings::ChooseWayOfPlay, WIFI::vsComputer));
}

// Marks the button whose mode equals the stored one as parsed by ParseBotMode. The row exists for
// every way of play; ShowWayOfPlay decides whether it is seen.
void BuildDifficulty(GameObject* panel, BuiltModePanel& b) {
  GameObject* row = Row(panel, "Difficulty", "DIFFICULTY");
  const rules::BotMode current = rules::ParseBotMode(GameManager::Instance()->BotMode);
  const std::array<rules::BotMode, 3> modes{rules::BotMode::Easy, rules::BotMode::Medium, rules::BotMode::Hard};
  for (int i = 0; i < 3; ++i) {
    const std::string name(rules::BotModeName(modes[i]));
    const rules::BotMode mode = modes[i];
    // Centres fall at -300, 0 and 300, so buttons 280 wide stand 20 apart.
    b.difficulty.push_back(kit::MakeChoice(row, {.name = name, .text = name, .style = kit::Style::Accent,
                                                 .group = kDifficultyGroup, .value = mode == current, .width = 280,
                                                 .height = 88, .fontSize = 36, .x = -300.0f + 300 * i, .y = -72}));
    // The mode is captured by value because the loop variable is gone by the time of a tap.
    // GameManager is looked up at the tap, so no pointer to it is kept.
    b.difficulty.back()->AddOnClick([mode] {
      if (GameManager* g = GameManager::Instance()) ChooseBotMode(*g, mode);
    });
  }
}

// One group of the three mode buttons per way of play; the panel shows the one that applies.
GameObject* BuildModeGroup(GameObject* parent, const std::string& name, MultiplayerModeSettings* panel, bool bind) {
  // With bind set, the buttons go into GameModes, where Start adds their handlers and Refresh
  // marks the current one. Without it they call ChooseMode directly and are marked by
  // ChooseWayOfPlay. Each copy has its own toggle group, as both show the same choice.
  GameObject* group = kit::MakeNode(name, parent);
  for (int i = 0; i < 3; ++i) {
    Handle<engine::Toggle> t = kit::MakeChoice(group, {.name = kModeNames[i], .text = kModeNames[i],
                                                       .style = kit::Style::Special,
                                                       .group = bind ? kModeGroup : kOfflineModeGroup, .width = 280,
                                                       .height = 88, .fontSize = 36, .x = -300.0f + 300 * i});
    if (bind) panel->GameModes.push_back(Handle<engine::Button>(t.get()));
    else t->AddOnClick(engine::Bind(panel, &MultiplayerModeSettings::ChooseMode, i));
  }
  return group;
}

// The four groups share one place under "Groups", and Refresh shows the one that fits the way of
// play. GameModes is filled from the computer group alone, which keeps its indices at 0 to 2.
void BuildModes(GameObject* panelObject, MultiplayerModeSettings* panel) {
  GameObject* row = Row(panelObject, "Modes", "MODE");
  GameObject* groups = kit::MakeNode("Groups", row, 0, -72);
  panel->vscomputermodes = BuildModeGroup(groups, "vscomputermodes", panel, true);
  panel->offlinemodes = BuildModeGroup(groups, "offlinemodes", panel, false);
  panel->onlinemodes = kit::MakeNode("onlinemodes", groups);
  panel->privatemodes = kit::MakeNode("privatemodes", groups);
  // Refresh switches off the first child of the online and private groups, and this node and the
  // next are those children.
  kit::MakeNode("PlayOnline", panel->onlinemodes.get());
  kit::MakeNode("PlayPrivate", panel->privatemodes.get());
}

void BuildSeatCount(GameObject* panelObject, MultiplayerModeSettings* panel) {
  GameObject* row = Row(panelObject, "Players", "PLAYERS");
  GameObject* holder = kit::MakeNode("PlayersNumber", row, 0, -72);
  panel->PlayersNumber = holder;
  kit::MakeNode("Caption", holder);  // child 0: the toggles of 2..6 seats are children 1..5
  // A count of n seats sits at child n - 1, which Refresh and RestoreChoices rely on. Centres run
  // from -340 for 2 seats through 0 for 4 to 340 for 6.
  for (int seats = 2; seats <= 6; ++seats) {
    // The name is also data: Start reads the seat count back from it.
    const std::string name = std::to_string(seats);
    Handle<engine::Toggle> t = kit::MakeChoice(holder, {.name = name, .text = name, .style = kit::Style::Primary,
                                                        .group = kSeatGroup, .width = 150, .height = 88,
                                                        .fontSize = 44, .x = -340.0f + 170 * (seats - 2)});
    panel->NumberOfPlayers.push_back(Handle<engine::Button>(t.get()));
  }
}

// Seat selectors: a pawn to tap (turns every seat's colour) and the seat's name.
void BuildSelectors(GameObject* panelObject, MultiplayerModeSettings* panel) {
  GameObject* area = Row(panelObject, "Seats", "");
  kit::MakeLabel(area, {.name = "Hint", .text = "TAP A PAWN TO CHANGE COLOURS", .style = kit::TextStyle::Caption});
  GameObject* row = kit::MakeNode("SelectPlayer", area);
  // Seats fill two columns row by row: seat 0 is at (-232, -80), seat 1 at (232, -80) and seat 5
  // at (232, -296).
  for (int seat = 0; seat < 6; ++seat) {
    const float x = seat % 2 == 0 ? -232 : 232, y = -80.0f - 108 * (seat / 2);
    GameObject* selector = kit::MakeNode("Seat" + std::to_string(seat + 1), row, x, y);
    auto* look = selector->AddComponent<engine::Sprite>();
    look->spriteName = "seat_panel";
    look->width = 448;
    look->height = 104;
    Handle<engine::Sprite> pawn = kit::MakeSprite(selector, {.name = "Pawn", .sprite = "pawn_blue", .width = 84,
                                                             .height = 84, .x = -172, .y = 4});
    // The button sits on the pawn and not on the selector, so a tap on the name field doesn't turn
    // the colours. Start looks on the selector first and then on the child "Pawn", so that name
    // must stay.
    auto* tap = pawn->gameObject()->AddComponent<engine::Button>();
    tap->width = tap->height = 96;
    // This placeholder is only a first value; ShowSeats writes the one for the current way of
    // play. The field is found by the name "PlayerName" when names are read or restored.
    kit::MakeInput(selector, {.name = "PlayerName", .placeholder = MultiplayerModeSettings::DefaultName(WIFI::offline, seat),
                              .characterLimit = 14, .width = 320, .height = 80, .x = 48});
    panel->SelectPlayer.push_back(Handle<GameObject>(selector));
  }
}

// The "0" texts stand until ShowStake writes an amount. OnStart reads the stake and prize back
// from these two labels, so their text must keep the number.
void BuildStakes(GameObject* panelObject, MultiplayerModeSettings* panel) {
  GameObject* row = Pin(kit::MakeNode("Stakes", panelObject), -470);
  kit::MakeButton(row, {.name = "Less", .style = kit::Style::Neutral, .text = "-", .width = 100, .height = 84,
                        .fontSize = 48, .x = -330, .onClick = engine::Bind(panel, &MultiplayerModeSettings::PreviousStake)});
  kit::MakeButton(row, {.name = "More", .style = kit::Style::Neutral, .text = "+", .width = 100, .height = 84,
                        .fontSize = 48, .x = 330, .onClick = engine::Bind(panel, &MultiplayerModeSettings::NextStake)});
  kit::MakeLabel(row, {.name = "EntryCaption", .text = "ENTRY", .style = kit::TextStyle::Heading, .fontSize = 28,
                       .x = -150, .y = 24});
  kit::MakeLabel(row, {.name = "PrizeCaption", .text = "PRIZE", .style = kit::TextStyle::Heading, .fontSize = 28,
                       .x = 150, .y = 24});
  panel->stake_money = kit::MakeLabel(row, {.name = "stake_money", .text = "0", .style = kit::TextStyle::Value,
                                            .x = -150, .y = -18});
  panel->win_money = kit::MakeLabel(row, {.name = "win_money", .text = "0", .style = kit::TextStyle::Value,
                                          .x = 150, .y = -18});
  // Decided once, while building: the row shows if the panel has stakes at this point.
  row->SetActive(!panel->stakes.empty());
}

// Opens like every popup of the menu: grows in by its animator.
void AddPopup(GameObject* panelObject) {
  auto* animator = panelObject->AddComponent<engine::Animator>();
  animator->AddState({"PopupOpen", 0.3f, false, ""});
  animator->AddState({"PopupClose", 0.3f, false, ""});
  animator->Play("PopupOpen");
  // MenuManager's ClosePopupToHome closes a panel through its UIPopup; without one the panel would
  // vanish at once.
  panelObject->AddComponent<UIPopup>()->animator = animator;
}

}  // namespace

// The rows are stacked in the order they are built, so moving a builder call moves its row. Pinned
// parts keep their height whatever the order.
BuiltModePanel MultiplayerModeSettings::Build(GameObject* parent) {
  BuiltModePanel b;
  engine::Handle<engine::Layout> column =
      kit::MakeColumn(parent, {.name = "MultiplayerModePanel", .justify = engine::Layout::Justify::Start, .y = kRowsTop});
  GameObject* panelObject = column->gameObject();
  panelObject->transform().depth = kPopupDepth;
  b.root = panelObject;
  // Added before the builders run because they bind its methods and fill its fields.
  auto* panel = panelObject->AddComponent<MultiplayerModeSettings>();
  b.panel = panel;
  // Centred at -40 and 1440 tall, the background reaches from 680 down to -760, so the rows begin
  // 65 below its top edge.
  Pin(kit::MakeSprite(panelObject, {.name = "Bg", .sprite = "popup_bg", .width = 1010, .height = 1440})->gameObject(),
      -40);
  BuildTitle(panelObject);
  BuildWayTabs(panelObject, panel, b);
  BuildDifficulty(panelObject, b);
  BuildModes(panelObject, panel);
  BuildSeatCount(panelObject, panel);
  BuildSelectors(panelObject, panel);
  BuildStakes(panelObject, panel);
  panel->boardPreview = kit::MakeSprite(panelObject, {.name = "BoardPreview", .sprite = "board_thumb4p_blue"});
  Pin(panel->boardPreview->gameObject(), -398);
  // Back and Play share the height -625. Back ends at -335 and Play starts at -280, so they don't
  // overlap.
  b.back = kit::MakeButton(panelObject, {.name = "Back", .style = kit::Style::Neutral, .icon = "icon_back",
                                         .width = 130, .height = 130, .x = -400,
                                         .onClick = engine::Bind(panel, &MultiplayerModeSettings::Close)});
  Pin(b.back->gameObject(), -625);
  b.play = kit::MakeButton(panelObject, {.name = "Play", .style = kit::Style::Primary, .text = "PLAY", .width = 560,
                                         .height = 140, .fontSize = 66,
                                         .onClick = engine::Bind(panel, &MultiplayerModeSettings::OnStart)});
  Pin(b.play->gameObject(), -625);
  AddPopup(panelObject);
  // Comes after all builders because it looks up tabs, rows and mode buttons and writes to the
  // selectors.
  if (GameManager* gm = GameManager::Instance()) panel->ChooseWayOfPlay(gm->_Wifi);
  panelObject->SetActive(false);
  return b;
}

// Also the tabs' handler. Clearing Online_Bot_Mode makes OnStartGame take the names from this
// panel. Refresh then puts the seat count back to 2 and the stake to the first one, so changing
// tab drops those choices but keeps the mode.
void MultiplayerModeSettings::ChooseWayOfPlay(WIFI wifi) {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  gm->_Wifi = wifi;
  gm->Online_Bot_Mode = false;
  ShowWayOfPlay();
  Refresh();
  // The pass-and-play buttons show the chosen mode too.
  const int mode = std::clamp(static_cast<int>(gm->_GameMode), 0, 2);
  // Refresh marks only the buttons in GameModes, so the pass-and-play copy is marked here. The
  // path must match the names given in BuildModes and BuildModeGroup.
  if (GameObject* b = gameObject()->child(std::string("Modes/Groups/offlinemodes/") + kModeNames[mode]))
    if (auto* t = b->GetComponent<engine::Toggle>()) t->Set(true);
}

// A way of play other than offline marks the computer tab, while the difficulty row needs exactly
// vsComputer. A tab that is already on isn't set again.
void MultiplayerModeSettings::ShowWayOfPlay() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  const WIFI wifi = gm->_Wifi;
  GameObject* panel = gameObject();
  if (GameObject* tab = panel->child(wifi == WIFI::offline ? "PlayTabs/Offline" : "PlayTabs/Computer"))
    if (auto* t = tab->GetComponent<engine::Toggle>(); t && !t->value) t->Set(true);
  // The difficulty row is there only against the computer; the rows below close up.
  if (GameObject* row = panel->child("Difficulty")) row->SetActive(wifi == WIFI::vsComputer);
  // Has to follow the SetActive above, since the column must be laid out with the row's new state.
  if (auto* layout = panel->GetComponent<engine::Layout>()) layout->Reposition();
}

// With a menu, home returns kReturnSeconds after the popup starts to close; without one the panel
// is just hidden.
void MultiplayerModeSettings::Close() {
  if (MenuManager* menu = MenuManager::Instance()) return menu->ClosePopupToHome(gameObject());
  gameObject()->SetActive(false);
}
