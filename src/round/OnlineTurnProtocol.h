// OnlineTurnProtocol: this board's side of the online turn messages: its asks for the turn holder
// and the answers gone stale, the server's turn counts, what the local user sent this turn, and the
// server's turn messages that wait while the board plays out what came before.
#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "net/Json.h"

class OnlineTurnProtocol {
 public:
  // ---- Asks for the holder (REQ_TURNUSER) and their answers
  // The board has played its turn out and asked (the ask counts only when it went out).
  void Asked(bool sent);
  // Played out and asked, with no answer taken up yet.
  bool awaiting() const { return awaiting_; }
  // An answer to an ask came (taken up or not).
  void AnswerCame();
  // The answer describes a turn this board already took up from the holder's roll: it is dropped
  // (true), one stale answer fewer.
  bool DropStaleAnswer();
  // The holder's roll came before this board's answer: every answer still owed is stale.
  void RollBeforeAnswer() { staleAnswers_ = asksOutstanding_; }
  // The connection is lost: the requests in flight get no answer.
  void ForgetAsks();

  // ---- The server's turn counts (when it sends them)
  void Given(std::optional<int> turn) { givenTurn_ = turn; }
  // The turn given out last has been played out on this board.
  void PlayedOut() { endedTurn_ = givenTurn_; }
  // An answer naming the turn this board has played out while it waits for the next.
  bool NamesTurnPlayedOut(std::optional<int> turn) const;
  // A count that differs from the turn given out last.
  bool NamesAnotherTurn(std::optional<int> turn) const;

  // ---- This turn's requests of the local user
  // A turn announcement was taken up: a new turn, nothing sent or shown yet.
  void NewTurn();
  // The roll of the turn has been shown (a move echo before it is out of order) / its move echo
  // was taken up.
  void RollShown() { rollSeen_ = true; }
  void MoveShown() { rollSeen_ = false; }
  bool rollSeen() const { return rollSeen_; }
  // The local user's roll / move of this turn has been sent (a second tap sends nothing).
  void RollSent() { rollSent_ = true; }
  void MoveSent() { moveSent_ = true; }
  bool rollSent() const { return rollSent_; }
  bool moveSent() const { return moveSent_; }
  // The server refused: the turn is no longer the local user's; the move, or the roll, did not
  // happen and may be sent again.
  void TurnGone() { turnGone_ = true; }
  void MoveRefused() { moveSent_ = false; }
  void RollRefused() { rollSent_ = false; }
  bool turnGone() const { return turnGone_; }

  // ---- The server's turn messages, in the order they came
  using Handler = std::function<void(const net::Json&)>;
  // Runs the message now when nothing waits and the board is not `busy`, else queues it.
  void Take(const char* event, Handler handler, const net::Json& payload, bool busy, double now);
  // Runs what waits, in order, while `busy()` is false; a message that waited `waitLimit` seconds
  // is taken up anyway (a board stuck mid-animation must not stop the match). Once `over()` holds
  // (the match has ended) what waits is dropped.
  void Drain(const std::function<bool()>& busy, const std::function<bool()>& over, double now, float waitLimit);
  void ClearMessages() { pending_.clear(); }
  bool MessagesWait() const { return !pending_.empty(); }
  // Nothing waits but echoes of the local user's own roll.
  bool OnlyRollEchoesWait() const;

 private:
  struct Message {
    const char* event;
    Handler handler;
    net::Json payload;
    double since;
  };
  // Guarded like the socket's own dispatch: a malformed message is logged and changes nothing.
  static void Run(const Message& message);

  bool awaiting_ = false;
  bool rollSeen_ = false, rollSent_ = false, moveSent_ = false, turnGone_ = false;
  // Asks sent on this connection with no answer yet, and how many of those answers describe a turn
  // this board has already taken up from the holder's roll.
  int asksOutstanding_ = 0;
  int staleAnswers_ = 0;
  std::optional<int> givenTurn_, endedTurn_;
  std::deque<Message> pending_;
};
