// Ask: one request to the game server and the wait for its answer, as one co_await in a routine.
//
//   static engine::Routine SignIn(engine::Handle<LoginScreen> self) {
//     net::Json request = self->SignInRequest();   // build it on its own line (see below)
//     std::optional<net::Json> answer =
//         co_await kit::Ask(self, "REQ_LOGIN", request, "GET_LOGIN_RESULT", kit::kAnswerSeconds);
//     if (!self) co_return;
//     if (!answer) co_return self->ShowMessage("No answer from the server");
//     ...
//   }
//
// Ask registers a handler for the answer event on the app's socket (SocketManager), then sends the
// request; the co_await resumes with the first answer that arrives before `timeoutSeconds` of
// unscaled game time have passed, or with nullopt when none did, when `self` is gone, when the
// connection drops during the wait, or when the socket is not connected (then nothing is sent and
// the co_await does not wait). The handler is
// unregistered when the co_await resumes, or when the routine is stopped mid-wait, so an answer
// that comes later reaches no one. Answers carry no request id: two Asks waiting for the same
// answer event both take the first one.
//
// Only in a Routine. Hold `self` (a Handle), never `this`, across the co_await, and check it after.
// Build the request on a line of its own: GCC 12 destroys braced temporaries written inside a
// co_await expression twice (see engine/Routine.h).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "appstate/JsonRequest.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "lobby/kit/AnswerReader.h"
#include "net/Json.h"

namespace kit {

// How long a screen waits for an answer unless it says otherwise, in seconds.
inline constexpr float kAnswerSeconds = 15;

namespace detail {
struct AskState;
}

// The awaitable an Ask returns: the answer as JSON.
class [[nodiscard]] AskCall {
 public:
  // Sends at once (payload null: the event goes without one).
  AskCall(engine::Handle<engine::Tracked> owner, std::string_view request, const net::Json* payload,
          std::string_view answerEvent, float timeoutSeconds);
  ~AskCall();
  AskCall(const AskCall&) = delete;
  AskCall& operator=(const AskCall&) = delete;

  bool await_ready() const noexcept;
  void await_suspend(engine::Routine::CoHandle h);
  std::optional<net::Json> await_resume();

  std::string_view answerEvent() const;
  // Asks whose answer handler is registered now, in the whole app (for tests and leak checks).
  static int Open();

 private:
  std::shared_ptr<detail::AskState> state_;
};

// The awaitable of an Ask with a reader: the answer read into T (nullopt when unreadable, logged).
template <class T>
class [[nodiscard]] TypedAskCall {
 public:
  TypedAskCall(engine::Handle<engine::Tracked> owner, std::string_view request, const net::Json* payload,
               std::string_view answerEvent, float timeoutSeconds, T (*read)(AnswerReader&))
      : call_(owner, request, payload, answerEvent, timeoutSeconds), read_(read) {}
  bool await_ready() const noexcept { return call_.await_ready(); }
  void await_suspend(engine::Routine::CoHandle h) { call_.await_suspend(h); }
  std::optional<T> await_resume() {
    std::optional<net::Json> answer = call_.await_resume();
    if (!answer) return std::nullopt;
    return ReadAnswer(call_.answerEvent(), *answer, read_);
  }

 private:
  AskCall call_;
  T (*read_)(AnswerReader&);
};

template <class S>
AskCall Ask(engine::Handle<S> self, std::string_view request, const net::Json& payload, std::string_view answerEvent,
            float timeoutSeconds) {
  return AskCall(engine::Handle<engine::Tracked>(self.get()), request, &payload, answerEvent, timeoutSeconds);
}

template <class S>
AskCall Ask(engine::Handle<S> self, std::string_view request, const JsonRequest& payload, std::string_view answerEvent,
            float timeoutSeconds) {
  return Ask(self, request, payload.json(), answerEvent, timeoutSeconds);
}

// A request that goes without a payload ("REQ_GAME_SETTINGS").
template <class S>
AskCall Ask(engine::Handle<S> self, std::string_view request, std::string_view answerEvent, float timeoutSeconds) {
  return AskCall(engine::Handle<engine::Tracked>(self.get()), request, nullptr, answerEvent, timeoutSeconds);
}

// With a typed reader: co_await Ask(self, "REQ_X", req, "X_RESULT", kAnswerSeconds, ReadXAnswer) gives
// std::optional<XAnswer>: nullopt for no answer in time and for an unreadable one (logged).
template <class S, class T>
TypedAskCall<T> Ask(engine::Handle<S> self, std::string_view request, const net::Json& payload,
                    std::string_view answerEvent, float timeoutSeconds, T (*read)(AnswerReader&)) {
  engine::Handle<engine::Tracked> owner(self.get());
  return TypedAskCall<T>(owner, request, &payload, answerEvent, timeoutSeconds, read);
}

template <class S, class T>
TypedAskCall<T> Ask(engine::Handle<S> self, std::string_view request, std::string_view answerEvent,
                    float timeoutSeconds, T (*read)(AnswerReader&)) {
  engine::Handle<engine::Tracked> owner(self.get());
  return TypedAskCall<T>(owner, request, nullptr, answerEvent, timeoutSeconds, read);
}

template <class S, class T>
TypedAskCall<T> Ask(engine::Handle<S> self, std::string_view request, const JsonRequest& payload,
                    std::string_view answerEvent, float timeoutSeconds, T (*read)(AnswerReader&)) {
  return Ask(self, request, payload.json(), answerEvent, timeoutSeconds, read);
}

}  // namespace kit
