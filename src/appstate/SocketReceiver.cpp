// The jackpot score list: rows built from the prototype, then the winners panel shown.
#include "appstate/SocketReceiver.h"

#include "appstate/Global.h"
#include "appstate/SocketManager.h"
#include "engine/Log.h"
#include "engine/Widgets.h"

namespace {

// A child that is absent or carries no Label is passed over silently, so a prototype without one
// of the columns still gives a row with the others filled.
void SetLabel(engine::GameObject* row, std::string_view path, std::string text) {
  engine::GameObject* target = row->child(path);
  engine::Label* label = target ? target->GetComponent<engine::Label>() : nullptr;
  if (label) label->text = std::move(text);
}

struct WinnerRow {
  int jackpotid = 0;
  std::string username, entry;
  int score = 0;
};

// Reads one element of "jackpotInfos"; a missing key or wrong form throws and ends the handler.
WinnerRow ReadWinner(const net::Json& item) {
  WinnerRow row;
  row.jackpotid = Global::ParseInt(net::JsonToString(item, "jackpotid"));
  net::JsonToString(item, "userid");  // read as the list carries it; not shown
  row.username = net::JsonToString(item, "username");
  row.entry = net::JsonToString(item, "entry");
  row.score = Global::BareInt(item, "score");
  return row;
}

}  // namespace

void SocketReceiver::Awake() { ClaimSingleton(); }

void SocketReceiver::Start() { StartRoutine(SubscribeLater(engine::Handle<SocketReceiver>(this))); }

// Static and given a handle instead of using this, because the receiver can be destroyed during
// the wait; self must be tested after the wait before any member is touched.
engine::Routine SocketReceiver::SubscribeLater(engine::Handle<SocketReceiver> self) {
  co_await engine::WaitSeconds(0.5f);
  if (!self) co_return;
  SocketManager* manager = SocketManager::Instance();
  auto socket = manager ? manager->GetSocketIOComponent() : nullptr;
  if (!socket) {
    engine::LogWarning("[NET] SocketReceiver: no Socket.IO client to register with");
    co_return;
  }
  // Keeping a share of the client lets OnDestroy unregister from this same client even after
  // SocketManager has dropped its own share.
  self->socket_ = socket;
  // The handler resolves the handle at every event, so an event arriving after the receiver is
  // gone does nothing.
  self->handler_ = socket->On("REQ_JACKPOT_SCORELIST", [self](const net::Json& data) {
    if (SocketReceiver* receiver = self.get()) receiver->OnJackpotScoreList(data);
  });
}

void SocketReceiver::OnDestroy() {
  // Both members are set together once the wait is over; a receiver destroyed within its first
  // half second has neither and skips Off.
  if (socket_ && handler_) socket_->Off("REQ_JACKPOT_SCORELIST", handler_);
  socket_.reset();
}

// Runs for every list, so links from the scene take precedence and an empty one is looked up again
// each time.
void SocketReceiver::FindLinks() {
  if (!jackpotWinPanel) jackpotWinPanel = engine::GameObject::Find(kPanelPath);
  if (!jackpotwinTrans) jackpotwinTrans = engine::GameObject::Find(kGridPath);
}

void SocketReceiver::OnJackpotScoreList(const net::Json& data) {
  FindLinks();
  engine::Log("JackpotWinners : " + Global::PrintJsonObject(data));
  if (net::JsonToString(data, "result") != "success") return;

  engine::Log("------------ JackpotWinners -------------" + Global::PrintJsonObject(data));
  // The loop follows the server's count, not the size of jackpotInfos. A count of 0 adds no rows,
  // yet the panel is still shown.
  const int length = Global::BareInt(data, "length");
  engine::GameObject* grid = jackpotwinTrans.get();
  for (int i = 0; i < length; ++i) {
    // Read before building, so a malformed element leaves no half-filled row behind.
    WinnerRow winner = ReadWinner(net::Item(net::Field(data, "jackpotInfos"), static_cast<std::size_t>(i)));
    // Tested after the read, so a malformed element ends the handler even when no row could be
    // built.
    if (!grid || !winnerItem) continue;
    engine::GameObject* row = engine::Instantiate(winnerItem, grid);
    if (!row) continue;
    // The name is the index within this list, so it repeats across lists and does not identify a
    // row among those kept from earlier ones.
    row->SetName(std::to_string(i));
    // With jackpotid 12 and entry "50" the row shows "Jackpot- 12" and "PKR 50".
    SetLabel(row, "jackpotid", "Jackpot- " + std::to_string(winner.jackpotid));
    SetLabel(row, "name", winner.username);
    SetLabel(row, "won/value", "PKR " + winner.entry);
    SetLabel(row, "score/value", std::to_string(winner.score));
  }
  if (length > 0 && (!grid || !winnerItem)) engine::LogWarning("[NET] Jackpot winners: no grid or row prototype linked");
  // One layout pass after the loop places all the new rows together.
  if (grid)
    if (auto* layout = grid->GetComponent<engine::Grid>()) layout->Reposition();
  if (jackpotWinPanel) jackpotWinPanel->SetActive(true);
}

void SocketReceiver::DelayCloseJackpotWin() {
  if (jackpotWinPanel) jackpotWinPanel->SetActive(false);
}
