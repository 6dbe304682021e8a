// OnlineTurnHandlers: a round's side of the online turn messages, its requests of the turn and the
// registration of the match's server handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/Json.h"
#include "round/OnlineTurnProtocol.h"

class LudoRoundController;
namespace online {
struct SeatReport;
}

// One per round, made by it and living as long as it. It sends the local user's roll and move
// requests of the turn, takes up the server's turn messages in order (each once the board has
// played out the ones before it; OnlineTurnProtocol keeps the asks, the stale answers and the
// waiting messages) and plays them on the round's board.
class OnlineTurnHandlers {
 public:
  explicit OnlineTurnHandlers(LudoRoundController& round);
  OnlineTurnHandlers(const OnlineTurnHandlers&) = delete;
  OnlineTurnHandlers& operator=(const OnlineTurnHandlers&) = delete;

  // The turn messages' bookkeeping: asks, stale answers, turn counts, the local requests.
  OnlineTurnProtocol& protocol() { return protocol_; }

  // Registers the match handlers of the server events on the round's socket (each id kept for
  // DisableEvents) / removes them.
  void RegisterMatchHandlers();
  void DisableEvents();
  // Takes up the turn messages that waited, when the board is no longer busy (every frame).
  void DrainTurnMessages();
  // The requests in flight on a lost connection will get no answer.
  void ForgetAsks();

  // ---- The local user's requests of the turn
  // Asks the server who holds the turn, with this board's view of the holder's and the local seats.
  void SetTurnUser();
  void Roll_Event();
  // Whether a tap of the local user on its own die / on one of its pawns can act now (online: the
  // local user holds the turn on this board and the server has not been told already).
  bool LocalMayRoll() const;
  bool LocalMayMove() const;
  void Move_StartToken_Event(int tokenIndex);
  void Move_Token_Event(int tokenIndex);
  void ChangeAutoStatus(bool isAuto);

  // A pawn of some seat is walking on this board (a move is playing out).
  bool PawnWalking() const;
  // Applies the server's seat reports: lost turns and where each seat's pawns stand.
  void ApplySeatReports(const std::vector<online::SeatReport>& seats);

  // ---- The server's turn messages
  void OnGetTurnUser(const net::Json& evt);
  void OnGetNextTurn(const net::Json& evt);
  void OnGetRollDiceResult(const net::Json& evt);
  void OnGetMoveTokenResult(const net::Json& evt);
  void OnGetAUTOResult(const net::Json& evt);
  void OnTurnTimerUpdate(const net::Json& evt);
  void OnTurnSkipped(const net::Json& evt);
  void OnPlayerOut(const net::Json& evt);
  // The server refused this board's roll or move (`event` is the request): nothing moves, the
  // player reads why, and a refused move may be chosen again while the turn is still theirs.
  void OnRequestRefused(std::string_view event, const std::string& reason);

 private:
  using MessageHandler = std::function<void(LudoRoundController&, const net::Json&)>;
  // This board is still playing out what the server sent before: a pawn walks, a die rolls, or a
  // seat checks its moves after a roll. The server's turn messages wait until it is done.
  bool BoardBusy() const;
  // The holder's die on this board has rolled or is rolling: its turn is under way.
  bool HolderMidTurn() const;
  // Steps common to both turn announcements: log, stop the fall-back, start the match clock, lift the cover.
  void BeginAnnouncement(const std::string& logLine);
  void ReleaseOtherSeats(const std::string& holder);
  bool AnnouncementIsStale(const std::string& holder, int dice, std::optional<int> turn = std::nullopt);
  // The local user holds the turn on this board and it has taken up every message about turns.
  bool LocalHoldsTurn() const;
  // Runs the handler now when nothing waits and the board is not busy, else queues it.
  void TakeTurnMessage(const char* event, const MessageHandler& handler, const net::Json& payload);

  LudoRoundController& round_;
  OnlineTurnProtocol protocol_;
  std::vector<std::pair<std::string, std::uint64_t>> handlers_;
};
