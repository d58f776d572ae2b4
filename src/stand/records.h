// The program-wide records: everything a VANDO run knows lives in one
// Program object, so that a test can build a fresh one.
#pragma once

#include <array>
#include <fstream>
#include <string>

#include "console/console.h"

namespace vando {

// Where the spreadsheet rows of --csv go instead of their files (a plan's
// database writer, a test); defined with the CSV rows in reports/csv.h.
struct TableSink;

constexpr int kMaxTrees = 200;      // tree list capacity
constexpr int kGroups = 31;         // species groups
constexpr int kMaxClasses = 5;      // diameter classes in use
constexpr int kHistory = 50;        // stand history entries
constexpr int kSpeciesSlots = 100;  // species lines incl. the -1 line
constexpr int kMaxSpecies = 99;
constexpr int kWindow = 10;         // recent-basal-area window
constexpr int kLogLines = 50;       // management log
constexpr int kSummaryRows = 99;
constexpr int kSummaryCycles = 50;  // management marks, cycles 0..49
constexpr int kActivities = 30;
constexpr int kYears = 120;         // economic year axis
constexpr int kOccurrences = 119;
constexpr int kSpeciesPrices = 10;
constexpr int kMaxCycleYears = 999;  // option B, shown in three columns
constexpr int kMaxCycles = 99;       // option C, the cycle number in two
constexpr float kBAFactor = 0.005454f;  // sq ft per square inch of diameter
constexpr float kOpenClass = 10000.0f;  // upper limit of the open top class
constexpr float kCuftPerCord = 79.0f;
constexpr float kMaxDBH = 999.9f;  // inches: the most a tree-list file's DBH field holds
// A crown ratio below this is written to the file's one decimal as 0.0, not
// measured: it is taken as not measured wherever it enters.
constexpr float kLeastCrown = 0.05f;

// Tree status codes.
constexpr int kLive = 1, kCut = 2, kDead = 3, kMarkedMin = 6;

struct TreeRecord {
  int SEQ = 0;     // sequence number from the file or its creator
  int GRP = 0;     // species group 1..31, derived from KELD
  int KELD = 0;    // species code; >= 300 hardwood
  int STAT = 0;    // 1 live, 2 cut, 3 dead, 6..9 marked
  int CLAS = 0;    // 20 acceptable, 30 undesirable, 40 cull
  int YRCUT = 0;   // calendar year cut, 0 if not
  float DBH = 0;   // inches
  float TPA = 0;   // trees per acre
  float BA = 0;    // sq ft per acre
  float CR = 0;    // crown ratio code, tenths of stem length
  float CRC = 0;   // crown ratio correction against the crown model
  float CAI = 0;   // inches per year, last interval

  bool operator==(const TreeRecord&) const = default;
};

inline bool Standing(int stat) { return stat == kLive || stat >= kMarkedMin; }
inline bool Standing(const TreeRecord& r) { return Standing(r.STAT); }

struct TreeList {
  std::array<TreeRecord, kMaxTrees> row{};  // rows 1..NUMTRS at index 0..NUMTRS-1
  int NUMTRS = 0;
  TreeRecord cur;  // the current-record buffer

  void Load(int i) { cur = row.at(i - 1); }
  void Store(int i) { row.at(i - 1) = cur; }
  TreeRecord& at(int i) { return row.at(i - 1); }
  const TreeRecord& at(int i) const { return row.at(i - 1); }

  bool operator==(const TreeList&) const = default;
};

struct StandHeader {
  std::string property;  // 16 characters
  std::string stand;     // 8 characters
  int year = 0;          // as read
  int age = 0;           // as read
  int siteGroup = 1;     // group whose site index is the stand's
  int plantation = 0;    // 1 = plantation
  std::string fileName;  // 32 characters, as typed

  bool operator==(const StandHeader&) const = default;
};

struct StandHistory {
  int count = 0;
  std::array<int, kHistory> cycle{};
  std::array<float, kHistory> ba{};   // BATOT, sq ft per acre
  std::array<float, kHistory> tpa{};  // trees per acre

  // False, recording nothing, once all 50 entries are taken.
  bool Append(int cyc, float basalArea, float trees) {
    if (count >= kHistory) return false;
    cycle[count] = cyc;
    ba[count] = basalArea;
    tpa[count] = trees;
    ++count;
    return true;
  }

  bool operator==(const StandHistory&) const = default;
};

struct ManagementLog {
  int count = 0;
  std::array<std::string, kLogLines> line;  // 77 characters each
  int thisYear = 0;      // entries recorded in `thisYearOf`, the last ones
  int thisYearOf = 0;    // calendar year

  bool operator==(const ManagementLog&) const = default;
};

// A stand's place on its stocking guide (figured in stocking/stocking.h).
struct StockingFigures {
  bool defined = false;  // false without standing trees, and for a harvest
  int guide = 0;         // 1 oak, 2 shortleaf pine
  float percent = 0;     // 100 x BA / the A-line's BA on the stand's QMD ray
  float bBA = 0;         // sq ft per acre, the B-line on that ray
  float bTPA = 0;        // trees per acre, the B-line on that ray
  float SDI = 0;         // Reineke's stand density index, summation form
  float share = 0;       // percent of the standing basal area in the guide's species
  bool extrapolated = false;  // the QMD lies outside the guide's tabulated diameters

  bool operator==(const StockingFigures&) const = default;
};

struct SummaryRow {
  int year = 0;
  int age = 0;
  std::array<float, 10> v{};  // live tpa, dbh, ba, died, saw cuft, saw bdft,
                              // pulp cuft, pulp cords, residue tons, residue cuft
  StockingFigures stocking;   // of the standing trees; not of a harvest

  bool operator==(const SummaryRow&) const = default;
};

struct ProjectionSummary {
  int count = 0;
  std::array<SummaryRow, kSummaryRows> row{};
  std::array<int, kSummaryCycles> mark{};  // 1 = cut in that cycle's management

  bool operator==(const ProjectionSummary&) const = default;
};

using GroupClassTable = std::array<std::array<float, kMaxClasses>, kGroups>;

struct StandState {
  int year = 0;
  int age = 0;
  int cycle = 0;
  float BATOT = 0;    // sq ft per acre, standing records
  float DBAR = 0;     // inches, TPA-weighted mean DBH
  float totalTPA = 0; // trees per acre, standing records
  std::array<float, kGroups> SITE{};     // site index by group
  std::array<float, kWindow> recentBA{}; // element 0 newest
  float RUNABA = 0;
  StandHistory history;
  GroupClassTable mortTPA{};  // trees per acre died this cycle
  GroupClassTable mortBA{};   // sq ft per acre died this cycle
  int guide = 0;  // the stocking guide chosen when the projection started; 0 none yet
  int NCLASS = 1;
  std::array<float, kMaxClasses> classLimit{kOpenClass, 0, 0, 0, 0};
  int lastCutYear = 0;
  bool treesCut = false;      // set by the stand statistics
  ManagementLog log;
  ProjectionSummary summary;

  // Diameter class 1..NCLASS: the first whose upper limit exceeds dbh.
  int DiameterClass(float dbh) const {
    for (int k = 1; k < NCLASS; ++k)
      if (classLimit[k - 1] > dbh) return k;
    return NCLASS;
  }

  bool operator==(const StandState&) const = default;
};

struct SpeciesTable {
  std::string title;     // 76 characters
  std::string volLabel;  // 8 characters: second board-foot rule
  int NSPEC = 0;
  std::array<int, kSpeciesSlots> keld{};
  std::array<int, kSpeciesSlots> grp{};
  std::array<std::string, kSpeciesSlots> name;  // 12 characters
  std::array<std::string, kGroups> groupName;   // 12 characters
  std::array<float, 3> stumpage{};  // $/MBF, $/cord, $/100 cuft
  std::array<float, kGroups> SAWDBH{};
  std::array<float, kGroups> PULPDBH{};
  std::array<float, 4 * kGroups> crown{};   // c1..c4
  std::array<float, 6 * kGroups> potential{};  // b1..b6
  std::array<float, 3 * kGroups> modifier{};   // m1..m3
  std::array<float, 5 * kGroups> mortality{};  // p1..p5
  std::array<float, 4 * kGroups> CFMA{};
  std::array<float, 4 * kGroups> CFMU{};
  std::array<float, 4 * kGroups> BFSAW{};
  std::array<float, 4 * kGroups> CFSAW{};
  std::array<float, 8 * kGroups> WTCOEF{};
  std::array<float, kGroups> WDENS{};
  std::array<float, 26> BFRATIO{};  // 13 hardwood rows, then 13 softwood

  // Coefficient k (1-based) of group g (1-based) in a table of n per group.
  template <std::size_t N>
  static float Coef(const std::array<float, N>& t, int n, int g, int k) {
    return t.at((g - 1) * n + (k - 1));
  }

  bool operator==(const SpeciesTable&) const = default;
};

struct RunOptions {
  int A = 5, B = 10, C = 1, D = 0, E = 0, F = 0, G = 0, H = 0, I = 0, J = 0;
  int userCount = 1;
  std::array<float, kMaxClasses> userLimit{kOpenClass, 0, 0, 0, 0};

  // Options by position 0..9 (A..J).
  int& at(int k) {
    int* const opts[] = {&A, &B, &C, &D, &E, &F, &G, &H, &I, &J};
    return *opts[k];
  }
  int at(int k) const { return const_cast<RunOptions&>(*this).at(k); }

  bool operator==(const RunOptions&) const = default;
};

struct Devices {
  int keyboard = 5, screen = 6, printer = 7;

  bool operator==(const Devices&) const = default;
};

struct RunMarks {
  bool graphicsAsked = false;
  bool graphicsAvailable = false;
  bool topNoteShown = false;
  bool volumeNotesPending = true;
  bool econNotEntered = true;

  bool operator==(const RunMarks&) const = default;
};

struct SpeciesPrice {
  int keld = 0;
  std::array<float, 3> rate{};

  bool operator==(const SpeciesPrice&) const = default;
};

struct Activity {
  std::string name;        // 15 characters
  float addRate = 0;       // percent per year above general inflation
  int occurrences = 0;     // 0 annual, 1 single, >= 2 periodic
  std::array<int, kOccurrences> occYear{};
  std::array<int, kOccurrences> occIndex{};
  int firstYear = 0, lastYear = 0;
  std::array<float, kYears> baseAmount{};
  std::array<float, kYears> inflAmount{};

  bool operator==(const Activity&) const = default;
};

struct EconSettings {
  std::array<float, 3> stumpage{};  // $/MBF, $/cord, $/100 cuft
  int priceCount = 0;
  std::array<SpeciesPrice, kSpeciesPrices> price{};
  float priceInflation = 0;  // percent per year
  int cashFlowSwitch = 0;
  int baseYear = 0;
  float discountRate = 0;    // percent
  float generalInflation = 0;
  bool nominal = false;
  float realRate = 0;
  int discountSwitch = 0;
  int endYear = 0;
  int length = 0;
  bool repeatedYear = false;
  int NC = 0, NR = 0, N = 0;
  std::array<Activity, kActivities> diary{};
  int lastBaseTyped = 0;  // preset of the base-year question, kept for the run
  float entryField = 0;   // the real last typed in the economics menu

  bool operator==(const EconSettings&) const = default;
};

constexpr int kProfileRates = 26;
constexpr int kMaxIRR = 5;
constexpr float kNoRate = 9999.0f;

// Year-by-year cash flows of the last analysis; index 0 is the base year.
struct CashFlowPattern {
  std::array<std::array<float, kYears>, 2> annual{};  // costs, revenues
  std::array<std::array<float, kYears>, 2> cumulative{};
  std::array<float, kYears> net{};
  std::array<float, kYears> cumNet{};
  std::array<float, kProfileRates> profileRate{};
  std::array<float, kProfileRates> profileNPV{};

  bool operator==(const CashFlowPattern&) const = default;
};

struct InvestmentResults {
  float NPV = 0, EAI = 0, SEV = 0;
  bool sevDefined = true;  // false at a real rate of 0
  float benefitCost = 0;  // or 0 no revenues, -1 no costs, -10 no cost cash flows
  int payback = -1;
  int irrCount = 0;
  std::array<float, kMaxIRR> irr{kNoRate, kNoRate, kNoRate, kNoRate, kNoRate};

  bool operator==(const InvestmentResults&) const = default;
};

// Figures of one tally cell or total, per acre.
struct TallyFigures {
  float liveTPA = 0;
  float liveBA = 0;   // sq ft
  float liveDBH = 0;  // sum of DBH x TPA, then the mean, inches
  float liveCAI = 0;  // sum of CAI x TPA, then the mean, inches per year
  float cutTPA = 0;   // records cut this year
  float cutBA = 0;
  float mortTPA = 0;  // died in the last cycle
  float mortBA = 0;

  bool operator==(const TallyFigures&) const = default;
};

struct TallyVolumes {
  float sawCuft = 0, sawBdft = 0, pulpCuft = 0, resTons = 0, resCuft = 0;

  bool operator==(const TallyVolumes&) const = default;
};

// The stand report's tally, rebuilt at every report.
struct StandTally {
  std::array<std::array<TallyFigures, kMaxClasses>, kGroups> cell{};
  std::array<TallyFigures, kGroups> group{};
  std::array<TallyFigures, kMaxClasses> cls{};
  TallyFigures stand;
  std::array<TallyVolumes, kGroups> groupVol{};
  TallyVolumes standVol;
  float MAI = 0;  // cuft per acre per year
  std::array<bool, kGroups> present{};

  bool operator==(const StandTally&) const = default;
};

// Everything a run knows of its stand, tables and settings: all of the
// program but its console and where its files and rows go. A copy of it
// is a program that decides and cuts exactly as this one (a plan's trial
// thinnings), whatever fields are added here.
struct ProgramState {
  SpeciesTable sp;
  RunOptions opt;
  Devices dev;
  RunMarks marks;
  StandHeader hdr;
  TreeList trees;
  StandState st;
  EconSettings econ;
  CashFlowPattern cash;
  InvestmentResults invest;
  StandTally tally;
  int guideChoice = 0;          // stocking figures' guide: 0 the larger share, 1 oak, 2 pine

  bool operator==(const ProgramState&) const = default;
};

struct Program : ProgramState {
  explicit Program(Console& c) : con(c) {}
  Console& con;
  std::ifstream speciesFile;  // left open after set-up for the opening texts
  int speciesLine = 0;        // lines of the species file consumed so far
  bool csv = false;           // --csv: reports also go to the spreadsheet files
  TableSink* tables = nullptr;  // with csv on: takes the rows instead of the files
  bool charts = false;          // --charts: stocking and yield charts at the end of each stand
  // With csv on: the stand totals rows of the conditions and volumes only,
  // not those of every group and class (a plan's default detail).
  bool csvTotalsOnly = false;
  // When set, the ECON.DEF line is read from and written to this string, not
  // the file: a plan's stands each keep their own, as one dialogue would.
  std::string* econDefaults = nullptr;

  // This program's state made that of `other`; its console and its outputs
  // stay its own.
  void CopyStateFrom(const Program& other) { static_cast<ProgramState&>(*this) = other; }

  // Report lines go to the screen and, with option G on, to the printer.
  void Report(std::string_view line) {
    con.Line(Dev::Screen, line);
    if (opt.G == 1) con.Line(Dev::Printer, line);
  }
};

}  // namespace vando
