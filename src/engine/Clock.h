// The one epoch clock (milliseconds since 1970) for table countdowns and order ids; tests inject a fake.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

int64_t EpochMillis();
// Replaces the source; an empty function restores the system clock.
void SetEpochSource(std::function<int64_t()> source);

}  // namespace engine
