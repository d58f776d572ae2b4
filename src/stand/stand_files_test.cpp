// The species table reader and the tree list file, on files built here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "stand/species_file.h"
#include "stand/tree_file.h"

namespace vando {
namespace {
namespace fs = std::filesystem;

// Three lines, because the loader's Skip3 reads exactly three before a headed section and throws
// their text away. One line more or fewer would put every later section out of step.
const char* kHeading = "--- heading ---\n--- heading ---\n--- heading ---\n";

// A species table of the right layout; every coefficient is `coef` except
// the crown table, c1 = 6, c2 = 0.01, c3 = 0, c4 = 0 (model = 6 / (1 + 0.01 BA)).
std::string SpeciesFile(const std::vector<std::string>& species, bool valuesOnOneLine) {
  // The sections below must stand in the order the loader reads them, since it goes through the
  // file once and finds a section by position alone.
  std::ostringstream s;
  // Writes a headed section of n copies of v. With valuesOnOneLine they share one line, parted by
  // blanks. Otherwise a comma and a line break follow each value, except that every seventh (k =
  // 6, 13, ...) is followed by a blank, so blank, comma and line end all occur as separators. The
  // last value ends its line in both layouts, because the loader takes up the next section on a
  // fresh line.
  auto numbers = [&](int n, const char* v) {
    s << kHeading;
    for (int k = 0; k < n; ++k)
      s << v << (k + 1 == n ? "\n" : (valuesOnOneLine || k % 7 == 6) ? " " : ",\n");
  };
  s << kHeading << "A TITLE LINE THAT IS LONGER THAN SEVENTY-SIX CHARACTERS, SO THAT IT IS CUT THERE\n";
  // The three device numbers are split over two lines in both layouts, so the number reader has to
  // go on past a line end to find the third.
  s << kHeading << "5 6\n7\n";
  s << kHeading;
  for (int g = 1; g <= 31; ++g) s << "GROUP NAME NUMBER " << g << "\n";
  s << kHeading;
  for (const auto& line : species) s << line << "\n";
  // Columns 1-3 hold -1, which ends the species list. It is not stored as a species.
  s << " -1\n";
  // The ten run option defaults, then the stumpage rates and the minimum sawlog and pulpwood DBH
  // tables, the latter two with one value for each of the 31 groups.
  numbers(10, "1");
  numbers(3, "2.5");
  numbers(31, "11");
  numbers(31, "5");
  s << kHeading;
  for (int g = 1; g <= 31; ++g) s << "6.0 0.01 0 0\n";
  // Counts are coefficients per group times 31 groups, in file order: potential growth 6 (186),
  // growth modifier 3 (93), mortality 5 (155), four tables of 4 (124 each), WTCOEF 8 (248) and
  // WDENS 1 (31).
  for (int n : {186, 93, 155, 124, 124, 124, 124, 248, 31}) numbers(n, "0.5");
  s << kHeading << "DOYLE RULE\n";
  // The 26 BFRATIO values follow the label line with no heading of their own, as the loader reads
  // them without a Skip3 first.
  for (int k = 0; k < 26; ++k) s << "0.7 ";
  // The loader stops after this heading, so "intro" is the first line left for NextSpeciesLine.
  s << "\n" << kHeading << "intro\nEND\ncautions\nEND\n";
  return s.str();
}

// A scratch folder that lives as long as the object. Its name depends only on the process id, so
// two objects alive at once would share one folder and the first to go would delete the other's
// files. Keep to one at a time, as the tests here do by scoping it to a loop body or a whole test.
struct Files {
  Files() : dir(fs::temp_directory_path() / ("vando-stand-" + std::to_string(getpid()))) {
    fs::create_directories(dir);
  }
  ~Files() { fs::remove_all(dir); }
  void Write(const std::string& name, const std::string& text) {
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // a loader opens it.
    std::ofstream(dir / name) << text;
  }
  fs::path dir;
};

// One program run with its own keyboard, screen and state. Members are built in the order
// declared, whatever the constructor's list says: the two streams must come before con, which is
// given both, and con before p, which is given con.
struct Session {
  explicit Session(const std::string& keys = "") : in(keys), con(in, screen, false), p(con) {}
  std::istringstream in;
  std::ostringstream screen;
  Console con;
  Program p;
  std::ofstream printer;
};

// Species lines with codes 101, 102, ... and groups 20 + i % 9, which stay within 20 to 28 and so
// are valid: i = 1 gives group 21, i = 9 gives 20.
std::vector<std::string> Species(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) {
    char line[40];
    // The widths put the code in columns 1-3, the group in 6-8 and the name from column 11, where
    // the loader cuts them out. The name's first 12 characters are "SPECIES 0001" for i = 1, and
    // the XXXX after them has to be dropped.
    std::snprintf(line, sizeof line, "%3d  %3d  SPECIES %04dXXXX", 100 + i, 20 + i % 9, i);
    v.push_back(line);
  }
  return v;
}

// Loads the same values in both layouts and looks mostly at the last element of a section. A value
// lost or read twice earlier on would shift what follows, so the far end shows whether the reader
// stayed in step.
TEST(SpeciesTableFile, ReadsEverySectionWhateverTheLineBreaks) {
  for (bool oneLine : {true, false}) {
    Files f;
    f.Write("ROVOZED.DAT", SpeciesFile(Species(7), oneLine));
    Session r;
    // A fatal error leaves the loader as a ProgramExit. Catching it here puts the console text,
    // which holds the reason, into the test's failure message.
    try {
      LoadSpeciesTable(r.p, f.dir, r.printer);
    } catch (const ProgramExit&) {
      FAIL() << r.screen.str();
    }
    const SpeciesTable& sp = r.p.sp;
    EXPECT_EQ(sp.NSPEC, 7);
    EXPECT_EQ(sp.title.size(), 76u);
    EXPECT_EQ(sp.title, std::string("A TITLE LINE THAT IS LONGER THAN SEVENTY-SIX CHARACTERS, SO THAT IT "
                                     "IS CUT THERE").substr(0, 76));
    EXPECT_EQ(sp.groupName[30], "GROUP NAME N");  // cut to 12
    EXPECT_EQ(sp.keld[0], 101);
    EXPECT_EQ(sp.grp[0], 21);
    EXPECT_EQ(sp.name[0], "SPECIES 0001");  // columns 11-22 only
    // The third device number, taken from the second of the two lines they stand on.
    EXPECT_EQ(r.p.dev.printer, 7);
    EXPECT_EQ(r.p.opt.J, 1);
    EXPECT_FLOAT_EQ(sp.stumpage[2], 2.5f);
    EXPECT_EQ(r.p.econ.stumpage, sp.stumpage);  // economics starts from them
    EXPECT_FLOAT_EQ(sp.SAWDBH[30], 11.0f);
    // Second of the four crown coefficients of group 31, the table's last row. The four values in
    // a row differ, so a mix-up of group and coefficient would show here, unlike in the tables
    // filled with one value.
    EXPECT_FLOAT_EQ(SpeciesTable::Coef(sp.crown, 4, 31, 2), 0.01f);
    EXPECT_FLOAT_EQ(sp.WDENS[30], 0.5f);
    EXPECT_EQ(sp.volLabel, "DOYLE RU");
    EXPECT_FLOAT_EQ(sp.BFRATIO[25], 0.7f);
    std::string line;
    ASSERT_TRUE(NextSpeciesLine(r.p, line));
    EXPECT_EQ(line, "intro");  // the opening texts follow
    // Opening LPT1 for appending creates it when it is absent, as in this fresh folder.
    EXPECT_TRUE(fs::exists(f.dir / "LPT1"));
  }
}

TEST(SpeciesTableFile, SpeciesLimits) {
  for (int n : {0, 99}) {
    Files f;
    f.Write("ROVOZED.DAT", SpeciesFile(Species(n), true));
    Session r;
    LoadSpeciesTable(r.p, f.dir, r.printer);
    EXPECT_EQ(r.p.sp.NSPEC, n);
  }
  Files f;
  f.Write("ROVOZED.DAT", SpeciesFile(Species(100), true));
  Session r;
  EXPECT_THROW(LoadSpeciesTable(r.p, f.dir, r.printer), ProgramExit);
  // The first character of a console message controls the line spacing and is not shown: the "0"
  // of "0VANDO" becomes an empty line before the text, and a leading blank just disappears.
  EXPECT_EQ(r.screen.str(),
            "\nVANDO ALLOWS A MAXIMUM OF  99 SPECIES.\nPROGRAM ENDS.\nStop - Program terminated.\n");
}

// Each case damages one spot in a good file and expects the run to end with a message that names
// that spot.
TEST(SpeciesTableFile, BadFilesNameTheLineAndTheField) {
  // `from` is replaced by `to` at its first occurrence. The group case includes the last group
  // name and the headings to pin down the first species line: "101   21" becomes "101  40   21",
  // so columns 6-8 now hold 40, above the limit of 31.
  struct Case { std::string from, to, message; } cases[] = {
      {"5 6\n7\n", "5 six\n7\n", "AT LINE 8:\nvalue 2 of the device numbers is \"six\""},
      {"GROUP NAME NUMBER 31\n--- heading ---\n--- heading ---\n--- heading ---\n101",
       "GROUP NAME NUMBER 31\n--- heading ---\n--- heading ---\n--- heading ---\n101  40",
       "the species group in columns 6-8 must be a whole number 1 to 31"},
      {"cautions\nEND\n", "cautions\n", ""},  // read later, by the title screen
      // Past what the value's type holds: out of range, not "not a number".
      {"5 6\n7\n", "99999999999 6\n7\n",
       "value 1 of the device numbers is \"99999999999\", out of range.  PROGRAM ENDS."},
      {"2.5 2.5 2.5\n", "2.5 1e309 2.5\n",
       "value 2 of the default stumpage rates is \"1e309\", out of range.  PROGRAM ENDS."},
      // A word of another file: no longer than a number, its control
      // characters escaped.
      {"5 6\n7\n", "5 \x1b[2J" + std::string(40, 'a') + "\n7\n",
       "value 2 of the device numbers is \"\\x1B[2Jaaaaaaaa...\", not a number.  PROGRAM ENDS."},
  };
  for (const auto& c : cases) {
    // The one-line layout is needed here, because the stumpage case looks for "2.5 2.5 2.5" on a
    // single line.
    std::string text = SpeciesFile(Species(7), true);
    std::size_t at = text.find(c.from);
    // Stops the test if a case no longer matches the layout SpeciesFile writes. Without this, the
    // replace below would throw on a position past the end.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    Files f;
    f.Write("ROVOZED.DAT", text);
    Session r;
    // An empty message marks damage that loading must not notice, since it lies in the texts after
    // the last section.
    if (c.message.empty()) {
      EXPECT_NO_THROW(LoadSpeciesTable(r.p, f.dir, r.printer));
      continue;
    }
    EXPECT_THROW(LoadSpeciesTable(r.p, f.dir, r.printer), ProgramExit);
    EXPECT_NE(r.screen.str().find(c.message), std::string::npos) << r.screen.str();
    EXPECT_NE(r.screen.str().find("PROGRAM ENDS.\nStop - Program terminated.\n"),
              std::string::npos);
  }
  // The folder exists but is empty. The loop's own Files objects, which used the same folder name,
  // are gone by now together with their files.
  Files none;
  Session r;
  EXPECT_THROW(LoadSpeciesTable(r.p, none.dir, r.printer), ProgramExit);
  // 2 is the system's error number for a missing file, printed in a field five wide.
  EXPECT_EQ(r.screen.str(),
            "ERROR OPENING \"ROVOZED.DAT\".  IOSTAT=    2.  PROGRAM ENDS.\n"
            "Stop - Program terminated.\n");
}

// A table of another name (a plan's species_table) is named as given.
TEST(SpeciesTableFile, ATableOfAnyNameIsNamedInItsMessages) {
  Files f;
  std::string text = SpeciesFile(Species(7), true);
  text.replace(text.find("5 6\n"), 4, "5 six\n");
  f.Write("OZARK.TAB", text);
  const fs::path file = f.dir / "OZARK.TAB";
  struct Case {
    fs::path file;
    std::string message;
  } cases[] = {
      {file, "ERROR READING \"" + file.string() + "\" AT LINE 8:\n"},
      {f.dir / "NONE.TAB", "ERROR OPENING \"" + (f.dir / "NONE.TAB").string() + "\".  IOSTAT=    2."},
      {f.dir, "ERROR OPENING \"" + f.dir.string() + "\": IT IS A FOLDER"},
  };
  for (const Case& c : cases) {
    Session r;
    // The null printer makes the loader skip LPT1.
    EXPECT_THROW(LoadSpeciesTableFile(r.p, c.file, nullptr), ProgramExit);
    // Position 0 means the message is the first thing on the screen, with nothing printed before
    // it.
    EXPECT_EQ(r.screen.str().find(c.message), 0u) << r.screen.str();
  }
}

// Two species: 101 in group 21, 102 in group 22 (see Species()).
const char* kTreeList =
    "TEST PROPERTY   STAND A     2020      40      21       0       6\n"
    "  60  65   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "   0   0   0   0  70   0   0   0   0   0   0   0   0   0   0\n"
    "   1   0 101  10.0   7.0    50.0   1  20\n"
    "   2   0 102   8.0   0.0    40.0   6  30\n"
    "   3   0 250   6.0   0.0    30.0   1  20\n"
    "   4   0 900  12.0   4.0    20.0   1  40\n"
    "   5   0 101  14.0   3.0    10.0   2  20\n"
    "   6   0 101   0.0   3.0     0.0   3  20\n";

// The list gives 0 for the groups, for some crown ratios and for most site indexes. The test
// checks what the reader puts in their place and the stand totals it works out.
TEST(TreeListFile, ReadDerivesGroupsTotalsAndCrownCorrections) {
  Files f;
  f.Write("ROVOZED.DAT", SpeciesFile(Species(2), true));
  Session r;
  // The table has to be loaded before the list, because groups are looked up by KELD code in it
  // and the crown model uses its coefficients.
  LoadSpeciesTable(r.p, f.dir, r.printer);
  std::istringstream in(kTreeList);
  ReadTreeListStream(r.p, in, false);
  Program& p = r.p;
  ASSERT_EQ(p.trees.NUMTRS, 6);
  // KELD 250 is unknown and below 300: group 4; 900 falls back to group 29.
  EXPECT_EQ(p.trees.at(1).GRP, 21);
  EXPECT_EQ(p.trees.at(2).GRP, 22);
  EXPECT_EQ(p.trees.at(3).GRP, 4);
  EXPECT_EQ(p.trees.at(4).GRP, 29);
  // Standing records 1-4 only (the marked one counts, cut and dead do not).
  float ba[] = {10 * 10 * 50 * 0.005454f, 8 * 8 * 40 * 0.005454f, 6 * 6 * 30 * 0.005454f,
                12 * 12 * 20 * 0.005454f};
  // DBH squared times trees per acre sums to 5000 + 2560 + 1080 + 2880 = 11520, and times 0.005454
  // that is about 62.83.
  float batot = ba[0] + ba[1] + ba[2] + ba[3];
  EXPECT_NEAR(p.st.BATOT, batot, 1e-3);
  EXPECT_NEAR(p.st.totalTPA, 140.0f, 1e-4);
  // The mean DBH is weighted by trees per acre: 1240 / 140, about 8.86.
  EXPECT_NEAR(p.st.DBAR, (500 + 320 + 180 + 240) / 140.0f, 1e-4);
  EXPECT_NEAR(p.st.recentBA[0], batot, 1e-3);
  // Crown model 6 / (1 + 0.01 BATOT), limited to 0.5..9.5.
  float model = 6.0f / (1.0f + 0.01f * batot);
  // With BATOT near 62.83 the model gives 6 / 1.628, about 3.68. Record 1 has a measured crown of
  // 7.0, so its correction is the difference, about 3.32. Record 2 has 0.0, so it takes the
  // model's value and needs no correction.
  EXPECT_NEAR(p.trees.at(1).CRC, 7.0f - model, 1e-4);
  EXPECT_NEAR(p.trees.at(2).CR, model, 1e-4);
  EXPECT_FLOAT_EQ(p.trees.at(2).CRC, 0.0f);
  // A DBH of 0.0 in the list is held as a tiny positive number instead of zero.
  EXPECT_FLOAT_EQ(p.trees.at(6).DBH, 0.000001f);
  EXPECT_FLOAT_EQ(p.trees.at(5).YRCUT, 0);
  // Groups without a site index take the site-index group's (21: 70).
  EXPECT_FLOAT_EQ(p.st.SITE[0], 60.0f);
  EXPECT_FLOAT_EQ(p.st.SITE[2], 70.0f);
  // Reading a list starts the history with a single entry, the stand as read.
  EXPECT_EQ(p.st.history.count, 1);
  EXPECT_NEAR(p.st.history.ba[0], batot, 1e-3);
  EXPECT_EQ(p.st.year, 2020);
  EXPECT_EQ(p.st.age, 40);
}

// Saves a stand that was read, reads the copy into a second session and compares the records. Year
// and age are changed in between, so the header must come from the current state and not from the
// text first read.
TEST(TreeListFile, WrittenFileReadsBackTheSameRecords) {
  Files f;
  f.Write("ROVOZED.DAT", SpeciesFile(Species(2), true));
  Session r;
  LoadSpeciesTable(r.p, f.dir, r.printer);
  std::istringstream in(kTreeList);
  ReadTreeListStream(r.p, in, false);
  r.p.st.year = 2030;
  r.p.st.age = 50;
  std::ostringstream out;
  WriteTreeList(r.p, out);
  std::string text = out.str();
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "TEST PROPERTY   STAND A     2030      50      21       0       6");
  // The zeros of the list are gone: the site indexes are written as filled in from group 21, so
  // the saved file is not a copy of the input.
  EXPECT_NE(text.find("\n  60  65  70  70  70"), std::string::npos);
  // The group column held 0 in the input and now holds 21, the group found for KELD 101.
  EXPECT_NE(text.find("\n   1  21 101  10.0   7.0    50.0   1  20\n"), std::string::npos);

  Session back;
  LoadSpeciesTable(back.p, f.dir, back.printer);
  std::istringstream again(text);
  ReadTreeListStream(back.p, again, false);
  ASSERT_EQ(back.p.trees.NUMTRS, 6);
  // Records are numbered from 1, so the loop runs up to and including the count of 6.
  for (int i = 1; i <= 6; ++i) {
    const TreeRecord &a = r.p.trees.at(i), &b = back.p.trees.at(i);
    EXPECT_EQ(a.SEQ, b.SEQ);
    EXPECT_EQ(a.GRP, b.GRP);
    EXPECT_EQ(a.STAT, b.STAT);
    EXPECT_EQ(a.CLAS, b.CLAS);
    // The file keeps one decimal, so rounding can move a value by up to half a tenth.
    EXPECT_NEAR(a.DBH, b.DBH, 0.05);
    EXPECT_NEAR(a.TPA, b.TPA, 0.05);
    EXPECT_NEAR(a.CR, b.CR, 0.05);
  }
  EXPECT_EQ(back.p.st.year, 2030);
}

// Replaces the first occurrence of `from`. If there is none, the position is past the end and
// replace throws, so a case that no longer matches its text fails instead of testing the unchanged
// list. Most callers keep the length the same, because the fields are found by column.
std::string Swap(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// A crown ratio that one decimal shows as 0.0 reads as not measured, as
// its saved copy would: the list and its saved copy read alike.
TEST(TreeListFile, CrownBelowOneDecimalReadsAsNotMeasured) {
  Files f;
  f.Write("ROVOZED.DAT", SpeciesFile(Species(2), true));
  // Each call uses a fresh session, so nothing from one list can influence the next. It returns
  // the crown ratio and correction of record 6, whose crown the two lists below change.
  auto readCR = [&](const std::string& list) {
    Session r;
    LoadSpeciesTable(r.p, f.dir, r.printer);
    std::istringstream in(list);
    ReadTreeListStream(r.p, in, false);
    return std::make_pair(r.p.trees.at(6).CR, r.p.trees.at(6).CRC);
  };
  // " 0.04" is one character wider than "  3.0" without its extra blank, so one blank fewer stands
  // before it and the field still ends in column 24.
  const std::string tiny = Swap(kTreeList, "   6   0 101   0.0   3.0", "   6   0 101   0.0  0.04");
  const std::string none = Swap(kTreeList, "   6   0 101   0.0   3.0", "   6   0 101   0.0   0.0");
  EXPECT_EQ(readCR(tiny), readCR(none));
  EXPECT_GE(readCR(tiny).first, 0.5f);  // the model's crown, held to 0.5..9.5
  EXPECT_EQ(readCR(tiny).second, 0.0f);
}

// Each damaged list must end the run with its own message. The IOSTAT shown tells the cause: -1
// when the text ends too early, 1 for something that is not a number and 2 for a number out of
// range.
TEST(TreeListFile, FatalErrors) {
  // The numeric offsets count from 0 in the 64-column header: 59 is the last five columns, the
  // record count; 28 is the year's four digits; 40 is the site-index group's field. The first 66
  // characters are the header, its line end and one blank of the next line. A count of 7 over six
  // records makes the reader look for a record that is not there.
  struct Case { std::string text, message; } cases[] = {
      {"", "ERROR READING TREE LIST HEADER.  IOSTAT=   -1.  PROGRAM ENDS."},
      {std::string(kTreeList).replace(59, 5, "  201"),
       "ILLEGAL TREE LIST COUNT. NUMTRS =  201.  PROGRAM ENDS."},
      {std::string(kTreeList).replace(59, 5, "    0"),
       "ILLEGAL TREE LIST COUNT. NUMTRS =    0.  PROGRAM ENDS."},
      {std::string(kTreeList).replace(59, 5, "    7"),
       "ERROR READING DATA FOR TREE #   7.  IOSTAT=   -1.  PROGRAM ENDS."},
      {std::string(kTreeList).replace(std::string(kTreeList).find("  8.0"), 5, "  8.x"),
       "ERROR READING DATA FOR TREE #   2.  IOSTAT=    1.  PROGRAM ENDS."},
      {std::string(kTreeList).replace(28, 4, "20x0"),
       "LINE 1: YEAR IN COLUMNS 25-32 IS \"    20x0\", NOT A NUMBER.\n"
       "ERROR READING TREE LIST HEADER.  IOSTAT=    1.  PROGRAM ENDS."},
      {std::string(kTreeList).replace(40, 8, "      40"),
       "the site-index group in columns 41-48 must be 1 to 31, not 40"},
      {std::string(kTreeList).substr(0, 66) + "  60  x\n",
       "site index 2 is \"x\", not a number"},
      // A file that is no tree list: its line is not shown whole, nor its
      // control characters as they are.
      {std::string(kTreeList).substr(0, 66) + "daemon:*:19000:0:99999:7:::\n",
       "site index 1 is \"daemon:*:190...\", not a number"},
      {Swap(kTreeList, "   8.0   0.0    40.0", "   8.0   0.0  \x1b[2J\x07 "),
       "LINE 5: TREES/AC IN COLUMNS 25-32 IS \"  \\x1B[2J\\x07 \", NOT A NUMBER."},
      // Values a list could not be written back with, or no stand has.
      {Swap(kTreeList, "   8.0   0.0    40.0", "  1e30   0.0    40.0"),
       "LINE 5: DBH IN COLUMNS 13-18 IS \"  1e30\", ABOVE 999.9.\n"
       "ERROR READING DATA FOR TREE #   2.  IOSTAT=    2.  PROGRAM ENDS."},
      {Swap(kTreeList, "   8.0   0.0    40.0", "1000.0   0.0    40.0"),
       "LINE 5: DBH IN COLUMNS 13-18 IS \"1000.0\", ABOVE 999.9."},
      {Swap(kTreeList, "   8.0   0.0    40.0", "   8.0  1e30    40.0"),
       "LINE 5: CROWN RATIO IN COLUMNS 19-24 IS \"  1e30\", ABOVE 10.0."},
      {Swap(kTreeList, "   8.0   0.0    40.0", "   8.0  10.1    40.0"),
       "LINE 5: CROWN RATIO IN COLUMNS 19-24 IS \"  10.1\", ABOVE 10.0."},
      {Swap(kTreeList, "   8.0   0.0    40.0", "   8.0   0.0    1e30"),
       "LINE 5: TREES/AC IN COLUMNS 25-32 IS \"    1e30\", OUTSIDE 0.0 TO 99999.9."},
      {Swap(kTreeList, "   8.0   0.0    40.0", "   8.0   0.0   -40.0"),
       "LINE 5: TREES/AC IN COLUMNS 25-32 IS \"   -40.0\", OUTSIDE 0.0 TO 99999.9."},
      {Swap(kTreeList, "    2020      40", "  100000      40"),
       "LINE 1: YEAR IN COLUMNS 25-32 IS \"  100000\", OUTSIDE 0 TO 99999.\n"
       "ERROR READING TREE LIST HEADER.  IOSTAT=    2.  PROGRAM ENDS."},
      {Swap(kTreeList, "    2020      40", "      -1      40"),
       "LINE 1: YEAR IN COLUMNS 25-32 IS \"      -1\", OUTSIDE 0 TO 99999."},
      {Swap(kTreeList, "    2020      40", "    2020   10000"),
       "LINE 1: AGE IN COLUMNS 33-40 IS \"   10000\", OUTSIDE 0 TO 9999."},
      {Swap(kTreeList, "  60  65", "  60 1000"),
       "AT LINE 2:\nsite index 2 is \"1000\", not 10 to 250 or 0 for none"},
      {Swap(kTreeList, "  60  65", "  60 9.9"), "site index 2 is \"9.9\", not 10 to 250"},
      {Swap(kTreeList, "  60  65", "  60 -1000"), "site index 2 is \"-1000\", not 10 to 250"},
      // The second site-index line missing: record 1 would give group 17 a site index of 1.
      {Swap(kTreeList, "   0   0   0   0  70   0   0   0   0   0   0   0   0   0   0\n", ""),
       "AT LINE 3:\nsite index 17 is \"1\", not 10 to 250 or 0 for none."},
      // The site-index group (21) lends its index to every group without
      // one: -150 was once lent and saved as "-150-150", which no run reads.
      {Swap(kTreeList, "   0  70   0", "   0 -150   0"),
       "AT LINE 3:\nsite index 21 (the site-index group's) is \"-150\", not 10 to 250.  "
       "PROGRAM ENDS."},
      {Swap(kTreeList, "   0  70   0", "   0   0   0"),
       "AT LINE 3:\nsite index 21 (the site-index group's) is \"0\", not 10 to 250."},
  };
  Files f;
  f.Write("ROVOZED.DAT", SpeciesFile(Species(2), true));
  for (const auto& c : cases) {
    // A new session for each case, because a fatal error leaves the state half filled and the
    // screen must hold only this case's messages.
    Session r;
    LoadSpeciesTable(r.p, f.dir, r.printer);
    std::istringstream in(c.text);
    EXPECT_THROW(ReadTreeListStream(r.p, in, false), ProgramExit);
    EXPECT_NE(r.screen.str().find(c.message), std::string::npos) << r.screen.str();
  }
}

// The widest values the reader takes are written back in their fields and
// read again to the same file.
TEST(TreeListFile, ValuesAtTheirBoundsAreWrittenAndReadBack) {
  // Year, age, site index, DBH, crown ratio and trees per acre each stand at a limit of their
  // range. The group columns already hold what the table gives for 101 and 102, so the records
  // must come back unchanged.
  const std::string edge =
      "TEST PROPERTY   STAND A    99999    9999      21       0       3\n"
      "  10 250   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
      "   0   0   0   0 250   0   0   0   0   0   0   0   0   0   0\n"
      "   1  21 101 999.9  10.0 99999.9   1  20\n"
      "   2  22 102   0.1   9.5     0.0   3  30\n"
      "   3  21 101  12.0   4.0     0.1   2  40\n";
  Files f;
  f.Write("ROVOZED.DAT", SpeciesFile(Species(2), true));
  Session r;
  LoadSpeciesTable(r.p, f.dir, r.printer);
  std::istringstream in(edge);
  EXPECT_NO_THROW(ReadTreeListStream(r.p, in, false)) << r.screen.str();
  // An empty text means nothing stands in the way of saving. It is asked here because the reader
  // and the save check must agree on the limits.
  EXPECT_EQ(UnwritableTreeList(r.p), "");
  std::ostringstream out;
  WriteTreeList(r.p, out);
  // Fourteen copies, because the first site line holds 16 values (10, 250 and these) and the
  // second 15 (250 and these), 31 groups in all.
  std::string site250;
  for (int g = 0; g < 14; ++g) site250 += " 250";
  // Groups without a site index of their own took the site-index group's.
  EXPECT_EQ(out.str(),
            "TEST PROPERTY   STAND A    99999    9999      21       0       3\n"
            "  10 250" + site250 + "\n" +
            " 250" + site250 + "\n"
            "   1  21 101 999.9  10.0 99999.9   1  20\n"
            "   2  22 102   0.1   9.5     0.0   3  30\n"
            "   3  21 101  12.0   4.0     0.1   2  40\n");
  Session back;
  LoadSpeciesTable(back.p, f.dir, back.printer);
  std::istringstream again(out.str());
  ReadTreeListStream(back.p, again, false);
  std::ostringstream twice;
  WriteTreeList(back.p, twice);
  // The first save fills in site indexes, so it differs from the input. From then on, reading and
  // saving must change nothing.
  EXPECT_EQ(twice.str(), out.str());
}

// A second stand read in the same year as the first starts with an empty
// management log, this year's entries and their year too: J (uncut this
// year's trees) on it then takes back no entry of the first stand.
TEST(TreeListFile, ReadingAListEmptiesTheManagementLog) {
  Files f;
  f.Write("ROVOZED.DAT", SpeciesFile(Species(2), true));
  Session r;
  LoadSpeciesTable(r.p, f.dir, r.printer);
  ManagementLog& log = r.p.st.log;
  // The log is filled by hand as if the first stand had been worked on in 2020, the year of the
  // list read next. A reader that cleared this year's entries only when the year changed would be
  // caught.
  log.count = 2;
  log.line[0] = "first stand, 2020";
  log.line[1] = "first stand, 2020, again";
  log.thisYear = 2;
  log.thisYearOf = 2020;
  std::istringstream in(kTreeList);  // a stand of 2020
  ReadTreeListStream(r.p, in, false);
  EXPECT_EQ(log.count, 0);
  EXPECT_EQ(log.thisYear, 0);
  EXPECT_EQ(log.thisYearOf, 0);
  // The old text itself must be gone, not just the count set to 0.
  EXPECT_EQ(log.line[0], "");
}

// What the save refuses: a list the reader would refuse, or one with no records.
TEST(TreeListFile, UnwritableListsAreNamed) {
  // Each function spoils one value of a good list and `why` is the whole text expected. SITE
  // counts from 0, so SITE[2] is group 3, while records count from 1. The DBH of 999.96 would
  // round to 1000.0 at one decimal. The nan case matters because a comparison with nan is false: a
  // check that only asked whether the value is greater than the limit would let it pass.
  struct Case { const char* why; void (*spoil)(Program&); } cases[] = {
      {"IT HAS NO RECORDS", [](Program& p) { p.trees.NUMTRS = 0; }},
      {"YEAR 100000 IS OUTSIDE 0 TO 99999", [](Program& p) { p.st.year = 100000; }},
      {"AGE -1 IS OUTSIDE 0 TO 9999", [](Program& p) { p.st.age = -1; }},
      {"SITE INDEX OF GROUP 3 IS 1000, NOT 10 TO 250 OR 0 FOR NONE",
       [](Program& p) { p.st.SITE[2] = 1000.0f; }},
      // Four columns with no blank before the next field.
      {"SITE INDEX OF GROUP 3 IS -150, NOT 10 TO 250 OR 0 FOR NONE",
       [](Program& p) { p.st.SITE[2] = -150.0f; }},
      {"SITE INDEX OF GROUP 4 IS 5, NOT 10 TO 250 OR 0 FOR NONE",
       [](Program& p) { p.st.SITE[3] = 5.0f; }},
      {"RECORD 2: DBH 999.96 IS ABOVE 999.9", [](Program& p) { p.trees.at(2).DBH = 999.96f; }},
      {"RECORD 2: DBH nan IS ABOVE 999.9", [](Program& p) { p.trees.at(2).DBH = std::nanf(""); }},
      {"RECORD 3: CROWN RATIO 1e+30 IS ABOVE 10.0", [](Program& p) { p.trees.at(3).CR = 1e30f; }},
      {"RECORD 1: TREES/AC 1e+30 IS OUTSIDE 0.0 TO 99999.9",
       [](Program& p) { p.trees.at(1).TPA = 1e30f; }},
      {"RECORD 6: SEQ 10000 IS TOO WIDE FOR ITS 4 COLUMNS",
       [](Program& p) { p.trees.at(6).SEQ = 10000; }},
  };
  Files f;
  f.Write("ROVOZED.DAT", SpeciesFile(Species(2), true));
  for (const auto& c : cases) {
    Session r;
    LoadSpeciesTable(r.p, f.dir, r.printer);
    std::istringstream in(kTreeList);
    ReadTreeListStream(r.p, in, false);
    // The list must be writable before it is spoiled, so that the refusal below can only come from
    // the one changed value.
    ASSERT_EQ(UnwritableTreeList(r.p), "");
    c.spoil(r.p);
    EXPECT_EQ(UnwritableTreeList(r.p), c.why);
  }
}

}  // namespace
}  // namespace vando
