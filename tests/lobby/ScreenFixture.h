// ScreenFixture: one menu screen built headless under "UI Root/Camera", tapped by handle, stepped
// in game time.
//
//   TEST_F(ScreenTest, KeepPlayingHidesThePanel) {
//     BuiltExitPanel p = Build(ExitPanelManager::Build);
//     Show(p.modal.root);
//     EXPECT_TRUE(Tap(p.keepPlay));
//   }
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "engine/Widgets.h"

class ScreenTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    engine::Engine::Get().Reset();
    platform = &engine::Platform::UseTestPlatform();
    camera = engine::GameObject::Create("Camera", engine::GameObject::Create("UI Root"));
  }
  void TearDown() override { engine::Engine::Get().Reset(); }

  // Runs builder(camera) and one frame, so the built objects have started and their layouts placed.
  template <class F>
  auto Build(F builder) {
    auto built = builder(camera);
    Frame();
    return built;
  }

  // Shows an object and lets a frame pass, as a player sees it.
  static void Show(const engine::Handle<engine::GameObject>& object) {
    ASSERT_TRUE(object);
    object->SetActive(true);
    Frame();
  }

  // A tap as a player makes it: the button must be shown, enabled and the topmost one at its centre
  // (nothing lies over it that takes the tap); then it is clicked.
  template <class B>
  static ::testing::AssertionResult Tap(const engine::Handle<B>& button) {
    if (!button) return ::testing::AssertionFailure() << "the button is gone";
    const std::string name = button->gameObject()->path();
    if (!button->gameObject()->activeInHierarchy()) return ::testing::AssertionFailure() << name << " is hidden";
    if (!button->isEnabled) return ::testing::AssertionFailure() << name << " is disabled";
    const engine::Rect r = button->clickRect();
    const float x = r.x + r.width / 2, y = r.y + r.height / 2;
    engine::Button* hit = engine::HitTest(x, y);
    if (hit != static_cast<engine::Button*>(button.get()))
      return ::testing::AssertionFailure() << name << " is covered at (" << x << ", " << y << ") by "
                                           << (hit ? hit->gameObject()->path() : std::string("something blocking"));
    hit->Click();
    return ::testing::AssertionSuccess();
  }

  // Types into a field as a player does: focus by a tap, then the text.
  static ::testing::AssertionResult Type(const engine::Handle<engine::Input>& field, const std::string& text) {
    ::testing::AssertionResult tapped = Tap(field);
    if (tapped) field->Insert(text);
    return tapped;
  }

  static void Frame() { engine::Engine::Get().Tick(kFrame); }
  // Game time, in frames.
  static void Step(float seconds) { engine::Engine::Get().TickFor(seconds, kFrame); }

  engine::GameObject* camera = nullptr;
  engine::TestPlatform* platform = nullptr;
  engine::LogCapture log;
};
