// Thinning to a residual basal area and/or trees per acre, over the stand
// within diameter limits (B) or within one diameter class (C).
#include <array>

#include "manage/actions.h"
#include "stand/species_file.h"
#include "text/format.h"

namespace vando {
namespace {

// The limit holds for reserved and for favored species alike. The prompts say "up to 6" in their
// own text, so a new value has to be carried there by hand.
constexpr int kMaxChosen = 6;

// Reserved or favored species: slots of the species table, as typed.
struct Chosen {
  // Entries are one-based positions in the species table, so readers subtract 1. Just the first n
  // mean anything; the rest stay 0, the value AskSpeciesList takes from FindSpecies as "not
  // found".
  std::array<int, kMaxChosen> slot{};
  int n = 0;
  bool empty() const { return n == 0; }
};

// One object carries the answers from the prompts to the cutting and on to the closing
// description. The defaults describe a whole-stand thin with no target and no diameter limit.
struct Thinning {
  bool byClass = false;
  int cls = 0;              // 1..NCLASS, by class only
  char order = 'A';         // A from above, B from below, C tree-list order
  float baTarget = -1.0f;   // sq ft per acre to leave; below 0 not given
  float tpaTarget = -1.0f;  // trees per acre to leave; below 0 not given
  float lower = 0.0f;       // inches, inclusive
  float upper = kOpenClass; // inches, exclusive
  // They start as what stands before the thin and are handed to every cut, so that they hold what
  // is left and compare directly with the two targets.
  float workBA = 0, workTPA = 0;  // the cut tallies
  Chosen reserved, favored;
};

// The class list, and the number of the class the user picks.
int AskClass(Program& p) {
  Console& con = p.con;
  const StandState& st = p.st;
  con.Say("");
  con.Say("");
  const std::string dashes = "  " + std::string(26, '-');
  con.Say(dashes);
  con.Say("  DIAMETER CLASS (IN INCHES)");
  con.Say(dashes);
  float low = 0.0f;
  for (int k = 1; k < st.NCLASS; ++k) {
    // Limits are exclusive upper bounds, so the list shows a tenth less: with first limits of 5.0
    // and 9.0, class 1 reads 0.0 - 4.9 and class 2 reads 5.0 - 8.9.
    con.Say("  " + I(k, 2) + ")  " + F(low, 4, 1) + " - " + F(st.classLimit.at(k - 1) - 0.1f, 4, 1));
    low = st.classLimit.at(k - 1);
  }
  con.Say("  " + I(st.NCLASS, 2) + ")  " + F(low, 4, 1) + " - +");
  for (;;) {
    con.Ask("0Please enter class number ");
    // Reset on every round, so an entry that stores nothing falls outside the range and the
    // question is put again.
    int k = -1;
    ReadInt(con, k);
    if (k >= 1 && k <= st.NCLASS) return k;
    con.Say(" PLEASE ENTER A NUMBER FROM 1 TO" + I(st.NCLASS, 2));
  }
}

// Species codes typed one by one into `list` until ENTER or the sixth.
void AskSpeciesList(Program& p, std::string_view kind, Chosen& list) {
  for (;;) {
    p.con.Ask(" " + std::string(kind) + " species #" + I(list.n + 1, 1) +
              "  KELD species code: ");
    // -1 doubles as the end mark. It is set anew before each read; otherwise a bare ENTER would
    // repeat the last code instead of ending the list.
    int code = -1;
    ReadInt(p.con, code);
    if (code == -1) return;
    const int slot = FindSpecies(p.sp, code);
    if (slot == 0) {
      p.con.Say(" VANDO DOES NOT RECOGNIZE THIS SPECIES CODE.  TRY AGAIN.");
      continue;
    }
    // A code typed twice fills two places. Among favored species the earlier place decides how
    // long the species is spared.
    list.slot.at(list.n++) = slot;
    if (list.n == kMaxChosen) return;
  }
}

void AskSpecies(Program& p, Thinning& t) {
  Console& con = p.con;
  con.ClearScreen();
  con.Say("1Type either reserved species (KELD code) or favored species, but NOT both:");
  con.Say("");
  con.Say("");
  con.Say(" Type up to 6 reserved KELD species codes, pressing <ENTER> after each entry.");
  con.Say(" Press <ENTER> again when finished:  ");
  AskSpeciesList(p, "Reserved", t.reserved);
  // One reserved species is enough to skip the favored list, so at most one of the two lists is
  // ever filled when the cutting starts.
  if (!t.reserved.empty()) return;
  con.Say("0Favored species are to be entered in the order of most to least favored.");
  con.Say(" The most favored species will be the last to be considered for cut.");
  con.Say("");
  con.Say(" Type up to 6 favored KELD species codes, pressing <ENTER> after each entry.");
  con.Say(" Press <ENTER> again when finished:  ");
  AskSpeciesList(p, "Favored", t.favored);
}

// Returns a negative value for "not given". A typed 0 is a real target and asks for the trees to
// be cut down to nothing.
float AskTarget(Program& p, std::string_view has, float now, std::string_view unit,
                std::string_view question, bool first) {
  p.con.Say((first ? " " : "0") + std::string(has) + F(now, 8, 1) + std::string(unit));
  p.con.Say("");
  p.con.Say(" " + std::string(question));
  p.con.Ask(" (or just press <ENTER> if not applicable):  ");
  float v = -1.0f;
  ReadReal(p.con, v);
  return v;
}

void AskCriteria(Program& p, Thinning& t) {
  Console& con = p.con;
  con.ClearScreen();
  con.Say("1Thinning Criteria.");
  con.Say(t.byClass ? " (Any combination of basal area or number of trees/acre for thin)"
                    : " (Any combination of basal area, number of trees/acre or diameter limit for thin)");
  con.Say("");
  con.Say("");
  const std::string has = t.byClass ? "This diameter class has" : "The stand has";
  const std::string where = t.byClass ? " in this diameter class" : " in stand";
  t.baTarget = AskTarget(p, has, t.workBA, " sqft of basal area.",
                         "Type basal area left" + where + " after thin,", true);
  t.tpaTarget = AskTarget(p, has, t.workTPA, " trees/acre.",
                          "Type trees/acre left" + where + " after thin,", false);
  // A class thin already has its limits from the class chosen, so they are not asked for.
  if (t.byClass) return;
  for (;;) {
    con.Say("0Type lower diameter limit for cut (inclusive),");
    con.Ask(" (or just press <ENTER> if no lower limit): ");
    // Both limits go back to "none" on each round, so a rejected pair leaves nothing behind.
    t.lower = 0.0f;
    ReadReal(con, t.lower);
    con.Say("0Type upper diameter limit for cut (exclusive),");
    con.Ask(" (or just press <ENTER> if no upper limit):  ");
    t.upper = kOpenClass;
    ReadReal(con, t.upper);
    // Equal limits pass but select no tree: with 10.0 and 10.0 a DBH would have to be at least
    // 10.0 and also below it.
    if (t.upper >= t.lower) return;
    con.Say(" ERROR:  UPPER LIMIT < LOWER LIMIT.  TRY AGAIN.");
  }
}

// 7.26 is scaled to 72.6, rounded to 73 and returned as 7.3.
float OneDecimal(float v) { return static_cast<float>(RoundHalfAway(v * 10.0f)) / 10.0f; }

std::string OrderText(char order) {
  return order == 'A' ? "Thin from above with " : order == 'B' ? "Thin from below with "
                                                               : "Thin using tree list order with ";
}

std::string TargetText(float v) { return v < 0.0f ? "  N/A    " : F(v, 8, 1); }

void SpeciesLines(Pass& s, const Thinning& t) {
  const auto names = [&](const Chosen& list) {
    for (int i = 0; i < list.n; ++i) s.Out(" " + X(9) + A(s.p.sp.name.at(list.slot[i] - 1), 12));
  };
  if (!t.reserved.empty()) {
    s.Out("   reserved species ");
    names(t.reserved);
  }
  if (!t.favored.empty()) {
    s.Out("   favored species (most to least favored):");
    names(t.favored);
  }
  if (t.reserved.empty() && t.favored.empty()) s.Out("  No reserved or favored species.");
}

void CriticalValues(Pass& s, const Thinning& t) {
  const StandState& st = s.p.st;
  ChooseReportDevice(s);
  if (t.byClass) {
    s.Out("0========== Diameter class thin in year" + I(s.year(), 5) + ".  Critical values are:");
    s.Out("");
    s.Out(" Diameter Class=" + I(t.cls, 2) + " (" + F(t.lower, 4, 1) + " - " +
          (t.cls == st.NCLASS ? std::string(" +") : F(t.upper, 4, 1)) + " )" + " " +
          OrderText(t.order));
  } else {
    s.Out("0========== Thin In Year " + I(s.year(), 5) + ".  Critical values are:");
    s.Out(" " + OrderText(t.order));
  }
  SpeciesLines(s, t);
  std::string line = t.byClass ? "0========== BA, trees for cut are:  "
                               : "0========== BA, trees, DBH limits for cut are: ";
  line += TargetText(t.baTarget) + TargetText(t.tpaTarget);
  if (!t.byClass) {
    // The "no limit" values are recognized by exact comparison, so a typed lower limit of 0 is
    // reported as NONE too.
    line += " [" + (t.lower == 0.0f ? std::string(" NONE") : F(t.lower, 4, 1)) + " ," +
            (t.upper == kOpenClass ? std::string(" NONE") : F(t.upper, 4, 1)) + " ]";
  }
  s.Out(line);
  if (!t.byClass) s.Out("");
}

// Whether the record is of one of the first n chosen species.
bool Matches(const TreeRecord& r, const SpeciesTable& sp, const Chosen& list, int n) {
  // Taking n apart from list.n lets the caller test just the head of the list, which is how
  // favored species lose their protection one by one.
  for (int i = 0; i < n; ++i)
    if (r.KELD == sp.keld.at(list.slot[i] - 1)) return true;
  return false;
}

// Cuts by the first rule that applies; false once a given target is met.
bool ThinRecord(Pass& s, Thinning& t, int k, int favoredInForce) {
  // Works on the record the caller has just loaded as current; k is its number, needed by the
  // cutting routines. The targets are tested before limits and species, so the thin stops even at
  // a record that would have been passed over.
  Program& p = s.p;
  const TreeRecord& r = p.trees.cur;
  if (!Standing(r)) return true;
  // Within 0.1 counts as met, which keeps float residue from causing sliver cuts. With two
  // targets, the first one met ends the thin. A target at or above the present tally ends it
  // before any cut.
  if (t.baTarget >= 0.0f && t.workBA <= t.baTarget + 0.1f) return false;
  if (t.tpaTarget >= 0.0f && t.workTPA <= t.tpaTarget + 0.1f) return false;
  if (r.DBH < t.lower || r.DBH >= t.upper) return true;
  if (Matches(r, p.sp, t.favored, favoredInForce)) return true;
  if (Matches(r, p.sp, t.reserved, t.reserved.n)) return true;
  if (t.baTarget >= 0.0f) {
    const float excess = t.workBA - t.baTarget;
    // With 100 sq ft standing and 80 to leave, the excess is 20. A record of 30 is cut in part,
    // since 20.1 < 30; one of 20.05 is cut whole and leaves 79.95, still within the tolerance.
    if (excess + 0.1f < r.BA) {
      // The divisor is the basal area of one tree of this DBH, so the quotient is trees per acre:
      // 20 sq ft of excess in trees of 0.5 sq ft each means cutting 40.
      CutPartial(p, k, excess / (kBAFactor * r.DBH * r.DBH), t.workBA, t.workTPA, s.nothingCut);
      return true;
    }
  } else if (t.tpaTarget >= 0.0f) {
    const float excess = t.workTPA - t.tpaTarget;
    if (excess + 0.1f < r.TPA) {
      CutPartial(p, k, excess, t.workBA, t.workTPA, s.nothingCut);
      return true;
    }
  }
  // Also the path when no target was given: every standing record within the limits and not spared
  // is then cut whole.
  CutRecord(p, k, t.workBA, t.workTPA, s.nothingCut);
  return true;
}

// Favored species are released one per pass, least favored first.
void ThinningPasses(Pass& s, Thinning& t) {
  Program& p = s.p;
  TreeIndex index{};
  StartTreeIndex(p, index);
  if (t.order == 'A') OrderTreeIndex(p, 2, index);
  if (t.order == 'B') OrderTreeIndex(p, 3, index);
  const int atStart = p.trees.NUMTRS;  // split-off records are never visited
  // Favored species A, B give three passes: the first spares both, the second spares A, the third
  // spares none. Without favored species there is a single pass.
  int favoredInForce = t.favored.n;
  for (;;) {
    for (int i = 0; i < atStart; ++i) {
      const int k = index.at(i);
      p.trees.Load(k);
      // A met target ends the whole thin, not just this pass, so the more favored species keep
      // their protection.
      if (!ThinRecord(s, t, k, favoredInForce)) return;
    }
    if (favoredInForce == 0) return;
    --favoredInForce;
  }
}

// Must be called after the passes: the basal area quoted is what is left in workBA, not the target
// typed. For a class thin it covers that class alone.
std::string Description(const Pass& s, const Thinning& t) {
  const std::string left = Ir(t.workBA, 3), year = I(s.year(), 4);
  if (!t.byClass) {
    const char* how = t.order == 'A' ? "from above" : t.order == 'B' ? "from below" : "by the tree list";
    return std::string(" Thin, ") + how + " to " + left + " square feet of basal area in " + year;
  }
  const bool last = t.upper == kOpenClass;
  const std::string how = t.order == 'A' ? "from above," : t.order == 'B' ? "from below," : "by the tree list,";
  const std::string range = last ? F(t.lower, 4, 1) + " +," : F(t.lower, 4, 1) + "-" + F(t.upper, 4, 1);
  return " Thin, diameter class " + range + " " + how + " to " + left + " sqft of BA in " + year;
}

// The order matters: the tallies are filled before AskCriteria shows them, the limits are rounded
// before they are reported and applied, and the description is built once the cutting is done.
void RunThinning(Pass& s, Thinning& t) {
  Program& p = s.p;
  Console& con = p.con;
  con.Say("0Select One of the Following Options:");
  con.Say("");
  con.Say("    A:  Thin from above.");
  con.Say("    B:  Thin from below.");
  con.Say("    C:  Thin using tree list order.");
  con.Ask(" ? ");
  t.order = AskLetter(con, "ABC");
  if (t.byClass) {
    // The class has no ready total, so it is summed here over standing records, with the same
    // inclusive lower and exclusive upper test as ThinRecord.
    for (int k = 1; k <= p.trees.NUMTRS; ++k) {
      const TreeRecord& r = p.trees.at(k);
      if (!Standing(r) || r.DBH < t.lower || r.DBH >= t.upper) continue;
      t.workBA += r.BA;
      t.workTPA += r.TPA;
    }
  } else {
    // These are totals for the whole stand, even if diameter limits follow. Narrow limits can
    // therefore run out of trees before the target is reached, and the passes then simply end.
    t.workBA = p.st.BATOT;
    t.workTPA = p.st.totalTPA;
  }
  AskSpecies(p, t);
  AskCriteria(p, t);
  t.lower = OneDecimal(t.lower);
  // kOpenClass has to come through the rounding unchanged, because the report and the description
  // compare against it exactly.
  t.upper = OneDecimal(t.upper);
  CriticalValues(s, t);
  ThinningPasses(s, t);
  p.Report(" Thinning is complete for year" + I(s.year(), 5));
  RecordedEnd(s, Description(s, t));
}

}  // namespace

void Thin(Pass& s) {
  ActionHeader(s.p, "Thin.");
  Thinning t;
  RunThinning(s, t);
}

void ThinByClass(Pass& s) {
  Program& p = s.p;
  ActionHeader(p, "Thin by diameter class.");
  // Without diameter classes there is nothing to choose from, so the action is withdrawn before
  // any question is asked.
  if (p.opt.I == 0) {
    p.con.Say("0ERROR!!  YOU CHOSE THE \"NO DIAMETER CLASS\" RUN OPTION.");
    p.con.Say(" THEREFORE YOU CANNOT THIN BY DIAMETER CLASS.");
    PauseToContinue(p);
    WithdrawnEnd(s);
    return;
  }
  Thinning t;
  t.byClass = true;
  t.cls = AskClass(p);
  // classLimit holds upper limits from index 0, so class 3 runs from classLimit[1] to
  // classLimit[2], and class 1, with no limit before it, starts at 0.
  t.lower = t.cls == 1 ? 0.0f : p.st.classLimit.at(t.cls - 2);
  t.upper = p.st.classLimit.at(t.cls - 1);
  RunThinning(s, t);
}

}  // namespace vando
