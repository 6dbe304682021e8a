// The one injectable source of randomness of the rules, with a seeded generator for tests and tools.
#include "rules/RandomSource.h"

#include <cassert>

namespace rules {

int SeededRandom::UniformInt(int lo, int hi) {
    assert(lo <= hi);
    const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    const std::uint64_t span = std::uint64_t{1} << 32;
    const std::uint64_t limit = span - span % range;  // rejection keeps every value equally likely
    std::uint64_t x = engine_();
    while (x >= limit) x = engine_();
    return static_cast<int>(lo + static_cast<std::int64_t>(x % range));
}

double SeededRandom::Uniform01() {
    const std::uint64_t a = engine_() >> 5;  // 27 bits
    const std::uint64_t b = engine_() >> 6;  // 26 bits
    return static_cast<double>((a << 26) | b) / 9007199254740992.0;  // 2^53
}

}  // namespace rules
