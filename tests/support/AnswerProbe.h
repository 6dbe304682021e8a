// AnswerProbe: one request a test sends over the app's own socket, and its answer (kit::Ask on a
// component, so the handler goes with the probe). Header only: the client-side test folders use it.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "lobby/kit/Ask.h"
#include "net/Json.h"

namespace testsupport {

class AnswerProbe : public engine::Component {
 public:
  std::optional<net::Json> answer;  // after done: the answer, or none when it did not come in time
  bool done = false;

  // Sends `request` and waits for `answerEvent`, at most `seconds` of game time.
  void Ask(std::string request, net::Json payload, std::string answerEvent, float seconds = 600) {
    done = false;
    answer.reset();
    StartRoutine(Run(engine::Handle<AnswerProbe>(this), std::move(request), std::move(payload), std::move(answerEvent),
                     seconds));
  }

 private:
  static engine::Routine Run(engine::Handle<AnswerProbe> self, std::string request, net::Json payload,
                             std::string answerEvent, float seconds) {
    std::optional<net::Json> a = co_await kit::Ask(self, request, payload, answerEvent, seconds);
    if (!self) co_return;
    self->answer = std::move(a);
    self->done = true;
  }
};

}  // namespace testsupport
