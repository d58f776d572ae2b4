// The tree list file: any bytes are read as a tree list. A list that reads
// is reported, grown one cycle and reported again, saved, read back and
// saved again; the two saved files must agree.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "growth/growth.h"
#include "reports/reports.h"
#include "stand/tree_text.h"

using namespace vando;
using namespace vando::fuzz;

namespace {

// Every pause of the reports answered.
const std::string kPauses(2000, '\n');

// Volumes by the second rule and five diameter classes: the widest report.
void SetUp(Program& p) {
  p.sp = FixtureSpecies();
  p.opt.A = 5;
  p.opt.B = 10;
  p.opt.C = 1;
  p.opt.H = 2;
  p.opt.I = 2;
  p.st.NCLASS = 5;
  p.st.classLimit = {3, 5, 11, 17, kOpenClass};
  p.hdr.fileName = "FUZZ.DAT";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WorkFolder();
  Harness h(kPauses);
  Program& p = h.p();
  SetUp(p);
  if (!ReadTreeListText(p, std::string(reinterpret_cast<const char*>(data), size))) return 0;
  try {
    StandReport(p, "INITIAL CONDITIONS       ");
    ++p.st.cycle;
    GrowCycle(p);
    StandReport(p, "AFTER PROJECTION CYCLE   ");
  } catch (const ProgramExit&) {
    Finding("a stand that reads ends the run in a report or a cycle");
  } catch (const OutputLimit&) {
    Finding("a report or a cycle of a stand prints without end");
  }
  // A stand grown past what its fields hold is refused by the save.
  if (!UnwritableTreeList(p).empty()) return 0;
  const std::string first = TreeListText(p);
  Harness again(kPauses);
  SetUp(again.p());
  if (!ReadTreeListText(again.p(), first)) Finding("a saved tree list does not read back");
  const std::string second = TreeListText(again.p());
  if (second != first) FindingDiff("a tree list read back saves differently", first, second);
  return 0;
}
