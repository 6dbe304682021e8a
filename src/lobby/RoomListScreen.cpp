// RoomListScreen: rows made from the room manager's list, their countdowns kept each frame.
#include "lobby/RoomListScreen.h"

#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "engine/Clock.h"
#include "lobby/MenuManager.h"
#include "lobby/RoomManager.h"
#include "lobby/SearchUserManager.h"
#include "lobby/TableDetailsPopUp.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

using engine::GameObject;
using engine::Handle;

const kit::Theme& T() { return kit::theme(); }

constexpr float kRowWidth = 980, kRowHeight = 190;
const engine::Color kGreen{38.0f / 255, 1, 0, 1};
const engine::Color kRed{1, 0.2f, 0.2f, 1};

std::string ModeTitle(GameMode mode) {
  return mode == GameMode::quick ? "Quick" : mode == GameMode::arrow ? "Arrow" : "Classic";
}

// The winner count is named only for four seats: "4 players · 2 winners · Quick" against "2
// players · Classic".
std::string SeatsText(const LobbyTable& t) {
  std::string text = std::to_string(t.seats) + " players";
  if (t.seats == 4) text += " · " + std::to_string(t.winners) + (t.winners == 1 ? " winner" : " winners");
  return text + " · " + ModeTitle(t.mode);
}

// "18" for 18, "12.5" for 12.5.
std::string AmountText(float amount) {
  // Whole amounts return early. Otherwise to_string gives six decimals and the zeros are stripped,
  // 12.500000 becoming "12.5"; a whole amount treated that way would end in a bare point.
  const long long whole = static_cast<long long>(amount);
  if (static_cast<float>(whole) == amount) return std::to_string(whole);
  std::string text = std::to_string(amount);
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

}  // namespace

// Turns the table into texts of its own, so the popup is given no pointer into the room manager's
// list.
TableFacts FactsOf(const LobbyTable& t) {
  TableFacts f;
  f.seats = std::to_string(t.seats);
  f.entry = std::to_string(t.entry);
  f.win = AmountText(t.win());
  f.win_2 = AmountText(t.win2);
  f.win_4_1 = AmountText(t.win4_1);
  f.win_4_2 = AmountText(t.win4_2);
  f.win_4_3 = AmountText(t.win4_3);
  return f;
}

BuiltRoomList RoomListScreen::Build(GameObject* panel, MenuManager* menu) {
  BuiltRoomList b;
  if (!panel) return b;
  b.panel = panel;
  // Clears the placeholder content but leaves the panel's "Back" button, which is picked up below.
  for (const char* standIn : {"Line", "Body"})
    if (GameObject* o = panel->child(standIn)) GameObject::Destroy(o);
  if (GameObject* back = panel->child("Back")) b.back = Handle<engine::Button>(back->GetComponent<engine::Button>());
  auto* screen = panel->AddComponent<RoomListScreen>();
  b.screen = screen;
  // The order of the tabs is part of the filter: Refresh compares a table's winners with the tab
  // index less one, so moving or inserting a tab changes what the others show.
  b.filters = kit::MakeTabBar(panel, {.name = "Filters", .tabs = {"ALL", "1 VS 1", "4P 1 WIN", "4P 2 WIN", "4P 3 WIN", "PRACTICE"},
                                      .group = 71, .tabWidth = 158, .tabHeight = 84, .spacing = 8, .fontSize = 24,
                                      .y = T().Top(330),
                                      .onSelect = engine::Bind(screen, &RoomListScreen::Filter)});
  b.tables = kit::MakeColumn(panel, {.name = "Tables", .spacing = 14, .justify = engine::Layout::Justify::Start,
                                     .y = T().Top(400)});
  b.empty = kit::MakeLabel(panel, {.name = "Empty", .text = kLoadingTables, .style = kit::TextStyle::Heading,
                                   .width = 900, .y = T().Top(760)});
  // Sits at the same height as the "Empty" line. Refresh never shows both, since the empty line is
  // hidden on the practice tab.
  GameObject* practice = kit::MakeColumn(panel, {.name = "Practice", .spacing = 30, .y = T().Top(760)})->gameObject();
  kit::MakeLabel(practice, {.name = "Line", .text = "Free practice against the computer, one minute.",
                            .style = kit::TextStyle::Body, .width = 900});
  b.practice = practice;
  GameObject* practiceRow = kit::MakeRow(practice, {.name = "Seats", .spacing = 30})->gameObject();
  b.practiceTwo = kit::MakeButton(practiceRow, {.name = "Practice2", .style = kit::Style::Accent, .text = "2 PLAYERS",
                                                .width = 360});
  b.practiceFour = kit::MakeButton(practiceRow, {.name = "Practice4", .style = kit::Style::Accent, .text = "4 PLAYERS",
                                                 .width = 360});
  practice->SetActive(false);
  // The room manager lives beside the navigator's panels, shown or not.
  GameObject* holder = menu ? menu->gameObject() : panel->parent();
  GameObject* roomObject = kit::MakeNode("RoomManager", holder);
  auto* rooms = roomObject->AddComponent<RoomManager>();
  b.rooms = rooms;
  if (menu) menu->Roommanager = roomObject;
  b.practiceTwo->AddOnClick(engine::Bind(rooms, &RoomManager::PlayPracticeMode, 2));
  b.practiceFour->AddOnClick(engine::Bind(rooms, &RoomManager::PlayPracticeMode, 4));
  // The way back for data: whenever the room manager reports a change, the rows are drawn again.
  // The screen never edits the tables itself.
  rooms->onChanged = engine::Bind(screen, &RoomListScreen::Refresh);
  // Stored once all the parts exist. Refresh returns early while built is empty, so a call made
  // before this line draws nothing.
  screen->built = b;
  if (menu) menu->AddScreen(screen);
  return b;
}

void RoomListScreen::OnShow() {
  // The room manager is told first, then Refresh draws whatever it holds now; later changes arrive
  // through onChanged.
  if (built.rooms) built.rooms->OnPlayOnlineRoom();
  Refresh();
}

void RoomListScreen::Filter(int tab) {
  filter_ = tab;
  Refresh();
}

// Makes the pieces of a row, with most texts left blank for Refresh to fill in. The buttons are
// bound to the table's id, not to a LobbyTable, because the list may be replaced while the row is
// on screen. Needs built.rooms and built.tables, which Refresh has checked.
TableRow RoomListScreen::MakeRow(std::int64_t id) {
  TableRow r;
  r.id = id;
  // The row's own picture gives it its height in the column.
  GameObject* row = kit::MakeSprite(built.tables->gameObject(),
                                    {.name = std::to_string(id), .sprite = "panel", .width = kRowWidth,
                                     .height = kRowHeight, .colour = engine::Color{0.12f, 0.16f, 0.45f, 0.9f}})
                        ->gameObject();
  r.root = row;
  // Positions count from the row's centre, so the left edge is -490 and the texts start 30 further
  // in, at -460.
  const float left = -kRowWidth / 2 + 30;
  // Takes the left edge of a text and passes on its centre: the title, 480 wide from -460, is
  // placed at -220.
  auto text = [&](const char* name, kit::TextStyle style, int size, float x, float y, float width) {
    return kit::MakeLabel(row, {.name = name, .style = style, .fontSize = size, .width = width, .x = x + width / 2,
                                .y = y, .align = engine::Label::Align::Left});
  };
  r.title = text("Title", kit::TextStyle::Heading, 36, left, 55, 480);
  r.seats = text("Seats", kit::TextStyle::Caption, 26, left, 10, 480);
  r.entry = text("Entry", kit::TextStyle::Body, 30, left, -35, 250);
  r.prize = text("Prize", kit::TextStyle::Body, 30, left + 250, -35, 240);
  r.joined = text("JoinedCount", kit::TextStyle::Caption, 26, left, -72, 480);
  r.details = kit::MakeButton(row, {.name = "Details", .style = kit::Style::Secondary, .text = "DETAILS", .width = 190,
                                    .height = 64, .fontSize = 24, .x = 125, .y = 40,
                                    .onClick = engine::Bind(this, &RoomListScreen::ShowTableDetails, id)});
  r.prizePool = kit::MakeButton(row, {.name = "PrizePool", .style = kit::Style::Secondary, .text = "PRIZE POOL",
                                      .width = 190, .height = 64, .fontSize = 24, .x = 125, .y = -40,
                                      .onClick = engine::Bind(this, &RoomListScreen::OnPricePool, id)});
  r.timer = kit::MakeLabel(row, {.name = "Timer", .text = "--:--", .style = kit::TextStyle::Title, .fontSize = 46,
                                 .colour = kGreen, .x = 330, .y = 45});
  r.join = kit::MakeButton(row, {.name = "Join", .style = kit::Style::Primary, .text = "JOIN", .width = 230,
                                 .height = 84, .fontSize = 34, .x = 330, .y = -40,
                                 .onClick = engine::Bind(built.rooms.get(), &RoomManager::JoinTournament, id)});
  // Same place and size as the Join button. Refresh shows exactly one of the two.
  GameObject* mark = kit::MakeNode("Joined", row, 330, -40);
  kit::MakeSprite(mark, {.name = "Bg", .sprite = "panel", .width = 230, .height = 84,
                         .colour = engine::Color{1, 0.84f, 0.35f, 1}});
  kit::MakeLabel(mark, {.name = "Label", .text = "JOINED", .style = kit::TextStyle::Heading, .fontSize = 32,
                        .colour = T().dark});
  mark->SetActive(false);
  r.joinedMark = mark;
  return r;
}

void RoomListScreen::ShowTableDetails(std::int64_t id) {
  // Looked up at the moment of the tap; if the table has left the list, nothing opens.
  const LobbyTable* t = built.rooms ? built.rooms->Table(id) : nullptr;
  if (TableDetailsPopUp* popup = TableDetailsPopUp::Find(); popup && t) popup->Show(FactsOf(*t));
}

void RoomListScreen::OnPricePool(std::int64_t id) {
  const LobbyTable* t = built.rooms ? built.rooms->Table(id) : nullptr;
  if (TableDetailsPopUp* popup = TableDetailsPopUp::Find(); popup && t) popup->ShowPrizePool(FactsOf(*t));
}

// Rows are made again when the server's set of tables changed; their texts follow every change.
void RoomListScreen::Rebuild() {
  const RoomManager* rooms = built.rooms.get();
  bool same = rows.size() == rooms->tables().size();
  // Compares ids position by position, so the same tables in a new order also cause a rebuild:
  // rows 7, 9 against tables 9, 7. A row whose object has gone counts as different too.
  for (std::size_t i = 0; same && i < rows.size(); ++i) same = rows[i].id == rooms->tables()[i].id && rows[i].root;
  if (same) return;
  for (TableRow& r : rows) {
    if (!r.root) continue;
    // Hidden as well as destroyed, since a destroyed object is only gone at the end of the frame
    // and would otherwise take room beside the new rows.
    r.root->SetActive(false);
    GameObject::Destroy(r.root.get());
  }
  rows.clear();
  for (const LobbyTable& t : rooms->tables()) rows.push_back(MakeRow(t.id));
}

void RoomListScreen::Refresh() {
  if (!built.rooms || !built.tables) return;
  // Comes first so that the loop below meets one row for each table, in the list's order.
  Rebuild();
  const RoomManager& rooms = *built.rooms;
  const bool practice = filter_ == kPractice;
  for (TableRow& r : rows) {
    const LobbyTable* t = rooms.Table(r.id);
    if (!t || !r.root) continue;
    // Tab 3, "4P 2 WIN", keeps tables with 2 winners, and tab 1, "1 VS 1", those whose winners
    // value is 0. On the practice tab all rows are hidden but kept, so going back needs no
    // rebuild.
    r.root->SetActive(!practice && (filter_ == kAll || t->winners == filter_ - 1));
    r.title->text = t->title;
    r.seats->text = SeatsText(*t);
    r.entry->text = "Entry PKR " + std::to_string(t->entry);
    r.prize->text = "Prize PKR " + t->prize;
    const std::optional<int> count = rooms.JoinedCount(t->id);
    // An unknown count leaves the text blank, which differs from a known count of zero, "0
    // joined".
    r.joined->text = count ? std::to_string(*count) + " joined" : "";
    // The id alone is not enough: once the room manager is back at Idle, the row offers Join again
    // even if joinedTable still names it.
    const bool joined = rooms.joinedTable() == t->id && rooms.stage() != RoomManager::Stage::Idle;
    r.joinedMark->SetActive(joined);
    r.join->gameObject()->SetActive(!joined);
  }
  if (built.practice) built.practice->SetActive(practice);
  if (built.empty) {
    built.empty->text = !rooms.listArrived() ? kLoadingTables : RoomManager::kNoTables;
    // Depends on the whole list, not on the tab's filter: shown while the list is awaited or when
    // it came back empty.
    built.empty->gameObject()->SetActive(!practice && (!rooms.listArrived() || rooms.tables().empty()));
  }
  // Done last, because rows hidden or shown above change which ones take room in the column.
  built.tables->Reposition();
}

void RoomListScreen::Update() {
  // Read once per frame, so that all rows count down from the same moment.
  const std::int64_t now = engine::EpochMillis();
  for (TableRow& r : rows) {
    const LobbyTable* t = built.rooms ? built.rooms->Table(r.id) : nullptr;
    // A row can outlive its table until the next Refresh; until then its timer keeps the last
    // text.
    if (!t || !r.timer) continue;
    const std::int64_t seconds = CountdownSeconds(MillisToStart(*t, now));
    // Text and colour both come from the same whole seconds, so they change together. Nothing is
    // laid out again here, which keeps the work per frame small.
    r.timer->text = CountdownText(seconds);
    r.timer->color = CountdownIsRed(seconds) ? kRed : kGreen;
  }
}
