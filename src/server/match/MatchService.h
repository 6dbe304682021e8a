// The server side of match entry and online play: the lobby's tables, rooms and private rooms,
// jackpots, every running match's referee, presence, chat and emoji, and settlement through the
// ledger. Runs on one thread (the server's handler thread); all time comes from the Clock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/Json.h"
#include "rules/RandomSource.h"
#include "server/match/JackpotBook.h"
#include "server/match/MatchPorts.h"
#include "server/match/MatchSettings.h"
#include "server/match/Room.h"

namespace server::match {

class MatchService {
 public:
  MatchService(MatchSettings settings, const Clock& clock, Outbox& out, MoneyPort& money, MatchJournal& journal,
               rules::RandomSource& dice);
  ~MatchService();

  // Refereed matches write their history entries here (none when never set).
  void SetHistory(MatchHistory* history) { history_ = history; }

  // Call once before serving: finishes paying matches whose result was fixed, cancels every
  // other unfinished match with each entry fee returned, and reloads the open jackpot editions.
  void Recover();

  // The events Handle serves.
  static const std::vector<std::string_view>& Events();
  // One event from the signed-in `player` on `conn`. Bad input is answered "failed" (or
  // ignored for events without an answer) and logged; it changes nothing. False for an event
  // this service does not serve.
  bool Handle(ConnectionId conn, const Player& player, std::string_view event, const net::Json& payload);

  // `conn` signed in as `player`: a waiting-room seat of that account follows the connection.
  void SignedIn(ConnectionId conn, const Player& player);
  // `conn` is gone: waiting-room members leave, seated players get their reconnection window.
  void Disconnected(ConnectionId conn);
  // Runs every clock: table starts, referees, emptied rooms, jackpot deadlines, the journal's
  // buffer. Call a few times a second.
  void Tick();

  // Views for tests, benchmarks and logs.
  const MatchSettings& Settings() const { return settings_; }
  const Room* FindRoom(std::int64_t roomId) const;
  std::optional<std::int64_t> RoomOf(AccountId account) const;
  std::size_t RoomCount() const { return rooms_.size(); }
  // Every open room by id (read on the handler thread only).
  const std::map<std::int64_t, std::unique_ptr<Room>>& Rooms() const { return rooms_; }
  std::size_t SeatedMatches() const;
  // Players waiting for or seated in the next start of a table.
  int JoinedCount(std::int64_t tableId) const;

 private:
  struct Context {
    ConnectionId conn;
    const Player& player;
  };
  using Handler = void (MatchService::*)(const Context&, const net::Json&);
  struct Bucket {
    double tokens = 0;
    std::int64_t lastMs = 0;
    std::int64_t lastWarnMs = 0;
  };
  struct Finished {
    std::int64_t roomId = 0;
    std::int64_t matchId = 0;
    bool cancelled = false;
    net::Json gameEnd;
  };

  static const std::map<std::string_view, Handler>& HandlerTable();
  bool Admit(ConnectionId conn, std::string_view event);
  void Bind(ConnectionId conn, const Player& player);
  void Answer(const Context& c, std::string_view event, const net::Json& payload);
  void Refuse(const Context& c, std::string_view event, std::string_view reason, std::string_view answerEvent = {},
              net::Json answer = net::Json());
  bool NamesOther(const Context& c, const net::Json& payload, std::string_view key) const;
  std::optional<ConnectionId> ConnectionOf(AccountId account) const;

  // Lobby (LobbyHandlers.cpp)
  void OnTournament(const Context& c, const net::Json& p);
  void OnTournamentMembers(const Context& c, const net::Json& p);
  void OnClickTournamentMember(const Context& c, const net::Json& p);
  void OnCheckRooms(const Context& c, const net::Json& p);
  void OnCreateRoom(const Context& c, const net::Json& p);
  void OnJoinRoom(const Context& c, const net::Json& p);
  void OnLeaveRoom(const Context& c, const net::Json& p);
  void OnRoomInfo(const Context& c, const net::Json& p);
  void OnGameForeEnd(const Context& c, const net::Json& p);
  Result<Room*> CreateTableRoom(const Context& c, const net::Json& p);
  Result<Room*> CreatePrivateRoom(const Context& c, const net::Json& p);
  Result<Room*> CreateJackpotRoom(const Context& c, const net::Json& p);
  const TableConfig* Table(std::int64_t tableId) const;
  const TableConfig* FindTable(const net::Json& p) const;
  std::int64_t NextStartMs(const TableConfig& table) const;
  Room* OpenTableRoom(const TableConfig& table);
  Room* OpenJackpotRoom(std::int64_t editionId, AccountId except);
  Room& NewRoom(RoomKind kind, int seats, std::int64_t id);
  std::int64_t DrawPrivateRoomId();
  Status CanEnter(const Player& player, const Room& room) const;
  void AddMember(Room& room, const Context& c, std::string clientSeed);
  void RevealToLeavers(const Room& room, const net::Json& last);
  void RemoveMember(Room& room, int index, bool tellOthers);
  void PushUserList(Room& room);
  void PushEntered(Room& room);
  void DissolveTableWait(Room& room);
  void CloseRoom(std::int64_t roomId);

  // Seating, settlement, recovery (MatchStart.cpp)
  void SeatMatch(Room& room);
  std::vector<RoomMember> TakeEntryFees(Room& room, std::int64_t matchId, const std::vector<RoomMember>& members);
  RefereeSetup MakeSetup(const Room& room, const std::vector<RoomMember>& seats, std::int64_t matchId) const;
  MatchRecord MakeRecord(const Room& room, const std::vector<RoomMember>& seats) const;
  std::int64_t PlayMs(const Room& room) const;
  void AfterMatch(Room& room);
  void Settle(Room& room);
  net::Json SettlementPlan(const Room& room) const;
  bool PayPlan(std::int64_t matchId, const net::Json& plan);
  net::Json GameEnd(const Room& room, const net::Json& plan) const;
  void CancelMatch(Room& room, std::string_view why);
  bool RefundEntries(const MatchRecord& record);
  void RecordJackpotScores(const Room& room);
  void RecordHistory(const Room& room, const net::Json& plan);

  // Play and presence (PlayHandlers.cpp)
  struct SeatRef {
    Room* room = nullptr;
    int seat = -1;
  };
  // The sender's seat in the match of the payload's room; refuses (answering `answerEvent`) when
  // there is none. `returning`: a player coming back, told the end of a finished match again.
  SeatRef SeatOfPlayer(const Context& c, const net::Json& p, std::string_view answerEvent, bool returning = false);
  void Rebind(SeatRef ref, ConnectionId conn);
  void OnTurnUser(const Context& c, const net::Json& p);
  void OnRollDice(const Context& c, const net::Json& p);
  void OnMoveToken(const Context& c, const net::Json& p);
  void OnAuto(const Context& c, const net::Json& p);
  void OnHeartbeat(const Context& c, const net::Json& p);
  void OnPause(const Context& c, const net::Json& p);
  void OnResume(const Context& c, const net::Json& p);
  void OnReconnected(const Context& c, const net::Json& p);
  void OnGameStateSync(const Context& c, const net::Json& p);
  bool TellEnded(const Context& c, std::int64_t roomId, bool replayEnd);
  // The record of an ended match to one of its players (MatchRecordHandler.cpp).
  void OnMatchRecord(const Context& c, const net::Json& p);

  // Chat and emoji (ChatHandlers.cpp)
  void OnChat(const Context& c, const net::Json& p);
  void OnReduceEmojiPrice(const Context& c, const net::Json& p);
  Status ChargeEmoji(const Context& c, const Room& room, std::size_t index);
  void RelayToRoom(const Room& room, std::string_view event, const net::Json& payload);

  // Jackpots (JackpotHandlers.cpp)
  void OnJackpot(const Context& c, const net::Json& p);
  void OnJackpotStatus(const Context& c, const net::Json& p);
  void OnJoinJackpot(const Context& c, const net::Json& p);
  void OnUpdateJackpotList(const Context& c, const net::Json& p);
  void OnCheckJackpotInfo(const Context& c, const net::Json& p);
  int JackpotGamesInPlay(std::int64_t editionId, AccountId account) const;

  MatchSettings settings_;
  const Clock& clock_;
  Outbox& out_;
  MoneyPort& money_;
  MatchJournal& journal_;
  rules::RandomSource& dice_;
  MatchHistory* history_ = nullptr;
  JackpotBook jackpots_;
  std::map<std::int64_t, std::unique_ptr<Room>> rooms_;
  std::unordered_map<AccountId, std::int64_t> roomOf_;
  std::unordered_map<ConnectionId, AccountId> accountOf_;
  std::unordered_map<AccountId, ConnectionId> connectionOf_;
  std::unordered_map<AccountId, Finished> finished_;
  std::unordered_map<ConnectionId, Bucket> buckets_;
  std::unordered_map<AccountId, std::int64_t> lastChatMs_;
  std::unordered_map<AccountId, Paisa> lastEmojiPrice_;
  std::int64_t nextRoomId_ = 1;
  std::int64_t emojiSeq_ = 0;
  std::int64_t bootMs_ = 0;
};

}  // namespace server::match
