// Animator states and end events.
#include "engine/Animator.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

// Keeps a table of named states and advances one of them frame by frame. Play picks the current
// state, and Update moves its normalized time on until it wraps, stops or hands over to the
// state's next. The current state is held by name, so replacing it here while it plays keeps its
// progress.
void Animator::AddState(State state) {
  auto it = std::find_if(states_.begin(), states_.end(), [&](const State& s) { return s.name == state.name; });
  if (it != states_.end())
    *it = std::move(state);
  else
    states_.push_back(std::move(state));
}

const Animator::State* Animator::Find(const std::string& name) const {
  auto it = std::find_if(states_.begin(), states_.end(), [&](const State& s) { return s.name == name; });
  return it == states_.end() ? nullptr : &*it;
}

bool Animator::HasState(const std::string& name) const { return Find(name) != nullptr; }

void Animator::Play(const std::string& name) {
  if (!Find(name)) {
    LogWarning("[ENGINE] Animator has no state \"" + name + "\"");
    return;
  }
  current_ = name;
  normalized_ = 0;
  finished_ = false;
}

bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

int Animator::GetInteger(const std::string& name) const {
  auto it = ints_.find(name);
  return it == ints_.end() ? 0 : it->second;
}

float Animator::GetFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

bool Animator::ConsumeTrigger(const std::string& name) {
  auto it = triggers_.find(name);
  if (it == triggers_.end() || !it->second) return false;
  it->second = false;
  return true;
}

void Animator::Update() {
  const State* s = Find(current_);
  if (!s || finished_) return;
  // A tiny length stands in for zero or less, which would otherwise divide by zero or run
  // backwards.
  float length = s->length > 0 ? s->length : 1e-6f;
  normalized_ += Time::deltaTime() * speed / length;
  if (normalized_ < 1) return;
  // Copies, since a handler may call AddState and move the storage that s points into.
  std::string ended = s->name;
  std::string next = s->next;
  if (s->loop) {
    // Keeps the fraction: 1.3 becomes 0.3, so looping does not lose time.
    normalized_ -= static_cast<float>(static_cast<int>(normalized_));
  } else {
    normalized_ = 1;
    finished_ = true;
  }
  auto handlers = onStateEnd;  // a handler may Play another state
  for (auto& fn : handlers)
    if (fn) fn(ended);
  // A handler that called Play has cleared finished_, so its choice wins over next.
  if (finished_ && current_ == ended && !next.empty()) Play(next);
}

}  // namespace engine
