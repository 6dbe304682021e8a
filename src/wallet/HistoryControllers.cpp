// HistoryControllers: requests, answers and the lists' rebuilding.
#include "wallet/HistoryControllers.h"

#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/JsonRequest.h"
#include "engine/Log.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

using engine::GameObject;
using engine::Handle;

// The grid's cell height, also used for placing the leaderboard's three fixed rows, so that these
// keep the same spacing as the scrolled ones.
constexpr float kCell = 150;

// Every row goes at once: hidden now (so the grid skips it), destroyed at the end of the frame.
void ClearRows(GameObject* container) {
  for (GameObject* row : container->children()) {
    row->SetActive(false);
    GameObject::Destroy(row);
  }
}

struct BuiltList {
  Handle<engine::ScrollView> scroll;
  Handle<GameObject> container;
  Handle<engine::Grid> grid;
  Handle<engine::Label> empty;
};

// A scrolled column of rows from `top` (an inset below the design screen's top) down `height`.
BuiltList MakeList(GameObject* panel, float top, float height, const std::string& emptyText) {
  const kit::Theme& t = kit::theme();
  BuiltList l;
  // The node is placed by its centre, hence the half height: an inset of 330 with a height of 1120
  // puts the centre 560 below the 330 line.
  GameObject* view = kit::MakeNode("List", panel, 0, t.Top(top) - height / 2);
  auto* scroll = view->AddComponent<engine::ScrollView>();
  scroll->width = 1000;
  scroll->height = height;
  l.scroll = scroll;
  GameObject* content = scroll->content();
  // The grid lays rows from its origin down: its first cell's centre half a row under the top.
  GameObject* rows = kit::MakeNode("Rows", content, 0, height / 2 - kCell / 2);
  auto* grid = rows->AddComponent<engine::Grid>();
  grid->columns = 1;
  grid->cellWidth = 960;
  grid->cellHeight = kCell;
  l.grid = grid;
  l.container = rows;
  l.empty = kit::MakeLabel(panel, {.name = "Empty", .text = emptyText, .style = kit::TextStyle::Body,
                                   .colour = t.muted, .width = 900, .y = t.Top(top + 120)});
  // Hidden until an answer arrives, so a list still waiting for its records doesn't claim to be
  // empty.
  l.empty->gameObject()->SetActive(false);
  return l;
}

// The record list of "responseData", or null when the answer is not that object.
const net::Json* Records(const net::Json& payload) {
  // The type is checked before find, so an answer that is a bare list or text gives null instead
  // of failing.
  if (!payload.is_object()) return nullptr;
  auto it = payload.find("responseData");
  if (it == payload.end() || !it->is_array()) return nullptr;
  // Points into the payload itself, so it is valid only as long as the payload is.
  return &*it;
}

}  // namespace

// ---- Histories

BuiltHistory HistoryController::Build(GameObject* panel, MenuManager* menu, HistoryKind kind) {
  // Shared by the deposit, withdrawal and game histories, which differ only in the kind they pass.
  // With no panel the result holds empty handles.
  BuiltHistory b;
  if (!panel) return b;
  if (GameObject* line = panel->child("Line")) GameObject::Destroy(line);
  BuiltList list = MakeList(panel, 330, 1120, kind.emptyText);
  auto* controller = panel->AddComponent<HistoryController>();
  controller->menu = menu;
  // The kind is moved from here, so anything needed from the parameter, such as the empty text
  // above, must be read earlier.
  controller->kind = std::move(kind);
  controller->container = list.container;
  controller->grid = list.grid;
  controller->scroll = list.scroll;
  controller->empty = list.empty;
  b.controller = controller;
  b.scroll = list.scroll;
  b.container = list.container;
  b.grid = list.grid;
  b.empty = list.empty;
  if (GameObject* back = panel->child("Back")) b.back = back->GetComponent<engine::Button>();
  if (menu) menu->AddScreen(controller);
  return b;
}

// Subscribes to the answer named in kind, which Build must have stored by then. The callback holds
// a handle instead of a bare this, so an answer that comes after the controller is destroyed is
// dropped.
void HistoryController::Start() {
  listeners_.Listen(kind.answer, [self = Handle<HistoryController>(this)](const net::Json& payload) {
    if (self) self->OnAnswer(payload);
  });
}

// Ends the subscription together with the screen.
void HistoryController::OnDestroy() { listeners_.Clear(); }

// Makes sure the answer handler is in place, then sends the request. When it can't be sent, the
// rows of the last answer stay as they are.
void HistoryController::OnShow() {
  if (listeners_.empty()) Start();  // shown before it started (its answer handler first)
  GameManager* gm = GameManager::Instance();
  auto client = wallet::SocketListeners::Client();
  if (!gm || !client || !client->IsConnected()) {
    engine::LogWarning(std::string("[NET] ") + kind.request + " not sent: no connection to the server");
    return;
  }
  client->Emit(kind.request, JsonRequest().Add("userId", gm->UserID).json());
}

bool HistoryController::OnBack() {
  if (menu) menu->SwitchScreen(2);
  return true;
}

// Checks the answer first and clears the old rows only once a readable list is in hand, so a bad
// answer costs the player nothing already shown. An empty list is readable: it clears the rows and
// shows the empty text.
void HistoryController::OnAnswer(const net::Json& payload) {
  engine::Log(std::string(kind.logLine) + Global::PrintJsonObject(payload));
  const net::Json* records = Records(payload);
  if (!records) {
    engine::LogError(std::string("[NET] ") + kind.answer + " unreadable: no responseData list");
    return;
  }
  if (!container) return;
  ClearRows(container.get());
  for (const net::Json& record : *records) {
    GameObject* row = engine::Instantiate(kind.row, container.get());
    if (!row) continue;
    // Fills the row with the function paired with kind.row, which relies on finding the component
    // that this prefab adds.
    kind.fill(row, record);
    row->SetSiblingIndex(0);  // the last record on top
  }
  // The rows are arranged only after all are in place, since each insertion at the top moves the
  // others: records A, B, C end up as C, B, A.
  if (grid) {
    grid->SetEnabled(true);
    grid->Reposition();
  }
  // Returns to the start of the list, as the old scroll position belonged to rows that are gone.
  if (scroll) scroll->ResetPosition();
  if (empty) empty->gameObject()->SetActive(records->empty());
}

BuiltHistory DepositHistoryController::Build(GameObject* panel, MenuManager* menu) {
  // The braces fill HistoryKind by position: request, answer, log line, empty text, row maker, row
  // filler. The first four are all plain strings, so a swapped pair would still compile.
  return HistoryController::Build(
      panel, menu,
      {"REQ_GET_DEPOSITE_HISTORY", "RES_GET_DEPOSITE_HISTORY", "Response in Deposit History is ", "No deposits yet.",
       [](GameObject* parent) { return DepositHistoryItem::Make(parent); },
       [](GameObject* row, const net::Json& r) {
         // Used without a null check because DepositHistoryItem::Make adds this component to each
         // row it returns; maker and filler must be changed together.
         row->GetComponent<DepositHistoryItem>()->SetData(wallet::ReadPaymentData(r));
       }});
}

BuiltHistory WithdrawHistoryController::Build(GameObject* panel, MenuManager* menu) {
  return HistoryController::Build(
      panel, menu,
      {"REQ_GET_WITHDRAW_HISTORY", "RES_GET_WITHDRAW_HISTORY", "Response in Withdraw History is ",
       "No withdrawals yet.", [](GameObject* parent) { return WithdrawHistoryItem::Make(parent); },
       [](GameObject* row, const net::Json& r) {
         // Withdrawal records go through the same reader as deposits, their fields having the same
         // keys.
         row->GetComponent<WithdrawHistoryItem>()->SetData(wallet::ReadPaymentData(r));
       }});
}

BuiltHistory GameHistoryController::Build(GameObject* panel, MenuManager* menu) {
  return HistoryController::Build(
      panel, menu,
      {"REQ_GET_GAME_HISTORY", "RES_GET_GAME_HISTORY", "Response in Game History is ", "No matches yet.",
       [](GameObject* parent) { return GameHistoryItem::Make(parent); },
       [](GameObject* row, const net::Json& r) {
         row->GetComponent<GameHistoryItem>()->SetData(wallet::ReadGameHistoryData(r));
       }});
}

// ---- Leaderboard

BuiltLeaderboard LeaderBoardController::Build(GameObject* panel, MenuManager* menu) {
  // Makes three fixed rows for the first ranks and a scrolled list for the rest. The controller
  // and the returned struct hold handles to the same widgets.
  BuiltLeaderboard b;
  if (!panel) return b;
  if (GameObject* line = panel->child("Line")) GameObject::Destroy(line);
  const kit::Theme& t = kit::theme();
  auto* controller = panel->AddComponent<LeaderBoardController>();
  controller->menu = menu;
  b.controller = controller;
  GameObject* top = kit::MakeNode("Top", panel, 0, t.Top(400));
  for (int i = 0; i < 3; ++i) {
    GameObject* row = LeaderboardItem::Make(top, "Top" + std::to_string(i + 1));
    // Places the rows at 0, -150 and -300 under the top node, one cell apart.
    row->transform().localPosition.y = -i * kCell;
    if (GameObject* bg = row->child("Bg")) bg->GetComponent<engine::Sprite>()->color = {1, 0.9f, 0.6f, 1};
    // Hidden until OnAnswer has an entry for this rank.
    row->SetActive(false);
    b.topItems[i] = controller->topItems[i] = row->GetComponent<LeaderboardItem>();
  }
  // The top inset is 400 + 450 - 75 = 775, the lower edge of the third fixed row's cell, so the
  // list starts right beneath it.
  BuiltList list = MakeList(panel, 400 + 3 * kCell - kCell / 2, 700, "No prizes won yet: win a match to be first.");
  // MakeList put the text 120 below the list's top. It is moved up to where the fixed rows stand,
  // which are hidden whenever the text is shown.
  list.empty->transform().localPosition.y = t.Top(440);
  controller->container = b.container = list.container;
  controller->grid = b.grid = list.grid;
  controller->scroll = list.scroll;
  controller->empty = list.empty;
  if (menu) menu->AddScreen(controller);
  return b;
}

// As with the histories, the handle makes an answer that outlives the controller harmless to it.
void LeaderBoardController::Start() {
  listeners_.Listen("RES_GET_LEADERBOARD_DATA", [self = Handle<LeaderBoardController>(this)](const net::Json& p) {
    if (self) self->OnAnswer(p);
  });
}

void LeaderBoardController::OnDestroy() { listeners_.Clear(); }

// Subscribes before it sends, so the answer can't arrive unheard. This request carries no user id,
// unlike those of the histories.
void LeaderBoardController::OnShow() {
  if (listeners_.empty()) Start();
  auto client = wallet::SocketListeners::Client();
  if (!client || !client->IsConnected()) {
    engine::LogWarning("[NET] REQ_GET_LEADERBOARD_DATA not sent: no connection to the server");
    return;
  }
  client->Emit("REQ_GET_LEADERBOARD_DATA");
}

// Ranks come from the order of the entries, not from a field in them. The first three fill the
// fixed rows and the others get new rows: with five entries, the list holds ranks 4 and 5.
void LeaderBoardController::OnAnswer(const net::Json& payload) {
  engine::Log("Leaderboard data is " + Global::PrintJsonObject(payload));
  net::Json entries;
  if (payload.is_object() && payload.contains("leaderboardData")) {
    const net::Json& data = payload["leaderboardData"];
    // The list itself, or its JSON text.
    entries = data.is_string() ? net::Json::parse(data.get<std::string>(), nullptr, false) : data;
  }
  if (!entries.is_array()) {
    engine::LogError("[NET] RES_GET_LEADERBOARD_DATA unreadable: leaderboardData is no list");
    return;
  }
  if (!container) return;
  ClearRows(container.get());
  for (size_t i = 0; i < entries.size(); ++i) {
    const wallet::LeaderboardData data = wallet::ReadLeaderboardData(entries[i]);
    const std::string rank = std::to_string(i + 1);
    if (i < 3) {
      if (!topItems[i]) continue;
      topItems[i]->gameObject()->SetActive(true);
      topItems[i]->SetData(rank, data);
      continue;
    }
    // New rows are appended without reordering, so the entries keep the server's order, unlike the
    // histories with their last record on top.
    GameObject* row = LeaderboardItem::Make(container.get());
    row->GetComponent<LeaderboardItem>()->SetData(rank, data);
  }
  // Fixed rows with no entry of their own are hidden rather than left showing an older answer.
  for (size_t i = entries.size(); i < 3; ++i)
    if (topItems[i]) topItems[i]->gameObject()->SetActive(false);
  if (grid) {
    grid->SetEnabled(true);
    grid->Reposition();
  }
  if (scroll) scroll->ResetPosition();
  // Goes by the entries and not by the scrolled rows: with two entries the list below is bare, yet
  // the empty text stays hidden.
  if (empty) empty->gameObject()->SetActive(entries.empty());
}
