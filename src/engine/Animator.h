// Named animation states with a length, looping, an end event and simple parameters.
// The front end draws from the current state and its normalized time.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {

class Animator : public Component {
 public:
  struct State {
    std::string name;
    float length = 1;     // seconds at speed 1
    bool loop = false;
    std::string next;     // played when a non-looping state ends ("" = stay on the last frame)
  };

  float speed = 1;
  // Called with the state's name each time a state reaches its end (each cycle for a looping one).
  std::vector<std::function<void(const std::string&)>> onStateEnd;

  void AddState(State state);
  bool HasState(const std::string& name) const;
  // Starts the state from its beginning; an unknown state logs a warning and changes nothing.
  void Play(const std::string& name);
  const std::string& currentState() const { return current_; }
  // 0..1 through the current state (grows past 1 never; a looping state wraps).
  float normalizedTime() const { return normalized_; }
  bool finished() const { return finished_; }

  void SetBool(const std::string& name, bool v) { bools_[name] = v; }
  bool GetBool(const std::string& name) const;
  void SetInteger(const std::string& name, int v) { ints_[name] = v; }
  int GetInteger(const std::string& name) const;
  void SetFloat(const std::string& name, float v) { floats_[name] = v; }
  float GetFloat(const std::string& name) const;
  void SetTrigger(const std::string& name) { triggers_[name] = true; }
  // Reads and clears a trigger.
  bool ConsumeTrigger(const std::string& name);

  void Update() override;
  bool Animating() const override { return !finished_ && speed != 0 && Find(current_) != nullptr; }

 private:
  const State* Find(const std::string& name) const;
  std::vector<State> states_;
  std::string current_;
  float normalized_ = 0;
  bool finished_ = false;
  std::map<std::string, bool> bools_, triggers_;
  std::map<std::string, int> ints_;
  std::map<std::string, float> floats_;
};

}  // namespace engine
