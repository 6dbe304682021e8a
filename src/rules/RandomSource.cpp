// The one injectable source of randomness of the rules, with a seeded generator for tests and tools.
#include "rules/RandomSource.h"

#include <cassert>

namespace rules {

Mt19937::Mt19937(std::uint32_t seed) {
    state_[0] = seed;
    for (int i = 1; i < kWords; ++i) {
        state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    }
}

namespace {

std::uint32_t Twist(std::uint32_t upper, std::uint32_t lower) {
    const std::uint32_t y = (upper & 0x80000000u) | (lower & 0x7fffffffu);
    return (y >> 1) ^ ((lower & 1u) ? 0x9908b0dfu : 0u);
}

}  // namespace

// Three loops so that each reads only words of one generation: the first one vectorises.
void Mt19937::Regenerate() {
    for (int i = 0; i < kWords - kShift; ++i) state_[i] = state_[i + kShift] ^ Twist(state_[i], state_[i + 1]);
    for (int i = kWords - kShift; i < kWords - 1; ++i) {
        state_[i] = state_[i + kShift - kWords] ^ Twist(state_[i], state_[i + 1]);
    }
    state_[kWords - 1] = state_[kShift - 1] ^ Twist(state_[kWords - 1], state_[0]);
    next_ = 0;
}

namespace {

// x % range over the accepted draws, with a constant divisor for the small ranges the dice and
// the computer player use (a multiplication instead of a division), the same value either way.
template <std::uint32_t Range>
int Draw(Mt19937& engine, int lo) {
    constexpr std::uint32_t rejected = (std::uint32_t(0) - Range) % Range;  // 2^32 % Range
    std::uint32_t x = static_cast<std::uint32_t>(engine());
    if constexpr (rejected != 0) {
        while (x >= std::uint32_t(0) - rejected) x = static_cast<std::uint32_t>(engine());
    }
    return lo + static_cast<int>(x % Range);
}

}  // namespace

int SeededRandom::UniformInt(int lo, int hi) {
    assert(lo <= hi);
    const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    // A die first, then the choice among up to four moves: tested in that order, not by a jump
    // table whose target changes with every call.
    if (range == 6) return Draw<6>(engine_, lo);
    if (range <= 4) {
        if (range == 1) return Draw<1>(engine_, lo);  // still takes its draw, as every range does
        if (range == 2) return Draw<2>(engine_, lo);
        return range == 3 ? Draw<3>(engine_, lo) : Draw<4>(engine_, lo);
    }
    if (range == 5) return Draw<5>(engine_, lo);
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
