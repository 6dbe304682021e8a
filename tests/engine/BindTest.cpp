// Bind: member callbacks that go quiet once their object is gone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

#include "EngineFixture.h"
#include "engine/Bind.h"
#include "engine/Component.h"

namespace {

// Exercises callables built by engine::Bind: they pass a component's member either the caller's
// argument or a value fixed at binding, and become no-ops once the object is deleted. The two
// component classes only record what reaches them, and the inherited method covers a member that
// belongs to a base class. Deletion takes effect only when a frame ends, so that test must run one
// between Destroy and the calls.
class BindBase : public engine::Component {
 public:
  int baseCalls = 0;
  void OnBase() { ++baseCalls; }
};

class BindTarget : public BindBase {
 public:
  int clicks = 0;
  bool lastValue = false;
  std::string lastText;
  int tab = -1;
  void OnClick() { ++clicks; }
  void OnChange(bool on) { lastValue = on; }
  void OnText(const std::string& text) { lastText = text; }
  void SwitchTab(int index) { tab = index; }
};

using BindTest = EngineTest;

TEST_F(BindTest, CallsTheMemberWithItsOwnOrItsBoundArguments) {
  auto* t = engine::GameObject::Create("T")->AddComponent<BindTarget>();
  std::function<void()> click = engine::Bind(t, &BindTarget::OnClick);
  std::function<void(bool)> change = engine::Bind(t, &BindTarget::OnChange);
  std::function<void(const std::string&)> text = engine::Bind(t, &BindTarget::OnText);
  std::function<void()> tab = engine::Bind(t, &BindTarget::SwitchTab, 3);
  std::function<void()> base = engine::Bind(t, &BindTarget::OnBase);
  click();
  click();
  change(true);
  text("hello");
  tab();
  base();
  EXPECT_EQ(t->clicks, 2);
  EXPECT_TRUE(t->lastValue);
  EXPECT_EQ(t->lastText, "hello");
  EXPECT_EQ(t->tab, 3);
  EXPECT_EQ(t->baseCalls, 1);
}

TEST_F(BindTest, DoesNothingOnceTheObjectIsGone) {
  auto* t = engine::GameObject::Create("T")->AddComponent<BindTarget>();
  auto click = engine::Bind(t, &BindTarget::OnClick);
  auto tab = engine::Bind(t, &BindTarget::SwitchTab, 1);
  engine::GameObject::Destroy(t->gameObject());
  Tick();  // deleted at the end of the frame
  // t must not be dereferenced from here on, which is why no counter is compared after the calls.
  click();
  tab();
  SUCCEED() << "no call reached the deleted object";
}

TEST_F(BindTest, ACallbackWithoutBoundValuesIsSafeInACoAwait) {
  auto* t = engine::GameObject::Create("T")->AddComponent<BindTarget>();
  using Callback = decltype(engine::Bind(t, &BindTarget::OnChange));
  // A callback that owned, say, a string or a shared pointer would fail this at compile time. Bind
  // appears only inside decltype, so it is never called here.
  static_assert(std::is_trivially_destructible_v<Callback>);
}

}  // namespace
