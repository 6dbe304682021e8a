// Weak handles to engine objects: they go null when the object is deleted (at the end of the frame
// of its Destroy). Hold these, never raw pointers or `this`, across a co_await.
// Handles are trivially copyable and destructible (a slot and a generation), so lambdas that capture
// only handles and plain values are safe inside a co_await expression even with GCC 12, which
// destroys such a lambda twice (see Routine.h). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// Base of everything a Handle can point at.
class Tracked {
 public:
  struct Key {
    uint32_t slot = 0;
    uint32_t generation = 0;
  };

  Tracked();
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked();

  Key trackKey() const { return key_; }
  static bool IsAlive(Key key) {
    const auto& g = Generations();
    return key.slot < g.size() && key.generation != 0 && g[key.slot] == key.generation;
  }

 private:
  static std::vector<uint32_t>& Generations();
  Key key_;
};

template <class T>
class Handle {
 public:
  Handle(T* object = nullptr) : ptr_(object) {
    if (object) key_ = object->trackKey();
  }
  T* get() const { return ptr_ && Tracked::IsAlive(key_) ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  void reset() { *this = Handle(); }
  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }

 private:
  T* ptr_ = nullptr;
  Tracked::Key key_;
};

}  // namespace engine
