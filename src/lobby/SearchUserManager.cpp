// SearchUserManager: the waiting screen, filled from the room manager's pushes.
#include "lobby/SearchUserManager.h"

#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "engine/Bind.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "lobby/MenuManager.h"
#include "lobby/MultiplayerModeSettings.h"
#include "lobby/RoomManager.h"
#include "lobby/ShareCodeManager.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

using engine::GameObject;
using engine::Handle;

const kit::Theme& T() { return kit::theme(); }

// The most seats a screen can show. Build makes this many seat nodes once, and ShowDetail hides
// the ones a two-seat game does not use.
constexpr int kMostSeats = 4;

// Any mode other than quick and arrow reads as "Classic".
std::string ModeTitle(GameMode mode) {
  return mode == GameMode::quick ? "Quick" : mode == GameMode::arrow ? "Arrow" : "Classic";
}

// "1,000": whole rupees with thousands separators.
std::string Thousands(int amount) {
  std::string digits = std::to_string(amount < 0 ? -amount : amount), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits still to be written, this one included, are a
    // multiple of three. For 1000 that is at i = 1, with three left, giving "1,000"; the test on i
    // keeps 100 from becoming ",100".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return amount < 0 ? "-" + out : out;
}

// Seat places for two and four seats, the player's first.
engine::Vec3 SeatPlace(int seats, int seat) {
  // Offsets from the centre of the "Seats" node. The caller keeps seat below seats, since a
  // two-seat table has only two rows and nothing here checks the index.
  static const float two[2][2] = {{-260, 120}, {260, 120}};
  static const float four[4][2] = {{0, 330}, {-300, 60}, {0, -210}, {300, 60}};
  const float(*p)[2] = seats <= 2 ? two : four;
  return {p[seat][0], p[seat][1], 0};
}

}  // namespace

// Builds the whole screen once, switched off, and returns handles to its parts; Show fills it
// later. A null parent gives an empty result and creates nothing.
BuiltSearch SearchUserManager::Build(GameObject* parent, MenuManager* menu) {
  BuiltSearch b;
  if (!parent) return b;
  GameObject* panel = kit::MakeNode("SearchScreen", parent);
  kit::MakeSprite(panel, {.name = "Bg", .sprite = "screen_bg", .width = T().screenWidth, .height = T().screenHeight,
                          .blocksInput = true});
  b.root = panel;
  b.title = kit::MakeLabel(panel, {.name = "Title", .text = "WAITING FOR PLAYERS", .style = kit::TextStyle::Title,
                                   .y = T().Top(150)});
  b.detail = kit::MakeLabel(panel, {.name = "GameDetails", .style = kit::TextStyle::Heading, .width = 960,
                                    .y = T().Top(290)});
  b.timer = kit::MakeLabel(panel, {.name = "Timer", .text = "00:00", .style = kit::TextStyle::Title, .fontSize = 96,
                                   .colour = engine::Color{38.0f / 255, 1, 0, 1}, .y = T().Top(440)});
  // Where the countdown stands, the creator of a private room finds the code to pass on to friends.
  GameObject* code = kit::MakeNode("PrivateRoomID", panel, 0, T().Top(470));
  kit::MakeLabel(code, {.name = "Caption", .text = "ROOM CODE", .style = kit::TextStyle::Caption, .y = 90});
  auto* share = code->AddComponent<ShareCodeManager>();
  share->menu = menu;
  share->joinNumber = kit::MakeLabel(code, {.name = "joinNumber", .style = kit::TextStyle::Value, .fontSize = 60, .y = 20});
  b.shareButton = kit::MakeButton(code, {.name = "ShareButton", .style = kit::Style::Accent, .text = "SHARE CODE",
                                         .width = 420, .height = 96, .fontSize = 34, .y = -80,
                                         .onClick = engine::Bind(share, &ShareCodeManager::OnShare)});
  // Off until ShowCode decides whether the player sees the code or the countdown, which share this
  // area.
  code->SetActive(false);
  b.codeArea = code;
  b.share = share;
  GameObject* seats = kit::MakeNode("Seats", panel, 0, -80);
  for (int i = 0; i < kMostSeats; ++i) {
    GameObject* seat = kit::MakeNode("Seat" + std::to_string(i), seats);
    kit::MakeSprite(seat, {.name = "Frame", .sprite = "panel", .width = 360, .height = 220,
                           .colour = engine::Color{0.15f, 0.2f, 0.5f, 0.85f}});
    // Names, levels and seats are pushed in the same pass, so one index means the same seat in all
    // three. Seat 0 is the player's own: it starts blank, in larger type, and ShowDetail fills it.
    b.names.push_back(kit::MakeLabel(seat, {.name = "Name", .text = i == 0 ? "" : kSearching,
                                            .style = kit::TextStyle::Heading, .fontSize = i == 0 ? 40 : 30,
                                            .width = 330, .y = 30}));
    b.levels.push_back(kit::MakeLabel(seat, {.name = "Level", .style = kit::TextStyle::Caption, .width = 330, .y = -45}));
    b.seats.push_back(seat);
  }
  b.status = kit::MakeLabel(panel, {.name = "Status", .text = kSearching, .style = kit::TextStyle::Body, .width = 960,
                                    .y = T().Bottom(560)});
  b.joined = kit::MakeLabel(panel, {.name = "Joined", .style = kit::TextStyle::Caption, .width = 960,
                                    .y = T().Bottom(480)});
  // Added before the leave button because that button's click is bound to this component.
  auto* screen = panel->AddComponent<SearchUserManager>();
  b.leave = kit::MakeButton(panel, {.name = "Leave", .style = kit::Style::Danger, .text = "LEAVE TABLE", .width = 420,
                                    .y = T().Bottom(330), .onClick = engine::Bind(screen, &SearchUserManager::Exit)});
  b.screen = screen;
  // The screen keeps its own copy of the handles, so it is taken once they are all set; a handle
  // added to b after this line would be missing from the screen.
  screen->built = b;
  panel->SetActive(false);
  if (menu) {
    // The slot is filled only when the menu's list is already long enough. Otherwise Find returns
    // null and Show reports false.
    if (static_cast<int>(menu->allScreens.size()) > kScreenIndex) menu->allScreens[kScreenIndex] = panel;
    menu->AddScreen(screen);
  }
  return b;
}

SearchUserManager* SearchUserManager::Find() {
  MenuManager* m = MenuManager::Instance();
  if (!m || static_cast<int>(m->allScreens.size()) <= kScreenIndex || !m->allScreens[kScreenIndex]) return nullptr;
  return m->allScreens[kScreenIndex]->GetComponent<SearchUserManager>();
}

// Returns false, with nothing changed, when the screen or the room manager is missing. A wait with
// no start time is a room joined outside the table list, so the room manager is told to adopt it.
bool SearchUserManager::Show(const WaitSpec& wait) {
  SearchUserManager* screen = Find();
  RoomManager* rooms = RoomManager::Instance();
  if (!screen || !rooms) return false;
  if (wait.startAtMs == 0) rooms->AdoptRoom();
  // The wait is stored before the switch because OnShow draws from spec; in the other order the
  // screen could show the previous wait's details.
  screen->Begin(wait);
  MenuManager::Instance()->SwitchScreen(kScreenIndex);
  return true;
}

void SearchUserManager::Begin(const WaitSpec& wait) {
  spec = wait;
  waited_ = 0;
  complete_ = false;
}

void SearchUserManager::OnShow() {
  if (MenuManager* m = MenuManager::Instance()) m->DisableHeaderAndFooter();
  ShowDetail();
  ShowCode();
  // Set before ShowPlayers, which announces a full table only when it finds the searching text in
  // place.
  SetStatus(kSearching);
  ShowPlayers(RoomManager::Instance() ? RoomManager::Instance()->roomPlayers() : std::vector<UserInfo>{});
  ShowTimer();
}

void SearchUserManager::OnHide() {
  complete_ = false;
  waited_ = 0;
}

bool SearchUserManager::OnBack() {
  Exit();
  return true;
}

void SearchUserManager::ShowDetail() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (built.detail)
    built.detail->text = ModeTitle(gm->_GameMode) + " > Entry Amount : " + Thousands(gm->RoomStakeMoney);
  // The play type's numeric value serves as the seat count: above 2 lays out four seats, anything
  // else two.
  const int seats = static_cast<int>(gm->_GamePlayType) > 2 ? kMostSeats : 2;
  for (int i = 0; i < kMostSeats && i < static_cast<int>(built.seats.size()); ++i) {
    if (!built.seats[i]) continue;
    // Activity and position are set again at each showing, as the same nodes serve both layouts:
    // seat 1 sits on the right for two seats and on the left for four.
    built.seats[i]->SetActive(i < seats);
    if (i < seats) built.seats[i]->transform().localPosition = SeatPlace(seats, i);
  }
  if (!built.names.empty() && built.names[0]) built.names[0]->text = gm->UserName.empty() ? "You" : gm->UserName;
  if (!built.levels.empty() && built.levels[0]) built.levels[0]->text = "Level " + std::to_string(gm->Level);
}

void SearchUserManager::ShowCode() {
  const GameManager* gm = GameManager::Instance();
  // True only for the one who made a private room. Someone who joined it with a code sees the
  // countdown instead.
  const bool creator = gm && gm->_Wifi == WIFI::privateRoom && gm->isCreateRoom && spec.startAtMs == 0;
  if (built.codeArea) built.codeArea->SetActive(creator);
  // Only the label is hidden. Update goes on counting, so the creator's wait runs out like any
  // other.
  if (built.timer) built.timer->gameObject()->SetActive(!creator);
  if (creator && built.share) built.share->OnShow();
  // A table is left for the list; any other room for home.
  GameObject* label = built.leave ? built.leave->gameObject()->child("Label") : nullptr;
  if (auto* text = label ? label->GetComponent<engine::Label>() : nullptr)
    text->text = spec.startAtMs > 0 ? "LEAVE TABLE" : "LEAVE ROOM";
}

// The list leaves out the player, so seat n shows entry n - 1. Seats past its end are reset, which
// clears someone who left. With two others, seats 1 and 2 are filled, seat 3 is searching and the
// line reads "3 players in the room".
void SearchUserManager::ShowPlayers(const std::vector<UserInfo>& others) {
  for (std::size_t seat = 1; seat < built.names.size(); ++seat) {
    const bool found = seat - 1 < others.size();
    if (built.names[seat]) built.names[seat]->text = found ? others[seat - 1].name : kSearching;
    if (built.levels[seat]) built.levels[seat]->text = found ? "Level " + std::to_string(others[seat - 1].level) : "";
  }
  const std::size_t count = others.size() + 1;
  if (built.joined) built.joined->text = std::to_string(count) + (count == 1 ? " player" : " players") + " in the room";
  // A table's room that is full waits for the countdown, and says so.
  const GameManager* gm = GameManager::Instance();
  // Once the match is loading, the status must keep its loading text. Rooms without a start time
  // have no countdown to wait for, so they are left alone too.
  if (complete_ || !gm || spec.startAtMs == 0 || !built.status) return;
  const bool full = static_cast<int>(count) >= static_cast<int>(gm->_GamePlayType);
  // Only the searching and everyone-here texts replace each other, so a status set for another
  // reason survives a change of players.
  if (full && built.status->text == kSearching) SetStatus(kEveryoneHere);
  if (!full && built.status->text == kEveryoneHere) SetStatus(kSearching);
}

void SearchUserManager::SetStatus(const std::string& text) {
  if (built.status) built.status->text = text;
}

void SearchUserManager::ShowTimer() {
  if (!built.timer) return;
  std::int64_t seconds = 0;
  if (spec.startAtMs > 0) {
    // Worked out afresh from the device clock, so slow or missed frames do not make a table's
    // countdown drift.
    seconds = CountdownSeconds(spec.startAtMs - engine::EpochMillis());
  } else {
    const float left = spec.waitSeconds - waited_;
    // Rounds up, so the display reaches zero only when the wait is practically over: 29.2 seconds
    // left gives 30.199 and shows 30, and 0.5 left shows 1.
    seconds = left <= 0 ? 0 : static_cast<std::int64_t>(left + 0.999f);
  }
  built.timer->text = CountdownText(seconds);
  built.timer->color = CountdownIsRed(seconds) ? engine::Color{1, 0.2f, 0.2f, 1} : engine::Color{38.0f / 255, 1, 0, 1};
}

void SearchUserManager::Update() {
  ShowTimer();
  // A table's wait has no timeout here; its end belongs to the room manager's countdown. The rest
  // is for the other rooms, which are given up after waitSeconds.
  if (complete_ || spec.startAtMs > 0) return;
  waited_ += engine::Time::deltaTime();
  if (waited_ < spec.waitSeconds) return;
  engine::Log("[ROOM] nobody came in " + std::to_string(static_cast<int>(spec.waitSeconds)) + " s");
  if (RoomManager* rooms = RoomManager::Instance()) {
    // The leave request is built from the app's room state, which ResetJoin forgets, so leaving
    // has to come first.
    rooms->LeaveRoom();
    rooms->ResetJoin();
  }
  Hide();
  if (MenuManager* m = MenuManager::Instance()) {
    m->SwitchScreen(0);
    m->On_MessagePanel(kNoPlayers);
  }
}

// Called when the match is certain. The flag makes a second call harmless, where it would
// otherwise deduct the fee again and schedule a second start. It also stops the timeout in Update
// and makes Exit do nothing.
void SearchUserManager::Complete() {
  if (complete_) return;
  complete_ = true;
  SetStatus(kLoading);
  // The server charged a private room's fee when it seated the match; the balance shown follows.
  if (GameManager* gm = GameManager::Instance(); gm && gm->_Wifi == WIFI::privateRoom)
    gm->Points -= static_cast<float>(gm->RoomStakeMoney);
  // Disabled while the loading text shows; the back action is covered by Exit's own check.
  if (built.leave) built.leave->isEnabled = false;
  Invoke(engine::Bind(this, &SearchUserManager::StartGame), kStartSeconds);
}

void SearchUserManager::StartGame() {
  // Enabled again so that the button works if this screen is shown for another wait.
  if (built.leave) built.leave->isEnabled = true;
  if (GameManager* gm = GameManager::Instance()) {
    engine::Log("SearchManager--ConC");
    gm->joinedRoomPlayTime = gm->selectedPlayTime;
    engine::Log("[ROOM] starting the match of room " + std::to_string(gm->RoomID) + " with " +
                std::to_string(gm->Users.size()) + " players");
    // The list only grows here, to one entry per seat, so longer lists and names already present
    // are kept. Entry 0 is then the player's own name, unless that is empty.
    if (gm->playerNames.size() < static_cast<std::size_t>(gm->_GamePlayType))
      gm->playerNames.resize(static_cast<std::size_t>(gm->_GamePlayType));
    if (!gm->playerNames.empty() && !gm->UserName.empty()) gm->playerNames[0] = gm->UserName;
  }
  MenuManager* m = MenuManager::Instance();
  auto* mode = m && m->MultiplayerModePanel ? m->MultiplayerModePanel->GetComponent<MultiplayerModeSettings>() : nullptr;
  // The mode panel starts the game when it exists; without it the game scene is loaded directly.
  if (mode) mode->OnStartGame();
  else engine::SceneManager::Load("GameScene");
}

void SearchUserManager::Exit() {
  if (complete_) return;
  if (RoomManager* rooms = RoomManager::Instance()) rooms->CancelWaiting();
  // Cancelling brings the lobby back and may already have closed this screen, so it is hidden only
  // if still shown. Without a room manager this is what closes it.
  if (shown()) Hide();
}
