// A plan: what to do with every stand of an inventory, read from a TOML
// file, so that `vando run` projects them without the keyboard.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plan/condition.h"
#include "stand/records.h"

namespace vando {

// A plan that cannot be run: its file, the line and the key at fault.
struct PlanError {
  std::string file;
  int line = 0;  // 0 when no line is at fault
  std::string key;
  std::string message;
  // "plan.toml:12: management[1].year: ..." (line and key when known).
  std::string What() const;
};

struct PlanStand;

// One management step: a menu action and its answers.
struct PlanStep {
  std::string name;       // "management[2]", for messages
  int year = 0;           // calendar year, or
  std::vector<int> cycles;  // the cycle numbers when given instead, or
  bool everyCycle = false;  // every cycle, 0 (the stand as read) to the last
  std::optional<Condition> when;  // the step is skipped where it does not hold
  // The stands it applies to (none given: every stand): patterns on the
  // stand key, or groups of the plan.
  std::vector<std::string> standPatterns, groups;
  char letter = 'Z';      // the management menu's letter
  char order = 'A';       // A above, B below, C tree-list order
  std::optional<float> basalArea, trees, dbhMin, dbhMax;  // sq ft, trees, inches
  std::optional<float> stocking;  // thin to this percent of the A-line, in place of basal_area
  bool toBLine = false;           // thin to the B-line, in place of basal_area
  int cls = 0;            // diameter class 1..NCLASS
  std::vector<int> reserved, favored;  // KELD codes
  int treeClass = 0;      // 20, 30 or 40
  int species = 0;        // KELD code
  char wood = 'A';        // remove softwoods A, hardwoods B
  float percent = 0;      // row thinning, percent of the stand
  int status = 6;         // marked trees' status code

  bool ByCycle() const { return everyCycle || !cycles.empty(); }
  bool AtCycle(int c) const;
  // Whether the step is meant for this stand at all.
  bool For(const PlanStand& s) const;
};

struct PlanActivity {
  std::string name;
  bool cost = true;
  float addRate = 0;    // percent per year
  int type = 1;         // 1 single, 2 annual, 3 periodic (the editor's numbers)
  int year = 0, first = 0, last = 0;
  float amount = 0;     // base-year dollars per acre
  std::vector<std::pair<int, float>> occurrences;
};

struct SpeciesRate {
  int keld = 0;
  std::array<std::optional<float>, 3> rate;  // $/MBF, $/cord, $/100 cuft
};

struct PlanEconomics {
  std::array<std::optional<float>, 3> stumpage;  // the default rates
  std::vector<SpeciesRate> speciesRates;
  std::optional<float> stumpageInflation;
  std::optional<int> cashFlowTable;
  std::optional<int> baseYear;
  std::optional<float> discountRate, generalInflation;
  std::optional<bool> nominal;
  std::optional<int> ignoreAfterProjection;
  std::vector<PlanActivity> activities;
};

// A stand to project: a tree-list file, or an imported stand's text.
struct PlanStand {
  std::string key;         // file name, or the imported stand id
  std::filesystem::path file;
  bool imported = false;
  std::string text;        // the tree list of an imported stand
  std::string refusal;     // why the import refused the stand; empty when read
  // The file as the plan's folder sees it ("stands/OAK7.DAT"), the same
  // wherever the plan is run from.
  std::string source;
  // Its printer copy and charts folder are named after this: one path
  // component, the key itself for a tree-list file, the name `vando import`
  // would give an imported stand; one whose name is taken before gets its
  // own short digest after it.
  std::string name;
  std::optional<float> acres;       // of the tract; none when not given
  std::vector<std::string> groups;  // the plan's groups it is in, sorted
  int guide = 0;  // its stocking guide: 0 the larger share when it starts, 1 oak, 2 pine
};

struct Plan {
  std::filesystem::path folder;
  std::string text;            // the whole plan file
  std::vector<PlanStand> stands;  // sorted by key
  std::filesystem::path speciesTable;
  std::filesystem::path speciesNames;  // the names table species are read by; empty when none
  std::filesystem::path runOptions;  // RUNOPT.DEF of the plan's folder, empty if none
  std::string econDefaults;          // the line of ECON.DEF of the plan's folder
  RunOptions options;                // in force for every stand
  std::vector<PlanStep> steps;
  PlanEconomics econ;
  std::filesystem::path database, csv, printer, charts;  // empty when not asked for
  // The rest of what the plan reads, so that no output is written over it:
  // every entry of `stands` (a pattern or a file, from the plan's folder),
  // stands_csv and the ECON.DEF read (empty when none).
  std::vector<std::filesystem::path> standEntries;
  std::filesystem::path standsCsv, econFile;
  int guide = 0;  // the stocking figures' guide: 0 the larger share, 1 oak, 2 shortleaf pine
  std::vector<std::string> groups;  // every group a stand is in, sorted
  bool classRows = false;  // [output] detail = "classes": every group and class row
};

// The plan's name of a step's action (its menu letter and, for E, the wood).
std::string_view StepActionName(char letter, char wood);

// Reads and checks the plan: its keys, the stands it names, the species
// table, the run options (RUNOPT.DEF, then the plan's) and every step's
// answers against them. The species table is read into `sp`, the run
// options its defaults give into the plan.
// Set-up files the plan's folder lacks come from `data` (the installed
// default data).
std::optional<PlanError> ReadPlan(const std::filesystem::path& file, Plan& plan, SpeciesTable& sp,
                                  Devices& dev, const std::filesystem::path& data);
// The same from text (the fuzz target and the tests); stands and files are
// looked for under `folder`.
std::optional<PlanError> ParsePlan(const std::string& text, const std::filesystem::path& file,
                                   Plan& plan, SpeciesTable& sp, Devices& dev,
                                   const std::filesystem::path& data);

// "A=5 B=10 ... J=0" and the class limits with I = 3.
std::string OptionsText(const RunOptions& o);

}  // namespace vando
