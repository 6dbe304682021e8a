// The one injectable source of randomness of the rules, with a seeded generator for tests and tools.
#pragma once

#include <cstdint>
#include <random>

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

// Deterministic source: std::mt19937 with a fixed seed; the same seed gives the same draws on
// every platform (the distributions are implemented here, not taken from the library).
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint32_t seed) : engine_(seed) {}
    int UniformInt(int lo, int hi) override;
    double Uniform01() override;

private:
    std::mt19937 engine_;
};

// A fair die: uniform 1..6.
inline int FairDieValue(RandomSource& random) { return random.UniformInt(1, 6); }

}  // namespace rules
