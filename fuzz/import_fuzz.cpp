// The import's reader: a first byte that picks the defaults, then any bytes
// as TREES.CSV, and after a line "%%" as STANDS.CSV. Every stand it passes must be a tree list the program reads
// back with the figures the import gives, under a safe file name; a stand
// is either passed or refused, never both.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "import/import.h"
#include "stand/tree_text.h"

using namespace vando;
using namespace vando::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SpeciesTable& sp = FixtureSpecies();
  if (size == 0) return 0;
  std::string in(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string stands;
  if (std::size_t at = in.find("\n%%\n"); at != std::string::npos) {
    stands = in.substr(at + 4);
    in.resize(at + 1);
  }
  // The first byte picks which defaults the command line would give.
  ImportDefaults d;
  const unsigned pick = data[0];
  if (pick & 1) d = {2024, 40, 20, 65.0f, std::nullopt, std::nullopt};
  if (pick & 2) d.baf = 10;
  else if (pick & 4) d.plotAcres = 0.1f;
  const ImportResult r = ReadCruise(sp, in, stands, d);

  if (r.wholeFileBad && !r.stands.empty()) Finding("a file wrong as a whole still passes stands");
  if (!std::is_sorted(r.refused.begin(), r.refused.end())) Finding("refused stands out of order");
  std::set<std::string> names;
  for (std::size_t k = 0; k < r.stands.size(); ++k) {
    const ImportedStand& s = r.stands[k];
    if (k > 0 && !(r.stands[k - 1].id < s.id)) Finding("stands not in order of their ids");
    if (std::binary_search(r.refused.begin(), r.refused.end(), s.id))
      Finding("a stand both passed and refused");
    const std::string& f = s.fileName;
    if (f.size() > 32 || f.size() < 5 || f.substr(f.size() - 4) != ".DAT" || f[0] == '-' ||
        !std::all_of(f.begin(), f.end() - 4, [](char c) {
          return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        }))
      Finding("an unsafe file name");
    if (!names.insert(f).second) Finding("two stands with one file name");
    Harness h("");
    h.p().sp = sp;
    h.p().hdr.fileName = f;
    if (!ReadTreeListText(h.p(), s.text)) FindingDiff("a passed stand does not read back", s.text, "");
    if (h.p().trees.NUMTRS != s.records || s.records > kMaxTrees)
      Finding("the records told are not the records written");
    if (h.p().st.totalTPA != s.tpa || h.p().st.BATOT != s.ba)
      Finding("the figures told are not the file's");
    // Rounded to a tenth with the running sum kept, the standing trees keep
    // the tally's total, but for records raised to the least a record holds.
    int least = 0;
    for (int i = 1; i <= s.records; ++i) least += h.p().trees.at(i).TPA < 0.15f;
    if (std::fabs(s.tpa - s.tallyTpa) > 0.06f + 1e-5f * s.tallyTpa + 0.1f * least)
      Finding("trees per acre lost in the rounding");
  }
  for (const ImportMessage& m : r.messages) {
    if (r.wholeFileBad) break;  // nothing passes; no stand is told refused
    if (m.Text().empty() || m.rule.empty()) Finding("an empty message");
    if (!m.stand.empty() && !std::binary_search(r.refused.begin(), r.refused.end(), m.stand))
      Finding("a message spoils a stand that is passed");
  }
  return 0;
}
