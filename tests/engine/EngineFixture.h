// A clean engine for each test: empty tree, time at 0, the test platform.
#pragma once

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "engine/Time.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::Get().Reset();
    engine::Platform::UseTestPlatform();
  }
  void TearDown() override { engine::Engine::Get().Reset(); }
  static void Tick(float dt = 1.0f / 60.0f) { engine::Engine::Get().Tick(dt); }
  static void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) Tick(dt);
  }
};
