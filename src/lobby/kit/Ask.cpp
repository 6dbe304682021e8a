// Ask: a request, its answer handler and the wait for the answer.
#include "lobby/kit/Ask.h"

#include <string>

#include "appstate/SocketManager.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace kit {
namespace {

// Float steps of the virtual clock add up to a hair less than the seconds they stand for.
constexpr double kTimeSlack = 1e-4;

int& OpenCount() {
  static int open = 0;
  return open;
}

double Now() { return engine::Time::unscaledTime(); }

}  // namespace

namespace detail {

struct AskState {
  engine::Handle<engine::Tracked> owner;
  std::weak_ptr<net::SocketIOClient> client;
  std::string request, answerEvent;
  double deadline = 0;
  float timeoutSeconds = 0;
  std::optional<net::HandlerId> handler;
  std::optional<net::Json> answer;
  bool done = false;  // no wait: nothing was sent, or the owner was gone

  bool overdue() const { return Now() + kTimeSlack >= deadline; }
  // The answer cannot come any more: it would have come on the link that is gone.
  bool dropped() const {
    auto c = client.lock();
    return !c || !c->IsConnected();
  }
  bool settled() const { return done || answer || !owner || overdue() || dropped(); }

  void Unregister() {
    if (!handler) return;
    if (auto c = client.lock()) c->Off(answerEvent, *handler);
    handler.reset();
    --OpenCount();
  }
};

}  // namespace detail

AskCall::AskCall(engine::Handle<engine::Tracked> owner, std::string_view request, const net::Json* payload,
                 std::string_view answerEvent, float timeoutSeconds)
    : state_(std::make_shared<detail::AskState>()) {
  detail::AskState& s = *state_;
  s.owner = owner;
  s.request = request;
  s.answerEvent = answerEvent;
  s.timeoutSeconds = timeoutSeconds;
  s.deadline = Now() + timeoutSeconds;
  SocketManager* manager = SocketManager::Instance();
  std::shared_ptr<net::SocketIOClient> client = manager ? manager->GetSocketIOComponent() : nullptr;
  if (!owner || !client || !client->IsConnected()) {
    if (owner) engine::LogWarning("[NET] " + s.request + " not sent: no connection to the server");
    s.done = true;
    return;
  }
  s.client = client;
  std::weak_ptr<detail::AskState> weak = state_;
  s.handler = client->On(answerEvent, [weak](const net::Json& evt) {
    auto state = weak.lock();
    if (state && !state->answer && !state->overdue()) state->answer = evt;
  });
  ++OpenCount();
  if (payload) client->Emit(request, *payload);
  else client->Emit(request);
}

AskCall::~AskCall() {
  if (state_) state_->Unregister();
}

bool AskCall::await_ready() const noexcept { return state_->done || !state_->owner; }

void AskCall::await_suspend(engine::Routine::CoHandle h) {
  auto settled = [state = state_] { return state->settled(); };
  engine::MakePredicateWait(engine::detail::WaitKind::Until, settled).await_suspend(h);
}

std::optional<net::Json> AskCall::await_resume() {
  detail::AskState& s = *state_;
  s.Unregister();
  if (!s.owner) return std::nullopt;
  if (!s.answer && !s.done && s.dropped())
    engine::LogWarning("[NET] the connection dropped while " + s.request + " waited for " + s.answerEvent);
  else if (!s.answer && !s.done)
    engine::LogWarning("[NET] no " + s.answerEvent + " within " + net::FloatText(s.timeoutSeconds) + " s of " +
                       s.request);
  return std::move(s.answer);
}

std::string_view AskCall::answerEvent() const { return state_->answerEvent; }

int AskCall::Open() { return OpenCount(); }

}  // namespace kit
