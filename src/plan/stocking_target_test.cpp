#include "plan/stocking_target.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "driver/screens.h"
#include "manage/manage.h"
#include "plan/plan.h"
#include "plan/stand_job.h"
#include "reports/reports.h"
#include "stand/test_data.h"
#include "stand/tree_file.h"
#include "stocking/stocking.h"

namespace vando {
namespace {

namespace fs = std::filesystem;

struct PlanFolder : DataFolder {
  PlanFolder() : DataFolder({"ROVOZED.DAT", "RUNOPT.DEF", "ECON.DEF", "OAKHICK.DAT"}) {}
};

const std::string kHead = "stands = [\"OAKHICK.DAT\"]\n[options]\nC = 2\nH = 1\nI = 2\n";

using Row = std::map<std::string, std::string>;

// The rows of one table of a stand's results, by column name.
std::vector<Row> Rows(const StandRows& out, const std::string& file) {
  CsvRow header;
  for (const CsvTable& t : CsvTables())
    if (t.file == file) header = t.header;
  std::vector<Row> rows;
  for (const StandRows::Table& t : out.tables) {
    if (t.file != file) continue;
    for (const CsvRow& r : t.rows) {
      Row named;
      for (std::size_t i = 0; i < r.size() && i < header.size(); ++i) named[header[i]] = r[i];
      rows.push_back(named);
    }
  }
  return rows;
}

float Num(const Row& r, const char* column) { return std::stof(r.at(column)); }

// Where the ray BA = (pi / 576) D^2 TPA crosses a guide line drawn straight
// between its tabulated points (the end segments carried on): on the
// segment from (T1, B1) to (T2, B2), t = (B1 - s T1) / (s (T2 - T1) - (B2 - B1)).
double LineBasalArea(const std::array<float, kGuidePoints>& D, const std::array<float, kGuidePoints>& B,
                     const std::array<float, kGuidePoints>& T, double qmd) {
  const double s = std::acos(-1.0) / 576 * qmd * qmd;
  int k = 0;
  while (k < kGuidePoints - 2 && qmd > D[k + 1]) ++k;
  const double t = (B[k] - s * T[k]) / (s * (T[k + 1] - T[k]) - (B[k + 1] - B[k]));
  return B[k] + t * (B[k + 1] - B[k]);
}

// The stand after the cut of cycle 1 lies at the level on the ray of its
// own diameter: its basal area is the level's to 0.1 sq ft, the level
// worked from the oak guide's tabulated points, not from the row's figures.
TEST(PlanStocking, ThinningToTheBLineOrAPercentLeavesTheStandAtThatLevel) {
  struct Case {
    const char* step;
    float percent;  // of the A-line; 0 for the B-line
    bool raisesQMD;
    bool logsStandBA;  // a class thinning logs the class's basal area
  } cases[] = {
      {"action = \"thin\"\norder = \"below\"\nstocking = \"B-line\"\n", 0, true, true},
      {"action = \"thin\"\norder = \"above\"\nstocking = 80\n", 80, false, true},
      {"action = \"thin_by_class\"\nclass = 3\norder = \"list\"\nstocking = 95\n", 95, false, false},
  };
  for (const Case& c : cases) {
    PlanFolder folder;
    Plan plan;
    SpeciesTable sp;
    Devices dev;
    const std::string text = kHead + "[[management]]\ncycle = 1\n" + c.step;
    const auto error = ParsePlan(text, folder.dir / "plan.toml", plan, sp, dev, "");
    ASSERT_FALSE(error) << error->What();
    const StandRows out = ProjectPlanStand(plan, sp, dev, plan.stands.at(0));
    ASSERT_TRUE(out.ok) << c.step << out.message;
    Row before, after;
    for (const Row& r : Rows(out, "SUMMARY.CSV")) {
      if (r.at("cycle") != "1") continue;
      if (r.at("status") == "BEFORE") before = r;
      if (r.at("status") == "AFTER") after = r;
    }
    ASSERT_TRUE(after.count("ba_sqft")) << c.step;
    ASSERT_EQ(after.at("guide"), "OAK") << c.step;
    const float ba = Num(after, "ba_sqft");
    const double qmd = std::sqrt(ba / (std::acos(-1.0) / 576 * Num(after, "live_tpa")));
    const StockingGuide& g = Guide(kOakGuide);
    const double level = c.percent > 0 ? c.percent / 100 * LineBasalArea(g.D, g.aBA, g.aTPA, qmd)
                                       : LineBasalArea(g.D, g.bBA, g.bTPA, qmd);
    EXPECT_NEAR(ba, level, 0.1) << c.step << " QMD " << qmd;
    EXPECT_LT(ba, Num(before, "ba_sqft") - 5) << c.step;  // something was cut
    if (c.raisesQMD) {
      EXPECT_GT(Num(after, "qmd_in"), Num(before, "qmd_in")) << c.step;
    }
    // The log says what the stand was left at, the stand's basal area and
    // stocking beside the basal area answered (a class's in a class thinning).
    ASSERT_FALSE(out.log.empty());
    char left[120];
    std::snprintf(left, sizeof left, "; the stand is left at %.1f sq ft of basal area, %.1f %% stocking on the OAK guide",
                  ba, Num(after, "stocking_pct"));
    EXPECT_NE(out.log[0].description.find(left), std::string::npos) << out.log[0].description << "\n" << left;
    if (!c.logsStandBA) continue;
    const std::string reached = std::to_string(static_cast<int>(std::lround(ba)));
    EXPECT_NE(out.log[0].description.find(" " + reached + " "), std::string::npos)
        << out.log[0].description;
  }
}

// A trial thinning decides as the real cut does only if it starts from the
// same program: after a trial and the real cut with the same answers, the
// two programs agree field for field (the real one begins with an empty
// log, as a trial does). The stand has been reported, its economics set and
// a summary row taken, so that every record holds something a copy of a
// few fields would miss.
TEST(PlanStocking, ATrialThinningAndTheRealCutAgreeFieldForField) {
  std::istringstream keys("N\nB\nB\n\n\n60\n\n\n\n");
  std::ostringstream screen;
  Console con(keys, screen, false);
  con.SetPausesWait(false);
  auto p = std::make_unique<Program>(con);
  LoadSpeciesTableFile(*p, kShippedData / "ROVOZED.DAT", nullptr);
  p->marks.graphicsAsked = true;
  p->opt.H = 1;
  p->opt.I = 2;
  SetClassesInUse(*p);
  std::ifstream in(kShippedData / "OAKHICK.DAT");
  ReadOpenedTreeList(*p, "OAKHICK.DAT", in);
  StandReport(*p, "INITIAL CONDITIONS       ");
  AppendCycleRow(*p);
  p->econ.discountRate = 4;
  p->econ.diary[0].name = "TAX";
  p->cash.net[3] = 12;
  p->invest.NPV = 100;
  p->guideChoice = kOakGuide;
  const std::unique_ptr<TrialCut> trial = TryThinning(*p, {"B", "B", "", "", "60", "", "", ""});
  ASSERT_TRUE(trial->taken) << trial->screen.str();
  ManagementMenu(*p);
  const ProgramState& a = trial->p;
  const ProgramState& b = *p;
  EXPECT_LT(StandingTotals(b.trees).ba, 60.1f);  // the cut was made
  EXPECT_TRUE(a.trees == b.trees);
  EXPECT_TRUE(a.st == b.st);
  EXPECT_TRUE(a.sp == b.sp);
  EXPECT_TRUE(a.econ == b.econ);
  EXPECT_TRUE(a.cash == b.cash);
  EXPECT_TRUE(a.invest == b.invest);
  EXPECT_TRUE(a.tally == b.tally);
  EXPECT_TRUE(a == b);  // and every field added later
}

// Records of one diameter, 6 in: the residual's QMD is 6 in whatever is
// cut, so the B-line's basal area on its ray is fixed. By hand, oak B-line
// from (367, 50) to (280, 55), s = 0.005454 x 36 = 0.196344: t = (50 -
// 0.196344 x 367) / (0.196344 x -87 - 5) = 0.998927, 54.9946 sq ft. A full
// list (200 records) cannot split a record, so the residual is a multiple
// of one record's basal area. Of 0.6 sq ft: 54.6 or 55.2, 0.39 and 0.21
// from the level, more than 0.1 but within the tolerance of max(1, 2 % of
// 54.99) = 1.1 sq ft: the closest, 55.2, is taken and the miss is said.
// Of 4.4 sq ft: 52.8 or 57.2, 2.19 and 2.21 away, beyond it: the stand
// fails, naming the residual the closest thinning leaves. With a free
// slot a record is cut in part and the level is met.
TEST(PlanStocking, AFullTreeListReachesALevelWithinTheToleranceOrFails) {
  struct Case {
    int records;
    float recordBA;         // sq ft
    std::optional<float> residual;  // what the found answer leaves; none: fails
    const char* says;
  } cases[] = {
      {200, 0.6f, 55.2f, "the closest thinning leaves 55.200 sq ft, 0.205 sq ft from the level's 54.995 sq ft"},
      {200, 4.4f, std::nullopt,
       "within 1.100 sq ft (1 sq ft or 2 % of the level's basal area) of the stocking level: the closest "
       "thinning leaves 52.800 sq ft, 2.195 sq ft from the level's 54.995 sq ft"},
      {199, 0.6f, 54.9946f, ""},
  };
  for (const Case& c : cases) {
    std::istringstream in;
    std::ostringstream screen;
    Console con(in, screen, false);
    Program p(con);
    p.marks.graphicsAsked = true;
    p.st.year = 2030;
    const float tpa = c.recordBA / (kBAFactor * 36);
    for (int i = 0; i < c.records; ++i) {
      TreeRecord& r = p.trees.row.at(p.trees.NUMTRS++);
      r.SEQ = i + 1, r.GRP = 20, r.KELD = 802, r.STAT = kLive, r.CLAS = 20;
      r.DBH = 6, r.TPA = tpa, r.BA = 36 * tpa * kBAFactor;
      p.st.BATOT += r.BA;
      p.st.totalTPA += r.TPA;
    }
    const std::vector<std::string> answers = {"B", "B", "", "", "", "", "", ""};
    std::string why, missed;
    const std::optional<float> ba = StockingTarget(p, answers, 4, {0, true}, why, &missed);
    const std::string said = c.residual ? missed : why;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.records << " " << c.recordBA << ": " << said;
    if (!c.residual) {
      EXPECT_FALSE(ba) << c.recordBA;
      continue;
    }
    ASSERT_TRUE(ba) << why;
    if (c.records < kMaxTrees) {
      EXPECT_NEAR(*ba, *c.residual, 0.1f);
    }
    EXPECT_EQ(missed.empty(), c.records < kMaxTrees) << missed;
  }
}

// OAKHICK stands at about 104 % in 2034: a level of 150 % leaves it as it
// is, while the same step at 100 % (the control: it shows the step is
// taken in that cycle) cuts it and logs the thinning.
TEST(PlanStocking, AStandBelowTheLevelIsNotCut) {
  struct Case {
    int percent;
    bool cut;
  } cases[] = {{150, false}, {100, true}};
  for (const Case& c : cases) {
    PlanFolder folder;
    Plan plan;
    SpeciesTable sp;
    Devices dev;
    ASSERT_FALSE(ParsePlan(kHead + "[[management]]\ncycle = 1\naction = \"thin\"\norder = \"below\"\nstocking = " +
                               std::to_string(c.percent) + "\n",
                           folder.dir / "plan.toml", plan, sp, dev, ""));
    const StandRows out = ProjectPlanStand(plan, sp, dev, plan.stands.at(0));
    ASSERT_TRUE(out.ok) << out.message;
    int cutRows = 0;
    for (const Row& r : Rows(out, "SUMMARY.CSV")) {
      if (r.at("cycle") == "1" && r.at("status") == "BEFORE") {
        EXPECT_GT(Num(r, "stocking_pct"), 100) << c.percent;
        EXPECT_LT(Num(r, "stocking_pct"), 150) << c.percent;
      }
      if (r.at("status") == "CUT") {
        ++cutRows;
        EXPECT_EQ(r.at("cycle"), "1") << c.percent;
      }
    }
    EXPECT_EQ(cutRows, c.cut ? 1 : 0) << c.percent;
    ASSERT_EQ(out.log.size(), c.cut ? 1u : 0u) << c.percent;
    if (c.cut) {
      EXPECT_EQ(out.log[0].year, 2034);
      EXPECT_NE(out.log[0].description.find("Thin, from below"), std::string::npos) << out.log[0].description;
    }
  }
}

TEST(PlanStocking, LevelsAndGuidesOutsideTheirRulesAreRefused) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"[[management]]\ncycle = 1\naction = \"thin\"\norder = \"below\"\nstocking = 60\nbasal_area = 70\n",
       "stocking or basal_area, not both"},
      {"[[management]]\ncycle = 1\naction = \"thin\"\norder = \"below\"\nstocking = \"C-line\"\n",
       "\"B-line\""},
      {"[[management]]\ncycle = 1\naction = \"thin\"\norder = \"below\"\nstocking = 0\n", "above 0"},
      {"[[management]]\ncycle = 1\naction = \"row_thin\"\npercent = 20\nstocking = 60\n",
       "stocking is no answer of row_thin"},
  };
  for (const Case& c : cases) {
    PlanFolder folder;
    Plan plan;
    SpeciesTable sp;
    Devices dev;
    const auto error = ParsePlan(kHead + c.text, folder.dir / "plan.toml", plan, sp, dev, "");
    ASSERT_TRUE(error) << c.text;
    EXPECT_NE(error->What().find(c.says), std::string::npos) << error->What();
  }
  PlanFolder folder;
  Plan plan;
  SpeciesTable sp;
  Devices dev;
  const auto bad = ParsePlan("guide = \"spruce\"\n" + kHead, folder.dir / "plan.toml", plan, sp, dev, "");
  ASSERT_TRUE(bad);
  EXPECT_NE(bad->What().find("\"oak\" or \"shortleaf pine\""), std::string::npos) << bad->What();
  // A guide the plan names reads every row on it.
  ASSERT_FALSE(ParsePlan("guide = \"shortleaf pine\"\n" + kHead, folder.dir / "plan.toml", plan, sp, dev, ""));
  const StandRows out = ProjectPlanStand(plan, sp, dev, plan.stands.at(0));
  ASSERT_TRUE(out.ok) << out.message;
  for (const Row& r : Rows(out, "SUMMARY.CSV")) EXPECT_EQ(r.at("guide"), "SHORTLEAF PINE");
}

// [output] charts: both charts of every stand in that folder, named after
// the stand's key (the stand inside is OAKHICK), and named in the stand's
// results for the run's closing line.
TEST(PlanStocking, OutputChartsWritesEveryChartOfTheStand) {
  PlanFolder folder;
  fs::copy_file(folder.dir / "OAKHICK.DAT", folder.dir / "NORTH-40.DAT");
  Plan plan;
  SpeciesTable sp;
  Devices dev;
  const std::string text = "stands = [\"NORTH-40.DAT\"]\n[options]\nC = 2\n[output]\ncharts = \"charts\"\n";
  ASSERT_FALSE(ParsePlan(text, folder.dir / "plan.toml", plan, sp, dev, ""));
  const StandRows out = ProjectPlanStand(plan, sp, dev, plan.stands.at(0));
  ASSERT_TRUE(out.ok) << out.message;
  std::vector<std::string> named;
  for (const char* f : {"NORTH-40-2044-stocking.svg", "NORTH-40-2044-stocking.png",
                        "NORTH-40-2044-density.svg", "NORTH-40-2044-density.png",
                        "NORTH-40-2044-yield.svg", "NORTH-40-2044-yield.png"})
    named.push_back("Chart written: " + (folder.dir / "charts" / "NORTH-40.DAT" / f).string());
  EXPECT_EQ(out.charts, named);
  EXPECT_TRUE(out.chartErrors.empty());
  for (const char* f : {"NORTH-40-2044-stocking.svg", "NORTH-40-2044-yield.png"})
    EXPECT_TRUE(fs::is_regular_file(folder.dir / "charts" / "NORTH-40.DAT" / f)) << f;
  // Beside the two stocking guides as letter K draws them.
  EXPECT_TRUE(fs::is_regular_file(folder.dir / "charts" / "NORTH-40.DAT" / "oak-guide-2044.png"));
}

}  // namespace
}  // namespace vando
