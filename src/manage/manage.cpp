// The management menu and the cutting mechanics every action shares.
#include "manage/manage.h"

#include "guides/guides.h"
#include "manage/actions.h"
#include "text/format.h"

namespace vando {
namespace {

// These letters must stay in the order of the kMenu rows, because a letter's position here becomes
// its row there. Z follows M directly, so it is position 14 and not 26.
constexpr std::string_view kLetters = "ABCDEFGHIJKLMZ";

struct MenuEntry {
  char letter;
  const char* text;
  void (*action)(Pass&);  // null for K and Z, which the pass handles itself
  bool recorded;          // reserves a log entry
};

// A recorded action has to finish through RecordedEnd, ClosingStep or WithdrawnEnd, so that its
// reserved entry is either kept or given back. J reserves none because it takes entries away
// itself.
const MenuEntry kMenu[] = {
    {'A', "Clearcut.", Clearcut, true},
    {'B', "Thin  (instructions will appear).", Thin, true},
    {'C', "Thin by diameter class.", ThinByClass, true},
    {'D', "Remove all of one tree class, regardless of species.", RemoveTreeClass, true},
    {'E', "Remove all hardwoods or softwoods.", RemoveSoftOrHard, true},
    {'F', "Remove all of one species.", RemoveSpecies, true},
    {'G', "Remove all of one size class, regardless of species.", RemoveSizeClass, true},
    {'H', "Remove and/or uncut individual trees.", CutUncutTrees, true},
    {'I', "Row thin.", RowThin, true},
    {'J', "Uncut all trees cut this year.", UncutYear, false},
    {'K', "Display stocking guide.", nullptr, false},
    {'L', "Display the tree list.", ListTrees, false},
    {'M', "Remove marked trees.", RemoveMarked, true},
    {'Z', "Continue with the projection.", nullptr, false},
};

char AskAction(Program& p) {
  Console& con = p.con;
  con.Say("0Select One of the Following Actions:");
  for (const MenuEntry& e : kMenu) con.Say(std::string("   ") + e.letter + ": " + e.text);
  con.Ask(" Action? ");
  return AskLetter(con, kLetters);
}

// Actions that still work on a stand without live trees.
bool WorksWithoutTrees(char letter) { return std::string_view("HJKLZ").find(letter) != std::string_view::npos; }

// The reserved entry is always the last one of the log.
void Reserve(Program& p) {
  // The yearly count starts again at the first reservation of a new year. UncutYear relies on this
  // to remove no entry of an earlier year.
  ManagementLog& log = p.st.log;
  if (log.thisYearOf != p.st.year) {
    log.thisYearOf = p.st.year;
    log.thisYear = 0;
  }
  // The count rises before the line is written, so the finishing functions find the reserved line
  // at count - 1. LogFull must have been asked first.
  ++log.count;
  ++log.thisYear;
}

// A full log takes no further entry, so a recorded action is refused before
// it can cut anything that its entry would have to describe.
bool LogFull(Program& p) {
  if (p.st.log.count < kLogLines) return false;
  p.con.Say(" The management log is full: it holds " + I(kLogLines, 2) + " actions.");
  p.con.Say(" No further cutting action can be recorded, so none will be performed.");
  PauseToContinue(p);
  return true;
}

}  // namespace

void PauseToContinue(Program& p) { Pause(p.con, " Press <ENTER> to continue:"); }

void ChooseReportDevice(Pass& s) {
  if (s.p.opt.G != 0)
    for (int i = 0; i < 3; ++i) s.p.con.Line(Dev::Printer, "");
  s.dev = s.p.opt.G != 0 ? Dev::Printer : Dev::Screen;
}

void ActionHeader(Program& p, std::string_view name) {
  p.Report("  ***  Management Action:  " + std::string(name));
  p.Report("");
}

// The description is written before ClosingStep runs, since that step may lower the count. Written
// afterwards, it would land on the entry of the preceding action.
void RecordedEnd(Pass& s, std::string_view description) {
  ManagementLog& log = s.p.st.log;
  log.line.at(log.count - 1) = A(description, 77);
  ClosingStep(s);
}

// The outcome hangs on nothingCut, which CutRecord clears. A pass without a cut leaves lastCutYear
// as it was.
void ClosingStep(Pass& s) {
  if (s.nothingCut) {
    s.p.Report("0No Trees Cut For This Action.");
    WithdrawnEnd(s);
  } else {
    s.p.st.lastCutYear = s.year();
  }
}

// The line is blanked while count - 1 still points to it. Call this once per reservation: a second
// call would erase the preceding action's entry.
void WithdrawnEnd(Pass& s) {
  ManagementLog& log = s.p.st.log;
  log.line.at(log.count - 1) = X(77);
  --log.count;
  --log.thisYear;
}

bool ManagementMenu(Program& p) {
  Console& con = p.con;
  char letter = AskAction(p);
  // The letter is asked again until it suits a stand without basal area. H and J stay open because
  // they can bring back trees cut this year.
  while (p.st.BATOT <= 0 && !WorksWithoutTrees(letter)) {
    con.Say(std::string(" NO LIVE TREES EXIST SO ACTION \"") + letter + "\" WILL NOT BE PERFORMED.");
    PauseToContinue(p);
    letter = AskAction(p);
  }
  // LetterPos counts from 1, so B gives 2 and selects kMenu[1].
  const MenuEntry& e = kMenu[LetterPos(kLetters, letter) - 1];
  con.ClearScreen();
  con.Say("1");
  Pass s{p, Dev::Screen};
  ChooseReportDevice(s);
  if (e.recorded) {
    if (LogFull(p)) return false;
    Reserve(p);
  }
  if (e.action) {
    e.action(s);
  } else if (letter == 'K') {
    if (p.marks.graphicsAvailable) ShowStockingGuides(p);
    else con.Say(" Stocking guides cannot be accessed without graphics capability.");
  }
  return letter == 'Z';
}

void StartTreeIndex(const Program& p, TreeIndex& index) {
  for (int k = 1; k <= p.trees.NUMTRS; ++k) index.at(k - 1) = k;
}

void OrderTreeIndex(const Program& p, int mode, TreeIndex& index) {
  const int n = p.trees.NUMTRS;
  for (int i = 1; i <= n - 1; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      // Both positions are read afresh at each step because an exchange changes entry i. The
      // strict comparisons never exchange equal keys directly, yet other exchanges can reverse
      // them: diameters 5, 3, 5, 1 in mode 3 end as records 4, 2, 3, 1.
      const int a = index.at(i - 1), b = index.at(j - 1);
      const TreeRecord& ra = p.trees.at(a);
      const TreeRecord& rb = p.trees.at(b);
      const bool exchange = mode == 2   ? rb.DBH > ra.DBH
                            : mode == 3 ? rb.DBH < ra.DBH
                                        : rb.SEQ < ra.SEQ;
      if (exchange) {
        index.at(i - 1) = b;
        index.at(j - 1) = a;
      }
    }
  }
}

// All changes are made in the buffer and reach the list only through the Store at the end. The
// buffer need not have come from record k: CutPartial passes the number of a new record to have
// the cut part stored there.
void CutRecord(Program& p, int k, float& baTally, float& tpaTally, bool& nothingCut) {
  TreeRecord& r = p.trees.cur;
  r.STAT = kCut;
  r.YRCUT = p.st.year;
  tpaTally -= r.TPA;
  baTally -= r.BA;
  nothingCut = false;
  p.Report(" TREE" + I(r.SEQ, 3) + ",  " + A(p.sp.groupName.at(r.GRP - 1), 12) + ", DBH=" +
           F(r.DBH, 5, 1) + "    CUT VALUES: TREES/AC=" + F(r.TPA, 6, 1) + ", BA/AC=" +
           F(r.BA, 6, 1));
  p.trees.Store(k);
}

void CutPartial(Program& p, int k, float cut, float& baTally, float& tpaTally,
                bool& nothingCut) {
  TreeRecord& r = p.trees.cur;
  // Only a larger amount is cut whole. Cutting exactly 10.0 of 10.0 trees still splits, leaving a
  // standing record with 0 trees beside the new cut one.
  if (cut > r.TPA) {
    p.con.Say(" This tree has only " + F(r.TPA, 6, 1) + " trees/ac.  All of it will be cut.");
    CutRecord(p, k, baTally, tpaTally, nothingCut);
    return;
  }
  // The room is checked after the whole cut, which needs no new record. On a full list the record,
  // both tallies and nothingCut stay unchanged.
  if (p.trees.NUMTRS >= kMaxTrees) {
    const std::string warning = " WARNING: Tree list full.  No more trees will be cut.";
    p.con.Say(warning);
    if (p.opt.G == 0) PauseToContinue(p);
    else p.con.Line(Dev::Printer, warning);
    return;
  }
  // The remainder keeps its place and stays standing.
  r.TPA -= cut;
  // Basal area must follow the new tree count: 10 inches with 7 of 10 trees left gives 10 x 10 x 7
  // x 0.005454 = 3.82 sq ft.
  r.BA = r.DBH * r.DBH * r.TPA * kBAFactor;
  // The remainder has to be stored before the same buffer is turned into the cut part. Reusing the
  // buffer gives the new record the same species, class, diameter and crown ratio.
  p.trees.Store(k);
  const int n = ++p.trees.NUMTRS;
  r.TPA = cut;
  r.BA = r.DBH * r.DBH * cut * kBAFactor;
  r.SEQ = n;
  // The buffer now holds the cut part alone, so the tallies lose just that share.
  CutRecord(p, n, baTally, tpaTally, nothingCut);
}

}  // namespace vando
