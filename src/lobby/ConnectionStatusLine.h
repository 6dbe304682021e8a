// ConnectionStatusLine: a strip that says when the game server cannot be reached, that the game
// keeps trying (with the seconds to the next try) and when the connection is back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "net/Json.h"

namespace net {
class SocketIOClient;
}
namespace engine {
class GameObject;
}

// Follows the lifecycle notices of the app's Socket.IO client (taken from SocketManager as soon as
// one exists, so it may be built before the socket owner). Quiet while the connection is fine and
// until an attempt has failed; the client itself retries with its back-off, this only tells the
// player. Time is the engine's unscaled time: the countdown runs with the frames, as the retry does.
class ConnectionStatusLine : public engine::Component {
 public:
  enum class State {
    Quiet,        // connected, or nothing has failed yet
    Unreachable,  // no connection made yet: attempts fail
    Lost,         // the connection was up and went down
    Closed,       // the server ended the connection (or the client gave up): no retry follows
    Back,         // connected again, shown for backSeconds
  };

  // The strip to show or hide and its text (set by the scene).
  engine::Handle<engine::GameObject> strip;
  engine::Handle<engine::Label> text;
  // While `keepAbove` shows (the menu's bottom tabs), the strip sits at `raisedY` instead of its own
  // place, so that it never covers them.
  engine::Handle<engine::GameObject> keepAbove;
  float raisedY = 0;
  // How long "connected again" stays, in seconds.
  float backSeconds = 3;
  // The text's colour while the server is out of reach, and once it is back.
  engine::Color troubleColour{1, 0.84f, 0.35f, 1};
  engine::Color backColour{0.55f, 0.95f, 0.55f, 1};

  State state() const { return state_; }
  // Whole seconds until the scheduled retry (rounded up), 0 when none is scheduled or it is due.
  int SecondsToRetry() const;
  // What the strip says now; empty when Quiet.
  std::string Text() const;

  void Update() override;
  void OnDestroy() override;

 private:
  void Listen();
  void OnConnect();
  void OnDown(bool wasConnected, bool final);
  void OnRetryScheduled(double delaySeconds);

  std::shared_ptr<net::SocketIOClient> socket_;
  std::vector<std::pair<std::string, std::uint64_t>> handlers_;
  State state_ = State::Quiet;
  bool everConnected_ = false;
  bool reconnected_ = false;  // the Back notice follows a lost connection (not a first one)
  // Unscaled time of the scheduled retry (0: none) and of the end of the Back notice.
  double retryAt_ = 0, backUntil_ = 0;
  // The strip's own height, taken when it is first placed.
  bool placed_ = false;
  float ownY_ = 0;
};
