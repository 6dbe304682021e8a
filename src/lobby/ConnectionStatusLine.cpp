// ConnectionStatusLine: what the player is told while the game server is out of reach.
#include "lobby/ConnectionStatusLine.h"

#include <cmath>

#include "appstate/SocketManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "net/SocketIOClient.h"

// Derived from retryAt_, which the socket handlers set, so the countdown needs no timer of its
// own. With 2.4 s left it gives 3. The small subtraction absorbs rounding noise: 3.0000005 s left
// gives 3 and not 4.
int ConnectionStatusLine::SecondsToRetry() const {
  if (retryAt_ <= 0) return 0;
  const double left = retryAt_ - engine::Time::unscaledTime();
  return left > 0 ? static_cast<int>(std::ceil(left - 1e-6)) : 0;
}

std::string ConnectionStatusLine::Text() const {
  const int seconds = SecondsToRetry();
  // Zero seconds covers both a retry that is due and none scheduled yet, so the text then names no
  // number.
  const std::string retry = seconds > 0 ? " Trying again in " + std::to_string(seconds) + " s." : " Trying again...";
  switch (state_) {
    case State::Quiet: return "";
    case State::Unreachable: return "Cannot reach the server." + retry;
    case State::Lost: return "Lost the connection to the server." + retry;
    case State::Closed: return "Disconnected from the server.";
    case State::Back: return reconnected_ ? "Connected to the server again." : "Connected to the server.";
  }
  return "";
}

// Polls for the client until one exists, then listens once. The rest runs in a fixed order: the
// Back notice expires first, so the strip and text below already show the new state in the same
// frame.
void ConnectionStatusLine::Update() {
  if (!socket_) {
    if (SocketManager* manager = SocketManager::Instance()) socket_ = manager->GetSocketIOComponent();
    if (socket_) {
      Listen();
      // It may have connected before this line listened.
      everConnected_ = socket_->IsConnected();
    }
  }
  if (state_ == State::Back && engine::Time::unscaledTime() >= backUntil_) state_ = State::Quiet;
  if (strip) {
    strip->SetActive(state_ != State::Quiet);
    // The strip's own height is read once, before the first write below; read later, it could be
    // raisedY, and the strip would never return to its place.
    if (!placed_) {
      ownY_ = strip->transform().localPosition.y;
      placed_ = true;
    }
    strip->transform().localPosition.y = keepAbove && keepAbove->activeInHierarchy() ? raisedY : ownY_;
  }
  if (text) {
    text->text = Text();
    text->color = state_ == State::Back ? backColour : troubleColour;
  }
}

void ConnectionStatusLine::OnDestroy() {
  // Removes just the handlers added here, by event and id, since the client is shared with the
  // rest of the app.
  if (socket_)
    for (const auto& [event, id] : handlers_) socket_->Off(event, id);
  handlers_.clear();
}

void ConnectionStatusLine::Listen() {
  // The stored handler keeps a handle and a plain function pointer, not `this`, so a notice after
  // this line is destroyed does nothing. The lambdas passed in must capture nothing to convert to
  // that pointer.
  auto on = [this](const char* event, void (*fn)(ConnectionStatusLine&, const net::Json&)) {
    auto id = socket_->On(event, [h = engine::Handle<ConnectionStatusLine>(this), fn](const net::Json& evt) {
      if (h) fn(*h.get(), evt);
    });
    handlers_.emplace_back(event, id);
  };
  on("connect", [](ConnectionStatusLine& s, const net::Json&) { s.OnConnect(); });
  on("connect_error", [](ConnectionStatusLine& s, const net::Json&) { s.OnDown(false, false); });
  on("disconnect", [](ConnectionStatusLine& s, const net::Json& evt) {
    // A notice that is not an object gives an empty reason, which counts as an ordinary loss.
    const std::string reason = evt.is_object() ? evt.value("reason", "") : "";
    // Leaving on purpose (the app closing) is no news; the server sending us away is final.
    if (reason == "io client disconnect") {
      s.state_ = State::Quiet;
      s.retryAt_ = 0;
      return;
    }
    s.OnDown(true, reason == "io server disconnect");
  });
  on("reconnect_attempt", [](ConnectionStatusLine& s, const net::Json& evt) {
    // A missing or non-numeric delay counts as 0, so the retry is due at once. A delay of 2500 ms
    // becomes 2.5 s and first shows as 3 s.
    const double delayMs = evt.is_object() && evt.contains("delayMs") && evt["delayMs"].is_number()
                               ? evt["delayMs"].get<double>() : 0;
    s.OnRetryScheduled(delayMs / 1000);
  });
  on("reconnect_failed", [](ConnectionStatusLine& s, const net::Json&) { s.OnDown(false, true); });
}

void ConnectionStatusLine::OnConnect() {
  // A first connection without earlier trouble finds Quiet and shows no notice.
  if (state_ != State::Quiet) {
    engine::Log("[NET] The connection to the server is back");
    state_ = State::Back;
    // Must be read before everConnected_ is set below; otherwise a first connection after failed
    // attempts would say "again".
    reconnected_ = everConnected_;
    backUntil_ = engine::Time::unscaledTime() + backSeconds;
  }
  everConnected_ = true;
  retryAt_ = 0;
}

void ConnectionStatusLine::OnDown(bool wasConnected, bool final) {
  // The old countdown belonged to the attempt that just ended; the next reconnect_attempt sets a
  // new one.
  retryAt_ = 0;
  if (final) {
    state_ = State::Closed;
    return;
  }
  // A failed retry after a loss is still the same loss.
  state_ = wasConnected || everConnected_ ? State::Lost : State::Unreachable;
}

void ConnectionStatusLine::OnRetryScheduled(double delaySeconds) {
  // Unreachable and Lost stay as they are. The other states change here because a scheduled retry
  // means the connection is down, even if no failure notice came first.
  if (state_ == State::Quiet || state_ == State::Back || state_ == State::Closed)
    state_ = everConnected_ ? State::Lost : State::Unreachable;
  retryAt_ = engine::Time::unscaledTime() + delaySeconds;
}
