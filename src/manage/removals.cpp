// Removal, uncut and display actions of the management menu.
#include "manage/actions.h"
#include "stand/species_file.h"
#include "text/format.h"

namespace vando {
namespace {

// Cuts every standing record that `match` accepts, in list order, keeping
// the stand totals current.
template <typename Match>
void CutMatching(Pass& s, Match match) {
  Program& p = s.p;
  // CutRecord adds no records, so the end of the list stays fixed during the loop.
  for (int k = 1; k <= p.trees.NUMTRS; ++k) {
    p.trees.Load(k);
    // Dead trees and trees already cut are passed over even when they match; otherwise their basal
    // area would be taken off the totals.
    if (Standing(p.trees.cur) && match(p.trees.cur))
      CutRecord(p, k, p.st.BATOT, p.st.totalTPA, s.nothingCut);
  }
}

void TreeHeadings(Program& p, bool printerToo) {
  const std::string h1 = " SEQ  KELD   SPECIES" + X(37) + "TREE TREE CROWN  YEAR";
  const std::string h2 = " NUM  CODE   GRP NAME        DBH    CAI  TREES/AC  BA/AC STAT CLAS RATIO  CUT";
  if (printerToo) {
    p.Report(h1);
    p.Report(h2);
  } else {
    p.con.Say(h1);
    p.con.Say(h2);
  }
}

// The first column of SEQ serves as the carriage control.
std::string TreeRow(const Program& p, const TreeRecord& r) {
  // The widths add up to 78 columns and follow the two heading lines, so change them together. GRP
  // counts from 1.
  return I(r.SEQ, 4) + I(r.KELD, 6) + X(3) + A(p.sp.groupName.at(r.GRP - 1), 12) +
         F(r.DBH, 7, 1) + F(r.CAI, 7, 2) + F(r.TPA, 9, 1) + F(r.BA, 8, 1) + I(r.STAT, 4) +
         I(r.CLAS, 5) + F(r.CR, 6, 1) + I(r.YRCUT, 7);
}

void ShowTree(Program& p, const TreeRecord& r) {
  Console& con = p.con;
  con.Say("");
  con.Say("");
  // The totals are read at each display, so they already reflect the cuts and uncuts made on the
  // trees shown before.
  con.Say(" STAND BASAL AREA=" + F(p.st.BATOT, 8, 1) + "  TREES/AC=" + F(p.st.totalTPA, 6, 1));
  con.Say("");
  TreeHeadings(p, false);
  con.Say(TreeRow(p, r));
  con.Say("");
  con.Ask(" Type: \"<ENTER>\" leave tree as is, C)ut, U)ncut, S)kip the rest: ");
}

// C on record k (loaded); false when the record must be shown again.
bool CutChosen(Pass& s, int k) {
  Program& p = s.p;
  TreeRecord& r = p.trees.cur;
  // Returning false shows the same tree again, so the user can still choose U for it.
  if (!Standing(r)) {
    Pause(p.con, " This Tree Is Already Cut.  Press <ENTER>:");
    return false;
  }
  p.con.Say("0Type number of trees/acre to be cut,");
  p.con.Ask(" (just \"<ENTER>\" cuts all" + F(r.TPA, 8, 1) + " trees/acre):  ");
  // The negative start value stands for an answer left empty and means cut the whole record. A
  // typed 0 is a real amount and goes to CutPartial.
  float cut = -1.0f;
  ReadReal(p.con, cut);
  if (cut < 0.0f) CutRecord(p, k, p.st.BATOT, p.st.totalTPA, s.nothingCut);
  else CutPartial(p, k, cut, p.st.BATOT, p.st.totalTPA, s.nothingCut);
  // The list moves on even when CutPartial refused because the list is full.
  return true;
}

// U on record k (loaded); false when the record must be shown again.
bool UncutChosen(Pass& s, int k) {
  Program& p = s.p;
  TreeRecord& r = p.trees.cur;
  // Only cuts of the current year can be taken back.
  if (r.STAT != kCut || r.YRCUT != s.year()) {
    p.con.Say(r.STAT != kCut ? " This tree is not cut so it cannot be uncut."
                             : " This tree was not cut this year so it cannot be uncut.");
    PauseToContinue(p);
    return false;
  }
  // This mirrors CutRecord: status, year and both totals return together. A part split off by
  // CutPartial comes back as a record of its own and is not joined to its remainder. nothingCut is
  // left alone, so a pass that only uncuts keeps no log entry.
  r.STAT = kLive;
  p.st.BATOT += r.BA;
  p.st.totalTPA += r.TPA;
  r.YRCUT = 0;
  p.Report("0Tree#" + I(r.SEQ, 3) + " with " + F(r.TPA, 6, 1) + " trees/ac was uncut.");
  if (p.opt.G == 0) PauseToContinue(p);
  p.trees.Store(k);
  return true;
}

}  // namespace

void Clearcut(Pass& s) {
  Program& p = s.p;
  ActionHeader(p, "Clearcut.");
  float tpaCut = 0.0f, baCut = 0.0f;
  s.nothingCut = false;  // a clearcut always counts as a cut
  for (int k = 1; k <= p.trees.NUMTRS; ++k) {
    // Records are changed in place without the buffer, and only the two sums are reported instead
    // of a line per tree.
    TreeRecord& r = p.trees.at(k);
    if (!Standing(r)) continue;
    r.STAT = kCut;
    r.YRCUT = s.year();
    tpaCut += r.TPA;
    baCut += r.BA;
  }
  s.Out("0========== Clearcut in " + I(s.year(), 5) + "  Cut values are:");
  s.Out(" ========== " + F(tpaCut, 8, 2) + " trees/acre and " + F(baCut, 8, 2) + " basal area cut.");
  // A width of 5 supplies the blank before a four-digit year, which is why the text ends without
  // one here, unlike the descriptions that use width 4.
  RecordedEnd(s, " Clearcut in" + I(s.year(), 5));
}

void RemoveTreeClass(Pass& s) {
  Program& p = s.p;
  int cls = -1;
  for (;;) {
    p.con.Ask("0Enter tree class to be removed (20,30, OR 40):  ");
    // The value is reset in each round to one outside the accepted range, so an empty answer asks
    // again.
    cls = -1;
    ReadInt(p.con, cls);
    if (cls >= 20 && cls <= 40) break;
    p.con.Say("0VANDO ONLY ALLOWS A TREE CLASS OF 20, 30, OR 40.");
  }
  s.Out("0========== Remove all of tree class" + I(cls, 3) + " IN " + I(s.year(), 5) + ".");
  CutMatching(s, [cls](const TreeRecord& r) { return r.CLAS == cls; });
  RecordedEnd(s, " Remove all of tree class " + I(cls, 2) + " in " + I(s.year(), 4));
}

void RemoveSoftOrHard(Pass& s) {
  Program& p = s.p;
  p.con.Say("0Select One of the Following Options:");
  p.con.Say("");
  p.con.Say("    A: Remove all softwoods.");
  p.con.Say("    B: Remove all hardwoods.");
  p.con.Ask(" ? ");
  const bool hard = AskLetter(p.con, "AB") == 'B';
  const std::string kind = hard ? "hardwoods" : "softwoods";
  // The header names the kind of tree, so it has to wait for the answer.
  ActionHeader(p, "Remove all " + kind + ".");
  s.Out("0========== Remove all " + kind + (hard ? " IN " : " in ") + I(s.year(), 5) + ".");
  // Codes below 300 count as softwoods: 299 goes with A, 300 with B.
  CutMatching(s, [hard](const TreeRecord& r) { return (r.KELD >= 300) == hard; });
  RecordedEnd(s, " Remove all " + kind + " in " + I(s.year(), 4));
}

void RemoveSpecies(Pass& s) {
  Program& p = s.p;
  ActionHeader(p, "Remove all of one species.");
  int code = 0, slot = 0;
  for (;;) {
    p.con.Ask("0Type the KELD code of the species to be removed:  ");
    code = 0;
    ReadInt(p.con, code);
    // The slot counts from 1, and 0 means the code is unknown, which repeats the question.
    slot = FindSpecies(p.sp, code);
    if (slot != 0) break;
    p.con.Say("0VANDO DOES NOT RECOGNIZE \"" + I(code, 3) + "\" AS A KELD SPECIES CODE.");
    PauseToContinue(p);
  }
  const std::string name = A(p.sp.name.at(slot - 1), 12);
  s.Out("0========== All " + name + " removed in" + I(s.year(), 5) + ".");
  // The match is on the species code, since that is what the records carry; the slot serves only
  // to find the name.
  CutMatching(s, [code](const TreeRecord& r) { return r.KELD == code; });
  RecordedEnd(s, " Remove all " + name + " in " + I(s.year(), 4));
}

void RemoveSizeClass(Pass& s) {
  Program& p = s.p;
  Console& con = p.con;
  ActionHeader(p, "Remove all of one size class.");
  float lower = 0.0f, upper = 0.0f;
  for (;;) {
    con.Ask("0Enter the lower diameter limit:  ");
    lower = 0.0f;
    ReadReal(con, lower);
    con.Ask(" Enter the upper diameter limit:  ");
    upper = 0.0f;
    ReadReal(con, upper);
    // Equal limits are accepted but select nothing, because the upper limit is exclusive. The log
    // entry is then withdrawn.
    if (lower <= upper) break;
    con.Say(" LOWER LIMIT CAN'T BE HIGHER THAN THE UPPER LIMIT.");
  }
  con.Say(" All trees greater than or equal to the lower diameter limit");
  con.Say(" and less than the upper limit will be removed regardless of");
  con.Say(" species.");
  con.Say("");
  s.Out("0========== All trees between " + F(lower, 5, 1) + " and " + F(upper, 5, 1) +
        " will be removed in " + I(s.year(), 5) + ".");
  // With limits 8 and 12, a tree of 8.0 inches is cut and one of 12.0 stays.
  CutMatching(s, [=](const TreeRecord& r) { return r.DBH >= lower && r.DBH < upper; });
  RecordedEnd(s, " Remove all trees between " + F(lower, 4, 1) + " and " + F(upper, 4, 1) +
                     " in " + I(s.year(), 4));
}

void CutUncutTrees(Pass& s) {
  Program& p = s.p;
  Console& con = p.con;
  ActionHeader(p, "Cut/uncut individual trees.");
  TreeIndex index{};
  StartTreeIndex(p, index);
  OrderTreeIndex(p, 3, index);
  // Partial cuts append records while the loop runs. The fixed count keeps those new cut parts
  // from being offered, and the index has no entries for them.
  const int atStart = p.trees.NUMTRS;
  if (p.opt.G == 1) con.Line(Dev::Printer, "0========== Individual tree removal in" + I(s.year(), 5));
  con.ClearScreen();
  con.Say("1Each tree in the tree list will be displayed in order");
  con.Say(" of increasing diameter to allow you to decide if it should be cut.");
  con.Say("");
  con.Say(" Press:  <ENTER> to leave the tree as it is.");
  con.Say("       C <ENTER> to cut the tree.");
  con.Say("       U <ENTER> to uncut the tree.");
  con.Say("       S <ENTER> to skip the rest of the tree list.");
  con.Say("");
  con.Say(" Remember to note tree status (STAT):  (1=alive, 2=cut tree)");
  con.Say("");
  con.Say("");
  for (int i = 0; i < atStart; ++i) {
    const int k = index.at(i);
    p.trees.Load(k);
    const TreeRecord& r = p.trees.cur;
    // Trees cut this year are still shown so that they can be uncut; dead trees and cuts of
    // earlier years are hidden.
    if ((r.YRCUT != 0 && r.YRCUT != s.year()) || r.STAT == kDead) continue;
    bool next = false;
    while (!next) {
      ShowTree(p, r);
      const char c = AskLetter(con, "CUS ");
      // Skipping also ends through RecordedEnd, so cuts made before the S are logged.
      if (c == 'S') return RecordedEnd(s, " Thin by individual tree in " + I(s.year(), 4));
      // A false result comes back before the buffer is changed, so the same record can be shown
      // again without loading it.
      next = c == 'C' ? CutChosen(s, k) : c == 'U' ? UncutChosen(s, k) : true;
    }
  }
  RecordedEnd(s, " Thin by individual tree in " + I(s.year(), 4));
}

void RowThin(Pass& s) {
  Program& p = s.p;
  Console& con = p.con;
  ActionHeader(p, "Row thin.");
  // Each row-thinned record needs room for a new one, so a full list ends the action before any
  // question. The entry was already reserved by the menu and has to be given back.
  if (p.trees.NUMTRS >= kMaxTrees) {
    con.Say(" Tree list is full.  No row thinning may be done.");
    PauseToContinue(p);
    return WithdrawnEnd(s);
  }
  con.Say("0========== Row thinning.");
  con.Say(" Type row to thin: 3=every 3rd row, 4=every 4th row, etc or");
  con.Ask(" type a number less than 1.0 to remove a proportion of the stand:  ");
  float v = 0.0f;
  ReadReal(con, v);
  if (v <= 0.0f) {
    con.Say(" NO TREES WERE CUT.");
    return WithdrawnEnd(s);
  }
  // A value above 1 is a row interval: 4 gives 0.25. A value up to 1 is the share itself, so .25
  // means the same.
  const float share = v > 1.0f ? 1.0f / v : v;
  // A whole cut (1.0, or a value within rounding of it) reads 100.0, one
  // column wider than the field; the field would show only asterisks.
  std::string percent = F(share * 100.0f, 4, 1);
  if (percent.front() == '*') percent = F(share * 100.0f, 5, 1);
  p.Report("0========== Row thinning.");
  p.Report(" " + percent + " percent of the stand will be cut regardless of species.");
  p.Report("");
  p.Report("");
  // The count is taken before the loop because each split appends a cut record that must not be
  // visited. The loop also stops when the list fills: with 199 of 200 places used, only the first
  // standing record is thinned.
  const int n = p.trees.NUMTRS;
  for (int k = 1; k <= n && p.trees.NUMTRS < kMaxTrees; ++k) {
    p.trees.Load(k);
    if (Standing(p.trees.cur))
      CutPartial(p, k, p.trees.cur.TPA * share, p.st.BATOT, p.st.totalTPA, s.nothingCut);
  }
  RecordedEnd(s, " Remove " + percent + " percent of the stand in " + I(s.year(), 4));
}

void UncutYear(Pass& s) {
  Program& p = s.p;
  ActionHeader(p, "Uncut the entire stand.");
  float uncut = 0.0f;
  for (int k = 1; k <= p.trees.NUMTRS; ++k) {
    TreeRecord& r = p.trees.at(k);
    if (r.STAT != kCut || r.YRCUT != s.year()) continue;
    // The status before the cut is not kept anywhere, so a tree that was marked comes back as
    // plain live.
    r.STAT = kLive;
    uncut += r.TPA;
    p.st.totalTPA += r.TPA;
    p.st.BATOT += r.BA;
    r.YRCUT = 0;
  }
  p.Report("0========== Uncut.  The" + F(uncut, 8, 1) + " trees cut in" + I(s.year(), 5) +
           " were brought back to life.");
  // Only the entries of this very year go: a count kept from an earlier
  // year would take back that year's entries.
  ManagementLog& log = p.st.log;
  if (log.thisYearOf != s.year()) return;
  for (int i = 0; i < log.thisYear; ++i) log.line.at(log.count - 1 - i) = X(77);
  log.count -= log.thisYear;
  // Without this reset, a second uncut in the same year would remove older entries.
  log.thisYear = 0;
}

void ListTrees(Pass& s) {
  Program& p = s.p;
  ActionHeader(p, "List the tree list.");
  TreeHeadings(p, true);
  for (int k = 1; k <= p.trees.NUMTRS; ++k) {
    p.Report(TreeRow(p, p.trees.at(k)));
    // A list of 31 trees pauses after rows 15 and 30, one of 30 only after row 15, since nothing
    // follows the last row.
    if (k % 15 == 0 && k != p.trees.NUMTRS) Pause(p.con, " Press <ENTER> for more:");
  }
}

void RemoveMarked(Pass& s) {
  Program& p = s.p;
  Console& con = p.con;
  int code = 6;
  for (;;) {
    ActionHeader(p, "Remove marked trees.");
    con.Say(" Warning!  Any trees removed cannot be uncut to a marked tree.");
    con.Say("0Enter status code of marked trees to be removed (or enter 0 to exit");
    con.Ask(" without removing any trees) [default status code = " + I(6, 2) + "] : ");
    // The default is set again in each round, so a refused answer does not linger as the value for
    // an empty one.
    code = 6;
    ReadInt(con, code);
    // Nothing has been cut at this point, so the closing step says so and gives back the reserved
    // entry.
    if (code == 0) return ClosingStep(s);
    if (code >= kMarkedMin) break;
    con.Say("0VANDO ONLY ALLOWS A MARKED TREE STATUS CODE 6-9.");
  }
  s.Out("0========== Remove marked trees with status code " + I(code, 2) + " in " +
        I(s.year(), 4) + ".");
  // The status is compared before CutRecord overwrites it with the cut status, which is why the
  // mark cannot be restored later.
  CutMatching(s, [code](const TreeRecord& r) { return r.STAT == code; });
  RecordedEnd(s, " Remove marked trees with status code " + I(code, 2) + " in " + I(s.year(), 4));
}

}  // namespace vando
