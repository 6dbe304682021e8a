// A clean engine and test platform per test, with helpers to make the app-wide objects.
#pragma once

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "engine/Time.h"

class AppStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::Get().Reset();
    platform = &engine::Platform::UseTestPlatform();
  }
  void TearDown() override { engine::Engine::Get().Reset(); }

  static void Tick(float dt = 1.0f / 60.0f) { engine::Engine::Get().Tick(dt); }
  static void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) Tick(dt);
  }
  // A new root object carrying one T (Awake has run when this returns).
  template <class T>
  static T* Make(const char* name) {
    return engine::GameObject::Create(name)->AddComponent<T>();
  }

  engine::TestPlatform* platform = nullptr;
  engine::LogCapture log;
};
