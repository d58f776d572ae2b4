#include "import/import.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "import/columns.h"
#include "import/expand.h"
#include "import/species_lookup.h"
#include "stand/file_names.h"
#include "stand/species_file.h"
#include "stand/tree_file.h"
#include "stand/tree_text.h"
#include "stocking/stocking.h"

namespace vando {
namespace {

using namespace importing;

struct StandRow {
  int line = 0;
  std::string property;
  std::optional<int> year, age, siteGroup, plantation, plots;
  std::optional<float> siteIndex, baf, plotAcres;
  std::array<std::optional<float>, kGroups> si{};
};

struct Stand {
  std::string id;
  std::vector<TreeLine> lines;
  std::optional<StandRow> row;
  bool bad = false;
};

class Cruise {
 public:
  Cruise(const SpeciesTable& sp, const ImportDefaults& d, ImportResult& res,
         const std::string& treesName, const std::string& standsName)
      : sp_(sp), d_(d), res_(res), read_{sp, res}, species_(sp), treesName_(treesName),
        standsName_(standsName) {}

  void ReadTrees(const std::string& text) {
    Table t;
    t.file = treesName_;
    const std::vector<Column>& cols = TreeColumns();
    if (!read_.Open(t, text, cols, "tree")) return;
    for (const CsvRecord& r : t.rows) {
      const std::string id = t.Get(r, cols[kStandId]);
      if (!TakeId(t, r, id)) continue;
      Stand& s = StandOf(id);
      RowFields f{t, r, id, read_};
      f.ok = ExtraFields(t, r, id);
      TreeLine tl;
      tl.line = r.line;
      const std::string spv = t.Get(r, cols[kSpecies]);
      std::string why;
      if (spv.empty()) f.Bad(cols[kSpecies], spv, cols[kSpecies].rule);
      else if (!(tl.keld = species_.Find(spv, why))) f.Bad(cols[kSpecies], spv, why);
      tl.dbh10 = static_cast<int>(Tenths(f.Number(cols[kDbh]).value_or(0)));
      tl.cr10 = static_cast<int>(Tenths(f.Number(cols[kCrown]).value_or(0)));
      tl.stat = static_cast<int>(f.Number(cols[kStatus]).value_or(kLive));
      tl.clas = static_cast<int>(f.Number(cols[kClass]).value_or(20));
      tl.count = static_cast<long long>(f.Number(cols[kCount]).value_or(1));
      if (std::optional<double> tpa = f.Number(cols[kTpa])) {
        const std::string count = t.Get(r, cols[kCount]);
        if (!count.empty() && tl.count != 1)
          f.Bad(cols[kCount], count,
                "is given with tpa; a line that gives its trees per acre counts one tree");
        tl.hasTpa = true;
        tl.tpa = *tpa;
      }
      tl.plot = t.Get(r, cols[kPlot]);
      if (f.ok) s.lines.push_back(tl);
      else s.bad = true;
    }
  }

  void ReadStands(const std::string& text) {
    Table t;
    t.file = standsName_;
    const std::vector<Column>& cols = StandColumns();
    if (!read_.Open(t, text, cols, "stand")) return;
    for (const CsvRecord& r : t.rows) {
      const std::string id = t.Get(r, cols[kStand]);
      if (!TakeId(t, r, id)) continue;
      Stand& s = StandOf(id);
      RowFields f{t, r, id, read_};
      f.ok = ExtraFields(t, r, id);
      if (s.row) {
        f.Bad(cols[kStand], id,
              "appears twice in " + t.file + " (first on line " + std::to_string(s.row->line) + ")");
        s.bad = true;
        continue;
      }
      StandRow sr;
      sr.line = r.line;
      sr.property = t.Get(r, cols[kProperty]);
      if (HasControlCharacter(sr.property)) f.Bad(cols[kProperty], sr.property, "holds a control character");
      auto whole = [&](StandColumn c, std::optional<int>& into) {
        if (std::optional<double> v = f.Number(cols[c])) into = static_cast<int>(*v);
      };
      auto real = [&](int c, std::optional<float>& into) {
        if (std::optional<double> v = f.Number(cols[c])) into = static_cast<float>(*v);
      };
      whole(kYear, sr.year);
      whole(kAge, sr.age);
      whole(kSiteGroup, sr.siteGroup);
      whole(kPlantation, sr.plantation);
      whole(kPlots, sr.plots);
      real(kSiteIndex, sr.siteIndex);
      for (int g = 1; g <= kGroups; ++g) real(kSi1 + g - 1, sr.si[g - 1]);
      real(kBaf, sr.baf);
      real(kPlotAcres, sr.plotAcres);
      if (sr.baf && sr.plotAcres)
        f.Bad(cols[kPlotAcres], t.Get(r, cols[kPlotAcres]),
              "is given with baf; a stand is cruised with prism or with fixed plots");
      if (!f.ok) s.bad = true;
      s.row = sr;  // kept when bad too, so that a second row is still told apart
    }
  }

  void Finish() {
    if (res_.wholeFileBad) {
      res_.stands.clear();
      return;
    }
    auto q = std::make_unique<ProgramBox>(sp_);
    for (auto& [id, s] : stands_) {
      if (!s.bad) s.bad = !Build(s, q->p);
      if (s.bad) res_.refused.push_back(id);
    }
    NameStandFiles(res_.stands);
  }

 private:
  // A program to hold a stand while it is written and read back.
  struct ProgramBox {
    explicit ProgramBox(const SpeciesTable& sp)
        : con(keys, screen, false), p(con) {
      p.sp = sp;
    }
    std::istringstream keys;
    std::ostringstream screen;
    Console con;
    Program p;
  };

  bool TakeId(const Table& t, const CsvRecord& r, const std::string& id) {
    if (id.empty()) {
      read_.Say(t.file, r.line, t.Heading("stand"), "", "is empty; every row needs a stand id", "");
      return false;
    }
    if (HasControlCharacter(id)) {
      read_.Say(t.file, r.line, t.Heading("stand"), id, "holds a control character", id);
      StandOf(id).bad = true;
      return false;
    }
    return true;
  }

  // Fields past the header's columns are a line a column off.
  bool ExtraFields(const Table& t, const CsvRecord& r, const std::string& id) {
    for (std::size_t k = t.heading.size(); k < r.fields.size(); ++k)
      if (!Trim(r.fields[k]).empty()) {
        read_.Say(t.file, r.line, "", Trim(r.fields[k]),
                  "stands past the " + std::to_string(t.heading.size()) +
                      " columns of the header",
                  id);
        return false;
      }
    return true;
  }

  Stand& StandOf(const std::string& id) {
    Stand& s = stands_[id];
    s.id = id;
    return s;
  }

  void Refuse(const Stand& s, const std::string& column, const std::string& value,
              const std::string& rule, int line = 0, const std::string& file = "") {
    if (!file.empty()) read_.Say(file, line, column, value, rule, s.id);
    else if (s.row) read_.Say(standsName_, s.row->line, column, value, rule, s.id);
    else read_.Say(treesName_, s.lines.empty() ? 0 : s.lines.front().line, "stand", s.id, rule, s.id);
  }

  // The figure of the stand's row, else the default; a message naming it
  // when neither gives it.
  template <typename T>
  bool Needed(const Stand& s, const std::optional<T>& own, const std::optional<T>& dflt,
              const char* column, const char* flag, T& v) {
    if (own) v = *own;
    else if (dflt) v = *dflt;
    else {
      Refuse(s, s.row ? column : "stand", s.row ? "" : s.id,
             s.row ? std::string("is empty and no default is given (") + flag + ")"
                   : "has no row in " + standsName_ + " giving " + column +
                         ", and no default is given (" + flag + ")");
      return false;
    }
    return true;
  }

  bool Build(Stand& s, Program& p) {
    if (s.lines.empty()) {
      Refuse(s, "stand", s.id, "has no trees in " + treesName_);
      return false;
    }
    const StandRow none;
    const StandRow& row = s.row ? *s.row : none;
    int year = 0, age = 0, group = 0;
    float site = 0;
    bool ok = Needed(s, row.year, d_.year, "year", "--year", year);
    ok = Needed(s, row.age, d_.age, "age", "--age", age) && ok;
    ok = Needed(s, row.siteGroup, d_.siteGroup, "site_group", "--site-group", group) && ok;
    // The site-index group's own figure: site_index, or its si_ column.
    std::optional<float> ownSite = row.siteIndex;
    if (group > 0 && !ownSite && row.si[group - 1] && *row.si[group - 1] > 0)
      ownSite = row.si[group - 1];
    if (group > 0 && row.siteIndex && row.si[group - 1] && *row.si[group - 1] > 0 &&
        *row.si[group - 1] != *row.siteIndex) {
      Refuse(s, "si_" + std::to_string(group), Shown(*row.si[group - 1], 1),
             "differs from site_index " + Shown(*row.siteIndex, 1) + " of the site-index group");
      ok = false;
    }
    ok = Needed(s, ownSite, d_.siteIndex, "site_index", "--site-index", site) && ok;
    if (ok && (site < 10 || site > 250)) {
      Refuse(s, "site_index", Shown(site, 1), "is not a site index of 10 to 250 feet");
      ok = false;
    }
    // The cruise design: the stand's own factor, else the default one.
    std::optional<float> baf = row.baf, acres = row.plotAcres;
    if (!baf && !acres) {
      baf = d_.baf;
      acres = d_.plotAcres;
    }
    std::set<std::string> plotsSeen;
    for (const TreeLine& tl : s.lines)
      if (!tl.plot.empty()) plotsSeen.insert(tl.plot);
    long long plots = row.plots ? *row.plots : std::max<long long>(1, plotsSeen.size());
    if (row.plots && plotsSeen.size() > static_cast<std::size_t>(*row.plots)) {
      Refuse(s, "plots", std::to_string(*row.plots),
             "is less than the " + std::to_string(plotsSeen.size()) +
                 " plots the stand's trees name");
      ok = false;
    }
    for (const TreeLine& tl : s.lines)
      if (!tl.hasTpa && !baf && !acres) {
        Refuse(s, "tpa", "",
               "is empty, and stand " + s.id +
                   " has neither baf nor plot_acres to expand its tally (" + standsName_ +
                   ", --baf or --plot-acres)",
               tl.line, treesName_);
        ok = false;
        break;
      }
    if (!ok) return false;

    // Expansion, then one record per species, DBH, crown, status and class.
    const Combined combined = Expand(s.lines, baf, acres, plots);
    const int before = static_cast<int>(combined.size());
    int inches = 0;
    const std::vector<Record> recs = FitRecords(combined, inches);
    if (static_cast<int>(recs.size()) > kMaxTrees) {
      Refuse(s, "stand", s.id,
             "has " + std::to_string(before) + " records, and still " +
                 std::to_string(recs.size()) + " when merged in two-inch DBH classes; a tree list holds " +
                 std::to_string(kMaxTrees),
             s.lines.front().line, treesName_);
      return false;
    }

    for (const Record& r : recs)
      if (r.tpa < kTpaLeast || r.tpa > kTpaMax) {
        Refuse(s, "", "",
               "the tree expands to " + Shown(r.tpa, 3) + " trees per acre in a record of " +
                   std::to_string(r.keld) + " at " + Shown(r.dbh, 1) + " inches, " +
                   (r.tpa < kTpaLeast ? "less than the 0.1" : "more than the 99999.9") +
                   " a tree-list record holds",
               r.line, treesName_);
        return false;
      }

    WriteRecords(recs, sp_, p.trees);

    StandHeader& h = p.hdr;
    h.property = CutUtf8(row.property, 16);
    h.stand = CutUtf8(s.id, 8);
    h.siteGroup = group;
    h.plantation = row.plantation.value_or(0);
    h.fileName = s.id;
    h.year = year;
    h.age = age;
    p.st.year = year;
    p.st.age = age;
    for (int g = 1; g <= kGroups; ++g) p.st.SITE[g - 1] = row.si[g - 1].value_or(0);
    p.st.SITE[group - 1] = site;
    if (std::string why = UnwritableTreeList(p); !why.empty()) {
      Refuse(s, "", "", "the tree list cannot be written: " + why, s.lines.front().line, treesName_);
      return false;
    }
    // Read back as the program reads any tree list: the figures shown are
    // the file's own.
    const std::string text = TreeListText(p);
    if (!ReadTreeListText(p, text)) {
      Refuse(s, "", "", "the tree list written does not read back", s.lines.front().line, treesName_);
      return false;
    }
    ImportedStand out;
    out.id = s.id;
    out.text = text;
    out.records = p.trees.NUMTRS;
    out.merged = before - out.records;
    out.mergeInches = inches;
    out.tpa = p.st.totalTPA;
    out.ba = p.st.BATOT;
    out.qmd = QuadraticMeanDiameter(out.tpa, out.ba);
    for (const auto& [key, r] : combined)
      if (Standing(r.stat)) {
        out.tallyTpa += static_cast<float>(r.tpa);
        out.tallyBa += static_cast<float>(r.tpa * r.dbh * r.dbh * kBAFactor);
      }
    res_.stands.push_back(std::move(out));
    return true;
  }

  const SpeciesTable& sp_;
  const ImportDefaults& d_;
  ImportResult& res_;
  Reader read_;
  SpeciesLookup species_;
  std::string treesName_, standsName_;
  std::map<std::string, Stand> stands_;
};

}  // namespace

std::string ImportMessage::Text() const {
  std::string s = file;
  if (line > 0) s += ", line " + std::to_string(line);
  if (value.empty()) return s + ": " + (column.empty() ? "" : "column " + column + " ") + rule;
  if (!column.empty()) s += ", column " + column;
  return s + ": \"" + Printable(value) + "\" " + rule;
}

ImportResult ReadCruise(const SpeciesTable& sp, const std::string& treesCsv,
                        const std::string& standsCsv, const ImportDefaults& d,
                        const std::string& treesName, const std::string& standsName) {
  ImportResult res;
  Cruise c(sp, d, res, treesName, standsName);
  c.ReadTrees(treesCsv);
  if (!standsCsv.empty()) c.ReadStands(standsCsv);
  c.Finish();
  std::sort(res.refused.begin(), res.refused.end());
  return res;
}

}  // namespace vando
