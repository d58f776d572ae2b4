#include "ingrowth/ingrowth.h"

#include <array>
#include <string>

#include "reports/reports.h"
#include "stand/species_file.h"
#include "stand/tree_file.h"
#include "text/format.h"

namespace vando {
namespace {

constexpr int kNotEntered = -1;
constexpr int kMaxAge = 200;  // years

bool KnownKeld(const Program& p, TreeRecord& r) {
  int slot = FindSpecies(p.sp, r.KELD);
  if (slot == 0) return false;
  r.GRP = p.sp.grp[slot - 1];
  return true;
}
// A DBH the tree list file cannot hold could not be saved, and a huge one
// would overflow the growth cycle's sums.
bool DbhOk(const Program&, TreeRecord& r) { return r.DBH >= 1.0f && r.DBH <= kMaxDBH; }
// A crown ratio that the tree list file would hold as 0.0 is read back as
// not measured: it is not measured here either, so the record and its saved
// copy agree.
bool CrownOk(const Program&, TreeRecord& r) {
  if (!(r.CR >= 0.0f && r.CR <= 9.9f)) return false;
  if (r.CR < kLeastCrown) r.CR = 0.0f;
  return true;
}
bool TpaOk(const Program&, TreeRecord& r) { return r.TPA >= 0.1f && r.TPA <= 4000.0f; }
bool StatusOk(const Program&, TreeRecord& r) {
  return r.STAT == kLive || r.STAT == kCut || r.STAT == kDead ||
         (r.STAT >= kMarkedMin && r.STAT <= 9);
}
bool ClassOk(const Program&, TreeRecord& r) {
  return r.CLAS == 20 || r.CLAS == 30 || r.CLAS == 40;
}

// One item of a sample tree: an integer or a real field of the record.
struct Item {
  int TreeRecord::*whole;
  float TreeRecord::*real;
  bool (*ok)(const Program&, TreeRecord&);
  const char* prompt;
  const char* refusal;
  const char* label;  // on the item screen
  const char* refusalAbove = nullptr;  // when a value above the top has its own
  float top = 0;
};

const std::array<Item, 6> kItems = {{
    {&TreeRecord::KELD, nullptr, KnownKeld, "(A) Enter KELD code :  ",
     "VANDO DOES NOT RECOGNIZE THIS AS A KELD SPECIES CODE.", "KELD species code."},
    {nullptr, &TreeRecord::DBH, DbhOk, "(B) Enter tree diameter at 4.5 feet (>= 1\") :  ",
     "VANDO ALLOWS DBH >= 1.0", "Tree diameter.", "VANDO ALLOWS DBH <= 999.9", kMaxDBH},
    {nullptr, &TreeRecord::CR, CrownOk, "(C) Enter crown ratio (0.0 - 9.9, 0.0=not measured) :  ",
     "VANDO ALLOWS CROWN RATIO BETWEEN 0.0 AND 9.9.", "Crown ratio."},
    {nullptr, &TreeRecord::TPA, TpaOk, "(D) Enter trees per acre (0.1 - 4000) :  ",
     "VANDO ALLOWS TREES/ACRE BETWEEN 0.1 AND 4000.", "Trees per acre."},
    {&TreeRecord::STAT, nullptr, StatusOk,
     "(E) Enter tree status (1=live, 2=cut, 3=dead, 6-9=marked) :  ",
     "VANDO ALLOWS TREE STATUS OF 1, 2, 3, OR 6-9.", "Tree status."},
    {&TreeRecord::CLAS, nullptr, ClassOk,
     "(F) Enter tree class (20=acceptable,30=undesirable,40=cull):  ",
     "VANDO ALLOWS TREE CLASS OF 20, 30, OR 40.", "Tree class."},
}};

// The typed value stays in the buffer, refused or not, until replaced.
void AskItem(Program& p, const Item& item) {
  Console& con = p.con;
  TreeRecord& r = p.trees.cur;
  for (;;) {
    con.Ask(std::string("0") + item.prompt);
    if (item.whole) ReadInt(con, r.*item.whole);
    else ReadReal(con, r.*item.real);
    if (item.ok(p, r)) return;
    const bool above = item.refusalAbove && item.real && r.*item.real > item.top;
    con.Say(std::string("0") + (above ? item.refusalAbove : item.refusal));
  }
}

// The letter the user typed: an item to change, 0 or Z.
char ItemScreen(Program& p) {
  Console& con = p.con;
  const TreeRecord& r = p.trees.cur;
  con.ClearScreen();
  con.Say("1ITEM" + X(15) + "CURRENT VALUES FOR TREE #" + I(p.trees.NUMTRS, 3) + ":");
  con.Say(" ----" + X(15) + std::string(29, '-'));
  con.Say("");
  char key = 'A';
  for (const Item& item : kItems) {
    std::string value = item.whole ? I(r.*item.whole, 8) : F(r.*item.real, 8, 1);
    con.Say(std::string("  ") + key++ + ":" + X(3) + value + X(5) + item.label);
  }
  con.Say("");
  con.Say("");
  con.Say(" Type letter of item to be changed or");
  con.Say(" Type" + X(2) + "0" + X(2) + "to accept these values or");
  con.Ask(" Type" + X(2) + "Z" + X(2) + "when all trees have been entered:" + X(2));
  return AskLetter(con, "ABCDEF0Z");
}

// One sample tree, typed, reviewed and stored; false when it was the last.
bool EnterTree(Program& p) {
  Console& con = p.con;
  TreeList& t = p.trees;
  ++t.NUMTRS;
  TreeRecord& r = t.cur;
  r.KELD = r.STAT = r.CLAS = kNotEntered;
  r.DBH = r.CR = r.TPA = kNotEntered;
  con.ClearScreen();
  con.Say("1Type values for sample tree #" + I(t.NUMTRS, 3) + ":");
  con.Say("");
  con.Say("");
  for (const Item& item : kItems) AskItem(p, item);
  char key;
  while ((key = ItemScreen(p)) != '0' && key != 'Z') AskItem(p, kItems.at(key - 'A'));
  r.SEQ = t.NUMTRS;
  r.YRCUT = 0;
  r.BA = r.DBH * r.DBH * r.TPA * kBAFactor;
  r.CRC = 0;
  r.CAI = 0;
  t.Store(t.NUMTRS);
  return key == '0';
}

void StandTotals(Program& p) {
  StandState& st = p.st;
  float dbhSum = 0;
  st.BATOT = st.totalTPA = st.DBAR = 0;
  for (int i = 1; i <= p.trees.NUMTRS; ++i) {
    const TreeRecord& r = p.trees.at(i);
    if (!Standing(r)) continue;
    st.BATOT += r.BA;
    st.totalTPA += r.TPA;
    dbhSum += r.DBH * r.TPA;
  }
  if (st.totalTPA > 0) st.DBAR = dbhSum / st.totalTPA;
  st.recentBA[0] = st.BATOT;
}

void PrinterBanner(Program& p) {
  Console& con = p.con;
  con.Line(Dev::Printer, "1" + Rule(':'));
  con.Line(Dev::Printer, " " + Framed(""));
  con.Line(Dev::Printer,
           " " + Framed(X(21) + "I N G R O W T H" + X(4) + "F O R" + I(p.st.year, 8)));
  con.Line(Dev::Printer, " " + Framed(""));
  con.Line(Dev::Printer, " " + Rule(':'));
  con.Line(Dev::Printer, "");
  con.Line(Dev::Printer, "");
}

// A refused age is shown back as the current one before it is asked again.
void ChangeAge(Program& p) {
  Console& con = p.con;
  int& age = p.st.age;
  do {
    con.Say("");
    con.Say(" Current stand age in" + I(p.st.year, 5) + " =" + I(age, 4));
    con.Say("");
    con.Ask(" Enter new stand age in" + I(p.st.year, 5) + X(2) + "(0 <= AGE <= 200):" + X(2));
    ReadInt(con, age);
  } while (age < 0 || age > kMaxAge);
  p.Report(" " + Rule('='));
  p.Report(" Stand age has been changed to" + I(age, 4) + " in" + I(p.st.year, 5));
  p.Report(" " + Rule('='));
}

void AddedTrees(Program& p, Dev d, int first) {
  Console& con = p.con;
  con.Line(d, "");
  con.Line(d, "");
  con.Line(d, " " + Rule('*'));
  con.Line(d, " INGROWTH ADDED IN" + I(p.st.year, 5) + ":");
  con.Line(d, "");
  con.Line(d, " SEQ" + X(3) + "PRAVO" + X(3) + "KELD" + X(13) + "CROWN" + X(12) + "TREE" + X(3) +
                  "TREE");
  con.Line(d, " NUM" + X(3) + "CODE" + X(4) + "CODE" + X(6) + "DBH" + X(4) + "RATIO" + X(2) +
                  "TREES/AC" + X(2) + "STATUS CLASS");
  // The first column of the sequence number is the carriage control.
  for (int i = first; i <= p.trees.NUMTRS; ++i) {
    const TreeRecord& r = p.trees.at(i);
    con.Line(d, I(r.SEQ, 4) + I(r.GRP, 7) + I(r.KELD, 8) + F(r.DBH, 9, 1) + F(r.CR, 8, 1) +
                    F(r.TPA, 11, 1) + I(r.STAT, 6) + I(r.CLAS, 7));
  }
  con.Line(d, " " + Rule('*'));
  con.Line(d, "");
  con.Line(d, "");
  con.Line(d, "");
}

void EndSteps(Program& p, int first) {
  Console& con = p.con;
  StandTotals(p);
  for (int i = first; i <= p.trees.NUMTRS; ++i) {
    p.trees.Load(i);
    CompleteCrown(p.sp, p.trees.cur, p.st.BATOT);
    p.trees.Store(i);
  }
  if (p.opt.G == 1) PrinterBanner(p);
  con.ClearScreen();
  if (AskYesNo(con, "1Do you want to change the stand age? (Y/N) ")) ChangeAge(p);
  if (AskYesNo(con, "0Do you want to see a list of the trees you added? (Y/N) ")) {
    AddedTrees(p, Dev::Screen, first);
    if (p.opt.G == 1) AddedTrees(p, Dev::Printer, first);
  }
  con.Say("");
  if (AskYesNo(con, "0Do you want to see a report? (Y/N) ")) StandReport(p, "AFTER INGROWTH");
}

}  // namespace

void AddIngrowth(Program& p) {
  Console& con = p.con;
  const int first = p.trees.NUMTRS + 1;
  for (;;) {
    if (p.trees.NUMTRS >= kMaxTrees) {
      con.Say("");
      con.Say(" The tree list is full with" + I(kMaxTrees, 4) + " entries.");
      con.Say(" No more ingrowth can be added ");
      Pause(con, " Press <ENTER> to continue:");
      break;
    }
    if (!EnterTree(p)) break;
  }
  EndSteps(p, first);
}

}  // namespace vando
