// ChiSquare: the p-value of a chi-square statistic, for the dice benchmarks.
#pragma once

#include <cmath>

namespace bench {

// Regularized upper incomplete gamma Q(a, x): the p-value of a chi-square of 2a degrees of
// freedom at 2x (series below a + 1, continued fraction above).
inline double UpperGamma(double a, double x) {
  if (x <= 0) return 1.0;
  const double lnFront = -x + a * std::log(x) - std::lgamma(a);
  if (x < a + 1) {
    double sum = 1.0 / a, term = sum;
    for (int n = 1; n < 10000; ++n) {
      term *= x / (a + n);
      sum += term;
      if (std::fabs(term) < std::fabs(sum) * 1e-15) break;
    }
    return 1.0 - sum * std::exp(lnFront);
  }
  double b = x + 1 - a, c = 1e300, d = 1 / b, h = d;
  for (int i = 1; i < 10000; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < 1e-300) d = 1e-300;
    c = b + an / c;
    if (std::fabs(c) < 1e-300) c = 1e-300;
    d = 1 / d;
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1) < 1e-15) break;
  }
  return std::exp(lnFront) * h;
}

}  // namespace bench
