// JackpotPanel: the jackpot list, its progress from the server, joining and playing a series.
#include "lobby/JackpotPanel.h"

#include <algorithm>

#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "lobby/MenuManager.h"
#include "lobby/RoomLobby.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"
#include "net/SocketIOClient.h"

namespace {

using engine::GameObject;
using engine::Handle;

// Shows the jackpots as rows in a popup and lets the player join a series or play its next match.
// Each showing clears the rows, asks the server for the list, then asks for the player's own
// progress and marks the joined rows. A row passes its taps to the panel, which copies the row's
// numbers into the shared GameManager before a join request or a match. Requests run as coroutines
// that hold handles and test them after each wait, because the panel or a row may be gone by then.
constexpr int kPopupLayer = 20;
// Jackpots past the sixth in the server's order get no row, which bounds the height of the popup.
constexpr std::size_t kMostRows = 6;

std::string Played(int current, int total) { return std::to_string(current) + " of " + std::to_string(total); }

}  // namespace

// Any result but "success" returns early with no jackpots and without marking the reader as
// failed, so the caller can tell a refusal from a malformed answer.
JackpotList ReadJackpotList(kit::AnswerReader& r) {
  JackpotList list;
  list.result = r.Loose("result");
  if (list.result != "success") return list;
  const int length = r.Int("jackpot_length");
  const net::Json& items = r.List("jackpots");
  // The stated length may be smaller than the array, and then only that many are read: 2 with five
  // entries gives two. A negative or larger length fails here, before it could be used as an
  // index.
  if (r.ok() && (length < 0 || static_cast<std::size_t>(length) > items.size()))
    r.Fail("jackpot_length " + std::to_string(length) + " but " + std::to_string(items.size()) + " jackpots");
  for (int i = 0; r.ok() && i < length; ++i) {
    // Each entry has a reader of its own, and its error is passed on with the index, so a message
    // names the faulty entry. The failure also ends the loop through r.ok().
    kit::AnswerReader item(items[static_cast<std::size_t>(i)]);
    JackpotOffer j{item.Int("id"), item.Int("jackpot_entry"), item.Int("number_of_game")};
    if (!item.ok()) r.Fail("jackpots[" + std::to_string(i) + "]: " + item.error());
    list.jackpots.push_back(j);
  }
  return list;
}

// Follows the same rules as the jackpot list, with the player's own series as entries: id, matches
// played and matches in all.
JackpotStatus ReadJackpotStatus(kit::AnswerReader& r) {
  JackpotStatus status;
  status.result = r.Loose("result");
  if (status.result != "success") return status;
  const int length = r.Int("length");
  const net::Json& items = r.List("myJackpot");
  if (r.ok() && (length < 0 || static_cast<std::size_t>(length) > items.size()))
    r.Fail("length " + std::to_string(length) + " but " + std::to_string(items.size()) + " entries");
  for (int i = 0; r.ok() && i < length; ++i) {
    kit::AnswerReader item(items[static_cast<std::size_t>(i)]);
    JackpotProgress p{item.Int("jackpotid"), item.Int("current"), item.Int("total")};
    if (!item.ok()) r.Fail("myJackpot[" + std::to_string(i) + "]: " + item.error());
    status.mine.push_back(p);
  }
  return status;
}

// All the entry fees less the commission in percent, rounded down. Three games at 25 with a
// commission of 15 give 75 * 85 / 100 = 63.75, so 63. The product is formed in long long, so large
// fees do not overflow before the division.
int SeriesPrize(int games, int entry, int commission) {
  return static_cast<int>(static_cast<long long>(games) * entry * (100 - commission) / 100);
}

// ---- One jackpot's row

void JackpotManager::Refresh() {
  // Writes the row's fields into its widgets and changes no field, so it can be called after any
  // change. Each widget is tested, so a partly built row does no harm.
  if (title) title->text = "Jackpot- " + std::to_string(jackpotID);
  if (entryLabel) entryLabel->text = "PKR " + std::to_string(entry);
  if (total) total->text = std::to_string(totalRound);
  if (current) current->text = std::to_string(currentRound);
  if (prize) prize->text = "Prize PKR " + std::to_string(winnings) + "   Played " + Played(currentRound, totalRound);
  // A series of zero matches shows an empty bar instead of dividing by zero. With 2 of 5 played
  // the fill is 0.4.
  if (progress) progress->SetFill(totalRound > 0 ? static_cast<float>(currentRound) / static_cast<float>(totalRound) : 0);
  // Join and Play occupy the same place, and the joined flag shows exactly one of them.
  if (Join) Join->gameObject()->SetActive(!joined);
  if (Play) Play->gameObject()->SetActive(joined);
}

// Having progress at all means the player is in the series, so this also marks the row joined. The
// count is capped: 7 played of 5 is kept as 5, which fills the bar and makes PlayJackpot refuse
// another match.
void JackpotManager::SetProgress(int played, int totalGames) {
  totalRound = totalGames;
  currentRound = std::min(played, totalGames);
  joined = true;
  Refresh();
}

void JackpotManager::JoinJackpot() {
  if (panel) panel->JoinJackpot(*this);
}

void JackpotManager::PlayJackpot() {
  if (panel) panel->PlayJackpot(*this);
}

// ---- The panel

BuiltJackpotPanel JackpotPanel::Build(MenuManager* menu) {
  BuiltJackpotPanel b;
  if (!menu) return b;
  kit::BuiltModal m = kit::MakeModal(menu->gameObject(), {.name = "JackpotPanel", .title = "JACKPOTS", .width = 980,
                                                          .spacing = 30, .depth = kPopupLayer});
  m.root->SetActive(false);  // hidden first: it asks the server only when it is shown
  auto* panel = m.root->AddComponent<JackpotPanel>();
  panel->menuManager = menu;
  // The callback holds handles rather than pointers, so it does nothing once the menu has gone.
  if (m.close) m.close->AddOnClick([h = Handle<MenuManager>(menu), root = m.root] {
    if (h) h->ClosePopupToHome(root.get());
  });
  GameObject* body = m.body->gameObject();
  kit::MakeLabel(body, {.name = "Caption", .text = "Play every match of a series for one entry fee",
                        .style = kit::TextStyle::Caption, .width = 880});
  b.loading = kit::MakeLabel(body, {.name = "loading", .text = "Loading...", .style = kit::TextStyle::Body});
  b.jackpotTrans = kit::MakeColumn(body, {.name = "jackpotTrans", .spacing = 16})->gameObject();
  b.contests = kit::MakeButton(body, {.name = "Contests", .style = kit::Style::Special, .text = "CONTEST RANKINGS",
                                      .width = 520, .height = 100, .fontSize = 34,
                                      .onClick = [h = Handle<MenuManager>(menu), root = m.root] {
                                        // Checked before anything is hidden, so a missing contest
                                        // panel leaves the jackpots on screen.
                                        if (!h || !h->ContestPanel) return;
                                        if (root) root->SetActive(false);
                                        h->ContestPanel->SetActive(true);
                                      }});
  // The contents must be stacked before the frame is fitted around them.
  m.body->Reposition();
  kit::FitModal(m);
  b.panel = panel;
  b.modal = m;
  // The panel keeps its own copy of the handles for Refit and the row methods, so it is taken only
  // after the widgets, the panel and the modal are all filled in.
  panel->built = b;
  menu->JackpotPanel = m.root;
  menu->AddScreen(panel);
  return b;
}

void JackpotPanel::Say(const std::string& text) {
  if (menuManager) menuManager->On_MessagePanel(text);
}

// Works from the inside out: the column of rows first, then the body that contains it, then the
// frame. In another order the outer parts would be measured with an old height.
void JackpotPanel::Refit() {
  if (!built.modal.body) return;
  if (auto* column = built.jackpotTrans ? built.jackpotTrans->GetComponent<engine::Layout>() : nullptr)
    column->Reposition();
  built.modal.body->Reposition();
  kit::FitModal(built.modal);
}

void JackpotPanel::OnShow() {
  // Too few points for a join come as an answer of their own.
  if (SocketManager* sm = SocketManager::Instance())
    shortHandler_ = sm->GetSocketIOComponent()->On("REQ_CHECK_JACKPOT_RESULT", [self = Handle<JackpotPanel>(this)](const net::Json&) {
      if (!self) return;
      // This answer replaces the usual join result, so the waiting join is stopped; otherwise it
      // would later report that the server had not answered.
      self->StopRoutine(self->join_);
      // A stopped join never reaches its own reset, and without this one every later tap on Join
      // would be ignored until the panel is hidden.
      self->joining_ = false;
      self->Say("Not enough money !");
    });
  OnPlayJackPot();
}

// Undoes OnShow. Without the removal each showing would add another handler and the message would
// come several times. Zero stands for no handler, so a second call removes nothing.
void JackpotPanel::OnHide() {
  if (SocketManager* sm = SocketManager::Instance(); sm && shortHandler_)
    sm->GetSocketIOComponent()->Off("REQ_CHECK_JACKPOT_RESULT", shortHandler_);
  shortHandler_ = 0;
  joining_ = false;
}

// An earlier load is stopped first; two running together would each add their rows to the same
// column.
void JackpotPanel::OnPlayJackPot() {
  StopRoutine(list_);
  list_ = StartRoutine(LoadList(Handle<JackpotPanel>(this)));
}

// Returns active rows only, which leaves out those ClearItems has already given up. The pointers
// are for immediate use and must not be kept across a wait.
std::vector<JackpotManager*> JackpotPanel::Items() const {
  std::vector<JackpotManager*> items;
  if (!built.jackpotTrans) return items;
  for (GameObject* row : built.jackpotTrans->children())
    if (auto* item = row->GetComponent<JackpotManager>(); item && row->activeSelf()) items.push_back(item);
  return items;
}

void JackpotPanel::ClearItems() {
  if (!built.jackpotTrans) return;
  for (GameObject* row : built.jackpotTrans->children()) {
    // Hiding the row takes it out of Items() at once, whenever its destruction is completed.
    row->SetActive(false);
    GameObject::Destroy(row);
  }
}

// Builds a row as not yet played; ApplyStatus corrects that afterwards for a series the player is
// in. The prize is worked out here from the commission passed in and stays fixed for the life of
// the row.
JackpotManager* JackpotPanel::AddItem(const JackpotOffer& offer, int commission, int index) {
  GameObject* row = kit::MakeNode("Jackpot" + std::to_string(index), built.jackpotTrans.get());
  auto* area = row->AddComponent<engine::Widget>();
  area->width = 900;
  area->height = 190;
  kit::MakeSprite(row, {.name = "Bg", .sprite = "rounded", .width = 900, .height = 190,
                        .colour = {0.05f, 0.05f, 0.25f, 0.85f}});
  auto* item = row->AddComponent<JackpotManager>();
  item->panel = this;
  // Texts left-aligned from the row's left edge; the button on the right.
  constexpr float left = -420;
  // Turns a width into the centre that puts the left edge at -420. A width of 520 gives -160,
  // covering -420 to 100, and 560 gives -140, ending at 140. Both stay clear of the button, which
  // begins at 180.
  auto at = [left](float width) { return left + width / 2; };
  GameObject* title = kit::MakeNode("title", row, 0, 55);
  item->title = kit::MakeLabel(title, {.name = "label", .style = kit::TextStyle::Heading, .width = 520, .x = at(520),
                                       .align = engine::Label::Align::Left});
  item->entryLabel = kit::MakeLabel(row, {.name = "entry", .style = kit::TextStyle::Value, .fontSize = 36, .width = 520,
                                          .x = at(520), .y = 5, .align = engine::Label::Align::Left});
  item->total = kit::MakeLabel(row, {.name = "total", .style = kit::TextStyle::Caption});
  item->current = kit::MakeLabel(row, {.name = "current", .style = kit::TextStyle::Caption});
  item->total->gameObject()->SetActive(false);  // the progress line says both
  item->current->gameObject()->SetActive(false);
  item->prize = kit::MakeLabel(row, {.name = "prize", .style = kit::TextStyle::Caption, .width = 560, .x = at(560),
                                     .y = -42, .align = engine::Label::Align::Left});
  kit::MakeSprite(row, {.name = "track", .sprite = "rounded", .width = 560, .height = 16,
                        .colour = {1, 1, 1, 0.2f}, .x = at(560), .y = -76});
  item->progress = kit::MakeSprite(row, {.name = "progress", .sprite = "rounded", .width = 560, .height = 16,
                                         .colour = {1.0f, 0.8f, 0.1f, 1}, .x = at(560), .y = -76});
  item->progress->fill = engine::Sprite::Fill::Horizontal;
  item->Join = kit::MakeButton(row, {.name = "Join", .style = kit::Style::Primary, .text = "JOIN", .width = 240,
                                     .height = 96, .fontSize = 34, .x = 300,
                                     .onClick = engine::Bind(item, &JackpotManager::JoinJackpot)});
  item->Play = kit::MakeButton(row, {.name = "Play", .style = kit::Style::Accent, .text = "PLAY", .width = 240,
                                     .height = 96, .fontSize = 34, .x = 300,
                                     .onClick = engine::Bind(item, &JackpotManager::PlayJackpot)});
  item->jackpotID = offer.id;
  item->entry = offer.entry;
  item->totalRound = offer.games;
  item->winnings = SeriesPrize(offer.games, offer.entry, commission);
  item->currentRound = 0;
  // Comes after the fields are set, since it copies them into the labels and picks the button.
  item->Refresh();
  return item;
}

// Makes two requests in turn, because progress can only be matched to rows that exist. It takes a
// handle instead of using the object directly, as the panel may be destroyed during either wait.
engine::Routine JackpotPanel::LoadList(Handle<JackpotPanel> self) {
  // A fresh list each time: the rows of an earlier showing go first.
  self->ClearItems();
  if (self->built.loading) self->built.loading->gameObject()->SetActive(true);
  self->Refit();
  std::optional<JackpotList> list =
      co_await kit::Ask(self, "REQ_JACKPOT", "REQ_JACKPOT_RESULT", kit::kAnswerSeconds, ReadJackpotList);
  if (!self) co_return;
  // No usable answer and an answer other than "success" both end the load, but with different
  // messages, so the player knows whether trying again makes sense.
  if (!list || list->result != "success") {
    if (self->built.loading) self->built.loading->gameObject()->SetActive(false);
    co_return self->Say(list ? "Sorry ! \r\n No Created Jackpots now" : "No answer from the server. Please try again.");
  }
  const GameManager* gm = GameManager::Instance();
  if (!gm) co_return;
  for (std::size_t i = 0; i < list->jackpots.size() && i < kMostRows; ++i)
    self->AddItem(list->jackpots[i], gm->Commission, static_cast<int>(i));
  JsonRequest request;
  request.Add("userid", gm->UserID);
  std::optional<JackpotStatus> status = co_await kit::Ask(self, "REQ_JACKPOT_STATUS", request,
                                                          "REQ_JACKPOT_CHECK_RESULT", kit::kAnswerSeconds, ReadJackpotStatus);
  if (!self) co_return;
  // A missing or refused status is passed over quietly: the rows stay as built, with nothing
  // played.
  if (status && status->result == "success") self->ApplyStatus(*status);
  if (self->built.loading) self->built.loading->gameObject()->SetActive(false);
  self->Refit();
}

// Matches by jackpot id. Progress for a series without a row, such as one beyond the first six, is
// ignored; if an id comes twice, the later entry wins.
void JackpotPanel::ApplyStatus(const JackpotStatus& status) {
  for (const JackpotProgress& p : status.mine)
    for (JackpotManager* item : Items())
      if (item->jackpotID == p.id) item->SetProgress(p.played, p.total);
}

// Returns true only when a request was started. While one is under way further taps return false,
// so a double tap cannot send two joins.
bool JackpotPanel::JoinJackpot(JackpotManager& item) {
  if (joining_) return false;
  GameManager* gm = GameManager::Instance();
  if (!gm) return false;
  // Join builds its request from these shared values and not from the row, so they must be written
  // before the routine starts.
  gm->CurrentRounds = item.currentRound;
  gm->TotalRounds = item.totalRound;
  gm->JackpotEntry = item.entry;
  gm->JackpotID = item.jackpotID;
  gm->Winnings = item.winnings;
  joining_ = true;
  StopRoutine(join_);
  join_ = StartRoutine(Join(Handle<JackpotPanel>(this), Handle<JackpotManager>(&item)));
  return true;
}

engine::Routine JackpotPanel::Join(Handle<JackpotPanel> self, Handle<JackpotManager> item) {
  GameManager* gm = GameManager::Instance();
  if (!gm) co_return;
  JsonRequest request;
  request.Add("username", gm->UserName)
      .Add("userid", gm->UserID)
      .Add("JackpotID", gm->JackpotID)
      .Add("Entry", gm->JackpotEntry)
      .Add("Current", gm->CurrentRounds)
      .Add("Total", gm->TotalRounds)
      .Add("Score", gm->Score)
      .Add("Winnings", gm->Winnings);
  std::optional<net::Json> answer =
      co_await kit::Ask(self, "REQ_JOIN_JACKPOT", request, "REQ_JOIN_JACKPOT_RESULT", kit::kAnswerSeconds);
  if (!self) co_return;
  // Cleared before any of the exits below, so the player can try again after a timeout or a
  // refusal.
  self->joining_ = false;
  if (!answer) co_return self->Say("No answer from the server. Please try again.");
  const std::string result = net::GetValueFromKey(*answer, "result");
  // An answer without an id gives an empty text, which matches no row in the loop below.
  const std::string id = answer->contains("jackpotid") ? net::GetValueFromKey(*answer, "jackpotid") : "";
  if (result != "success") {
    // The server says why (already a member, the series is full).
    const std::string message = answer->contains("message") ? net::GetValueFromKey(*answer, "message") : "";
    co_return self->Say(message.empty() ? "You already joined in this Jackpot" : message);
  }
  self->Say("You Joined in Jackpot- " + id);
  for (JackpotManager* row : self->Items())
    if (std::to_string(row->jackpotID) == id) {
      // Only the flag changes, so the row swaps Join for Play and keeps its count without asking
      // the server for the list again.
      row->joined = true;
      row->Refresh();
      break;
    }
  // Joining took the entry from the points.
  if (gm = GameManager::Instance(); gm && item) gm->Points -= static_cast<float>(item->entry);
}

void JackpotPanel::PlayJackpot(JackpotManager& item) {
  GameManager* gm = GameManager::Instance();
  RoomLobby* lobby = RoomLobby::Find();
  if (!gm || !lobby) return;
  // A finished series is refused with a message, and a series of zero matches counts as finished.
  // With 5 of 5 played the match does not start; with 4 of 5 it does.
  if (item.currentRound >= item.totalRound)
    return Say("You already Played Jackpot- " + std::to_string(item.jackpotID) + " \r\n " +
               std::to_string(item.totalRound) + " times.");
  // Tested before the shared values are written, so a tap while the lobby is busy does not change
  // the round or jackpot it is working with.
  if (lobby->stage() != RoomLobby::Stage::Idle) return;
  gm->CurrentRounds = item.currentRound;
  gm->JackpotID = item.jackpotID;
  // The popup is hidden before the lobby takes over, so it does not stay on top of the match being
  // set up.
  gameObject()->SetActive(false);
  lobby->PlayJackpotMatch();
}
