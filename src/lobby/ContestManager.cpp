// ContestManager: the ranking requests and the rows.
#include "lobby/ContestManager.h"

#include "appstate/JsonRequest.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"
#include "round/RoundText.h"

namespace {

using engine::GameObject;
using engine::Handle;

constexpr int kPopupLayer = 20;
constexpr int kTabGroup = 41;

}  // namespace

// Problems are reported through the reader `r`, so the list is usable only while r.ok() holds.
// Each player gets a reader of its own, and its error is passed on with the index, as in
// "players[2]: ...". That failure ends the loop at the next test of r.ok().
RankList ReadRankList(kit::AnswerReader& r) {
  RankList list;
  list.rankType = r.Optional("rank_type");
  const net::Json& players = r.List("players");
  for (std::size_t i = 0; i < players.size() && r.ok(); ++i) {
    kit::AnswerReader p(players[i]);
    RankedPlayer player{p.Text("username"), p.Int("points"), p.Int("level")};
    if (!p.ok()) r.Fail("players[" + std::to_string(i) + "]: " + p.error());
    list.players.push_back(std::move(player));
  }
  return list;
}

// Repeatedly takes out the player with the most points. The strict comparison keeps the given
// order among equals: points 5, 9, 9 come out as the second, the third, then the first. Players
// with 0 points never beat the starting value, so index 0 is taken and they follow in their given
// order.
std::vector<RankedPlayer> RankByPoints(std::vector<RankedPlayer> players) {
  std::vector<RankedPlayer> ranked;
  while (!players.empty()) {
    std::size_t best = 0;
    int most = 0;
    for (std::size_t i = 0; i < players.size(); ++i)
      if (players[i].points > most) {
        most = players[i].points;
        best = i;
      }
    ranked.push_back(std::move(players[best]));
    // Erasing shifts the later players down and keeps their order, which the handling of equal
    // points relies on.
    players.erase(players.begin() + static_cast<long>(best));
  }
  return ranked;
}

// Builds the hidden panel, registers it with the menu and returns its parts. Without a menu the
// result is empty, so callers must check it before using its members.
BuiltContest ContestManager::Build(MenuManager* menu) {
  BuiltContest b;
  if (!menu) return b;
  kit::BuiltModal m = kit::MakeModal(menu->gameObject(), {.name = "ContestPanel", .title = "CONTESTS", .width = 980,
                                                          .spacing = 24, .depth = kPopupLayer});
  m.root->SetActive(false);  // hidden first: it asks the server only when it is shown
  auto* screen = m.root->AddComponent<ContestManager>();
  screen->menuManager = menu;
  if (m.close) m.close->AddOnClick(engine::Bind(screen, &ContestManager::OnExit));
  GameObject* body = m.body->gameObject();
  b.tabs = kit::MakeTabBar(body, {.name = "Tabs", .tabs = {"DAILY", "WEEKLY", "MONTHLY"}, .group = kTabGroup,
                                  .tabWidth = 280, .tabHeight = 96, .fontSize = 32,
                                  .onSelect = [s = Handle<ContestManager>(screen)](int i) {
                                    // The index follows the order of the tab names above and must
                                    // agree with the numbers AskFor uses: 0 daily, 1 weekly, 2
                                    // monthly.
                                    if (!s) return;
                                    if (i == 0) s->Daily();
                                    else if (i == 1) s->Weekly();
                                    else s->Monthly();
                                  }});
  auto grid = [&](const char* name) {
    GameObject* g = kit::MakeColumn(body, {.name = name, .spacing = 10})->gameObject();
    return g;
  };
  b.DailyGrid = grid("DailyGrid");
  b.WeeklyGrid = grid("WeeklyGrid");
  b.MonthlyGrid = grid("MonthlyGrid");
  // Leaves the daily grid as the one switched on, which is how OnShow knows where to begin.
  b.WeeklyGrid->SetActive(false);
  b.MonthlyGrid->SetActive(false);
  b.empty = kit::MakeLabel(body, {.name = "Empty", .text = "No prizes won in this time yet.",
                                  .style = kit::TextStyle::Caption});
  b.empty->gameObject()->SetActive(false);
  // The body is laid out before the modal is fitted around it; Refit keeps the same order.
  m.body->Reposition();
  kit::FitModal(m);
  b.screen = screen;
  b.modal = m;
  // Copies the finished struct into the screen, so `b` must be complete by now: a member set later
  // would reach the caller but not the screen's own methods.
  screen->built = b;
  menu->ContestPanel = m.root;
  menu->AddScreen(screen);
  return b;
}

// Asks again for the tab last used. It reads activeSelf, the grid's own flag, which does not
// depend on whether the panel around it is showing.
void ContestManager::OnShow() {
  if (built.DailyGrid && built.DailyGrid->activeSelf()) Daily();
  else if (built.WeeklyGrid && built.WeeklyGrid->activeSelf()) Weekly();
  else Monthly();
}

// The three names are the rank_type values sent to the server, and GridOf and AskFor compare
// against the same spelling; note "week" and "month", not "weekly" and "monthly".
void ContestManager::Daily() { AskFor("daily"); }
void ContestManager::Weekly() { AskFor("week"); }
void ContestManager::Monthly() { AskFor("month"); }

void ContestManager::OnExit() {
  if (menuManager) menuManager->ClosePopupToHome(gameObject());
}

// A name other than "daily" or "week" falls through to the monthly grid, in step with the tab
// choice in AskFor.
GameObject* ContestManager::GridOf(const std::string& rankType) const {
  if (rankType == "daily") return built.DailyGrid.get();
  if (rankType == "week") return built.WeeklyGrid.get();
  return built.MonthlyGrid.get();
}

// Brings the tab bar, grids and request into line for one ranking. If Weekly() is called while tab
// 0 is selected, Select(1) runs the tab's callback, which calls Weekly() again; this time the tab
// matches and the work below is done once.
void ContestManager::AskFor(const std::string& rankType) {
  const int tab = rankType == "daily" ? 0 : rankType == "week" ? 1 : 2;
  if (built.tabs.root && built.tabs.selected() != tab) return built.tabs.Select(tab);  // comes back here
  for (GameObject* grid : {built.DailyGrid.get(), built.WeeklyGrid.get(), built.MonthlyGrid.get()})
    if (grid) grid->SetActive(grid == GridOf(rankType));
  if (GameObject* grid = GridOf(rankType))
    for (GameObject* row : grid->children()) {
      // Switched off as well as destroyed, because Rows skips inactive rows and so stops counting
      // them at once.
      row->SetActive(false);
      GameObject::Destroy(row);
    }
  // Hidden while waiting: only an answer without players, handled in ShowRows, may claim there are
  // no prizes.
  if (built.empty) built.empty->gameObject()->SetActive(false);
  type_ = rankType;
  Refit();
  // The answer of an earlier tab no longer matters. A hidden panel asks when it is shown.
  StopRoutine(ask_);
  if (!gameObject()->activeInHierarchy()) return;
  // The routine is kept in ask_ so that the next tab change can stop it before its rows reach the
  // wrong view.
  ask_ = StartRoutine(Ask(Handle<ContestManager>(this), rankType));
}

// The handle and the name are taken by value because a coroutine copies its parameters into its
// own frame; references could dangle once it is suspended. It works through `self` and never
// through `this`.
engine::Routine ContestManager::Ask(Handle<ContestManager> self, std::string rankType) {
  JsonRequest request;
  request.Add("rank_type", rankType);
  std::optional<RankList> list =
      co_await kit::Ask(self, "REQ_RANK_LIST", request, "REQ_RANK_LIST_RESULT", kit::kAnswerSeconds, ReadRankList);
  // The screen may have been destroyed during the wait, so this test must come before any use of
  // `self`.
  if (!self) co_return;
  if (!list) {
    if (self->menuManager) self->menuManager->On_MessagePanel("No answer from the server. Please try again.");
    co_return;
  }
  // An answer that names no type is accepted. One that names another, such as "week" while "daily"
  // was asked for, is dropped, so rows never land under the wrong tab.
  if (!list->rankType.empty() && list->rankType != rankType) {
    engine::Log("[CONTEST] a " + list->rankType + " ranking came for the " + rankType + " tab; left out");
    co_return;
  }
  self->ShowRows(rankType, RankByPoints(list->players));
}

// Expects a grid already cleared by AskFor, as it only adds rows, and players already sorted, as
// the rank is taken from the position. At most kMostRows are shown.
void ContestManager::ShowRows(const std::string& rankType, const std::vector<RankedPlayer>& ranked) {
  GameObject* grid = GridOf(rankType);
  if (!grid) return;
  for (std::size_t i = 0; i < ranked.size() && i < kMostRows; ++i) {
    // Equal points still get different ranks: 90, 90 and 40 become 1, 2 and 3.
    const int rank = static_cast<int>(i) + 1;
    GameObject* row = kit::MakeNode("Rank" + std::to_string(rank), grid);
    auto* area = row->AddComponent<engine::Widget>();
    area->width = 880;
    area->height = 84;
    kit::MakeSprite(row, {.name = "Bg", .sprite = "rounded", .width = 880, .height = 84,
                          .colour = {0.05f, 0.05f, 0.25f, 0.85f}});
    // Rows after the third get a badge too, switched off, because Rows looks up a child named
    // "badge" in each active row.
    kit::MakeSprite(row, {.name = "badge", .sprite = "badge_" + std::to_string(rank), .width = 64, .height = 64,
                          .x = -390})->gameObject()->SetActive(rank <= 3);
    // The child names "rank", "username" and "points" are the ones Rows searches for; rename them
    // in both places.
    kit::MakeLabel(row, {.name = "rank", .text = std::to_string(rank), .style = kit::TextStyle::Heading, .x = -310});
    kit::MakeLabel(row, {.name = "username", .text = ranked[i].username, .style = kit::TextStyle::Body, .width = 420,
                         .x = -40, .align = engine::Label::Align::Left});
    kit::MakeLabel(row, {.name = "points", .text = ThousandsNoDecimals(static_cast<float>(ranked[i].points)),
                         .style = kit::TextStyle::Value, .width = 220, .x = 320});
  }
  if (built.empty) built.empty->gameObject()->SetActive(ranked.empty());
  Refit();
}

// Reads the widgets back from the grid by child name. The pointers belong to the rows and must not
// be kept across the next AskFor, which destroys them.
std::vector<RankItem> ContestManager::Rows(const std::string& rankType) const {
  std::vector<RankItem> rows;
  GameObject* grid = GridOf(rankType);
  if (!grid) return rows;
  for (GameObject* row : grid->children()) {
    if (!row->activeSelf()) continue;
    RankItem item;
    item.root = row;
    item.rank = row->child("rank")->GetComponent<engine::Label>();
    item.username = row->child("username")->GetComponent<engine::Label>();
    item.points = row->child("points")->GetComponent<engine::Label>();
    item.badge = row->child("badge")->GetComponent<engine::Sprite>();
    rows.push_back(item);
  }
  return rows;
}

// Works from the inside out: grids, then the body that holds them, then the modal's frame, since
// each step depends on the sizes the one before has settled. Call it after rows are added or
// removed.
void ContestManager::Refit() {
  for (GameObject* grid : {built.DailyGrid.get(), built.WeeklyGrid.get(), built.MonthlyGrid.get()})
    if (auto* layout = grid ? grid->GetComponent<engine::Layout>() : nullptr) layout->Reposition();
  if (!built.modal.body) return;
  built.modal.body->Reposition();
  kit::FitModal(built.modal);
}
