// Weak handles to engine objects: they go null when the object is deleted (at the end of the frame
// of its Destroy). Hold these, never raw pointers or `this`, across a co_await.
#pragma once

#include <memory>

namespace engine {

// Base of everything a Handle can point at; the token dies with the object.
class Tracked {
 public:
  Tracked() : token_(std::make_shared<char>(0)) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() = default;
  std::weak_ptr<char> lifeToken() const { return token_; }

 private:
  std::shared_ptr<char> token_;
};

template <class T>
class Handle {
 public:
  Handle(T* object = nullptr) : ptr_(object) {
    if (object) token_ = object->lifeToken();
  }
  T* get() const { return token_.expired() ? nullptr : ptr_; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  void reset() { *this = Handle(); }
  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> token_;
};

}  // namespace engine
