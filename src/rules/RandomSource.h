// The one injectable source of randomness of the rules, with a seeded generator for tests and tools.
#pragma once

#include <array>
#include <cstdint>

namespace rules {

// Every random draw of the dice and the computer player goes through this interface, so a test
// or ludo-sim fixes the seed and the server plugs in a cryptographically secure source.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Uniform whole number from lo to hi, both included. Precondition: lo <= hi.
    virtual int UniformInt(int lo, int hi) = 0;
    // Uniform real number in [0, 1).
    virtual double Uniform01() = 0;
};

// The 32-bit Mersenne Twister MT19937: the same sequence as std::mt19937 for the same seed, on
// 32-bit words (the library's keeps 64-bit words on LP64 and regenerates its state four times
// slower, a fifth of a whole automatic match).
class Mt19937 {
public:
    explicit Mt19937(std::uint32_t seed);
    std::uint32_t operator()() {
        if (next_ >= kWords) Regenerate();
        std::uint32_t y = state_[next_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        return y ^ (y >> 18);
    }

private:
    static constexpr int kWords = 624;
    static constexpr int kShift = 397;
    void Regenerate();

    std::array<std::uint32_t, kWords> state_;
    int next_ = kWords;
};

// Deterministic source: MT19937 with a fixed seed; the same seed gives the same draws on every
// platform (the distributions are implemented here, not taken from the library).
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint32_t seed) : engine_(seed) {}
    int UniformInt(int lo, int hi) override;
    double Uniform01() override;

private:
    Mt19937 engine_;
};

// A fair die: uniform 1..6.
inline int FairDieValue(RandomSource& random) { return random.UniformInt(1, 6); }

}  // namespace rules
