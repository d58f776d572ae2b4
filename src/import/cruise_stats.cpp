#include "import/cruise_stats.h"

#include <cmath>

namespace vando {

double StudentT95(int df) {
  // The 0.975 quantiles of a printed t table, df 1 to 30.
  static constexpr double kT[] = {12.7062, 4.3027, 3.1824, 2.7764, 2.5706, 2.4469, 2.3646, 2.3060,
                                  2.2622,  2.2281, 2.2010, 2.1788, 2.1604, 2.1448, 2.1314, 2.1199,
                                  2.1098,  2.1009, 2.0930, 2.0860, 2.0796, 2.0739, 2.0687, 2.0639,
                                  2.0595,  2.0555, 2.0518, 2.0484, 2.0452, 2.0423};
  if (df < 1) df = 1;
  if (df <= 30) return kT[df - 1];
  // Beyond 30, t is close to linear in 1/df.
  struct Row {
    double df, t;
  };
  static constexpr Row kTail[] = {{30, 2.0423}, {40, 2.0211}, {60, 2.0003}, {120, 1.9799}};
  static constexpr double kInfinite = 1.9600;
  for (std::size_t k = 0; k + 1 < std::size(kTail); ++k)
    if (df <= kTail[k + 1].df) {
      const double a = 1 / kTail[k].df, b = 1 / kTail[k + 1].df, x = 1.0 / df;
      return kTail[k].t + (kTail[k + 1].t - kTail[k].t) * (a - x) / (a - b);
    }
  const double a = 1 / kTail[3].df, x = 1.0 / df;
  return kInfinite + (kTail[3].t - kInfinite) * x / a;
}

int PlotsNeeded(double cvPct, double errorPct) {
  const double k = cvPct * cvPct / (errorPct * errorPct);
  // t is never below its limit 1.96, so no fewer plots can do; from there
  // up, the first n that its own t at n - 1 degrees of freedom allows.
  const double least = 1.96 * 1.96 * k;
  int n = std::max(2, static_cast<int>(std::min(least, 1e9)));
  while (n < 1000000000 && n < StudentT95(n - 1) * StudentT95(n - 1) * k - 1e-9) ++n;
  return n;
}

FigureStatistics Statistics(const std::vector<double>& perPlot) {
  FigureStatistics s;
  const int n = static_cast<int>(perPlot.size());
  if (n < 2) return s;
  double sum = 0;
  for (double v : perPlot) sum += v;
  s.mean = sum / n;
  double squares = 0;
  for (double v : perPlot) squares += (v - s.mean) * (v - s.mean);
  s.sd = std::sqrt(squares / (n - 1));
  const double se = s.sd / std::sqrt(static_cast<double>(n));
  const double t = StudentT95(n - 1);
  s.low = s.mean - t * se;
  s.high = s.mean + t * se;
  if (s.mean > 0) {
    s.sePct = 100 * se / s.mean;
    s.plotsNeeded = PlotsNeeded(100 * s.sd / s.mean);
  }
  return s;
}

}  // namespace vando
