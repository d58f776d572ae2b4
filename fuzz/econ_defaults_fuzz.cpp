// ECON.DEF: any bytes as the file. A stand's first visit to the economics
// menu reads it, is left at once and rewrites it; the rewritten file must
// read again and rewrite to the same bytes.
#include <cstdint>
#include <sstream>
#include <string>

#include "econ/econ.h"
#include "fuzz_support.h"
#include "stand/tree_file.h"

using namespace vando;
using namespace vando::fuzz;

namespace {

// Every pause and the menu's letter question take a Z: the menu is left.
std::string Keys() {
  std::string keys;
  for (int i = 0; i < 200; ++i) keys += "Z\n";
  return keys;
}

// A visit to the economics menu of a freshly read stand; false when the
// program stopped (a file it cannot read).
bool Visit(Harness& h) {
  Program& p = h.p();
  p.sp = FixtureSpecies();
  p.opt.E = 1;
  std::istringstream stand(ReadWorkFile("T3.DAT"));
  p.hdr.fileName = "T3.DAT";
  try {
    ReadTreeListStream(p, stand, false);
    StartStandEconomics(p);
    EconomicsMenu(p);
  } catch (const ProgramExit&) {
    return false;
  } catch (const OutputLimit&) {
    Finding("leaving the economics menu prints without end");
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetWorkFolder();
  WriteWorkFile("ECON.DEF", {reinterpret_cast<const char*>(data), size});
  Harness h(Keys());
  if (!Visit(h)) return 0;
  const std::string first = ReadWorkFile("ECON.DEF");
  Harness again(Keys());
  if (!Visit(again)) FindingDiff("ECON.DEF as the menu rewrote it does not read", first, "");
  if (ReadWorkFile("ECON.DEF") != first)
    FindingDiff("ECON.DEF rewrites differently when read back", first, ReadWorkFile("ECON.DEF"));
  return 0;
}
