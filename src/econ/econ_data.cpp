/*
 * Loads and saves the economic settings, converts interest rates, sets the length of the analysis
 * and maintains the activity diary. LoadEconDefaults brings in the settings, after which
 * FirstVisit derives the real rate and prepares the diary for the stand. The diary is one array
 * with the costs at 0 to NC - 1 and the revenues at NC to N - 1, and inserting or removing keeps
 * that split. Amounts sit on a year axis whose slot 0 is the base year, both as entered and
 * inflated. A new base year therefore has to go through Rebase, and a new inflation rate calls for
 * RecomputeInflated.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "econ/econ.h"
#include "stand/atomic_file.h"
#include "stand/file_names.h"
#include "text/format.h"
#include "text/line_reader.h"

namespace vando {
namespace {

// Relies on FatalStop never returning; callers go on as if the file were there.
[[noreturn]] void Missing(Program& p) {
  p.con.Say(" Cannot find \"ECON.DEF\".  Program ends.");
  FatalStop(p.con);
}

// A sale income is recognised by this name alone, compared in full with its padding to 15
// characters.
const std::string kSaleIncome = A("SALE INCOME", 15);

struct Field {
  const char* name;
  bool real;
  float max;  // integers: 0 or 1 only
  const char* range;
};

// Listed in column order, six columns each. The position also selects the target in the two
// pointer tables of ParseEconDefaults, so a field added or moved here must be changed there and in
// EconDefaultsLine.
const Field kFields[8] = {
    {"default sawtimber stumpage rate", true, 999.99f, "0 to 999.99"},
    {"default poletimber stumpage rate", true, 999.99f, "0 to 999.99"},
    {"default residue stumpage rate", true, 999.99f, "0 to 999.99"},
    {"stumpage price inflation rate", true, 100.0f, "0 to 100"},
    {"cash-flow table switch", false, 1, "0 or 1"},
    {"discount rate", true, 100.0f, "0 to 100"},
    {"general inflation rate", true, 100.0f, "0 to 100"},
    {"discounting switch", false, 1, "0 or 1"},
};

}  // namespace

// Fields are stored as they are read, so an error in the sixth leaves the first five already
// changed in e. A caller that must keep its settings passes a copy.
std::string ParseEconDefaults(std::string_view line, EconSettings& e) {
  // Each slot is null in the table of the other kind, so the real flag in kFields must agree with
  // these two tables.
  float* reals[8] = {&e.stumpage[0], &e.stumpage[1], &e.stumpage[2], &e.priceInflation,
                     nullptr,        &e.discountRate, &e.generalInflation, nullptr};
  int* ints[8] = {nullptr, nullptr, nullptr, nullptr, &e.cashFlowSwitch, nullptr, nullptr,
                  &e.discountSwitch};
  for (int k = 0; k < 8; ++k) {
    const Field& f = kFields[k];
    // Columns count from 1: the sixth field, k = 5, is named as columns 31-36.
    std::string where = std::string("the ") + f.name + " in columns " +
                        std::to_string(6 * k + 1) + "-" + std::to_string(6 * k + 6);
    std::string field = Columns(line, 6 * k + 1, 6);
    if (f.real) {
      float v;
      // Two decimals are implied when no point is typed: 125 reads as 1.25, while 2.5 stays 2.5.
      if (!ParseRealField(field, 2, v)) return where + " is not a number";
      // Put as a negated range test so that a NaN is refused too.
      if (!(v >= 0 && v <= f.max)) return where + " must be " + f.range;
      *reals[k] = v;
    } else {
      int v;
      if (!ParseIntField(field, v)) return where + " is not a whole number";
      if (v != 0 && v != 1) return where + " must be " + f.range;
      *ints[k] = v;
    }
  }
  return "";
}

std::string EconDefaultsLine(const EconSettings& e) {
  // Eight fields of six columns make 48. The largest values fill their columns, so neighbours can
  // touch, as in "0.00100.00"; the line must be read by column, not split at blanks.
  return F(e.stumpage[0], 6, 2) + F(e.stumpage[1], 6, 2) + F(e.stumpage[2], 6, 2) +
         F(e.priceInflation, 6, 2) + I(e.cashFlowSwitch, 6) + F(e.discountRate, 6, 2) +
         F(e.generalInflation, 6, 2) + I(e.discountSwitch, 6) + "\n";
}

void LoadEconDefaults(Program& p) {
  // When p.econDefaults is set, its text stands in for the file and the disk is not touched.
  std::istringstream held(p.econDefaults ? *p.econDefaults : std::string());
  std::ifstream file;
  if (!p.econDefaults) {
    // A named pipe would block the run, a device feed it without end.
    if (const std::string kind = NotAPlainFileLower(kEconFile); !kind.empty()) {
      p.con.Say(std::string(" Cannot read \"") + kEconFile + "\": it is " + kind +
                ", not a file.  Program ends.");
      FatalStop(p.con);
    }
    file.open(kEconFile);
    if (!file) Missing(p);
  }
  std::istream& in = p.econDefaults ? static_cast<std::istream&>(held) : file;
  std::string line;
  std::string what;
  const LineRead got = ReadBoundedLine(in, line);
  if (got == LineRead::End) {
    what = "the file holds no line";
  } else if (got == LineRead::TooLong) {
    what = LineTooLongReason();
  } else {
    // Parsing into a copy leaves p.econ whole if a field is bad, and carries over what the line
    // does not hold, such as the diary and the base year.
    EconSettings e = p.econ;
    what = ParseEconDefaults(line, e);
    if (what.empty()) p.econ = e;
  }
  if (what.empty()) return;
  p.con.Say(std::string(" ERROR READING \"") + kEconFile + "\" AT LINE 1:");
  p.con.Say(" " + what + ".  Program ends.");
  FatalStop(p.con);
}

void SaveEconDefaults(Program& p) {
  if (p.econDefaults) {
    *p.econDefaults = EconDefaultsLine(p.econ);
    return;
  }
  std::error_code ec;
  // A file that has disappeared is not created anew; the program ends as it does when loading
  // finds none.
  if (!std::filesystem::exists(kEconFile, ec)) Missing(p);
  // The new line replaces the file in one step, so a failed write leaves the old settings
  // readable.
  if (int err = WriteFileAtomically(kEconFile, EconDefaultsLine(p.econ)); err != 0) {
    p.con.Say(CannotRewrite(kEconFile, err));
    FatalStop(p.con);
  }
}

float RealRate(float discount, float inflation) {
  // Rates divide as growth factors, not subtract: 10 % with 4 % inflation is 1.10 / 1.04, or 5.77
  // % and not 6 %.
  return ((1 + discount / 100) / (1 + inflation / 100) - 1) * 100;
}

// The inverse of RealRate: 5.77 % real with 4 % inflation leads back to 10 %.
double NominalRate(double real, double inflation) {
  return ((1 + real / 100) * (1 + inflation / 100) - 1) * 100;
}

float InflationFactor(const EconSettings& e, float addRate) {
  // Both rates compound: 5 % and 2 % give 1.05 * 1.02 = 1.071 a year.
  return (1 + e.generalInflation / 100) * (1 + addRate / 100);
}

void ComputeLength(Program& p) {
  EconSettings& e = p.econ;
  e.endYear = p.opt.B * (p.opt.C - p.st.cycle) + p.st.year;
  // With the switch at 1 the analysis stops at the stand's present year, otherwise at the end
  // year. Both ends count, so 2000 to 2020 is 21 years; a base year after the last year still
  // gives 1.
  int last = e.discountSwitch == 1 ? p.st.year : e.endYear;
  // The year axis holds 120 years; an analysis never reaches past it.
  e.length = std::clamp(last - e.baseYear + 1, 1, kYears);
}

int LastEntryYear(const Program& p) {
  return std::min(p.econ.endYear, p.econ.baseYear + kYears - 1);
}

void StartStandEconomics(Program& p) {
  p.econ.baseYear = p.hdr.year;
  // Only the counts are reset. Entries from N upward may hold old data and must not be read;
  // FirstVisit and InsertActivity clear them before use.
  p.econ.NC = p.econ.NR = p.econ.N = 0;
}

void FirstVisit(Program& p) {
  EconSettings& e = p.econ;
  e.nominal = e.generalInflation > 0;
  if (!e.nominal) e.generalInflation = 0;
  e.realRate = e.nominal ? RealRate(e.discountRate, e.generalInflation) : e.discountRate;
  e.repeatedYear = false;
  // Economics switched on during a projection: the stand's harvests valued
  // before this visit already entered their sale incomes, which stay.
  int kept = 0;
  // Packs the kept entries to the front in their old order. kept never passes i, so no entry is
  // overwritten before it has been looked at.
  for (int i = 0; i < e.N; ++i)
    if (i >= e.NC && IsSaleIncome(e.diary[i])) e.diary[kept++] = e.diary[i];
  std::fill(e.diary.begin() + kept, e.diary.end(), Activity{});
  e.NC = 0;
  e.NR = e.N = kept;
  // Needs the new N and the new inflation rate: the kept incomes were inflated at the rate held
  // before.
  RecomputeInflated(e);
  p.cash = CashFlowPattern{};
  p.invest = InvestmentResults{};
  ComputeLength(p);
}

bool IsSaleIncome(const Activity& a) { return a.name == kSaleIncome; }

void RemoveSaleIncome(EconSettings& e, int year) {
  int i = e.NC;  // 0-based index of the first revenue
  while (i < e.N) {
    Activity& a = e.diary[i];
    if (IsSaleIncome(a) && a.occurrences >= 1 && a.occYear[0] == year) {
      // Closes the gap. i then stays put, because the next entry has moved into this place and may
      // match as well.
      for (int k = i; k + 1 < e.N; ++k) e.diary[k] = e.diary[k + 1];
      e.diary[e.N - 1] = Activity{};
      --e.NR;
      --e.N;
    } else {
      ++i;
    }
  }
}

std::string AddSaleIncome(EconSettings& e, float value, int year) {
  // Counted from 1: with base year 2000, 2010 is 11 and its amount goes into slot 10. Both
  // refusals come before the diary is touched.
  int y = year - e.baseYear + 1;
  if (e.N >= kActivities)
    return "The diary already holds" + I(kActivities, 3) +
           " activities; this sale income is not entered.";
  if (y < 1 || y > kYears)
    return "The year" + I(year, 5) + " lies beyond the" + I(kYears, 4) +
           " years from the base year" + I(e.baseYear, 5) + "; this sale income is not entered.";
  // Appending at N always lands among the revenues. An income already entered for the same year is
  // not looked for; to replace it, call RemoveSaleIncome first.
  Activity& a = e.diary[e.N];
  a = Activity{};
  a.name = kSaleIncome;
  a.occurrences = 1;
  a.occYear[0] = year;
  a.occIndex[0] = y;
  // The rate is fixed at entry, so a later change of the price inflation does not reach this
  // income.
  a.addRate = e.priceInflation;
  a.baseAmount[y - 1] = value;
  a.inflAmount[y - 1] = value * std::pow(InflationFactor(e, a.addRate), static_cast<float>(y - 1));
  ++e.NR;
  ++e.N;
  return "";
}

void RecomputeInflated(EconSettings& e) {
  for (int i = 0; i < e.N; ++i) {
    Activity& a = e.diary[i];
    float f = InflationFactor(e, a.addRate);
    auto set = [&](int y) {
      // Years off the axis are skipped. That also covers an entry without years, whose first year
      // of 0 lies far below 1.
      if (y >= 1 && y <= kYears)
        a.inflAmount[y - 1] = a.baseAmount[y - 1] * std::pow(f, static_cast<float>(y - 1));
    };
    // No occurrences marks an annual run from firstYear to lastYear; otherwise the years are
    // listed one by one.
    if (a.occurrences == 0) {
      for (int y = a.firstYear - e.baseYear + 1; y <= a.lastYear - e.baseYear + 1; ++y) set(y);
    } else {
      for (int j = 0; j < a.occurrences; ++j) set(a.occIndex[j]);
    }
  }
}

std::string RebaseConflict(const EconSettings& e, int newBase) {
  int first = 0, last = 0;
  bool any = false;
  auto note = [&](int year) {
    if (!any) first = last = year;
    first = std::min(first, year);
    last = std::max(last, year);
    any = true;
  };
  for (int i = 0; i < e.N; ++i) {
    const Activity& a = e.diary[i];
    if (a.occurrences == 0) {
      // An entry whose years were never set puts no limit on the base year.
      if (a.firstYear == 0) continue;
      note(a.firstYear);
      note(a.lastYear);
    } else {
      for (int j = 0; j < a.occurrences; ++j) note(a.occYear[j]);
    }
  }
  if (!any) return "";
  if (newBase > first)
    return "THE DIARY HOLDS AN ACTIVITY IN " + I(first, 4) + ".  THE BASE YEAR CANNOT BE LATER.";
  // Base 1885 would put 2005 at place 121 of 120, so the message names 2005 - 120 + 1 = 1886 as
  // the earliest.
  if (last - newBase + 1 > kYears)
    return "THE DIARY HOLDS AN ACTIVITY IN " + I(last, 4) + ".  THE BASE YEAR MUST BE " +
           I(last - kYears + 1, 4) + " OR LATER.";
  return "";
}

void Rebase(Program& p, int newBase) {
  EconSettings& e = p.econ;
  if (newBase == e.baseYear) return;
  const int oldBase = e.baseYear;
  e.baseYear = newBase;
  ComputeLength(p);
  for (int i = 0; i < e.N; ++i) {
    Activity& a = e.diary[i];
    float f = InflationFactor(e, a.addRate);
    // The amounts move within the same arrays, so they are read from a while the copy is filled;
    // writing in place could overwrite years still to be moved.
    Activity moved = a;
    moved.baseAmount.fill(0);
    moved.inflAmount.fill(0);
    auto place = [&](int year, float amount) {
      int y = year - newBase + 1;
      if (y < 1 || y > kYears) return y;  // RebaseConflict keeps callers inside
      moved.baseAmount[y - 1] = amount;
      // Inflation counts from the new base: five years earlier means five more years of growth on
      // the same amount.
      moved.inflAmount[y - 1] = amount * std::pow(f, static_cast<float>(y - 1));
      return y;
    };
    if (a.occurrences == 0) {
      if (a.firstYear == 0) continue;
      // A run has one amount for all its years, taken from the first year's slot on the old axis.
      float amount = a.baseAmount[a.firstYear - oldBase];
      for (int year = a.firstYear; year <= a.lastYear; ++year) place(year, amount);
    } else {
      for (int j = 0; j < a.occurrences; ++j)
        moved.occIndex[j] = place(a.occYear[j], a.baseAmount[a.occIndex[j] - 1]);
    }
    a = moved;
  }
}

void SortOccurrences(EconSettings& e, Activity& a) {
  for (int j = 0; j + 1 < a.occurrences; ++j) {
    int low = j;
    for (int k = j + 1; k < a.occurrences; ++k) {
      if (a.occYear[k] < a.occYear[low])
        low = k;
      else if (a.occYear[k] == a.occYear[low])
        e.repeatedYear = true;
    }
    // Year and slot index travel together. The amounts stay where they are, since they are stored
    // by year and not by occurrence.
    std::swap(a.occYear[j], a.occYear[low]);
    std::swap(a.occIndex[j], a.occIndex[low]);
  }
}

// The caller makes sure that N is below kActivities; there is no check here.
int InsertActivity(EconSettings& e, bool cost) {
  if (cost) {
    // Runs from the end down, so each revenue moves into a place already copied.
    for (int k = e.N; k > e.NC; --k) e.diary[k] = e.diary[k - 1];
    e.diary[e.NC] = Activity{};
    ++e.NC;
    ++e.N;
    return e.NC;
  }
  e.diary[e.N] = Activity{};
  ++e.NR;
  ++e.N;
  return e.N;
}

void ClearActivity(Activity& a) {
  a = Activity{};
  // Fifteen blanks keep the name at its full width, unlike the empty name of a fresh entry.
  a.name = std::string(15, ' ');
}

}  // namespace vando
