// Small helpers that build match positions for the rules tests.
#pragma once

#include <deque>
#include <initializer_list>

#include "rules/MatchState.h"
#include "rules/RandomSource.h"

namespace rules::test {

// A match of `players` seats; `computer` marks seats 1.. as computer seats.
inline MatchState Match(int players, GameMode mode = GameMode::classic, bool yardStart = false,
                        bool computer = false) {
    MatchSetup setup;
    setup.players = players;
    setup.mode = mode;
    setup.yardStart = yardStart;
    for (int s = 1; s < players; ++s) setup.computer[s] = computer;
    return NewMatch(setup);
}

// Put the pawns of `seat` on the given route indices (kYard, 0..home) and rebuild its lists and
// score so that the position is one a real match could reach without captures.
inline void Place(MatchState& state, int seat, std::initializer_list<int> routes) {
    SeatState& s = state.seats[seat];
    s.moved = {};
    s.yard = {};
    s.home = {};
    s.score = 0;
    int p = 0;
    for (int r : routes) {
        s.route[p] = static_cast<std::int8_t>(r);
        if (r == kYard) {
            s.yard.PushBack(p);
        } else if (r == state.Home()) {
            s.home.PushBack(p);
            s.score += r + state.rules.homePoint;
        } else {
            s.moved.PushBack(p);
            s.score += r;
        }
        ++p;
    }
    s.score += state.rules.killPoint * s.capturedOpponent;
}

// A random source that hands out scripted values first, then falls back to a seeded generator.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::uint32_t seed = 1) : fallback_(seed) {}
    void Ints(std::initializer_list<int> values) { ints_.insert(ints_.end(), values); }
    void Units(std::initializer_list<double> values) { units_.insert(units_.end(), values); }

    int UniformInt(int lo, int hi) override {
        if (ints_.empty()) return fallback_.UniformInt(lo, hi);
        const int v = ints_.front();
        ints_.pop_front();
        return v < lo ? lo : v > hi ? hi : v;
    }
    double Uniform01() override {
        if (units_.empty()) return fallback_.Uniform01();
        const double v = units_.front();
        units_.pop_front();
        return v;
    }

private:
    std::deque<int> ints_;
    std::deque<double> units_;
    SeededRandom fallback_;
};

}  // namespace rules::test
