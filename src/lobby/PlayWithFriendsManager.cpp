// PlayWithFriendsManager and PrivateJoinManager: the private-room panels' checks and requests.
#include "lobby/PlayWithFriendsManager.h"

#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "lobby/MenuManager.h"
#include "lobby/PrivateRoom.h"
#include "lobby/RoomLobby.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"
#include "lobby/kit/Pieces.h"

namespace {

using engine::GameObject;
using engine::Handle;

// Shared by the two seat toggles, and different from the tab bar's group 30 so that choosing a
// side and choosing a seat count stay separate choices.
constexpr int kSeatGroup = 31;
constexpr const char* kCodeAgain = "Please input the Room Code again.";

// The menu is held by a handle, so a message for a menu that has gone is dropped.
void Say(const Handle<MenuManager>& menu, const std::string& text) {
  if (menu) menu->On_MessagePanel(text);
}

}  // namespace

// ---- Asking for a room by its code

bool RoomCodeScreen::AskRoomByCode(const std::string& code, bool quietOnShortCode) {
  // asking_ is tested before the code, so a tap during a request does nothing, not even show a
  // message.
  if (asking_) return false;
  // Seven characters or fewer leave nothing after the drawn digits. The quiet flag covers this
  // case only: a long enough code with an unreadable tail, such as "1234567ab", still gets the
  // message below.
  if (code.size() <= private_room::kDrawnDigits) {
    if (!quietOnShortCode) Say(menuManager, kCodeAgain);
    return false;
  }
  std::optional<int> roomId = private_room::RoomIdOfCode(code);
  if (!roomId) {
    Say(menuManager, kCodeAgain);
    return false;
  }
  if (GameManager* gm = GameManager::Instance()) gm->RoomID = *roomId;
  // Set before the routine starts, so that a second tap is refused from here on. AskRoomInfo
  // clears it when the wait ends, with or without an answer.
  asking_ = true;
  StartRoutine(AskRoomInfo(Handle<RoomCodeScreen>(this), *roomId));
  return true;
}

// A static coroutine with a handle to the screen instead of a member using `this`: the screen may
// be destroyed during the wait, and the handle then tests false. The arguments and the request
// live in the coroutine's frame, so they last through the wait.
engine::Routine RoomCodeScreen::AskRoomInfo(Handle<RoomCodeScreen> self, int roomId) {
  JsonRequest request;
  request.Add("roomID", roomId);
  std::optional<private_room::RoomInfo> info = co_await kit::Ask(
      self, "REQ_ROOM_INFO", request, "REQ_ROOM_INFO_RESULT", kit::kAnswerSeconds, private_room::ReadRoomInfo);
  if (!self) co_return;
  // Cleared before any of the exits below, so that the player can ask again after no answer, a
  // closed room or a missing GameManager.
  self->asking_ = false;
  GameManager* gm = GameManager::Instance();
  if (!gm) co_return;
  if (!info) co_return Say(self->menuManager, "No answer from the server. Please try again.");
  // Besides telling an open room from a closed one, this writes the room's mode, stake and seat
  // count into the app state, which is why it comes before the join.
  if (!private_room::ApplyRoomInfo(*gm, *info)) {
    // No open room has this id (none made, started, or full): the player stays to type again.
    engine::Log("[ROOM] no open private room " + std::to_string(roomId));
    co_return Say(self->menuManager, "This room is not open: it is full, has started, or the code is wrong.");
  }
  if (RoomLobby* lobby = RoomLobby::Find()) lobby->JoinPrivateRoom(roomId);
}

// ---- The private-room panel

BuiltPlayWithFriends PlayWithFriendsManager::Build(MenuManager* menu, bool createOnly) {
  BuiltPlayWithFriends b;
  // createOnly picks which of the menu's panels is filled. Without a menu there is no panel, and
  // the function returns empty handles.
  GameObject* panel = menu ? (createOnly ? menu->CreateRoomPanel.get() : menu->PlayWithFriendsPanel.get()) : nullptr;
  const kit::BuiltModal modal = kit::RefillModal(panel);
  if (!modal.body) return b;
  GameObject* body = modal.body->gameObject();
  auto* screen = modal.root->AddComponent<PlayWithFriendsManager>();
  screen->menuManager = menu;
  screen->createOnly_ = createOnly;
  b.screen = screen;
  // Each callback in this function holds the screen by handle and tests it, or is bound to it. The
  // create-only panel gets no tabs, so OnCreatePanel and OnJoinPanel test tabs.root before using
  // them.
  if (!createOnly)
    b.tabs = kit::MakeTabBar(body, {.name = "Tabs", .tabs = {"CREATE ROOM", "JOIN ROOM"}, .group = 30,
                                    .tabWidth = 380, .tabHeight = 100, .fontSize = 32,
                                    .onSelect = [s = Handle<PlayWithFriendsManager>(screen)](int i) {
                                      if (!s) return;
                                      if (i == 0) s->OnCreatePanel();
                                      else s->OnJoinPanel();
                                    }});

  GameObject* create = kit::MakeColumn(body, {.name = "CreateRoomPanel", .spacing = 28})->gameObject();
  kit::MakeLabel(create, {.name = "SeatsCaption", .text = "PLAYERS", .style = kit::TextStyle::Caption});
  GameObject* seats = kit::MakeRow(create, {.name = "Seats", .spacing = 24})->gameObject();
  // Starts chosen, matching the two seats that ResetForPrivateRoom sets. Both toggles act only
  // when turned on; otherwise the one being turned off could write its own seat count over the new
  // one.
  b.twoPlayers = kit::MakeChoice(seats, {.name = "twoPlayers", .text = "2 PLAYERS", .group = kSeatGroup, .value = true,
                                         .width = 300, .height = 96, .fontSize = 32,
                                         .onChange = [s = Handle<PlayWithFriendsManager>(screen)](bool on) {
                                           if (s && on) s->Select_TwoPlayer();
                                         }});
  b.fourPlayers = kit::MakeChoice(seats, {.name = "fourPlayers", .text = "4 PLAYERS", .group = kSeatGroup,
                                          .width = 300, .height = 96, .fontSize = 32,
                                          .onChange = [s = Handle<PlayWithFriendsManager>(screen)](bool on) {
                                            if (s && on) s->Select_FourPlayer();
                                          }});
  seats->GetComponent<engine::Layout>()->Reposition();
  b.inputEntry = kit::MakeInput(create, {.name = "inputEntry", .placeholder = "Entry fee (PKR, 10 or more)",
                                         .characterLimit = 7, .validation = engine::Input::Validation::Integer,
                                         .width = 640, .height = 96});
  // The prize line follows the typing: every change of the fee works it out again.
  b.inputEntry->onChange.push_back([s = Handle<PlayWithFriendsManager>(screen)] {
    if (s) s->ShowPrize();
  });
  b.prize = kit::MakeLabel(create, {.name = "Prize", .text = "", .style = kit::TextStyle::Caption, .width = 760});
  b.create = kit::MakeButton(create, {.name = "Create", .style = kit::Style::Primary, .text = "CREATE ROOM",
                                      .width = 460, .height = 110, .fontSize = 36,
                                      .onClick = engine::Bind(screen, &PlayWithFriendsManager::OnCreatePrivateRoom)});
  // Layouts are placed from the inside out: the seat row, this column, the body, then the modal.
  // Each step needs the size of what it holds.
  create->GetComponent<engine::Layout>()->Reposition();
  b.CreateRoomPanel = create;

  if (!createOnly) {
    GameObject* join = kit::MakeColumn(body, {.name = "JoinRoomPanel", .spacing = 28})->gameObject();
    kit::MakeLabel(join, {.name = "CodeCaption", .text = "YOUR FRIEND'S ROOM CODE", .style = kit::TextStyle::Caption});
    b.inputRoomCode = kit::MakeInput(join, {.name = "inputRoomCode", .placeholder = "Room code", .characterLimit = 20,
                                            .validation = engine::Input::Validation::Integer, .width = 640, .height = 96});
    b.join = kit::MakeButton(join, {.name = "Join", .style = kit::Style::Primary, .text = "JOIN ROOM", .width = 460,
                                    .height = 110, .fontSize = 36,
                                    .onClick = engine::Bind(screen, &PlayWithFriendsManager::OnJoinPrivateRoom)});
    join->GetComponent<engine::Layout>()->Reposition();
    // Hidden before the body is laid out, so that the panel is first fitted to the create side
    // alone.
    join->SetActive(false);
    b.JoinRoomPanel = join;
  }
  modal.body->Reposition();
  kit::FitModal(modal);
  screen->modal_ = modal;
  // This is a copy, so it is taken once all the handles are filled in. A handle set in b after
  // this line would reach the caller but not the screen's own methods.
  screen->built = b;
  if (menu) menu->AddScreen(screen);
  return b;
}

// Run after anything that changes the height of the content. Before Build has stored modal_ it
// does nothing.
void PlayWithFriendsManager::Refit() {
  if (!modal_.body) return;
  modal_.body->Reposition();
  kit::FitModal(modal_);
}

// The reset comes first because the calls after it read or overwrite what it sets.
// Select_TwoPlayer is called directly as well as through the toggle, so the seat count and prize
// line are right even if the toggle was already on. A fee typed earlier stays in its field, and
// its prize is shown again.
void PlayWithFriendsManager::OnShow() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  private_room::ResetForPrivateRoom(*gm);
  gm->isCreateRoom = false;
  OnCreatePanel();
  if (built.twoPlayers) built.twoPlayers->Set(true);
  Select_TwoPlayer();
}

// Reached both from the tab and from OnShow. The tab is moved only when another one is selected,
// so either way the tab and the visible column end up agreeing.
void PlayWithFriendsManager::OnCreatePanel() {
  if (built.tabs.root && built.tabs.selected() != 0) built.tabs.Select(0);
  if (built.CreateRoomPanel) built.CreateRoomPanel->SetActive(true);
  if (built.JoinRoomPanel) built.JoinRoomPanel->SetActive(false);
  Refit();
}

void PlayWithFriendsManager::OnJoinPanel() {
  if (built.tabs.root && built.tabs.selected() != 1) built.tabs.Select(1);
  if (built.CreateRoomPanel) built.CreateRoomPanel->SetActive(false);
  if (built.JoinRoomPanel) built.JoinRoomPanel->SetActive(true);
  Refit();
}

// The seat count is written first because ShowPrize reads it back from the app state.
void PlayWithFriendsManager::Select_TwoPlayer() {
  if (GameManager* gm = GameManager::Instance()) gm->_GamePlayType = GamePlayType::two;
  ShowPrize();
}

void PlayWithFriendsManager::Select_FourPlayer() {
  if (GameManager* gm = GameManager::Instance()) gm->_GamePlayType = GamePlayType::four;
  ShowPrize();
}

// Only a preview; nothing is stored. With a commission of 10, a fee of 100 shows 180 for two seats
// (100 x 90 x 2 / 100), and 200 and 120 for four.
void PlayWithFriendsManager::ShowPrize() {
  const GameManager* gm = GameManager::Instance();
  if (!gm || !built.prize || !built.inputEntry) return;
  const std::string& typed = built.inputEntry->value;
  std::optional<int> fee = typed.empty() || typed.size() > 7 ? std::nullopt : std::optional<int>(std::stoi(typed));
  std::string text;
  // Below the minimum the text stays empty, which hides the line, so a half-typed fee such as "5"
  // shows no prize.
  if (fee && *fee >= private_room::kMinimumFee) {
    const private_room::Prizes p = private_room::PrizesFor(*fee, gm->_GamePlayType, gm->Commission);
    text = gm->_GamePlayType == GamePlayType::two
               ? "Prize: PKR " + std::to_string(p.win)
               : "Prizes: 1st PKR " + std::to_string(p.fourFirst) + ", 2nd PKR " + std::to_string(p.fourSecond);
  }
  built.prize->text = text;
  // The line takes room only while it says something.
  if (built.prize->gameObject()->activeSelf() != !text.empty()) {
    // Reached only when the line appears or disappears, so typing that merely changes the amount
    // causes no new layout. The column is placed before Refit measures the panel around it.
    built.prize->gameObject()->SetActive(!text.empty());
    if (auto* column = built.CreateRoomPanel ? built.CreateRoomPanel->GetComponent<engine::Layout>() : nullptr)
      column->Reposition();
    Refit();
  }
}

void PlayWithFriendsManager::OnCreatePrivateRoom() {
  GameManager* gm = GameManager::Instance();
  RoomLobby* lobby = RoomLobby::Find();
  // Any stage but Idle means the lobby is already busy, so a repeated tap cannot ask for a second
  // room.
  if (!gm || !built.inputEntry || !lobby || lobby->stage() != RoomLobby::Stage::Idle) return;
  const std::string refusal = private_room::FeeRefusal(built.inputEntry->value, gm->Points);
  if (!refusal.empty()) return Say(menuManager, refusal);
  gm->_Wifi = WIFI::privateRoom;
  // The fee has passed FeeRefusal, so it is digits with at most blanks around them; stoi skips
  // leading blanks and stops at trailing ones. The stake and prizes are in the app state before
  // the lobby is asked to create the room.
  private_room::ApplyCreateChoice(*gm, std::stoi(built.inputEntry->value));
  lobby->CreatePrivateRoom();
}

void PlayWithFriendsManager::OnJoinPrivateRoom() {
  if (!built.inputRoomCode) return;
  AskRoomByCode(built.inputRoomCode->value, false);
}

// ---- The join-only panel

BuiltPrivateJoin PrivateJoinManager::Build(MenuManager* menu) {
  BuiltPrivateJoin b;
  // Unlike the larger panel, the modal is not kept: the content of this one does not change after
  // Build, so it is fitted once.
  const kit::BuiltModal modal = kit::RefillModal(menu ? menu->JoinRoomPanel.get() : nullptr);
  if (!modal.body) return b;
  GameObject* body = modal.body->gameObject();
  auto* screen = modal.root->AddComponent<PrivateJoinManager>();
  screen->menuManager = menu;
  b.screen = screen;
  kit::MakeLabel(body, {.name = "CodeCaption", .text = "YOUR FRIEND'S ROOM CODE", .style = kit::TextStyle::Caption});
  b.PrivateRoomValue = kit::MakeInput(body, {.name = "PrivateRoomValue", .placeholder = "Room code", .characterLimit = 20,
                                             .validation = engine::Input::Validation::Integer, .width = 640, .height = 96});
  b.join = kit::MakeButton(body, {.name = "Join", .style = kit::Style::Primary, .text = "JOIN ROOM", .width = 460,
                                  .height = 110, .fontSize = 36, .onClick = engine::Bind(screen, &PrivateJoinManager::Join)});
  modal.body->Reposition();
  kit::FitModal(modal);
  screen->built = b;
  if (menu) menu->AddScreen(screen);
  return b;
}

void PrivateJoinManager::OnShow() {
  if (GameManager* gm = GameManager::Instance()) {
    private_room::ResetForPrivateRoom(*gm);
    gm->isCreateRoom = false;
  }
}

void PrivateJoinManager::Join() {
  if (!built.PrivateRoomValue) return;
  // Quiet for a short code, while the larger panel passes false and tells the player.
  AskRoomByCode(built.PrivateRoomValue->value, true);
}
