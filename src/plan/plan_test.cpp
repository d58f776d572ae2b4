/*
 * Follows a plan from its TOML text, through the checks that refuse it, to the database its
 * results are kept in, and ends with the run's arguments and progress line. The reader's tests
 * parse short plans against files in a folder of their own and compare either the filled plan or
 * the text of the error. The database tests write through ResultsDatabase, close it where the file
 * itself matters, and then look at the result through plain SQLite calls. Messages are matched by
 * their wording, so a reworded message in the reader or the database needs its expected text
 * changed here as well.
 */
#include "plan/plan.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "plan/database.h"
#include "plan/plan_fields.h"
#include "plan/progress.h"
#include "plan/run.h"
#include "stand/test_data.h"

namespace vando {
namespace {

const std::filesystem::path& kData = kShippedData;

// A folder holding the set-up files and two tree lists, with the plan last parsed in it. The names
// table is not among the files; a test that needs it copies it in.
struct PlanFolder : DataFolder {
  PlanFolder() : DataFolder({"ROVOZED.DAT", "RUNOPT.DEF", "ECON.DEF", "OAKHICK.DAT", "SLPINE.DAT"}) {}
  // Gives the error, or nothing when the plan was read. No plan.toml is written: the path only
  // places relative names and heads the messages. The last argument is left empty, so set-up files
  // can come from this folder alone. The species table and devices are thrown away, and only the
  // plan is kept for the test to look at.
  std::optional<PlanError> Parse(const std::string& text) {
    SpeciesTable sp;
    Devices dev;
    return ParsePlan(text, dir / "plan.toml", plan, sp, dev, "");
  }
  Plan plan;
};

// One plan with a part of each kind, so that values given, values taken from the folder's files
// and values that follow from other sections can be checked side by side.
TEST(PlanReader, ReadsStandsOptionsStepsAndEconomics) {
  PlanFolder f;
  std::filesystem::copy_file(f.dir / "OAKHICK.DAT", f.dir / ".TEMPHICK.DAT");  // hidden: not matched
  ASSERT_FALSE(f.Parse(R"(stands = ["SLPINE.DAT", "*HICK.DAT"]
[options]
C = 3
I = 3
class_limits = [4, 8.05, 12]
[[management]]
year = 2034
action = "thin"
order = "above"
basal_area = 60.5
reserved = [833]
[[management]]
cycle = 2
action = "row_thin"
percent = 25
[economics]
rate_type = "nominal"
discount_rate = 8
general_inflation = 3
[[economics.activity]]
name = "FENCE"
kind = "cost"
occurrences = [[2024, 50], [2034, 60]]
)"));
  const Plan& p = f.plan;
  ASSERT_EQ(p.stands.size(), 2u);
  EXPECT_EQ(p.stands[0].key, "OAKHICK.DAT");  // sorted by name; no hidden file
  EXPECT_EQ(p.stands[1].key, "SLPINE.DAT");
  EXPECT_EQ(p.stands[1].source, "SLPINE.DAT");  // as the plan's folder sees it
  EXPECT_EQ(p.options.C, 3);
  EXPECT_EQ(p.options.D, 1);  // steps switch management on
  EXPECT_EQ(p.options.E, 1);  // so does an economics section
  EXPECT_EQ(p.options.B, 10);  // from RUNOPT.DEF of the folder
  // The three limits given and an open class after them, which is userLimit[3] below.
  EXPECT_EQ(p.options.userCount, 4);
  EXPECT_FLOAT_EQ(p.options.userLimit[1], 8.0f);  // held to one decimal as the menu holds it
  EXPECT_FLOAT_EQ(p.options.userLimit[3], kOpenClass);
  ASSERT_EQ(p.steps.size(), 2u);
  // The action and its order are held as letters: "thin" becomes 'B' and "above" becomes 'A'.
  EXPECT_EQ(p.steps[0].letter, 'B');
  EXPECT_EQ(p.steps[0].order, 'A');
  EXPECT_FLOAT_EQ(*p.steps[0].basalArea, 60.5f);
  EXPECT_EQ(p.steps[0].reserved, std::vector<int>{833});
  EXPECT_EQ(p.steps[1].cycles, std::vector<int>{2});
  EXPECT_EQ(p.steps[1].letter, 'I');
  EXPECT_TRUE(*p.econ.nominal);
  ASSERT_EQ(p.econ.activities.size(), 1u);
  EXPECT_EQ(p.econ.activities[0].type, 3);
  // The plan has no output section, so this is the default place, in the plan's own folder.
  EXPECT_EQ(p.database, f.dir / "results.sqlite");
  // The text shows settled options, not the plan's wording: D and E are 1 though the plan never
  // sets them, 8.05 appears as 8, and the open class is left out.
  EXPECT_EQ(OptionsText(p.options), "A=5 B=10 C=3 D=1 E=1 F=0 G=0 H=1 I=3 J=0 class_limits=4,8,12");
}

TEST(PlanReader, RefusesBadPlansNamingLineAndKey) {
  // Each row is a whole plan with one fault. None of the rows that name a late cycle sets option
  // C, so they rely on the folder's files giving 3; cycles 4 and 5 are past the end for that
  // reason.
  const struct {
    const char* text;
    // A part of the message is enough. Rows that start with "plan.toml:" and a number fix the line
    // as well; the others fix only the key and the wording. A doubled backslash in the plan text
    // leaves the escape to TOML, which turns it into the control character that the message must
    // then show as \x1B or \x07.
    const char* what;
  } cases[] = {
      {"stands = [\"OAKHICK.DAT\"]\ncolour = 1\n", "plan.toml:2: colour: unknown key"},
      {"stands = \"OAKHICK.DAT\"\n", "plan.toml:1: stands: must be a list"},
      {"stands = [\"NONE*.DAT\"]\n", "plan.toml:1: stands: \"NONE*.DAT\" matches no file"},
      {"stands = []\n", "stands: the plan names no stands"},
      {"stands = [\"OAKHICK.DAT\"]\n[options]\nB = 2\n",
       "plan.toml:3: options.B: option B is 2: YEARS IN GROWTH CYCLE MUST BE GREATER THAN OR EQUAL TO "
       "THE NUMBER OF YEARS IN A PROJECTION INTERVAL."},
      {"stands = [\"OAKHICK.DAT\"]\n[options]\nC = 100\n",
       "options.C: option C is 100: NUMBER OF CYCLES MUST BE GREATER THAN OR EQUAL TO 0. NUMBER OF "
       "CYCLES MUST NOT BE MORE THAN 99."},
      {"stands = [\"OAKHICK.DAT\"]\n[options]\nJ = 1\n", "plan.toml:3: options.J: unknown key"},
      {"stands = [\"OAKHICK.DAT\"]\n[options]\nI = 3\nclass_limits = [5, 5]\n",
       "options.class_limits: DBH CLASSES MUST BE ENTERED IN A STRICTLY INCREASING"},
      {"stands = [\"OAKHICK.DAT\"]\n[[management]]\nyear = 2034\ncycle = 1\naction = \"clearcut\"\n",
       "plan.toml:2: management[1]: give either year or cycle"},
      {"stands = [\"OAKHICK.DAT\"]\n[[management]]\nyear = 2034\naction = \"H\"\n",
       "management[1].action: \"H\" is no action; cutting trees one by one needs a person"},
      {"stands = [\"OAKHICK.DAT\"]\n[[management]]\nyear = 2034\naction = \"clearcut\"\norder = \"above\"\n",
       "plan.toml:5: management[1].order: order is no answer of clearcut"},
      {"stands = [\"OAKHICK.DAT\"]\n[options]\nI = 0\n[[management]]\nyear = 2034\naction = \"thin_by_class\"\norder = "
       "\"above\"\nclass = 1\ntrees = 100\n",
       "YOU CHOSE THE \"NO DIAMETER CLASS\" RUN OPTION"},
      {"stands = [\"OAKHICK.DAT\"]\n[[management]]\nyear = 2034\naction = \"remove_size_class\"\ndbh_min = 4\n",
       "management[1].dbh_max: remove_size_class needs its answer dbh_max"},
      {"stands = [\"OAKHICK.DAT\"]\n[[management]]\ncycle = 4\naction = \"clearcut\"\n",
       "management[1].cycle: cycle 4 is past the last cycle (option C is 3)"},
      {"stands = [\"OAKHICK.DAT\"]\n[economics]\nrate_type = \"fixed\"\n",
       "plan.toml:3: economics.rate_type: must be \"real\" or \"nominal\""},
      {"stands = [\"OAKHICK.DAT\"]\n[[economics.activity]]\nname = \"TAX\"\nkind = \"cost\"\namount = 2\n",
       "economics.activity[1]: give year and amount, first, last and amount, or occurrences"},
      {"stands = [\"OAKHICK.DAT\"]\n[output]\ncharts = \"\"\n", "plan.toml:3: output.charts: names no file or folder"},
      {"stands = [\"OAKHICK.DAT\"\n", "plan.toml:1"},
      {"stands = [\"OAKHICK.DAT\"]\n[output]\ncharts = \".\"\n",
       "plan.toml:3: output.charts: is the plan's folder; name a folder of its own"},
      {"stands = [\"OAKHICK.DAT\"]\n[output]\ncsv = \"out\"\nprinter = \"out/\"\n",
       "plan.toml:4: output.printer: is the folder of output.csv; name a folder of its own"},
      {"stands = [\"OAKHICK.DAT\"]\ntrees_csv = \"/dev/zero\"\n",
       "plan.toml:2: trees_csv: \"/dev/zero\" is a device, not a plain file"},
      {"stands = [\"OAKHICK.DAT\"]\ntrees_csv = \".\"\n", "plan.toml:2: trees_csv: \".\" is a folder, not a plain file"},
      {"stands = [\"OAKHICK.DAT\"]\n# caf\xc3\xa9\n", "plan.toml:2: column 6 holds a character that is not plain ASCII text"},
      // Conditions, cycles and the stands a step is for.
      {"stands = [\"OAKHICK.DAT\"]\n[[management]]\ncycle = 1\nwhen = \"stocking > 100 and\"\naction = \"clearcut\"\n",
       "plan.toml:4: management[1].when: column 27: expected a figure of the stand or a number, found the end "
       "of the condition"},
      {"stands = [\"OAKHICK.DAT\"]\n[[management]]\ncycle = 1\nwhen =   'stockng > 1'\naction = \"clearcut\"\n",
       "plan.toml:4: management[1].when: column 11: \"stockng\" is no figure of a stand; known: year"},
      {"stands = [\"OAKHICK.DAT\"]\n[[management]]\ncycle = 1\nwhen = 100\naction = \"clearcut\"\n",
       "management[1].when: must be a condition in a string"},
      {"stands = [\"OAKHICK.DAT\"]\n[[management]]\ncycle = \"all\"\naction = \"clearcut\"\n",
       "plan.toml:3: management[1].cycle: must be a cycle number, a list of them or \"every\""},
      {"stands = [\"OAKHICK.DAT\"]\n[[management]]\ncycle = [1, 5]\naction = \"clearcut\"\n",
       "management[1].cycle: cycle 5 is past the last cycle (option C is 3)"},
      {"stands = [\"OAKHICK.DAT\"]\n[[management]]\ncycle = []\naction = \"clearcut\"\n",
       "management[1].cycle: names no cycle"},
      {"stands = [\"OAKHICK.DAT\"]\n[[management]]\ncycle = 1\nstands = [\"BARTON_*\"]\naction = \"clearcut\"\n",
       "plan.toml:4: management[1].stands: \"BARTON_*\" matches no stand"},
      {"stands = [\"OAKHICK.DAT\"]\n[[management]]\ncycle = 1\ngroups = [\"oak\"]\naction = \"clearcut\"\n",
       "plan.toml:4: management[1].groups: \"oak\" is no group of the plan"},
      {"stands = [\"OAKHICK.DAT\"]\n[groups]\noak = [\"SL*\"]\n", "plan.toml:3: groups.oak: \"SL*\" matches no stand"},
      {"stands = [\"OAKHICK.DAT\"]\n[groups]\n\"red oak\" = [\"OAK*\"]\n",
       "groups.red oak: a group's name holds no blanks or control characters and is not ALL"},
      {"stands = [\"OAKHICK.DAT\"]\n[groups]\nALL = [\"OAK*\"]\n",
       "plan.toml:3: groups.ALL: a group's name holds no blanks or control characters and is not ALL"},
      {"stands = [\"OAKHICK.DAT\"]\n[acres]\n\"NONE.DAT\" = 3\n", "plan.toml:3: acres.NONE.DAT: \"NONE.DAT\" matches no stand"},
      {"stands = [\"OAKHICK.DAT\"]\n[acres]\n\"OAK*\" = nan\n", "acres.OAK*: must be a number of acres above 0"},
      {"stands = [\"OAKHICK.DAT\"]\n[acres]\n\"OAK*\" = inf\n", "acres.OAK*: must be a number of acres above 0"},
      {"stands = [\"OAKHICK.DAT\"]\n[acres]\n\"OAK*\" = 0\n",
       "plan.toml:3: acres.OAK*: must be a number of acres above 0 and at most 10000000"},
      {"stands = [\"OAKHICK.DAT\"]\n[acres]\n\"OAK*\" = 5\n\"*.DAT\" = 6\n",
       "acres.OAK*: the stand OAKHICK.DAT is matched by \"*.DAT\" too"},
      {"stands = [\"OAKHICK.DAT\"]\n[groups]\na = [\"*\"]\nb = [\"*\"]\n[guides]\na = \"oak\"\nb = \"shortleaf pine\"\n",
       "plan.toml:7: guides.b: the stand OAKHICK.DAT is in the groups a and b, whose guides differ"},
      {"stands = [\"OAKHICK.DAT\"]\n[guides]\npine = \"shortleaf pine\"\n", "guides.pine: \"pine\" is no group of the plan"},
      {"stands = [\"OAKHICK.DAT\"]\n[output]\ndetail = \"trees\"\n", "plan.toml:3: output.detail: must be \"stand\" or \"classes\""},
      // Acres too few for a figure (none, as the run holds them), and keys
      // given twice, quoted as patterns are, named as written.
      {"stands = [\"OAKHICK.DAT\"]\n[acres]\n\"OAK*\" = 1e-50\n",
       "plan.toml:3: acres.OAK*: must be a number of acres above 0 and at most 10000000"},
      {"stands = [\"OAKHICK.DAT\"]\n[acres]\n\"OAK*\" = 1\n'OAK*' = 2\n",
       "plan.toml:4: the key 'OAK*' is given twice (cannot redefine existing integer)"},
      {"stands = [\"OAKHICK.DAT\"]\n[groups]\noak = [\"OAK*\"]\n  \"oak\"   = [\"*\"]\n",
       "plan.toml:4: the key \"oak\" is given twice (cannot redefine existing array)"},
      {"stands = [\"OAKHICK.DAT\"]\neconomics = {discount_rate = 5, \"discount_rate\" = 6}\n",
       "plan.toml:2: the key \"discount_rate\" is given twice (cannot redefine existing integer)"},
      // A key or value of the plan's escapes is quoted without its control characters.
      {"stands = [\"OAKHICK.DAT\"]\n\"k\\u001b[31m\" = 1\n", "plan.toml:2: k\\x1B[31m: unknown key"},
      {"stands = [\"OAKHICK.DAT\"]\n[groups]\n\"a\\u0007b\" = [\"OAK*\"]\n",
       "plan.toml:3: groups.a\\x07b: a group's name holds no blanks or control characters and is not ALL"},
      {"stands = [\"OAKHICK.DAT\"]\n[[economics.activity]]\nname = \"TAX\\nX\"\nkind = \"cost\"\nyear = 2030\namount = 5\n",
       "plan.toml:3: economics.activity[1].name: holds a character that is not printable ASCII, as a name typed is"},
      {"stands = [\"OAKHICK.DAT\"]\n[[economics.activity]]\nname = \"X\"\nkind = \"cost\"\noccurrences = [[2030, 5], [2040, nan]]\n",
       "plan.toml:5: economics.activity[1].occurrences: the amount nan is out of range"},
      {"stands = [\"OAKHICK.DAT\"]\n[[economics.activity]]\nname = \"X\"\nkind = \"cost\"\noccurrences = [[2030, 1e30], [2040, 1]]\n",
       "plan.toml:5: economics.activity[1].occurrences: the amount 1e+30 is out of range"},
      {"stands = [\"OAKHICK.DAT\"]\n[options]\nC = 1\nC = 2\n",
       "plan.toml:4: the key C is given twice (cannot redefine existing integer)"},
      {"stands = [\"OAKHICK.DAT\"]\n[\"acres\"]\n[acres]\n",
       "plan.toml:3: the table [acres] is given twice (cannot redefine existing table)"},
  };
  for (const auto& c : cases) {
    // A new folder and plan for every row, so nothing read from one faulty plan can reach the
    // next.
    PlanFolder f;
    const auto e = f.Parse(c.text);
    // Stops the test here when there is no error, since the checks below look into it.
    ASSERT_TRUE(e.has_value()) << "no error for:\n" << c.text;
    EXPECT_NE(e->What().find(c.what), std::string::npos) << e->What() << "\nfor\n" << c.text;
    // Searching backwards from position 0 can match only at the very start, so this asks that the
    // message begin with the plan's full path.
    EXPECT_EQ(e->What().rfind((f.dir / "plan.toml").string(), 0), 0u) << e->What();
  }
}

// The TOML library follows a dotted key or table name by recursion, one
// call a level: 131,000 levels (a plan of 262 KB) overflowed the stack.
// Nesting is counted before the library reads the plan, through keys,
// tables, lists and inline tables alike, and not inside strings and comments.
TEST(PlanReader, RefusesAPlanNestedDeeperThanAnyPlanBeforeReadingIt) {
  // Joins n names with dots: dotted(3) is "a.a.a". The length is 2n - 1, so 131,000 levels make
  // 261,999 characters.
  auto dotted = [](int n) {
    std::string s = "a";
    for (int k = 1; k < n; ++k) s += ".a";
    return s;
  };
  const std::string head = "stands = [\"OAKHICK.DAT\"]\n";
  // The depth reported is 17 even for 131,000 levels, because counting stops at the first level
  // too many. The column is where that level opens: in "[a.a.a" the dots stand at columns 3, 5, 7
  // and so on, and the sixteenth, at 33, starts the seventeenth name. Without the bracket the dots
  // start at column 2, which gives 32.
  const std::string deep = "nests tables, keys and lists 17 levels deep; a plan nests at most 16";
  const std::string brackets(20, '[');
  const struct {
    std::string text;
    std::string what;
  } cases[] = {
      {head + "[" + dotted(131000) + "]\n", "plan.toml:2: column 33 " + deep},
      {head + "x." + dotted(131000) + " = 1\n", "plan.toml:2: column 32 " + deep},
      {head + "[[a.b]]\nc = [{d = {e.f = [[[[[[[[[[[1]]]]]]]]]]]}}]\n", "plan.toml:3: column 27 " + deep},
      // Strings and comments hold no levels, and their line ends count.
      {head + "s = \"\"\"" + brackets + dotted(20) + "\n\\\"\"\"]]]\"\"\"\"\n# " + brackets + "\nt = '''" +
           brackets + "\n'''\n" + dotted(17) + " = 3\n",
       "plan.toml:7: column 32 " + deep},
      // As deep as a plan may be: read, and refused for its key.
      {head + "[" + dotted(16) + "]\nb = 1\n", "plan.toml:2: a: unknown key"},
      {head + "x = [[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]\n", "plan.toml:2: x: unknown key"},
      {head + "a = {\"" + dotted(20) + "\" = '" + brackets + "'}\n", "plan.toml:2: a: unknown key"},
      // Left to the library (once counted for ever).
      {head + "[a,}]\n", "plan.toml:2: Error while parsing table header"},
  };
  for (const auto& c : cases) {
    PlanFolder f;
    const auto e = f.Parse(c.text);
    // Only the start of the plan is printed, as some of these texts are over 200,000 characters
    // long.
    ASSERT_TRUE(e.has_value()) << c.text.substr(0, 200);
    EXPECT_NE(e->What().find(c.what), std::string::npos) << e->What() << "\nfor\n" << c.text.substr(0, 200);
  }
}

// Species of a step by name as the import takes them: the names table of
// the plan's folder (alpha codes, PLANTS symbols, common names) and the
// species table's names; a name of several species is refused naming them.
TEST(PlanReader, StepSpeciesByCodeOrName) {
  PlanFolder f;
  // Needed for the names below; PlanFolder does not bring this table along.
  CopyDataFiles(f.dir, {"SPECIES-NAMES.CSV"});
  const std::string head = "stands = [\"OAKHICK.DAT\"]\n[[management]]\ncycle = 1\n";
  ASSERT_FALSE(f.Parse(head + "action = \"thin\"\norder = \"below\"\nbasal_area = 60\n"
                              "reserved = [\"white oak\", 833, \"N. RED OAK\", \"QUAL\"]\n"
                              "[[management]]\ncycle = 1\naction = \"remove_species\"\nspecies = \"SP\"\n"));
  // The codes keep the order written and their repeats: "white oak" and "QUAL" both give 802, 833
  // and "N. RED OAK" both give 833. A code and a name may stand in one list.
  EXPECT_EQ(f.plan.steps[0].reserved, (std::vector<int>{802, 833, 833, 802}));
  EXPECT_EQ(f.plan.steps[1].species, 110);
  const auto e = f.Parse(head + "action = \"thin\"\norder = \"below\"\nbasal_area = 60\nfavored = [\"red oak\"]\n");
  ASSERT_TRUE(e);
  EXPECT_NE(e->What().find("plan.toml:7: management[1].favored: species \"red oak\" could be any of"), std::string::npos)
      << e->What();
  // The way to a name of one's own is the plan's: it takes no --species-names.
  EXPECT_NE(e->What().find("name it in the names of its row in SPECIES-NAMES.CSV of the plan's folder"),
            std::string::npos) << e->What();
  EXPECT_EQ(e->What().find("--species-names"), std::string::npos) << e->What();
  // A code given as a number is looked up as well, so a number the table does not hold is refused
  // and not passed on to the run.
  const auto code = f.Parse(head + "action = \"remove_species\"\nspecies = 999\n");
  ASSERT_TRUE(code);
  EXPECT_NE(code->What().find("management[1].species: species 999 is not in the species table"), std::string::npos);
}

// Stand ids of a cruise are anyone's text: the names of their output
// files are one component each, by the import's rule; a name taken before
// gets the high half of the key's own FNV-1a digest ("..": 07da1a07...,
// "OAKHICK.DAT": c86493f5..., "a": af63dc4c...), so a stand added to the
// plan renames no other.
TEST(PlanReader, OutputNamesAreOneSafeComponentEach) {
  PlanFolder f;
  {
    // The block closes the stream, so the rows are on disk before the plan that names the file is
    // parsed.
    std::ofstream t(f.dir / "TREES.CSV", std::ios::binary);
    t << "stand,plot,species,dbh,count,crown_ratio\n";
    // The ids try a full path, the folder and its parent, a way up out of the folder, two that
    // differ only in case, and one that collides with the tree list's own name. Each goes in
    // quotes and has one tree, enough to make it a stand.
    for (const char* id : {"/abs/path/victim", "..", ".", "../../x", "a", "A", "OAKHICK"})
      t << '"' << id << "\",1,802,8.0,2,\n";
  }
  // The tree list and the cruise are named together, so stands from both sources compete for the
  // same output names.
  const auto e = f.Parse("stands = [\"OAKHICK.DAT\"]\ntrees_csv = \"TREES.CSV\"\n");
  ASSERT_FALSE(e) << e->What();
  std::map<std::string, std::string> names;
  for (const PlanStand& s : f.plan.stands) names[s.key] = s.name;
  // Key order: "." < ".." < "../../x" < "/abs/path/victim" < "A" < "OAKHICK" < "OAKHICK.DAT"
  // (the tree-list file) < "a".
  const std::map<std::string, std::string> expected = {
      {".", "_.DAT"},          {"..", "__07DA1A07.DAT"},    {"../../x", "_X.DAT"},
      {"/abs/path/victim", "_ABS_PATH_VICTIM.DAT"}, {"A", "A.DAT"},
      {"OAKHICK", "OAKHICK.DAT"}, {"OAKHICK.DAT", "OAKHICK_C86493F5.DAT"}, {"a", "A_AF63DC4C.DAT"}};
  // The first stand in key order keeps the plain name. "." and ".." both come down to "_", so the
  // second gets a digest; "A" comes before "a" and keeps A.DAT; "OAKHICK" comes before
  // "OAKHICK.DAT" and takes that name, which leaves the tree list with the longer one.
  EXPECT_EQ(names, expected);
  // Ids sharing their first 28 characters: every one a name of its own,
  // the same whichever others the plan holds.
  Plan plan;
  for (const char* id : {"Compartment 12 north ridge plot 1", "Compartment 12 north ridge plot 2",
                         "Compartment 12 north ridge plot 3"})
    plan.stands.push_back({id, "TREES.CSV", true, "", "", "TREES.CSV", "", {}, {}, 0});
  // Called directly on stands made by hand, so no cruise file is needed for this part.
  planread::NameOutputs(plan);
  const std::string third = plan.stands[2].name;
  // With the second plot gone, the third moves to index 1. Its name must not change when the names
  // are worked out again, which a running number at the end would not achieve.
  plan.stands.erase(plan.stands.begin() + 1);
  planread::NameOutputs(plan);
  EXPECT_EQ(plan.stands[1].name, third);
  // The first of the three keeps the plain form: 28 characters of the id in capitals, blanks
  // turned to underscores, then ".DAT".
  EXPECT_EQ(plan.stands[0].name, "COMPARTMENT_12_NORTH_RIDGE_P.DAT");
  // 19 characters of the id, an underscore, 8 digits and ".DAT" make 32, the same length as the
  // plain name above.
  EXPECT_EQ(third.size(), 32u);
  EXPECT_EQ(third.substr(0, 20), "COMPARTMENT_12_NORT_");  // 19 of the id, "_", 8 digits
}

// A plan naming a pipe would wait for ever for its text.
TEST(PlanReader, RefusesAPlanOrCruiseThatIsNoPlainFile) {
  PlanFolder f;
  // Nothing ever writes to this pipe, so a reader that opened it in the usual way would hang the
  // test and not fail it. The kind of file has to be found out first.
  ASSERT_EQ(mkfifo((f.dir / "pipe").c_str(), 0600), 0);
  Plan plan;
  SpeciesTable sp;
  Devices dev;
  // ReadPlan is used here because it opens the file itself, where Parse is handed the text.
  auto e = ReadPlan(f.dir / "pipe", plan, sp, dev, "");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->What(), (f.dir / "pipe").string() + ": the plan file is a named pipe, not a plain file");
  // The same pipe again, now as the cruise of a plan that is otherwise in order. This time the
  // message must give the line and the key.
  e = f.Parse("stands = [\"OAKHICK.DAT\"]\ntrees_csv = \"pipe\"\n");
  ASSERT_TRUE(e);
  EXPECT_NE(e->What().find("plan.toml:2: trees_csv: \"pipe\" is a named pipe, not a plain file"), std::string::npos)
      << e->What();
}

// An output folder among the stand files would mix with them.
TEST(PlanReader, RefusesAnOutputFolderHoldingStandFiles) {
  PlanFolder f;
  std::filesystem::create_directory(f.dir / "stands");
  std::filesystem::copy_file(kData / "OAKHICK.DAT", f.dir / "stands" / "OAKHICK.DAT");
  // The charts folder exists already and holds a stand file named by the plan, which is what is
  // refused here, not the mere existence of the folder.
  const auto e = f.Parse("stands = [\"stands/OAKHICK.DAT\"]\n[output]\ncharts = \"stands\"\n");
  ASSERT_TRUE(e);
  // The message is compared as a whole, so it also must name the stand file as the plan writes it.
  EXPECT_EQ(e->What(), (f.dir / "plan.toml").string() +
                           ":3: output.charts: is the folder of the stand file \"stands/OAKHICK.DAT\"; "
                           "name a folder of its own");
}

TEST(PlanReader, TakesSetUpFromTheDataFolderWhenThePlanFolderHasNone) {
  // A bare folder, unlike PlanFolder: the tree list is the only file put in it, so set-up files
  // have to come from the data folder passed as the last argument.
  TestFolder f;
  std::filesystem::copy_file(kData / "OAKHICK.DAT", f.dir / "OAKHICK.DAT");
  Plan plan;
  SpeciesTable sp;
  Devices dev;
  // The economics section is empty on purpose: it asks for economics without giving figures, so
  // the defaults file has to be found.
  ASSERT_FALSE(ParsePlan("stands = [\"OAKHICK.DAT\"]\n[economics]\n", f.dir / "p.toml", plan, sp, dev, kData));
  EXPECT_EQ(plan.speciesTable, kData / "ROVOZED.DAT");
  // No run options file is taken for this plan, which is why C below comes from elsewhere.
  EXPECT_TRUE(plan.runOptions.empty());
  EXPECT_EQ(plan.options.C, 3);  // the species table's default
  EXPECT_FALSE(plan.econDefaults.empty());
  EXPECT_GT(sp.NSPEC, 0);
  // The same folder without a data folder to fall back on: the missing species table is now an
  // error.
  const auto e = ParsePlan("stands = [\"OAKHICK.DAT\"]\n", f.dir / "p.toml", plan, sp, dev, "");
  ASSERT_TRUE(e.has_value());
  EXPECT_NE(e->What().find("species_table: no ROVOZED.DAT"), std::string::npos);
}

int Count(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
  sqlite3_finalize(s);
  return n;
}

TEST(ResultsDatabase, TablesTakeTheCsvColumnsAndRunsResumeByPlan) {
  TestFolder f;
  {
    // The block ends the connection before the file is opened again with plain SQLite below.
    ResultsDatabase db("r.sqlite");
    // Starts as true so that the check for false proves BeginRun has set it.
    bool resumed = true;
    RunRecord planA{"plan A", "v", "A=5", "", 2, "/p/plan.toml", {"runopt", "econ", "species", {{"S1.DAT", "d1"}}, {}}};
    const std::int64_t a = db.BeginRun(planA, resumed);
    EXPECT_FALSE(resumed);
    StandRows s;
    s.key = "S1.DAT";
    s.inputDigest = "d1";
    s.ok = true;
    // The row has the full width of the first table with every field blank, and only four are then
    // filled. The blank ones show below that an empty number is stored as NULL and not as 0 or as
    // empty text.
    CsvRow row(CsvTables()[0].header.size(), "");
    row[0] = "FARM";
    row[2] = "2024";
    row[6] = "ALL";
    row[10] = "12.5";
    s.tables.push_back({"CONDITIONS.CSV", {row}, {}});
    s.log.push_back({2034, 1, "Thin"});
    // One commit carries the stand, its table rows and its log together, and the counts at the end
    // look for each of the three.
    db.Commit(a, s);
    EXPECT_EQ(db.DoneStands(a), (std::map<std::string, bool>{{"S1.DAT", true}}));
    // The refusal must also undo whatever the second commit had begun; the counts of 1 near the
    // end of the test would show rows left behind.
    EXPECT_THROW(db.Commit(a, s), DatabaseError);  // a stand is recorded once
    // The same record finds the same run again, this time with resumed set.
    EXPECT_EQ(db.BeginRun(planA, resumed), a);
    EXPECT_TRUE(resumed);
    EXPECT_NE(db.BeginRun({"plan A", "v", "A=5", "1/2", 1, "", {}}, resumed), a);  // a shard is a run of its own
    EXPECT_NE(db.BeginRun({"plan B", "v", "A=5", "", 2, "", {}}, resumed), a);
    // Has to come before the count of indexes further down, which would otherwise fall short.
    db.FinishRun(a);  // which makes the indexes
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("r.sqlite", &db), SQLITE_OK);
  // run_id, stand_key, then every CSV column.
  for (const CsvTable& t : CsvTables())
    EXPECT_EQ(Count(db, "SELECT count(*) FROM pragma_table_info('" + TableName(t.file) + "')"),
              static_cast<int>(t.header.size()) + 2)
        << t.file;
  // typeof is asked because SQLite can keep text in a number column, where a comparison might
  // still succeed. "group" is quoted as it is a word of SQL.
  EXPECT_EQ(Count(db, "SELECT count(*) FROM conditions WHERE property = 'FARM' AND year = 2024 AND "
                      "typeof(year) = 'integer' AND \"group\" = 'ALL' AND live_tpa = 12.5 AND "
                      "typeof(live_tpa) = 'real' AND live_ba_sqft IS NULL"),
            1);
  EXPECT_EQ(Count(db, "SELECT stands_ok FROM runs WHERE run_id = 1"), 1);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM management_log WHERE year = 2034 AND description = 'Thin'"), 1);
  // The stand's row also keeps how many rows went into each table, with zeros for the tables that
  // got none.
  EXPECT_EQ(Count(db, "SELECT count(*) FROM stands WHERE input_digest = 'd1' AND table_rows = 'conditions=1 "
                      "volumes=0 summary=0 cashflow=0 npvprofile=0 performance=0 sensitivity=0 risk=0 "
                      "management_log=1'"),
            1);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM stands"), 1);  // the refused second commit left nothing
  EXPECT_EQ(Count(db, "SELECT count(*) FROM conditions"), 1);
  // One index for each results table and tract table, two more, and the two SQLite makes by itself
  // for the UNIQUE constraints.
  EXPECT_EQ(Count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index'"),
            static_cast<int>(CsvTables().size() + TractTables().size()) + 2 + 2);  // + the two UNIQUE constraints
  sqlite3_close(db);
}

// A run resumed with other inputs would mix figures of two settings: it is
// refused, naming each change, unless restarted under a new run id.
TEST(ResultsDatabase, AResumeWhoseInputsChangedIsRefusedUnlessRestarted) {
  TestFolder f;
  ResultsDatabase db("r.sqlite");
  bool resumed = false;
  // Two stands are in the plan but only S1 is committed below. That difference decides the cases:
  // a change to S1 is refused, a change to S2 is allowed.
  const RunRecord before{"plan", "v", "A=5 B=10", "", 2, "/p/plan.toml",
                         {"runopt", "econ", "species", {{"S1.DAT", "d1"}, {"S2.DAT", "d2"}}, {}}};
  const std::int64_t id = db.BeginRun(before, resumed);
  StandRows s;
  s.key = "S1.DAT";
  s.inputDigest = "d1";
  s.ok = true;
  db.Commit(id, s);
  struct Case {
    const char* what;
    RunRecord now;
    std::string message;
  };
  // Copies the first record and applies one change, so each case differs from it in a single thing
  // and the message can be tied to that change.
  auto with = [&](auto change) {
    RunRecord r = before;
    change(r);
    return r;
  };
  const Case cases[] = {
      {"RUNOPT.DEF", with([](RunRecord& r) { r.inputs.runOptions = "other"; }), "RUNOPT.DEF has changed"},
      {"ECON.DEF", with([](RunRecord& r) { r.inputs.econ = "other"; }), "ECON.DEF has changed"},
      {"species", with([](RunRecord& r) { r.inputs.speciesTable = "x"; }), "the species table (or its names table) has changed"},
      {"options", with([](RunRecord& r) { r.options = "A=5 B=5"; }), "the run options have changed"},
      {"a stand's tree list", with([](RunRecord& r) { r.inputs.stands["S1.DAT"] = "d9"; }),
       "the tree list of the stand S1.DAT has changed"},
      {"a stand gone", with([](RunRecord& r) { r.inputs.stands.erase("S1.DAT"); }),
       "the stand S1.DAT is no longer in the plan"},
  };
  // All cases use the same open database, so a refused resume must leave the stored record as it
  // was, or the next case would be compared with the wrong inputs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      db.BeginRun(c.now, resumed);
      // Reached only when BeginRun did not throw.
      ADD_FAILURE() << "resumed";
    } catch (const InputsChanged& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // The message has to tell the user the way out, not just what has changed.
      EXPECT_NE(std::string(e.what()).find("--restart"), std::string::npos) << e.what();
    }
  }
  // A stand not projected yet may change, and a stand may be added.
  EXPECT_EQ(db.BeginRun(with([](RunRecord& r) { r.inputs.stands["S2.DAT"] = "d9"; r.inputs.stands["S3.DAT"] = "d3"; }),
                        resumed), id);
  EXPECT_TRUE(resumed);
  const RunRecord changed = with([](RunRecord& r) { r.inputs.runOptions = "other"; });
  // The third argument asks for a restart. It gives a new, higher run id with no stand done, so
  // the stands are projected afresh and the old figures are not mixed in.
  const std::int64_t again = db.BeginRun(changed, resumed, true);
  EXPECT_GT(again, id);
  EXPECT_FALSE(resumed);
  EXPECT_TRUE(db.DoneStands(again).empty());
  // With two runs of this plan in the database, the later one is found, and its inputs match
  // without asking for a restart.
  EXPECT_EQ(db.BeginRun(changed, resumed), again);  // the restarted run resumes as any other
  EXPECT_TRUE(resumed);
}

// A database of something else is left exactly as it was: no tables of
// ours, no write-ahead log; the connection is closed (no leak).
TEST(ResultsDatabase, RefusesADatabaseOfSomethingElse) {
  TestFolder f;
  // The second schema has a table named runs, as a results database does, but with other columns.
  // A check by table name alone would take it for one of ours.
  for (const char* schema : {"CREATE TABLE notes (x)", "CREATE TABLE runs (id, what)"}) {
    SCOPED_TRACE(schema);
    // Clears the file of the round before, so that each schema stands alone in its database.
    std::filesystem::remove("other.sqlite");
    sqlite3* o = nullptr;
    sqlite3_open("other.sqlite", &o);
    sqlite3_exec(o, schema, nullptr, nullptr, nullptr);
    sqlite3_close(o);
    try {
      ResultsDatabase db("other.sqlite");
      ADD_FAILURE() << "opened";
    } catch (const NotOurDatabase& e) {
      EXPECT_NE(std::string(e.what()).find("\"other.sqlite\" is not one of vando run: it holds the tables"),
                std::string::npos) << e.what();
    }
    // Reopened with plain SQLite to see that the one table made above is still the only entry in
    // the schema.
    ASSERT_EQ(sqlite3_open("other.sqlite", &o), SQLITE_OK);
    EXPECT_EQ(Count(o, "SELECT count(*) FROM sqlite_master"), 1);
    sqlite3_close(o);
    std::ifstream file("other.sqlite", std::ios::binary);
    // Filled with zeros, so a read that comes up short leaves 0 at offset 18 and fails the check
    // as well.
    char header[20] = {};
    file.read(header, sizeof header);
    EXPECT_EQ(header[18], 1);  // the file format of a rollback journal, not WAL's 2
  }
}

// Pages damaged under a run to resume: SQLite's quick check refuses it.
TEST(ResultsDatabase, RefusesToResumeADamagedDatabase) {
  TestFolder f;
  const RunRecord run{"plan", "v", "A=5", "", 40, "", {"", "", "", {}, {}}};
  {
    ResultsDatabase db("r.sqlite");
    bool resumed = false;
    const std::int64_t id = db.BeginRun(run, resumed);
    CsvRow row(CsvTables()[0].header.size(), "12.5");
    // 40 stands of 50 rows each make 2,000 rows, enough for the file to have pages in its middle
    // that can be damaged without touching the first.
    for (int k = 0; k < 40; ++k) {
      StandRows s;
      s.key = "S" + std::to_string(k);
      s.ok = true;
      s.tables.push_back({"CONDITIONS.CSV", std::vector<CsvRow>(50, row), {}});
      db.Commit(id, s);
    }
  }
  sqlite3* o = nullptr;
  sqlite3_open("r.sqlite", &o);
  // Moves everything from the write-ahead log into the main file and empties the log. Otherwise
  // good copies of the damaged pages could still be read from the log and hide the damage.
  sqlite3_exec(o, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  const int pageSize = Count(o, "PRAGMA page_size");
  const int pages = Count(o, "PRAGMA page_count");
  sqlite3_close(o);
  // With at least 7 pages, the two written over start no earlier than the fourth. The first page
  // holds the header and the schema's root, so the file still opens as a database and only a check
  // of its pages can find the fault.
  ASSERT_GT(pages, 6);
  {
    // Scribbled over the pages in the middle of the file.
    std::fstream file("r.sqlite", std::ios::in | std::ios::out | std::ios::binary);
    // Whole pages are skipped, so the junk starts on a page boundary and covers exactly two pages.
    file.seekp(static_cast<std::streamoff>(pageSize) * (pages / 2));
    const std::string junk(static_cast<std::size_t>(pageSize) * 2, '\x5a');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  try {
    // Opening and resuming are both inside the try, so the test does not mind which of them finds
    // the damage.
    ResultsDatabase db("r.sqlite");
    bool resumed = false;
    db.BeginRun(run, resumed);
    ADD_FAILURE() << "resumed a damaged database";
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
  }
}

// Types follow from the column's name alone, and a table is named for its file in small letters
// without the ending.
TEST(ResultsDatabase, ColumnTypesAndNames) {
  EXPECT_EQ(TableName("NPVPROFILE.CSV"), "npvprofile");
  EXPECT_EQ(CsvColumnType("cycle"), ColumnType::Integer);
  EXPECT_EQ(CsvColumnType("group_name"), ColumnType::Text);
  EXPECT_EQ(CsvColumnType("npv_dollars"), ColumnType::Real);
  // Hashing no bytes leaves the starting value as it is, which shows both the hash in use and its
  // form as 16 hex digits in small letters.
  EXPECT_EQ(PlanDigest(""), "cbf29ce484222325");  // FNV-1a offset basis
  EXPECT_NE(PlanDigest("a"), PlanDigest("b"));
}

// Places count from 0 and shards from 1, so place i of three shards goes to shard i % 3 + 1. The
// counts add up to 10, so with one shard per place none is left out.
TEST(PlanRun, ShardsSplitTheSortedListByPlace) {
  int count[4] = {};
  for (int i = 0; i < 10; ++i)
    for (int k = 1; k <= 3; ++k) count[k] += InShard(i, k, 3);
  EXPECT_EQ(count[1], 4);  // places 0, 3, 6, 9
  EXPECT_EQ(count[2], 3);
  EXPECT_EQ(count[3], 3);
  // Shard 0 of 0 stands for a run that is not split, and holds every place.
  EXPECT_TRUE(InShard(5, 0, 0));
  RunArgs a;
  std::ostringstream err;
  // The arguments start at the plan's name; there is no program name before it.
  const char* ok[] = {"p.toml", "--jobs", "3", "--shard", "2/4", "--database", "x.sqlite"};
  // -1 means that the arguments are in order and the run may go on. Any other value is the exit
  // code to end with, such as the 2 expected below.
  EXPECT_EQ(ParseRunArgs(7, ok, a, err, err), -1);
  EXPECT_EQ(a.jobs, 3);
  EXPECT_EQ(a.shard, 2);
  EXPECT_EQ(a.shards, 4);
  // A shard past the last, one below the first, a number without its total, and no numbers at all.
  for (const char* bad : {"5/4", "0/3", "2", "a/b"}) {
    const char* args[] = {"p.toml", "--shard", bad};
    RunArgs b;
    EXPECT_EQ(ParseRunArgs(3, args, b, err, err), 2) << bad;
  }
}

TEST(ProgressLine, SaysDoneFailedRateAndTimeLeft) {
  // 120 stands in 120 / 41 seconds is a rate of 41 a second. The 380 left need about 9.3 seconds,
  // which is shown as 10.
  EXPECT_EQ(ProgressLine::Text(120, 500, 3, 120 / 41.0), "[120/500] 3 failed, 41 stands/s, 10 s left");
  // With nothing done in no time there is no rate to divide by, so the rate and the time left are
  // left out.
  EXPECT_EQ(ProgressLine::Text(0, 500, 0, 0), "[0/500] 0 failed");
  std::ostringstream file;
  ProgressLine quiet(file, false, 10);
  quiet.Update(5, 1);
  quiet.Finish();
  EXPECT_EQ(file.str(), "");  // nothing when the output is not a terminal
  std::ostringstream tty;
  ProgressLine shown(tty, true, 2);
  shown.Update(2, 0);
  shown.Finish();
  // The carriage return at the front lets each update write over the one before on the same line.
  // Finish then adds the line end, so that later output starts on a line of its own.
  EXPECT_EQ(tty.str().substr(0, 13), "\r[2/2] 0 fail");
  EXPECT_EQ(tty.str().back(), '\n');
}

}  // namespace
}  // namespace vando
