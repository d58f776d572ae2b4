// Cruise statistics: from the figures of each plot of a stand, the mean,
// spread and 95 % confidence interval of trees, basal area and volumes per
// acre, and the plots a cruise needs for a sampling error of 10 %.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vando {

// Student's t of a two-sided 95 % interval (the 0.975 quantile) with `df`
// degrees of freedom, df >= 1: the printed table's values to 30, then
// interpolated in 1/df between 40, 60, 120 and infinity.
double StudentT95(int df);

// The plots a cruise needs for a sampling error (the half-width of the 95 %
// interval, in percent of the mean) of `errorPct`, given the coefficient
// of variation `cvPct`: n = t^2 x CV^2 / E^2 with t at n - 1 degrees of
// freedom, where iterating n settles: the fewest plots n, at least 2, with
// n >= t(n - 1)^2 x CV^2 / E^2.
int PlotsNeeded(double cvPct, double errorPct = 10);

struct FigureStatistics {
  double mean = 0, sd = 0;
  double sePct = 0;      // standard error in percent of the mean; 0 when the mean is 0
  double low = 0, high = 0;  // the 95 % confidence interval
  int plotsNeeded = 0;   // 0 when the mean is 0
};

// Trees, basal area, merchantable cubic feet and sawlog board feet per acre.
enum CruiseFigure { kFigTpa, kFigBa, kFigMerch, kFigSaw, kCruiseFigures };

struct CruiseStatistics {
  int plots = 0;
  double t = 0;  // Student's t at plots - 1
  std::array<FigureStatistics, kCruiseFigures> figure{};
  std::string boardFootRule;  // as the volume report names it ("INT. 1/4", "DOYLE")
};

// The statistics of one figure over the plots (two or more).
FigureStatistics Statistics(const std::vector<double>& perPlot);

}  // namespace vando
