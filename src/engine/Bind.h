// Bind(this, &X::OnPlay): a callback that calls a member of a live object and does nothing once
// the object is gone. It holds a Handle, never `this`, so it may outlive the object it names.
//
//   button->AddOnClick(engine::Bind(this, &LoginScreen::OnPlay));            // void()
//   toggle->onChange.push_back(engine::Bind(this, &Settings::OnMusic));      // void(bool)
//   tab->AddOnClick(engine::Bind(this, &HomeScreen::SwitchTab, 2));           // void(), 2 bound
//
// The callback captures only a Handle and a member pointer (and copies of bound values), so one
// with no bound values is trivially destructible and safe inside a co_await expression (Routine.h).
#pragma once

#include <concepts>
#include <utility>

#include "engine/Handle.h"

namespace engine {

// The callback takes the member's own parameters.
template <class T, class C, class... A>
  requires std::derived_from<T, C> && std::derived_from<T, Tracked>
auto Bind(T* self, void (C::*method)(A...)) {
  return [h = Handle<T>(self), method](A... args) {
    if (T* target = h.get()) (target->*method)(std::forward<A>(args)...);
  };
}

// The callback takes nothing; the member is called with copies of `bound`.
template <class T, class C, class... A, class... B>
  requires std::derived_from<T, C> && std::derived_from<T, Tracked> && (sizeof...(B) > 0) &&
           std::invocable<void (C::*)(A...), T*, const B&...>
auto Bind(T* self, void (C::*method)(A...), B... bound) {
  return [h = Handle<T>(self), method, bound...] {
    if (T* target = h.get()) (target->*method)(bound...);
  };
}

}  // namespace engine
