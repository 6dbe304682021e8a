// A multicast event: handlers added with an id and removed by it; raising it calls each in order.
#pragma once

#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // Returns the id that Unsubscribe takes.
  int Subscribe(Handler handler) {
    handlers_.emplace_back(++lastId_, std::move(handler));
    return lastId_;
  }
  void Unsubscribe(int id) {
    std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
  }
  // Handlers added or removed while it runs take effect from the next raise.
  void Invoke(Args... args) const {
    auto snapshot = handlers_;
    for (const auto& [id, handler] : snapshot)
      if (handler) handler(args...);
  }
  bool empty() const { return handlers_.empty(); }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int lastId_ = 0;
};
