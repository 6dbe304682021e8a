// Sixes by seat over whole matches played on the server's dice: 10^5 two-seat and 10^5 four-seat
// matches, each with its own server seed and client seeds, its dice drawn and settled through the
// pair rule exactly as the referee draws them (fairdice::MatchDice), its moves chosen at random
// among the legal ones. Prints each seat's share of sixes, a chi-square test that the share does
// not depend on the seat, and the seats' wins for context.
//
//   bench_fairdice_seats [MATCHES]
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ChiSquare.h"
#include "fairdice/FairDice.h"
#include "rules/Autoplay.h"

namespace {

using bench::UpperGamma;

// The referee's die and its pair-rule replacement come from the match's committed stream; the
// random seats' move choices from a generator of their own, so they do not use up dice.
class MatchSource final : public rules::RandomSource {
 public:
  MatchSource(fairdice::MatchDice& dice, std::mt19937_64& moves) : dice_(dice), moves_(moves) {}
  int UniformInt(int lo, int hi) override {
    if ((lo == 1 && hi == 6) || (lo == 1 && hi == 4 && justRolled_)) {
      justRolled_ = hi == 6;
      return dice_.UniformInt(lo, hi);
    }
    justRolled_ = false;
    return std::uniform_int_distribution<int>(lo, hi)(moves_);
  }
  double Uniform01() override { return std::uniform_real_distribution<double>(0, 1)(moves_); }

 private:
  fairdice::MatchDice& dice_;
  std::mt19937_64& moves_;
  bool justRolled_ = false;
};

std::string RandomHex(std::mt19937_64& random, int bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    const unsigned b = static_cast<unsigned>(random() & 0xff);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

void Run(int seats, long matches) {
  std::array<double, rules::kMaxSeats> dice{}, sixes{}, wins{};
  std::mt19937_64 moves(20261224 + seats);
  long turns = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long m = 0; m < matches; ++m) {
    std::vector<std::string> clientSeeds;
    for (int s = 0; s < seats; ++s) clientSeeds.push_back(s % 2 == 0 ? RandomHex(moves, 16) : "");
    fairdice::MatchDice matchDice(fairdice::NewServerSeed(), m + 1, clientSeeds);
    MatchSource source(matchDice, moves);
    rules::MatchSetup setup;
    setup.players = seats;
    rules::AutoplayConfig config;
    config.policy.fill(rules::SeatPolicy::RandomLegal);
    config.maxTurns = 2000;
    rules::Autoplay play(rules::NewMatch(setup), config, source);
    while (!play.Over()) {
      const rules::TurnRecord turn = play.PlayTurn();
      dice[turn.seat] += 1;
      sixes[turn.seat] += turn.die == 6 ? 1 : 0;
      ++turns;
    }
    if (play.State().finishedCount > 0) wins[play.State().finishOrder[0]] += 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  double allDice = 0, allSixes = 0;
  for (int s = 0; s < seats; ++s) {
    allDice += dice[s];
    allSixes += sixes[s];
  }
  const double share = allSixes / allDice;
  // Homogeneity: sixes and other faces by seat against the pooled share (a 2 x seats table).
  double chi2 = 0;
  for (int s = 0; s < seats; ++s) {
    const double expectSix = dice[s] * share, expectOther = dice[s] * (1 - share);
    chi2 += (sixes[s] - expectSix) * (sixes[s] - expectSix) / expectSix;
    chi2 += (dice[s] - sixes[s] - expectOther) * (dice[s] - sixes[s] - expectOther) / expectOther;
  }
  const int freedom = seats - 1;
  std::printf("%ld %d-seat matches, %.0f dice (%.1f a match), %.1f s\n", matches, seats, allDice,
              allDice / matches, seconds);
  std::printf("seat   dice         sixes       share of sixes   first place\n");
  for (int s = 0; s < seats; ++s)
    std::printf("%4d   %-11.0f  %-10.0f  %7.4f%%         %6.2f%%\n", s, dice[s], sixes[s], 100 * sixes[s] / dice[s],
                100 * wins[s] / matches);
  std::printf("all    %-11.0f  %-10.0f  %7.4f%%  (the pair rule's long-run share when every die is rolled:"
              " 11/72 = %.4f%%)\n",
              allDice, allSixes, 100 * share, 100 * 11.0 / 72);
  std::printf("sixes by seat, homogeneity: chi2 = %.3f  df = %d  p = %.4f\n\n", chi2, freedom,
              UpperGamma(freedom / 2.0, chi2 / 2.0));
}

}  // namespace

int main(int argc, char** argv) {
  const long matches = argc > 1 ? std::atol(argv[1]) : 100'000L;
  Run(2, matches);
  Run(4, matches);
  return 0;
}
