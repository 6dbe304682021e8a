// OnlineTurnProtocol: asks and stale answers, turn counts, the local user's requests, the waiting messages.
#include "round/OnlineTurnProtocol.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/Log.h"
#include "net/Json.h"

// ---- Asks

void OnlineTurnProtocol::Asked(bool sent) {
  // An ask that was not sent gets no answer, so it is not counted, yet the board is marked as
  // awaiting either way.
  if (sent) ++asksOutstanding_;
  awaiting_ = true;
}

void OnlineTurnProtocol::AnswerCame() {
  // The count stops at zero, so an answer nobody asked for cannot cancel out a later ask.
  if (asksOutstanding_ > 0) --asksOutstanding_;
}

// Each true result uses up one stale answer: with two noted, two calls return true and the third
// returns false.
bool OnlineTurnProtocol::DropStaleAnswer() {
  if (staleAnswers_ <= 0) return false;
  --staleAnswers_;
  return true;
}

void OnlineTurnProtocol::ForgetAsks() {
  asksOutstanding_ = 0;
  staleAnswers_ = 0;
  endedTurn_.reset();
}

// ---- Turn counts

bool OnlineTurnProtocol::NamesTurnPlayedOut(std::optional<int> turn) const {
  // A missing count on either side gives false. NewTurn clears awaiting_, so this can hold only
  // between an ask and the next new turn.
  return turn && endedTurn_ && *turn == *endedTurn_ && awaiting_;
}

bool OnlineTurnProtocol::NamesAnotherTurn(std::optional<int> turn) const {
  return turn && givenTurn_ && *turn != *givenTurn_;
}

void OnlineTurnProtocol::NewTurn() {
  rollSeen_ = false;
  moveSent_ = false;
  rollSent_ = false;
  turnGone_ = false;
  awaiting_ = false;
}

// ---- Waiting messages

void OnlineTurnProtocol::Take(const char* event, Handler handler, const net::Json& payload, bool busy, double now) {
  Message message{event, std::move(handler), payload, now};
  // Running at once needs an empty queue as well as a free board; otherwise this message would
  // overtake those already waiting.
  if (pending_.empty() && !busy) return Run(message);
  pending_.push_back(std::move(message));
}

void OnlineTurnProtocol::Drain(const std::function<bool()>& busy, const std::function<bool()>& over, double now,
                               float waitLimit) {
  while (!pending_.empty()) {
    // Both callbacks are asked again on every pass, since the message just run may have ended the
    // round or set the board busy.
    if (over()) {
      pending_.clear();
      return;
    }
    // With a limit of 5, a message taken at 10.0 waits for a busy board until 15.0 and then runs
    // regardless, so a stuck board cannot hold the queue for good.
    const bool overdue = now - pending_.front().since >= waitLimit;
    if (busy() && !overdue) return;
    if (overdue && busy())
      engine::LogWarning(std::string("[TURN] ") + pending_.front().event + " waited " +
                         std::to_string(static_cast<int>(waitLimit)) + "s for the board: taken up now");
    // The message leaves the queue before it runs, so a handler that changes the queue cannot
    // invalidate it.
    Message message = std::move(pending_.front());
    pending_.pop_front();
    Run(message);
  }
}

// An empty queue also gives true.
bool OnlineTurnProtocol::OnlyRollEchoesWait() const {
  return std::all_of(pending_.begin(), pending_.end(),
                     [](const Message& m) { return std::string_view(m.event) == "REQ_ROLL_DICE_RESULT"; });
}

void OnlineTurnProtocol::Run(const Message& message) {
  try {
    // A standard exception ends here, so Drain goes on with the next message. Malformed payloads
    // log a warning, other failures an error.
    message.handler(message.payload);
  } catch (const net::PayloadError& e) {
    engine::LogWarning(std::string("[NET] Handler for ") + message.event + " failed: " + e.what());
  } catch (const nlohmann::json::exception& e) {
    engine::LogWarning(std::string("[NET] Handler for ") + message.event + " failed: " + e.what());
  } catch (const std::exception& e) {
    engine::LogError(std::string("[NET] Handler for ") + message.event + " failed: " + e.what());
  }
}
