// A room of the lobby: its kind, its price and prizes, its members in seat order and, once the
// match is seated, the referee of that match.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fairdice/FairDice.h"
#include "rules/BoardGeometry.h"
#include "server/Money.h"
#include "server/match/MatchPorts.h"
#include "server/match/Referee.h"

namespace server::match {

enum class RoomKind { Table, Private, Jackpot };

// The protocol's name of how the room is played: "online", "privateRoom", "jackpot".
std::string_view WifiName(RoomKind kind);
std::string_view ModeName(rules::GameMode mode);

// Private rooms get ids drawn at random from here up (nine digits), so that a room code cannot
// be guessed from the ids of other rooms; table and jackpot rooms count up from 1 below it.
inline constexpr std::int64_t kPrivateRoomIdBase = 100'000'000;
inline constexpr std::int64_t kPrivateRoomIdEnd = 1'000'000'000;

struct RoomMember {
  Player player;
  ConnectionId conn = 0;
  bool connected = true;
  std::int64_t droppedAtMs = 0;
  bool entered = false;  // has been told it is in (REQ_ENTER_ROOM_RESULT)
  std::string clientSeed;  // lower-case hex sent with the join, "" when none
};

struct Room {
  std::int64_t id = 0;
  RoomKind kind = RoomKind::Table;
  std::int64_t tableId = 0;    // Table
  std::int64_t jackpotId = 0;  // Jackpot
  std::int64_t editionId = 0;  // Jackpot
  int seatLimit = 2;
  rules::GameMode mode = rules::GameMode::classic;
  Paisa entry = 0;              // per seat; 0 for jackpot matches (the series entry is paid on joining it)
  std::vector<Paisa> prizes;    // by place, for a full room
  std::int64_t startAtMs = 0;   // Table: the start this room waits for
  std::int64_t createdMs = 0;
  AccountId creator = 0;
  std::string title;
  std::vector<RoomMember> members;  // seat order
  // Drawn with the room, so every member is shown its commitment before the match is seated.
  fairdice::ServerSeed serverSeed{};
  std::string commitment;  // hex SHA-256 of serverSeed
  std::unique_ptr<rules::RandomSource> matchDice;  // the match's committed dice; outlives the referee
  std::unique_ptr<Referee> referee;  // set once the match is seated
  std::int64_t matchId = 0;

  bool Seated() const { return referee != nullptr; }
  bool Full() const { return static_cast<int>(members.size()) >= seatLimit; }
  int MemberIndex(AccountId account) const;
};

}  // namespace server::match
