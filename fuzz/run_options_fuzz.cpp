// RUNOPT.DEF: any bytes as the file. The options menu reads it, is left
// at once and rewrites it; the rewritten file must read again and rewrite
// to the same bytes. A stand is then grown one cycle with the options read.
#include <cstdint>
#include <sstream>
#include <string>

#include "driver/screens.h"
#include "fuzz_support.h"
#include "growth/growth.h"
#include "reports/reports.h"
#include "stand/tree_file.h"

using namespace vando;
using namespace vando::fuzz;

namespace {

// Leave the menu at once, then answer every pause of the reports.
const std::string kKeys = "Z\n" + std::string(2000, '\n');

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetWorkFolder();
  WriteWorkFile("RUNOPT.DEF", {reinterpret_cast<const char*>(data), size});
  Harness h(kKeys);
  Program& p = h.p();
  p.sp = FixtureSpecies();
  try {
    RunOptionsMenu(p);
  } catch (const ProgramExit&) {
    return 0;
  }
  const std::string first = ReadWorkFile("RUNOPT.DEF");
  Harness again(kKeys);
  again.p().sp = p.sp;
  try {
    RunOptionsMenu(again.p());
  } catch (const ProgramExit&) {
    Finding("RUNOPT.DEF as the menu rewrote it does not read");
  }
  if (ReadWorkFile("RUNOPT.DEF") != first) Finding("RUNOPT.DEF rewrites differently when read back");

  std::istringstream stand(ReadWorkFile("T30.DAT"));
  p.hdr.fileName = "T30.DAT";
  try {
    ReadTreeListStream(p, stand, false);
    ++p.st.cycle;
    GrowCycle(p);
    StandReport(p, "AFTER PROJECTION CYCLE   ");
  } catch (const ProgramExit&) {
    Finding("a cycle with options that read ends the run");
  } catch (const OutputLimit&) {
    Finding("a cycle with options that read prints without end");
  }
  return 0;
}
