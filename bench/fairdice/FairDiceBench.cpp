// The server's fair dice (src/fairdice): 10^7 dice of one match stream, drawn as the referee draws
// them. Prints a chi-square test of the raw faces against uniform, one of the dice after the pair
// rule (one seat rolling every die) against the rule's exact distribution, and the cost of a die.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChiSquare.h"
#include "fairdice/FairDice.h"
#include "rules/DieHistory.h"

namespace {

using bench::UpperGamma;

struct ChiSquare {
  double statistic = 0;
  int freedom = 0;
  double p = 0;
};

ChiSquare Test(const std::vector<double>& observed, const std::vector<double>& expected) {
  ChiSquare out;
  int cells = 0;
  for (std::size_t i = 0; i < observed.size(); ++i) {
    if (expected[i] <= 0) continue;  // a cell the rule makes impossible (checked to be empty)
    out.statistic += (observed[i] - expected[i]) * (observed[i] - expected[i]) / expected[i];
    ++cells;
  }
  out.freedom = cells - 1;
  out.p = UpperGamma(out.freedom / 2.0, out.statistic / 2.0);
  return out;
}

struct Replacement final : rules::RandomSource {
  int value = 1;
  int UniformInt(int, int) override { return value; }
  double Uniform01() override { return 0; }
};

}  // namespace

int main(int argc, char** argv) {
  const long dice = argc > 1 ? std::atol(argv[1]) : 10'000'000L;
  const fairdice::ServerSeed seed = fairdice::NewServerSeed();
  const std::string prefix = fairdice::MessagePrefix(1, {"00112233445566778899aabbccddeeff", ""});

  std::array<double, 6> raw{};
  std::array<double, 6> settled{};
  std::vector<double> pairs(36, 0.0);  // (first die, second die after the rule) of each pair
  rules::DieHistory history;
  Replacement replacement;
  int first = 0;
  const fairdice::DieStream stream(seed, prefix);
  const auto start = std::chrono::steady_clock::now();
  for (long n = 0; n < dice; ++n) {
    const fairdice::DieDraw d = stream.Draw(static_cast<std::uint64_t>(n));
    raw[d.face - 1] += 1;
    replacement.value = d.replacement;
    const int value = history.Settle(d.face, replacement).value;
    settled[value - 1] += 1;
    if (n % 2 == 0) first = value;
    else pairs[(first - 1) * 6 + (value - 1)] += 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // The referee's own path: MatchDice, one die per call.
  fairdice::MatchDice matchDice(seed, 1, {"00112233445566778899aabbccddeeff", ""});
  const long timed = std::min(dice, 1'000'000L);
  volatile int sink = 0;
  const auto start2 = std::chrono::steady_clock::now();
  for (long n = 0; n < timed; ++n) sink = sink + matchDice.UniformInt(1, 6);
  const double seconds2 = std::chrono::duration<double>(std::chrono::steady_clock::now() - start2).count();

  std::printf("%ld dice of one match stream (HMAC-SHA-256, libsodium)\n\n", dice);
  std::printf("face          1        2        3        4        5        6\n");
  std::printf("raw share ");
  for (double c : raw) std::printf(" %7.4f%%", 100 * c / dice);
  std::printf("\nafter rule");
  for (double c : settled) std::printf(" %7.4f%%", 100 * c / dice);
  std::printf("\nrule exact");
  for (int f = 1; f <= 6; ++f) std::printf(" %7.4f%%", 100 * (f <= 4 ? 1.0 / 6 + 1.0 / 288 : f == 5 ? 1.0 / 6 : 11.0 / 72));
  std::printf("\n\n");

  const ChiSquare uniform = Test(std::vector<double>(raw.begin(), raw.end()), std::vector<double>(6, dice / 6.0));
  std::printf("raw faces against uniform:          chi2 = %8.3f  df = %2d  p = %.4f\n", uniform.statistic, uniform.freedom,
              uniform.p);

  // Each pair: the first die is a plain face; the second is 1/6 each, except after a six, when a
  // second six (1/36 of pairs) becomes 1..4 (1/144 of pairs each) and the cell (6, 6) is empty.
  const double pairCount = static_cast<double>(dice / 2);
  std::vector<double> expected(36, pairCount / 36);
  for (int b = 0; b < 4; ++b) expected[5 * 6 + b] = pairCount * (1.0 / 36 + 1.0 / 144);
  expected[35] = 0;
  const ChiSquare rule = Test(pairs, expected);
  std::printf("pairs after the rule against exact: chi2 = %8.3f  df = %2d  p = %.4f  (pairs of (6,6): %.0f, must be 0)\n",
              rule.statistic, rule.freedom, rule.p, pairs[35]);
  const ChiSquare marginal = Test(std::vector<double>(settled.begin(), settled.end()),
                                  {dice * (1.0 / 6 + 1.0 / 288), dice * (1.0 / 6 + 1.0 / 288), dice * (1.0 / 6 + 1.0 / 288),
                                   dice * (1.0 / 6 + 1.0 / 288), dice / 6.0, dice * 11.0 / 72});
  std::printf("faces after the rule against exact: chi2 = %8.3f  df = %2d  p = %.4f  (faces of one pair are not\n"
              "                                    independent; the pair test above is the exact one)\n",
              marginal.statistic, marginal.freedom, marginal.p);
  std::printf("\ncost of one die: %.3f us with the pair rule and tallies, %.3f us through MatchDice (target < 1 us)\n",
              1e6 * seconds / dice, 1e6 * seconds2 / timed);
  return sink == -1 ? 1 : 0;
}
