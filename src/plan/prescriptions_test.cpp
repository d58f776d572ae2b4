// Plans that say what a forester means: a step with a condition, for some
// stands only, in every cycle; one guide per stand; the tract's tables.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "plan/database.h"
#include "plan/plan.h"
#include "plan/run.h"
#include "plan/stand_job.h"
#include "stand/test_data.h"

namespace vando {
namespace {

namespace fs = std::filesystem;
using Row = std::map<std::string, std::string>;

std::vector<std::string> Lines(const fs::path& f) {
  std::ifstream in(f);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// `from`'s tree list with every record's trees per acre (columns 25-32)
// times `factor`, under another stand name (columns 17-24).
void ScaledStand(const fs::path& from, const fs::path& to, const char* name, float factor) {
  std::vector<std::string> l = Lines(from);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%-8s", name);
  l[0].replace(16, 8, buf);
  std::ofstream out(to);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i >= 3) {
      std::snprintf(buf, sizeof buf, "%8.1f", std::stof(l[i].substr(24, 8)) * factor);
      l[i].replace(24, 8, buf);
    }
    out << l[i] << "\n";
  }
}

// OAKHICK's records and SLPINE's (their trees per acre times 0.8) in one
// stand: 44.5 % of its basal area is in shortleaf pine and 42.1 % in oak
// when it starts; the pine dies faster, and by 2034 oak holds 48.0 % and
// pine 38.7 %, where the larger share would read it on the oak guide.
void MixedStand(const fs::path& dir) {
  const std::vector<std::string> oak = Lines(kShippedData / "OAKHICK.DAT");
  const std::vector<std::string> pine = Lines(kShippedData / "SLPINE.DAT");
  std::vector<std::string> out(oak.begin(), oak.end());
  int n = static_cast<int>(oak.size()) - 3;
  char buf[16];
  for (std::size_t i = 3; i < pine.size(); ++i) {
    std::string r = pine[i];
    std::snprintf(buf, sizeof buf, "%4d", ++n);
    r.replace(0, 4, buf);
    std::snprintf(buf, sizeof buf, "%8.1f", std::stof(r.substr(24, 8)) * 0.8f);
    r.replace(24, 8, buf);
    out.push_back(r);
  }
  std::snprintf(buf, sizeof buf, "%8d", n);
  out[0].replace(out[0].size() - 8, 8, buf);
  out[0].replace(16, 8, "MIXOP   ");
  std::ofstream f(dir / "MIXOP.DAT");
  for (const std::string& l : out) f << l << "\n";
}

struct Query {
  sqlite3* db = nullptr;
  explicit Query(const fs::path& f) { sqlite3_open(f.c_str(), &db); }
  ~Query() { sqlite3_close(db); }
  std::vector<Row> Rows(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    std::vector<Row> rows;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db) << ": " << sql;
      return rows;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
      Row r;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const unsigned char* t = sqlite3_column_text(s, i);
        r[sqlite3_column_name(s, i)] = t ? reinterpret_cast<const char*>(t) : "NULL";
      }
      rows.push_back(r);
    }
    sqlite3_finalize(s);
    return rows;
  }
  std::string One(const std::string& sql) {
    const auto r = Rows(sql);
    return r.empty() ? "" : r[0].begin()->second;
  }
};

float Num(const Row& r, const char* c) { return std::stof(r.at(c)); }

int RunOf(const fs::path& plan, const fs::path& db) {
  RunArgs a;
  a.plan = plan.string();
  a.jobs = 2;
  a.database = db.string();
  std::ostringstream out, err;
  const int status = RunPlan(a, "", out, err, false, "test");
  EXPECT_EQ(err.str(), "");
  return status;
}

// The introduction's inventory as one plan: every oak stand thinned from
// below to the B-line whenever it is over 100 % stocked. OAKHICK starts at
// 101.6 % and is thinned in 2024; at half its trees OAKTHIN stands near
// 51 % and is never cut; the pine stand is in no group and untouched.
TEST(Prescriptions, OakStandsOverstockedAreThinnedToTheBLineInOneRun) {
  DataFolder f({"ROVOZED.DAT", "RUNOPT.DEF", "ECON.DEF", "OAKHICK.DAT", "SLPINE.DAT"});
  ScaledStand(f.dir / "OAKHICK.DAT", f.dir / "OAKTHIN.DAT", "OAKTHIN", 0.5f);
  std::ofstream(f.dir / "plan.toml") << R"(stands = ["OAK*.DAT", "SLPINE.DAT"]
[options]
C = 3
H = 1
[groups]
oak = ["OAK*"]
[[management]]
cycle = "every"
groups = ["oak"]
when = "stocking > 100"
action = "thin"
order = "below"
stocking = "B-line"
)";
  ASSERT_EQ(RunOf(f.dir / "plan.toml", f.dir / "r.sqlite"), 0);
  Query q(f.dir / "r.sqlite");
  EXPECT_EQ(q.One("SELECT count(*) FROM runs"), "1");
  EXPECT_EQ(q.One("SELECT group_concat(stand_key || ':' || coalesce(groups, '-'), ' ') FROM stands"),
            "OAKHICK.DAT:oak OAKTHIN.DAT:oak SLPINE.DAT:-");
  // One cut, OAKHICK's in 2024, to its B-line on the residual's ray.
  const auto cuts = q.Rows("SELECT stand_key, year FROM summary WHERE status = 'CUT'");
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0].at("stand_key"), "OAKHICK.DAT");
  EXPECT_EQ(cuts[0].at("year"), "2024");
  const Row after = q.Rows("SELECT * FROM summary WHERE stand_key = 'OAKHICK.DAT' AND status = 'AFTER'").at(0);
  EXPECT_NEAR(Num(after, "ba_sqft"), Num(after, "b_line_ba_sqft"), 0.1f);
  for (const Row& r : q.Rows("SELECT * FROM summary WHERE stand_key = 'OAKTHIN.DAT'"))
    EXPECT_LT(Num(r, "stocking_pct"), 100) << r.at("year");
  // The log: OAKHICK's thinning, then each later cycle its step skipped
  // (the thinned stand is below 100 %); every cycle of OAKTHIN skipped; nothing of the pine.
  const auto log = q.Rows("SELECT stand_key, year, entry, description FROM management_log ORDER BY rowid");
  std::map<std::string, std::vector<Row>> by;
  for (const Row& r : log) by[r.at("stand_key")].push_back(r);
  EXPECT_EQ(by.count("SLPINE.DAT"), 0u);
  ASSERT_EQ(by["OAKTHIN.DAT"].size(), 4u);  // cycles 0 to 3
  for (const Row& r : by["OAKTHIN.DAT"]) {
    EXPECT_EQ(r.at("description").rfind("management[1] (thin in " + r.at("year") +
                                            ") skipped: stocking > 100 does not hold (stocking ", 0),
              0u)
        << r.at("description");
  }
  ASSERT_EQ(by["OAKHICK.DAT"].size(), 4u);
  EXPECT_EQ(by["OAKHICK.DAT"][0].at("year"), "2024");
  EXPECT_NE(by["OAKHICK.DAT"][0].at("description").find("Thin, from below"), std::string::npos);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_NE(by["OAKHICK.DAT"][i].at("description").find("skipped"), std::string::npos);
    EXPECT_EQ(by["OAKHICK.DAT"][i].at("entry"), std::to_string(i + 1));
  }
  // The stand-total rows only, by default: one conditions row per report.
  EXPECT_EQ(q.One("SELECT count(*) FROM conditions WHERE group_name != 'STAND TOTALS'"), "0");
  EXPECT_EQ(q.One("SELECT count(*) FROM volumes WHERE group_name != 'STAND TOTALS'"), "0");
}

// A step's condition sees the stand as the step before left it, and a
// step for some stands passes the others by.
TEST(Prescriptions, AConditionSeesTheStandAsTheStepBeforeLeftIt) {
  DataFolder f({"ROVOZED.DAT", "RUNOPT.DEF", "ECON.DEF", "OAKHICK.DAT", "SLPINE.DAT"});
  std::ofstream(f.dir / "plan.toml") << R"(stands = ["OAK*.DAT", "SLPINE.DAT"]
[options]
C = 1
[[management]]
cycle = [0, 1]
stands = ["OAK*"]
action = "thin"
order = "below"
basal_area = 60
[[management]]
cycle = 1
when = "ba > 70"
action = "clearcut"
)";
  ASSERT_EQ(RunOf(f.dir / "plan.toml", f.dir / "r.sqlite"), 0);
  Query q(f.dir / "r.sqlite");
  // OAKHICK stands at 74 sq ft in 2034 when its management starts, but at
  // 60 when the clearcut's turn comes, after the thinning: it is skipped.
  // The pine stand, of 143 sq ft in 2034, is cut.
  EXPECT_EQ(q.One("SELECT group_concat(stand_key || ' ' || year, ', ') FROM summary WHERE status = 'CUT'"),
            "OAKHICK.DAT 2024, OAKHICK.DAT 2034, SLPINE.DAT 2034");
  EXPECT_EQ(q.One("SELECT ba_sqft FROM summary WHERE stand_key = 'SLPINE.DAT' AND status = 'AFTER'"), "0.0");
  EXPECT_NE(q.One("SELECT description FROM management_log WHERE stand_key = 'OAKHICK.DAT' AND year = 2034 "
                  "AND entry = 3"),
            "");
  EXPECT_NE(q.One("SELECT description FROM management_log WHERE stand_key = 'OAKHICK.DAT' AND entry = 3")
                .find("management[2] (clearcut in 2034) skipped: ba > 70 does not hold (ba 60"),
            std::string::npos);
}

// A cruise's stands take acres, groups and a guide from STANDS.CSV, and
// the stands table keeps their whole ids; a refused acres field names its
// file, line and column.
TEST(Prescriptions, StandsCsvGivesAcresGroupsAndGuides) {
  DataFolder f({"ROVOZED.DAT", "RUNOPT.DEF", "ECON.DEF"});
  auto text = [](const char* file) {
    std::ifstream in(fs::path(VANDO_SOURCE_DIR) / "tests/fixtures/import" / file);
    std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at; (at = t.find("North 40,")) != std::string::npos;) t.replace(at, 9, "North 40 upper ridge,");
    return t;
  };
  std::ofstream(f.dir / "TREES.CSV") << text("TREES.CSV");
  std::string stands = text("STANDS.CSV");
  stands.replace(stands.find('\n'), 1, ",Acres,Groups,guide\n");
  stands.replace(stands.find("10,,\n"), 5, "10,,,12.5,oak  ridge,shortleaf pine\n");
  stands.replace(stands.find("0.1,4\n"), 6, "0.1,4,40,pine,\n");
  std::ofstream(f.dir / "STANDS.CSV") << stands;
  std::ofstream(f.dir / "plan.toml") << "trees_csv = \"TREES.CSV\"\nstands_csv = \"STANDS.CSV\"\n[options]\nC = 1\n";
  ASSERT_EQ(RunOf(f.dir / "plan.toml", f.dir / "r.sqlite"), 0);
  Query q(f.dir / "r.sqlite");
  EXPECT_EQ(q.One("SELECT group_concat(stand || '|' || acres || '|' || groups, ' / ') FROM stands"),
            "North 40 upper ridge|12.5|oak ridge / Pine 7|40.0|pine");
  EXPECT_EQ(q.One("SELECT group_concat(DISTINCT guide) FROM summary WHERE stand_key = 'North 40 upper ridge'"),
            "SHORTLEAF PINE");
  EXPECT_EQ(q.One("SELECT acres FROM tract_summary WHERE tract_group = 'ALL' AND year = 2024 AND status = 'BEFORE'"),
            "52.5");
  // The acres, groups and guide are the stand's as much as its trees: a
  // resume after any of them changed would hold stands of two settings.
  auto again = [&](const std::string& csv, std::string& err) {
    std::ofstream(f.dir / "STANDS.CSV") << csv;
    RunArgs a;
    a.plan = (f.dir / "plan.toml").string();
    a.database = (f.dir / "r.sqlite").string();
    std::ostringstream out, e;
    const int status = RunPlan(a, "", out, e, false, "test");
    err = e.str();
    return status;
  };
  for (const auto& [from, to] : {std::pair{"12.5", "15"}, {"oak  ridge", "oak"}, {"shortleaf pine\n", "oak\n"}}) {
    std::string changed = stands, err;
    changed.replace(changed.find(from), std::string(from).size(), to);
    EXPECT_EQ(again(changed, err), 2) << from;
    EXPECT_NE(err.find("cannot be resumed, its inputs have changed: the tree list of the stand North 40 upper "
                       "ridge has changed"),
              std::string::npos)
        << from << ": " << err;
  }
  std::string err;
  EXPECT_EQ(again(stands, err), 0) << err;
  stands.replace(stands.find("12.5"), 4, "-3");
  std::ofstream(f.dir / "STANDS.CSV") << stands;
  Plan plan;
  SpeciesTable sp;
  Devices dev;
  const auto e = ReadPlan(f.dir / "plan.toml", plan, sp, dev, "");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->What(), (f.dir / "plan.toml").string() +
                           ":2: stands_csv: STANDS.CSV, line 2, column acres: \"-3\" is not a number of acres "
                           "above 0 and at most 10000000");
}

// The mixed stand is read on the pine guide it starts on for every cycle,
// though by 2034 oak holds the larger share (the oak-guide run shows it),
// and its thinning to the B-line goes to the pine B-line.
TEST(Prescriptions, AMixedStandKeepsTheGuideItStartsOn) {
  DataFolder f({"ROVOZED.DAT", "RUNOPT.DEF", "ECON.DEF"});
  MixedStand(f.dir);
  const std::string head = "stands = [\"MIXOP.DAT\"]\n";
  const std::string rest =
      "[options]\nC = 3\nH = 1\n[[management]]\ncycle = 2\naction = \"thin\"\norder = \"below\"\n"
      "stocking = \"B-line\"\n";
  std::ofstream(f.dir / "own.toml") << head << rest << "[output]\ncharts = \"charts\"\n";
  std::ofstream(f.dir / "oak.toml") << head << "guide = \"oak\"\n" << rest;
  ASSERT_EQ(RunOf(f.dir / "own.toml", f.dir / "own.sqlite"), 0);
  ASSERT_EQ(RunOf(f.dir / "oak.toml", f.dir / "oak.sqlite"), 0);
  Query own(f.dir / "own.sqlite"), oak(f.dir / "oak.sqlite");
  EXPECT_EQ(own.One("SELECT group_concat(DISTINCT guide) FROM summary WHERE status != 'CUT'"), "SHORTLEAF PINE");
  EXPECT_EQ(own.One("SELECT group_concat(DISTINCT guide) FROM conditions"), "SHORTLEAF PINE");
  const Row pine2034 = own.Rows("SELECT * FROM summary WHERE year = 2034").at(0);
  const Row oak2034 = oak.Rows("SELECT * FROM summary WHERE year = 2034").at(0);
  EXPECT_NEAR(Num(pine2034, "guide_share_pct"), 38.7f, 0.1f);
  EXPECT_NEAR(Num(oak2034, "guide_share_pct"), 48.0f, 0.1f);
  // The pine B-line lies far above the oak one on the same ray.
  EXPECT_GT(Num(pine2034, "b_line_ba_sqft"), Num(oak2034, "b_line_ba_sqft") + 20);
  const Row after = own.Rows("SELECT * FROM summary WHERE status = 'AFTER'").at(0);
  EXPECT_EQ(after.at("guide"), "SHORTLEAF PINE");
  EXPECT_NEAR(Num(after, "ba_sqft"), Num(after, "b_line_ba_sqft"), 0.1f);
  EXPECT_EQ(after.at("stocking_extrapolated"), "0");
  // Its stocking chart draws the course on that guide too.
  std::ifstream chart(f.dir / "charts/MIXOP.DAT/MIXOP-2054-stocking.svg");
  const std::string svg((std::istreambuf_iterator<char>(chart)), std::istreambuf_iterator<char>());
  EXPECT_NE(svg.find("stand MIXOP: shortleaf pine stocking guide"), std::string::npos) << svg.substr(0, 300);
}

// A tree list of OAKHICK's header with these records: group, KELD code,
// DBH (in) and trees per acre, each live, crown ratio 5, class 20.
void StandOf(const fs::path& to, const char* name, const std::vector<std::tuple<int, int, float, float>>& records) {
  std::vector<std::string> l = Lines(kShippedData / "OAKHICK.DAT");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%-8s", name);
  l[0].replace(16, 8, buf);
  std::snprintf(buf, sizeof buf, "%8zu", records.size());
  l[0].replace(l[0].size() - 8, 8, buf);
  std::ofstream out(to);
  for (int i = 0; i < 3; ++i) out << l[i] << "\n";
  int seq = 0;
  for (const auto& [group, keld, dbh, tpa] : records) {
    std::snprintf(buf, sizeof buf, "%4d%4d%4d%6.1f%6.1f%8.1f%4d%4d", ++seq, group, keld, dbh, 5.0, tpa, 1, 20);
    out << buf << "\n";
  }
}

// Stands whose quadratic mean diameter lies beyond the guides' 3 to 14
// inches, by hand. BIG: 20 white oak of 16 in (27.92448 sq ft), 10
// shortleaf pine of 18 in (17.67096) and 10 red maple of 15 in (12.2715),
// 57.86694 sq ft on 40 trees: QMD sqrt(57.86694 / (0.005454 x 40)) =
// 16.2865 in, oak 48.2563 % and pine 30.5372 % of the basal area: the oak
// guide. Its ray s = 57.86694 / 40 = 1.4466735 crosses the A-line's last
// segment, (157, 123) to (118, 126), extended: t = (123 - 157 s) / (-39 s
// - 3) = 1.752392, at 128.2572 sq ft: 45.118 % stocking; the B-line's,
// (92, 72) to (68, 73): t = (72 - 92 s) / (-24 s - 1) = 1.710349, at
// 50.9516 trees and 73.7103 sq ft. SMALL: 800 shortleaf pine of 2 in
// (17.4528 sq ft) and 200 white oak of 2.5 in (6.8175), QMD
// sqrt(24.2703 / 5.454) = 2.1095 in, pine 71.9101 %: the pine guide, whose
// A-line's first segment, (1358, 68) to (951, 83), s = 0.0242703, t =
// (68 - 1358 s) / (-407 s - 15) = -1.408510, lies at 46.8723 sq ft: 51.780
// %; its B-line's, (1059, 52) to (722, 63), t = -1.371168, at 1521.084
// trees and 36.9172 sq ft. SDI: 800 x 0.2^1.605 + 200 x 0.25^1.605 =
// 82.0421. Both are read on the extensions; OAKHICK (8.19 in) is not.
TEST(Prescriptions, StockingBeyondTheGuidesDiametersByHand) {
  DataFolder f({"ROVOZED.DAT", "RUNOPT.DEF", "ECON.DEF", "OAKHICK.DAT"});
  StandOf(f.dir / "BIG.DAT", "BIG", {{20, 802, 16, 20}, {2, 110, 18, 10}, {8, 316, 15, 10}});
  StandOf(f.dir / "SMALL.DAT", "SMALL", {{2, 110, 2, 800}, {20, 802, 2.5f, 200}});
  std::ofstream(f.dir / "plan.toml") << "stands = [\"BIG.DAT\", \"SMALL.DAT\", \"OAKHICK.DAT\"]\n[options]\nC = 1\n";
  ASSERT_EQ(RunOf(f.dir / "plan.toml", f.dir / "r.sqlite"), 0);
  Query q(f.dir / "r.sqlite");
  struct Case {
    const char* stand;
    const char* guide;
    float qmd, share, stocking, bBA, bTPA;
    const char* extrapolated;
  } cases[] = {
      {"BIG.DAT", "OAK", 16.2865f, 48.2563f, 45.118f, 73.7103f, 50.9516f, "1"},
      {"SMALL.DAT", "SHORTLEAF PINE", 2.1095f, 71.9101f, 51.780f, 36.9172f, 1521.084f, "1"},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(" WHERE stand_key = '") + c.stand + "' AND year = 2024";
    const Row s = q.Rows("SELECT * FROM summary" + where).at(0);
    EXPECT_EQ(s.at("guide"), c.guide) << c.stand;
    EXPECT_NEAR(Num(s, "qmd_in"), c.qmd, 1e-3f) << c.stand;
    EXPECT_NEAR(Num(s, "guide_share_pct"), c.share, 1e-3f) << c.stand;
    EXPECT_NEAR(Num(s, "stocking_pct"), c.stocking, 2e-3f) << c.stand;
    EXPECT_NEAR(Num(s, "b_line_ba_sqft"), c.bBA, 1e-3f) << c.stand;
    EXPECT_NEAR(Num(s, "b_line_tpa"), c.bTPA, 1e-2f) << c.stand;
    EXPECT_EQ(s.at("stocking_extrapolated"), c.extrapolated) << c.stand;
    // The stand totals row of the conditions carries the same figures.
    const Row t = q.Rows("SELECT * FROM conditions" + where + " AND group_name = 'STAND TOTALS'").at(0);
    for (const char* column : {"guide", "stocking_pct", "b_line_ba_sqft", "guide_share_pct", "stocking_extrapolated"})
      EXPECT_EQ(t.at(column), s.at(column)) << c.stand << " " << column;
  }
  EXPECT_NEAR(std::stof(q.One("SELECT sdi FROM summary WHERE stand_key = 'SMALL.DAT' AND year = 2024")), 82.0421f, 1e-3f);
  EXPECT_EQ(q.One("SELECT stocking_extrapolated FROM summary WHERE stand_key = 'OAKHICK.DAT' AND year = 2024"), "0");
}

// Each figure a condition names is the stand's as its reports give it at
// that moment: the skipped steps' notes name every figure of three stands
// in every cycle, and each equals its summary or volumes column (board feet
// in the Doyle rule of H = 2).
TEST(Prescriptions, AConditionsFiguresAreThoseOfTheStandsReports) {
  DataFolder f({"ROVOZED.DAT", "RUNOPT.DEF", "ECON.DEF", "OAKHICK.DAT", "SLPINE.DAT", "MIXEDHW.DAT"});
  std::ofstream(f.dir / "plan.toml") << R"(stands = ["OAK*.DAT", "SLPINE.DAT", "MIXEDHW.DAT"]
[options]
C = 2
H = 2
[[management]]
cycle = "every"
when = "year < 0 or age < 0 or cycle < 0 or tpa < 0 or ba < 0 or qmd < 0 or stocking < 0 or b_line_ba < 0 or sdi < 0 or cuft < 0 or bdft < 0"
action = "clearcut"
)";
  ASSERT_EQ(RunOf(f.dir / "plan.toml", f.dir / "r.sqlite"), 0);
  Query q(f.dir / "r.sqlite");
  const auto log = q.Rows("SELECT stand_key, year, description FROM management_log ORDER BY rowid");
  ASSERT_EQ(log.size(), 9u);  // three stands, cycles 0 to 2
  const std::pair<const char*, const char*> columns[] = {
      {"year", "s.year"},     {"age", "s.age"},       {"cycle", "s.cycle"},           {"tpa", "s.live_tpa"},
      {"ba", "s.ba_sqft"},    {"qmd", "s.qmd_in"},    {"stocking", "s.stocking_pct"}, {"b_line_ba", "s.b_line_ba_sqft"},
      {"sdi", "s.sdi"},       {"cuft", "v.merch_cuft"}, {"bdft", "s.saw_bdft"}};
  for (const Row& l : log) {
    const std::string& d = l.at("description");
    const std::size_t open = d.rfind('(');
    ASSERT_NE(open, std::string::npos) << d;
    std::map<std::string, float> said;  // "(year 2024, age 45, ...)"
    std::istringstream figures(d.substr(open + 1, d.size() - open - 2));
    for (std::string item; std::getline(figures, item, ',');) {
      std::istringstream one(item);
      std::string name;
      float value = 0;
      one >> name >> value;
      said[name] = value;
    }
    ASSERT_EQ(said.size(), 11u) << d;
    const std::string where = " FROM summary s JOIN volumes v USING (run_id, stand_key, year) WHERE s.stand_key = '" +
                              l.at("stand_key") + "' AND s.year = " + l.at("year") +
                              " AND s.status = 'BEFORE' AND v.group_name = 'STAND TOTALS'";
    for (const auto& [name, column] : columns) {
      const std::string reported = q.One(std::string("SELECT ") + column + where);
      ASSERT_FALSE(reported.empty()) << name << where;
      EXPECT_FLOAT_EQ(said.at(name), std::stof(reported)) << name << " of " << l.at("stand_key") << " in " << l.at("year");
    }
  }
}

// Three stands of 12.5, 40 and 7.25 acres and one without, the 40 acres
// thinned in 2034, in groups that share stands: every row of the tract's
// tables is the sum of its stands' summary rows times their acres (a stand
// not cut adds nothing to CUT and its BEFORE row to AFTER), the per-acre
// figures those sums over the acres, BEFORE less CUT is AFTER, and the
// performance is the acre-weighted NPV, EAI and SEV; the acres are the
// plan's, the figures each stand's own rows.
TEST(Prescriptions, TheTractOfARunIsItsStandsAddedUpOverTheirAcres) {
  DataFolder f({"ROVOZED.DAT", "RUNOPT.DEF", "ECON.DEF", "OAKHICK.DAT", "SLPINE.DAT", "MIXEDHW.DAT"});
  fs::copy_file(f.dir / "OAKHICK.DAT", f.dir / "OAKNONE.DAT");
  std::ofstream(f.dir / "plan.toml") << R"(stands = ["OAK*.DAT", "SLPINE.DAT", "MIXEDHW.DAT"]
[options]
C = 2
H = 1
[acres]
"OAKHICK.DAT" = 12.5
"SLPINE.DAT" = 40
"MIXEDHW.DAT" = 7.25
[groups]
hard = ["OAKHICK.DAT", "MIXEDHW.DAT", "OAKNONE.DAT"]
pine = ["SLPINE.DAT"]
both = ["SLPINE.DAT", "OAKHICK.DAT"]
[[management]]
cycle = 1
stands = ["SLPINE.DAT"]
action = "thin"
order = "below"
basal_area = 70
[economics]
sawtimber_rate = 260
discount_rate = 5
[[economics.activity]]
name = "TAX"
kind = "cost"
first = 2025
last = 2044
amount = 2
)";
  ASSERT_EQ(RunOf(f.dir / "plan.toml", f.dir / "r.sqlite"), 0);
  const std::map<std::string, double> acres = {{"OAKHICK.DAT", 12.5}, {"SLPINE.DAT", 40}, {"MIXEDHW.DAT", 7.25}};
  const std::map<std::string, std::vector<std::string>> groups = {
      {"ALL", {"MIXEDHW.DAT", "OAKHICK.DAT", "OAKNONE.DAT", "SLPINE.DAT"}},
      {"hard", {"MIXEDHW.DAT", "OAKHICK.DAT", "OAKNONE.DAT"}},
      {"pine", {"SLPINE.DAT"}},
      {"both", {"OAKHICK.DAT", "SLPINE.DAT"}}};
  const std::vector<std::pair<std::string, std::string>> figures = {
      {"live_tpa", "trees"},         {"ba_sqft", "ba_sqft"},       {"saw_cuft", "saw_cuft"},
      {"saw_bdft", "saw_bdft"},      {"pulp_cuft", "pulp_cuft"},   {"pulp_cords", "pulp_cords"},
      {"residue_cuft", "residue_cuft"}, {"residue_tons", "residue_tons"}};
  const std::map<std::string, std::string> perAcre = {
      {"trees", "tpa"}, {"ba_sqft", "ba_sqft_per_acre"}, {"saw_cuft", "saw_cuft_per_acre"},
      {"saw_bdft", "saw_bdft_per_acre"}, {"pulp_cuft", "pulp_cuft_per_acre"}, {"pulp_cords", "pulp_cords_per_acre"},
      {"residue_cuft", "residue_cuft_per_acre"}, {"residue_tons", "residue_tons_per_acre"}};
  Query q(f.dir / "r.sqlite");
  // stand -> year -> status -> its summary row
  std::map<std::string, std::map<int, std::map<std::string, Row>>> rows;
  for (const Row& r : q.Rows("SELECT * FROM summary"))
    rows[r.at("stand_key")][std::stoi(r.at("year"))][r.at("status")] = r;
  ASSERT_EQ(rows["SLPINE.DAT"][2034].count("CUT"), 1u);
  int checked = 0;
  for (const auto& [group, members] : groups)
    for (int year : {2024, 2034, 2044})
      for (const std::string status : {"BEFORE", "CUT", "AFTER"}) {
        const auto got = q.Rows("SELECT * FROM tract_summary WHERE tract_group = '" + group +
                                "' AND year = " + std::to_string(year) + " AND status = '" + status + "'");
        ASSERT_EQ(got.size(), 1u) << group << " " << year << " " << status;
        const Row& t = got[0];
        std::map<std::string, double> total;
        double area = 0;
        int with = 0, without = 0;
        for (const std::string& key : members) {
          if (!acres.count(key)) {
            ++without;
            continue;
          }
          ++with;
          area += acres.at(key);
          const auto& of = rows[key][year];
          const Row* r = status == "BEFORE" ? &of.at("BEFORE")
                         : status == "CUT"  ? (of.count("CUT") ? &of.at("CUT") : nullptr)
                                            : (of.count("AFTER") ? &of.at("AFTER") : &of.at("BEFORE"));
          for (const auto& [column, sum] : figures) total[sum] += r ? acres.at(key) * std::stod(r->at(column)) : 0;
        }
        const std::string at = group + " " + std::to_string(year) + " " + status;
        EXPECT_EQ(std::stoi(t.at("stands")), with) << at;
        EXPECT_EQ(std::stoi(t.at("stands_without_acres")), without) << at;
        EXPECT_NEAR(std::stod(t.at("acres")), area, 1e-9) << at;
        for (const auto& [sum, value] : total) {
          EXPECT_NEAR(std::stod(t.at(sum)), value, 1e-6 * std::max(1.0, value)) << sum << " " << at;
          EXPECT_NEAR(std::stod(t.at(perAcre.at(sum))), value / area, 1e-6 * std::max(1.0, value / area))
              << sum << " " << at;
        }
        if (total["trees"] > 0) {
          EXPECT_NEAR(std::stod(t.at("qmd_in")),
                      std::sqrt(total["ba_sqft"] / area / (0.005454 * total["trees"] / area)), 1e-6)
              << at;
        } else {
          EXPECT_EQ(t.at("qmd_in"), "NULL") << at;
        }
        ++checked;
      }
  EXPECT_EQ(checked, 36);
  // BEFORE less CUT is AFTER, figure by figure, in every group and year, to
  // the six digits of the stands' own rows (the thinned stand's 143.401 sq
  // ft less 73.4013 cut leaves 70.0).
  for (const auto& [sum, mean] : perAcre) {
    const std::string gap = q.One("SELECT max(abs(b." + sum + " - c." + sum + " - a." + sum + ") / max(1, b." + sum +
                                  ")) FROM tract_summary b JOIN tract_summary c USING (run_id, tract_group, year) "
                                  "JOIN tract_summary a USING (run_id, tract_group, year) WHERE b.status = 'BEFORE' "
                                  "AND c.status = 'CUT' AND a.status = 'AFTER'");
    EXPECT_LT(std::stod(gap), 1e-5) << sum;
  }
  EXPECT_GT(std::stod(q.One("SELECT ba_sqft FROM tract_summary WHERE tract_group = 'pine' AND year = 2034 AND "
                            "status = 'CUT'")),
            0);
  // The performance: each stand's evaluation over its acres.
  std::map<std::string, Row> perf;
  for (const Row& r : q.Rows("SELECT * FROM performance")) perf[r.at("stand_key")] = r;
  ASSERT_EQ(perf.size(), 4u);
  for (const auto& [group, members] : groups) {
    const auto got = q.Rows("SELECT * FROM tract_performance WHERE tract_group = '" + group + "'");
    ASSERT_EQ(got.size(), 1u) << group;
    double area = 0;
    int without = 0;
    std::map<std::string, double> total;
    for (const std::string& key : members) {
      if (!acres.count(key)) {
        ++without;
        continue;
      }
      area += acres.at(key);
      for (const char* c : {"npv_dollars", "eai_dollars", "sev_dollars"})
        total[c] += acres.at(key) * std::stod(perf.at(key).at(c));
    }
    EXPECT_EQ(std::stoi(got[0].at("stands_without_acres")), without) << group;
    EXPECT_NEAR(std::stod(got[0].at("acres")), area, 1e-9) << group;
    for (const char* c : {"npv", "eai", "sev"}) {
      const double sum = total[std::string(c) + "_dollars"];
      EXPECT_NEAR(std::stod(got[0].at(std::string(c) + "_total_dollars")), sum, 1e-6 * std::max(1.0, std::fabs(sum)))
          << c << " " << group;
      EXPECT_NEAR(std::stod(got[0].at(std::string(c) + "_dollars")), sum / area,
                  1e-6 * std::max(1.0, std::fabs(sum / area)))
          << c << " " << group;
    }
  }
}

// Three stands of 10 and 30 acres and none, by hand. In 2024 A (10 acres,
// in oak) stands at 100 sq ft and 400 trees and cuts 40 sq ft and 200
// trees; B (30 acres, in oak and pine) at 60 sq ft and 300 trees, no cut;
// C (no acres, in pine) at 80. Whole tract BEFORE: 10 x 100 + 30 x 60 =
// 2800 sq ft on 40 acres, 70 per acre; trees 10 x 400 + 30 x 300 = 13000,
// 325 per acre. CUT: 10 x 40 = 400, 10 per acre. AFTER: A's after row (60)
// and B's before row: 600 + 1800 = 2400, 60 per acre. Board feet: A 2000
// before, 1500 cut, 500 after; B 1000: before 50000, cut 15000, after 35000.
// QMD before: sqrt(70 / (0.005454 x 325)) = 6.28420 in. Oak is A and B;
// pine is B alone, with C counted as lacking acres. NPV: A 100, B 200, C
// 999: 1000 + 6000 = 7000 on 40 acres, 175 per acre; SEV missing for B
// leaves the tract's SEV empty, pine's too.
TEST(Prescriptions, TractTablesAddTheStandsUpByTheirAcres) {
  TestFolder f;
  {
    ResultsDatabase db((f.dir / "t.sqlite").string());
    RunRecord run{"plan", "test", "", "", 3, "", {}};
    bool resumed = false;
    const std::int64_t id = db.BeginRun(run, resumed);
    auto stand = [&](const char* key, std::optional<float> acres, const char* groups,
                     std::vector<CsvRow> summary, CsvRow performance) {
      StandRows s;
      s.key = key;
      s.ok = true;
      s.acres = acres;
      s.groups = groups;
      for (CsvRow& r : summary) {
        // property, stand, year, age, cycle, status, live_tpa, died_tpa, ba_sqft,
        // mean_dbh_in, qmd_in, saw_cuft, saw_bdft, pulp_cuft, pulp_cords, residue_cuft, residue_tons
        r = {"P", key, r[0], "40", "0", r[1], r[2], "0", r[3], "", "", "0", r[4], "0", "0", "0", "0"};
        r.resize(CsvTables()[2].header.size());
      }
      s.tables.push_back({"SUMMARY.CSV", summary, {}});
      CsvRow perf(CsvTables()[5].header.size());
      perf[12] = performance[0];
      perf[13] = performance[1];
      perf[14] = performance[2];
      s.tables.push_back({"PERFORMANCE.CSV", {perf}, {}});
      db.Commit(id, s);
    };
    stand("A", 10, "oak", {{"2024", "BEFORE", "400", "100", "2000"}, {"2024", "CUT", "200", "40", "1500"},
                           {"2024", "AFTER", "200", "60", "500"}}, {"100", "5", "120"});
    stand("B", 30, "oak pine", {{"2024", "BEFORE", "300", "60", "1000"}}, {"200", "10", ""});
    stand("C", std::nullopt, "pine", {{"2024", "BEFORE", "500", "80", "3000"}}, {"999", "50", "999"});
    db.FinishRun(id);
  }
  ASSERT_EQ(CsvTables()[5].header[12], "npv_dollars");
  Query q(f.dir / "t.sqlite");
  auto row = [&](const char* group, const char* status) {
    const auto r = q.Rows(std::string("SELECT * FROM tract_summary WHERE tract_group = '") + group +
                          "' AND status = '" + status + "'");
    EXPECT_EQ(r.size(), 1u) << group << " " << status;
    return r.empty() ? Row() : r[0];
  };
  struct Case {
    const char* group;
    const char* status;
    int stands, without;
    float acres, trees, ba, bdft;
  } cases[] = {
      {"ALL", "BEFORE", 2, 1, 40, 13000, 2800, 50000},
      {"ALL", "CUT", 2, 1, 40, 2000, 400, 15000},
      {"ALL", "AFTER", 2, 1, 40, 11000, 2400, 35000},
      {"oak", "BEFORE", 2, 0, 40, 13000, 2800, 50000},
      {"pine", "BEFORE", 1, 1, 30, 9000, 1800, 30000},
      {"pine", "CUT", 1, 1, 30, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Row r = row(c.group, c.status);
    if (r.empty()) continue;
    const std::string at = std::string(c.group) + " " + c.status;
    EXPECT_EQ(r.at("year"), "2024") << at;
    EXPECT_EQ(std::stoi(r.at("stands")), c.stands) << at;
    EXPECT_EQ(std::stoi(r.at("stands_without_acres")), c.without) << at;
    EXPECT_FLOAT_EQ(Num(r, "acres"), c.acres) << at;
    EXPECT_FLOAT_EQ(Num(r, "trees"), c.trees) << at;
    EXPECT_FLOAT_EQ(Num(r, "ba_sqft"), c.ba) << at;
    EXPECT_FLOAT_EQ(Num(r, "saw_bdft"), c.bdft) << at;
    EXPECT_FLOAT_EQ(Num(r, "tpa"), c.trees / c.acres) << at;
    EXPECT_FLOAT_EQ(Num(r, "ba_sqft_per_acre"), c.ba / c.acres) << at;
    EXPECT_FLOAT_EQ(Num(r, "saw_bdft_per_acre"), c.bdft / c.acres) << at;
  }
  EXPECT_NEAR(Num(row("ALL", "BEFORE"), "qmd_in"), 6.28420f, 1e-4f);
  const auto perf = q.Rows("SELECT * FROM tract_performance ORDER BY rowid");
  ASSERT_EQ(perf.size(), 3u);
  EXPECT_EQ(perf[0].at("tract_group"), "ALL");
  EXPECT_EQ(perf[0].at("stands_without_acres"), "1");
  EXPECT_FLOAT_EQ(Num(perf[0], "npv_total_dollars"), 7000);
  EXPECT_FLOAT_EQ(Num(perf[0], "npv_dollars"), 175);
  EXPECT_FLOAT_EQ(Num(perf[0], "eai_dollars"), (10 * 5 + 30 * 10) / 40.0f);
  EXPECT_EQ(perf[0].at("sev_dollars"), "NULL");
  EXPECT_EQ(perf[1].at("tract_group"), "oak");
  EXPECT_EQ(perf[2].at("tract_group"), "pine");
  EXPECT_FLOAT_EQ(Num(perf[2], "npv_dollars"), 200);
}

}  // namespace
}  // namespace vando
