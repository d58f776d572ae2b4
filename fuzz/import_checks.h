// What every import must hold, whatever it read (CSV files or a database):
// the invariants both import targets check.
#pragma once

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "import/import.h"
#include "import/species_lookup.h"
#include "stand/tree_text.h"

namespace vando::fuzz {

// The shipped names table, read once (the fixtures' species are a part of
// the shipped table).
inline const SpeciesNames& ShippedNames() {
  static const SpeciesNames names = [] {
    SpeciesNames n;
    std::vector<ImportMessage> errors;
    if (!n.ReadTable(FixtureText("../../data", kSpeciesNamesFile), kSpeciesNamesFile, errors))
      Finding("the shipped names table does not read");
    return n;
  }();
  return names;
}

// Every stand passed is a tree list the program reads back with the
// figures the import gives, under a safe file name and a header name of
// its own, within the limits of a plausible stand; a stand is passed or
// refused, never both; a table wrong as a whole passes nothing.
inline void CheckImport(const ImportResult& r, const SpeciesTable& sp, const ImportDefaults& d) {
  if (r.wholeFileBad && !r.stands.empty()) Finding("a file wrong as a whole still passes stands");
  if (!std::is_sorted(r.refused.begin(), r.refused.end())) Finding("refused stands out of order");
  std::set<std::string> names, headers;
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
    if (s.header.size() > 8 || !headers.insert(s.header).second) Finding("two stands with one header name");
    if (!(s.tallyBa <= d.maxBasalArea) || !(s.tallyTpa <= d.maxTrees)) Finding("an implausible stand passed");
    Harness h("");
    h.p().sp = sp;
    h.p().hdr.fileName = f;
    if (!ReadTreeListText(h.p(), s.text)) FindingDiff("a passed stand does not read back", s.text, "");
    if (h.p().trees.NUMTRS != s.records || s.records > kMaxTrees)
      Finding("the records told are not the records written");
    if (h.p().st.totalTPA != s.tpa || h.p().st.BATOT != s.ba) Finding("the figures told are not the file's");
    // Rounded to a tenth with the running sum kept, the standing trees keep
    // the tally's total, but for records raised to the least a record holds.
    int least = 0;
    for (int i = 1; i <= s.records; ++i) least += h.p().trees.at(i).TPA < 0.15f;
    if (std::fabs(s.tpa - s.tallyTpa) > 0.06f + 1e-5f * s.tallyTpa + 0.1f * least)
      Finding("trees per acre lost in the rounding");
    if (s.cruise) {
      if (s.cruise->plots < 2) Finding("cruise statistics of fewer than two plots");
      for (const FigureStatistics& fs : s.cruise->figure)
        if (!std::isfinite(fs.mean) || !std::isfinite(fs.sd) || fs.sd < 0 || fs.low > fs.high ||
            fs.plotsNeeded < 0)
          Finding("cruise statistics that are no figures");
      // The plots' mean is the stand's own expansion.
      if (std::fabs(s.cruise->figure[kFigTpa].mean - s.tallyTpa) > 1e-3 * (1 + s.tallyTpa))
        Finding("the plots' mean is not the stand's trees per acre");
    }
  }
  for (const ImportMessage& m : r.messages) {
    if (r.wholeFileBad) break;  // nothing passes; no stand is told refused
    if (m.Text().empty() || m.rule.empty()) Finding("an empty message");
    if (!m.stand.empty() && !std::binary_search(r.refused.begin(), r.refused.end(), m.stand))
      Finding("a message spoils a stand that is passed");
  }
  if (GroupedMessages(r.messages).size() > r.messages.size()) Finding("more groups than messages");
}

// Defaults the command line would give, picked by a byte.
inline ImportDefaults PickedDefaults(unsigned pick) {
  ImportDefaults d;
  if (pick & 1) d = {2024, 40, 20, 65.0f, std::nullopt, std::nullopt};
  if (pick & 2) d.baf = 10;
  else if (pick & 4) d.plotAcres = 0.1f;
  if ((pick & 6) == 6) {  // nested
    d.baf = 10;
    d.plotAcres = 0.02f;
    d.breakDbh = 5;
  }
  if (pick & 8) d.names = &ShippedNames();
  if (pick & 16) d.maxBasalArea = 1e6, d.maxTrees = 1e6;
  d.boardFootRule = pick & 32 ? 2 : 1;
  return d;
}

}  // namespace vando::fuzz
