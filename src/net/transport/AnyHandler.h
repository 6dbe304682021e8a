// A move-only, type-erased completion handler, so that the many handler types of Beast's composed
// operations meet the concrete streams as one type each.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace net::transport {

template <class Signature>
class AnyHandler;

template <class... Args>
class AnyHandler<void(Args...)> {
 public:
  template <class Handler, class = std::enable_if_t<!std::is_same_v<std::decay_t<Handler>, AnyHandler>>>
  explicit AnyHandler(Handler&& handler)
      : holder_(std::make_unique<Holder<std::decay_t<Handler>>>(std::forward<Handler>(handler))) {}
  AnyHandler(AnyHandler&&) noexcept = default;
  AnyHandler& operator=(AnyHandler&&) noexcept = default;

  // Runs the handler once. Its storage is freed before the upcall, as Asio expects of handlers
  // (the upcall may start the next operation).
  void operator()(Args... args) { holder_.release()->Complete(std::move(args)...); }

 private:
  struct Base {
    virtual ~Base() = default;
    // Moves the handler out, deletes this, then calls it.
    virtual void Complete(Args... args) = 0;
  };

  template <class Handler>
  struct Holder final : Base {
    template <class H>
    explicit Holder(H&& h) : handler(std::forward<H>(h)) {}
    void Complete(Args... args) override {
      Handler local(std::move(handler));
      delete this;
      std::move(local)(std::move(args)...);
    }
    Handler handler;
  };

  std::unique_ptr<Base> holder_;
};

}  // namespace net::transport
