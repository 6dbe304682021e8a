// RoomManager: the lobby's paid tables and the way into a table's match: the server's table list
// with each table's countdown, the join (room check, creation, join), the room's pushes while the
// player waits, and the match's start when the table's countdown ends.
//
// Only the server's counts of joined players are shown. A table that starts with nobody else in
// it becomes, when the server's settings allow computer players (EnableBot 1), a free match
// against the computer on the device, said so in one line before it starts; no money moves.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appstate/Enums.h"
#include "appstate/JsonRequest.h"
#include "appstate/Records.h"
#include "engine/Singleton.h"
#include "lobby/kit/AnswerReader.h"
#include "net/Json.h"
#include "net/SocketIOClient.h"

class GameManager;

// ---- Pure rules (tested on their own)

// One table of the server's list, as the lobby keeps it.
struct LobbyTable {
  std::int64_t id = 0;
  std::string title;
  int entry = 0;    // entry fee, whole rupees
  int seats = 2;    // 2 or 4
  int winners = 0;  // the filter's code: 0 two seats, 1..3 prize places of four seats
  std::string prize;  // the prize shown ("display_price")
  float win2 = 0, win4_1 = 0, win4_2 = 0, win4_3 = 0;
  // The table's start in the device's clock (epoch seconds) and its period in seconds.
  std::int64_t startSeconds = 0, intervalSeconds = 0;
  GameMode mode = GameMode::classic;
  bool modeGiven = false;  // the server named the table's mode
  // The prize of first place: the two-seat prize, or the first of four seats.
  float win() const { return win4_1 > 0 ? win4_1 : win2; }
};

// "REQ_TOURNAMENT_RESULT". Not success: no tables (the lobby says none are offered). A table of
// interval 0 is left out. The device clock's offset from "server_time" is taken out of each
// table's start, so that a device whose clock is off still counts down to the server's start.
struct TableListAnswer {
  bool success = false;
  std::vector<LobbyTable> tables;
};
TableListAnswer ReadTableList(kit::AnswerReader& r);
// The same with the device's clock given (epoch seconds), for tests.
TableListAnswer ReadTableListAt(kit::AnswerReader& r, std::int64_t deviceNowSeconds);

// Milliseconds from nowMs (device epoch) to the table's next start; in (0, interval].
std::int64_t MillisToStart(const LobbyTable& table, std::int64_t nowMs);
// Whole seconds a countdown shows with `millis` left: 199 from 200000 down to 199001 ms.
std::int64_t CountdownSeconds(std::int64_t millis);
// "03:19": minutes and seconds, each two digits.
std::string CountdownText(std::int64_t seconds);
// The last ten seconds count down in red.
bool CountdownIsRed(std::int64_t seconds);
// "REQ_TOURNAMENT_MEMBERS": table id → the server's count of joined players.
std::vector<std::pair<std::int64_t, int>> ReadJoinedCounts(kit::AnswerReader& r);
// "REQ_USERLIST_ROOM_RESULT": the room id and its players in the server's order.
struct RoomUserList {
  std::int64_t roomId = 0;
  std::vector<UserInfo> users;
  std::vector<std::string> photos;  // each player's picture address ("" when none), as users
};
RoomUserList ReadRoomUserList(kit::AnswerReader& r);

// REQ_CREATE_ROOM_RESULT and REQ_CHECK_ROOMS_RESULT: "result" and "roomID"; an optional "message".
struct RoomAnswer {
  std::string result, message;
  int roomId = 0;
};
RoomAnswer ReadRoomAnswer(kit::AnswerReader& r);
// What the player reads of a refused creation: the server's words, or the lobby's own text of a
// short balance when the server said nothing or spoke of coins.
std::string CreateRefusalText(const RoomAnswer& answer);
// What the player reads of a refused join: the server's words, else "Not enough money!".
std::string JoinRefusalText(const kit::ResultAnswer& answer);

// The room requests, from the app state's choices (tables, private rooms and jackpots alike).
// A private room's title is its creator's drawn digits (PrivateRoomId); a table's names its maker.
JsonRequest CheckRoomsRequest(const GameManager& gm);
JsonRequest CreateRoomRequest(const GameManager& gm);
JsonRequest JoinRoomRequest(const GameManager& gm);
JsonRequest LeaveRoomRequest(const GameManager& gm);

class SearchUserManager;

// On "UI Root/Camera/MenuManager/RoomManager", one per menu scene (Instance). Its handlers are
// registered when it starts and go with it.
class RoomManager : public engine::Singleton<RoomManager> {
 public:
  // The texts the player reads.
  static constexpr const char* kNoTables = "Sorry ! \r\n No Created Tournaments now";
  static constexpr const char* kAlreadyJoined = "You already joined in Tournament.";
  static constexpr const char* kInsufficient = "Insufficient coins. Try a lower entry game or top up your wallet.";
  static constexpr const char* kWaitNextStart = "You should wait for next \r\n refresh time.";
  static constexpr const char* kNotEnoughMoney = "Not enough money!";
  static constexpr const char* kSomethingWrong = "Something Is Wrong \r\n Please Reopen Game Again";
  static constexpr const char* kNoPlayer = "No any player online yet.";
  static constexpr const char* kComputerMatch = "No opponent came: this match against the computer is free.";
  static constexpr const char* kTableGone = "This table is no longer offered.";
  static constexpr const char* kConnectionLost = "The connection was lost: your seat at the table was given up.";
  static constexpr const char* kOthersLeft = "The other players left the table: the match will not start.";
  // The list is asked for again this often while the lobby or the search screen shows.
  static constexpr float kRefreshSeconds = 30;
  // Until the first list came, it is asked for this often.
  static constexpr float kFirstListRetrySeconds = 3;
  // The board opens this long after the table's start, so that the server has seated the match.
  static constexpr std::int64_t kStartMarginMs = 1000;
  // How long the computer match's line shows before the board opens.
  static constexpr float kNoticeSeconds = 2.5f;

  // Where a join stands. Idle → Checking (room check sent) → Creating (no open room: one is made)
  // → Joining (join sent) → InRoom (the server took the player in) → Starting (the board loads).
  enum class Stage { Idle, Checking, Creating, Joining, InRoom, Starting };

  // The last good table list (a malformed one leaves it standing), in the server's order.
  const std::vector<LobbyTable>& tables() const { return tables_; }
  // The server's count of joined players of a table, when it gave one.
  std::optional<int> JoinedCount(std::int64_t tableId) const;
  // Whether the last list answer was a success (false: "no tables" is shown).
  bool listOffered() const { return listOffered_; }
  // The list came at least once.
  bool listArrived() const { return listArrived_; }
  Stage stage() const { return stage_; }
  // The table joined or being joined (0: none).
  std::int64_t joinedTable() const { return joinedTable_; }
  const LobbyTable* Table(std::int64_t id) const;
  // The other players of the room, as the server listed them.
  const std::vector<UserInfo>& roomPlayers() const { return roomPlayers_; }
  // Requests sent, by event (tests and the log).
  int Sent(const std::string& event) const;
  // Called after every change the list screen shows (new list, counts, join stage).
  std::function<void()> onChanged;
  // The waiting screen, set by its builder.
  engine::Handle<SearchUserManager> search;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

  // ---- Operations (buttons and other screens)
  // Leaves any room and asks for the tables (the lobby calls it each time it shows).
  void OnPlayOnlineRoom();
  // The lobby opened for classic or quick tables, or for practice.
  void PlayGameOnline();
  void PlayGameSpeedMode();
  // A practice match against the computer with this many seats, on the device, free.
  void PlayPracticeMode(int seats);
  // The player taps JOIN on a table. Refused with a message while a join is under way or done,
  // or when the points do not cover the fee; else the room check goes out (once per tap).
  void JoinTournament(std::int64_t tableId);
  // The room requests, with the app state's choices (the mode panel's hooks call the first two).
  void Check_Match_Way();
  void CreateRoom();
  void Join_Room();
  void LeaveRoom();
  // The player gives up waiting: the room is left and the lobby shows again.
  void CancelWaiting();
  // Another screen joins a room itself (private rooms, jackpots; RoomLobby): from the join's
  // request on, the room's pushes go to the search screen and this manager's own answers to room
  // checks, creations and joins stay unhandled (it sent none).
  void AdoptRoom();
  // Whether the room waited in was joined by another screen (see AdoptRoom).
  bool adopted() const { return adopted_; }
  // Back to idle: the join's state and the app's room state forgotten (no request sent).
  void ResetJoin();

 private:
  void Listen(const char* event, void (RoomManager::*handler)(const net::Json&));
  void Emit(const std::string& event, const net::Json& payload);
  void Message(const std::string& text) const;
  void Changed();
  void OnTables(const net::Json& p);
  void OnMembers(const net::Json& p);
  void OnClickedMember(const net::Json& p);
  void OnCheckResult(const net::Json& p);
  void OnCreateResult(const net::Json& p);
  void OnJoinResult(const net::Json& p);
  void OnEnterResult(const net::Json& p);
  void OnUserList(const net::Json& p);
  void OnLeaveResult(const net::Json& p);
  void OnGameEnd(const net::Json& p);
  void AskForTables();
  void ShowLobby();
  void ApplyTable(GameManager& gm, const LobbyTable& table) const;
  void ReportBeforePlay(GameManager& gm);
  // The joined table's countdown ended: the match starts, or the computer match, or nothing.
  void OnTableStart();
  void StartComputerMatch();
  // The join ended without a match: the search screen closes and the lobby (home for an adopted
  // room) shows `message`.
  void GiveUp(const std::string& message, bool leave);

  std::shared_ptr<net::SocketIOClient> socket_;
  std::vector<std::pair<std::string, net::HandlerId>> handlers_;
  std::vector<LobbyTable> tables_;
  std::vector<std::pair<std::int64_t, int>> counts_;
  std::vector<UserInfo> roomPlayers_;
  std::vector<std::pair<std::string, int>> sent_;
  Stage stage_ = Stage::Idle;
  std::int64_t joinedTable_ = 0;
  std::int64_t startAtMs_ = 0;  // device epoch of the joined table's start
  bool listOffered_ = false, listArrived_ = false, reported_ = false, wasConnected_ = false, adopted_ = false;
  float sinceRefresh_ = 0;
};
