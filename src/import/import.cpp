/*
 * Turns a cruise's tree table, and a stand table if there is one, into one tree-list text per
 * stand. Both tables are read first into shared entries keyed by stand id, where a faulty row
 * marks its stand bad. Only then are header names given out and the remaining stands built one by
 * one: figures settled, tally expanded, density and ranges checked, list written and read back. A
 * fault refuses its own stand while the others go on, and the messages gathered on the way can be
 * grouped by cause for display.
 */
#include "import/import.h"

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

#include "import/cruise.h"
#include "stand/file_names.h"
#include "stand/species_file.h"
#include "stand/tree_file.h"
#include "stand/tree_text.h"
#include "stocking/stocking.h"
#include "text/format.h"

namespace vando {
namespace importing {
namespace {

// A stand's design as its row (or the command line) gives it: prism or
// fixed plots, or with a break DBH both, nested. Nothing when none of the
// three is given; `why` and `which` when they do not make a design.
std::optional<Design> DesignOf(std::optional<float> baf, std::optional<float> acres,
                               std::optional<float> breakDbh, std::string& why, Field& which) {
  // `why` stays empty here, and that is how RowDesign tells a row without a design from one whose
  // figures clash; both come back as nothing.
  if (!baf && !acres && !breakDbh) return std::nullopt;
  Design d;
  if (breakDbh) {
    if (!baf || !acres) {
      why = "is given without both baf and plot_acres; a nested design tallies the trees from "
            "break_dbh up by prism (baf) and the smaller on a fixed plot (plot_acres)";
      which = kBreakDbh;
      return std::nullopt;
    }
    // With a break the plot size changes its role: it goes to `smallAcres`, and `acres` stays
    // empty. With baf 10, plot_acres 0.02 and break_dbh 5, a 3-inch tree tallied on one plot
    // stands for 1 / 0.02 = 50 trees per acre, while a 5-inch tree goes by the prism.
    d.baf = baf;
    d.smallAcres = acres;
    d.breakDbh = *breakDbh;
  } else if (baf && acres) {
    why = "is given with baf; a stand is cruised with prism or with fixed plots (or, with "
          "break_dbh, both nested)";
    which = kPlotAcres;
    return std::nullopt;
  } else {
    d.baf = baf;
    d.acres = acres;
  }
  return d;
}

// A program to hold a stand while it is written and read back.
struct ProgramBox {
  // Members are built in the order they are declared, so the streams must stay ahead of the
  // console and the console ahead of the program that is handed it.
  explicit ProgramBox(const SpeciesTable& sp) : con(keys, screen, false), p(con) { p.sp = sp; }
  std::istringstream keys;
  std::ostringstream screen;
  Console con;
  Program p;
};

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

}  // namespace

Cruise::Cruise(const SpeciesTable& sp, const ImportDefaults& d, ImportResult& res,
               const std::string& treesName, const std::string& standsName, bool rows)
    : sp_(sp), d_(d), res_(res), read_{res, rows}, species_(sp, d.names), treesName_(treesName),
      standsName_(standsName) {
  std::string why;
  Field which;
  // Defaults that make no design leave this empty, just as giving none does. A tally line whose
  // stand has no design of its own is then refused in Build.
  defaultDesign_ = DesignOf(d.baf, d.plotAcres, d.breakDbh, why, which);
}

// Looks each distinct spelling up once and keeps failures too, as code 0 with their reason. A
// misspelt species on many lines thus gets the same wording each time, which GroupedMessages needs
// to join them. Callers take 0 as not found.
int Cruise::Species(const std::string& value, std::string& why) {
  auto it = seen_.find(value);
  if (it == seen_.end()) {
    std::string w;
    const int code = species_.Find(value, w);
    it = seen_.emplace(value, std::make_pair(code, w)).first;
  }
  why = it->second.second;
  return it->second.first;
}

// Each row of a table that names its stand, with its fields to judge; the
// table's columns not read are told once.
template <typename F>
void Cruise::EachRow(Table& t, F&& take) {
  if (!t.notRead.empty()) {
    // A heading is the file's text: shown as a value is, escaped and short.
    std::vector<std::string> shown;
    for (const std::string& h : t.notRead) shown.push_back(Printable(h));
    notRead_.insert(notRead_.end(), shown.begin(), shown.end());
    res_.notRead.push_back(t.file + ": columns not read: " + Joined(shown));
  }
  for (const CsvRecord& r : t.rows) {
    const std::string id = t.Get(r, kStandId);
    if (!TakeId(t, r, id)) continue;
    RowFields f{t, r, id, read_};
    // A row with surplus fields still goes on to `take`, with `ok` already false, so that its
    // other fields are judged in the same run.
    f.ok = ExtraFields(t, r, id);
    take(StandOf(id), r, f);
  }
}

void Cruise::ReadTrees(Table& t) {
  if (t.Has(kPlot)) plotHeading_ = t.Heading(kPlot);
  crownHeading_ = t.Heading(kCrownCode);
  EachRow(t, [&](Stand& s, const CsvRecord& r, RowFields& f) {
    TreeLine tl;
    tl.line = r.line;
    const std::string spv = t.Get(r, kSpecies);
    std::string why;
    if (spv.empty()) f.Bad(kSpecies, spv, t.column[kSpecies]->rule);
    else if (!(tl.keld = Species(spv, why))) f.Bad(kSpecies, spv, why);
    tl.dbh10 = static_cast<int>(Tenths(f.Number(kDbh).value_or(0)));
    const double code = f.Number(kCrownCode).value_or(0), pct = f.Number(kCrownPct).value_or(0);
    if (!t.Get(r, kCrownCode).empty() && !t.Get(r, kCrownPct).empty())
      f.Bad(kCrownPct, t.Get(r, kCrownPct),
            "is given with " + t.Heading(kCrownCode) + "; a tree's crown is given once");
    tl.cr10 = static_cast<int>(Tenths(code > 0 ? code : pct));
    tl.crownCode = code > 0 && !read_.rows;  // a database's classes are no codes typed
    tl.stat = static_cast<int>(f.Number(kStatus).value_or(kLive));
    tl.clas = static_cast<int>(f.Number(kClass).value_or(20));
    tl.count = f.Number(kCount).value_or(1);
    if (std::optional<double> tpa = f.Number(kTpa)) {
      const std::string count = t.Get(r, kCount);
      // A count of 1 may stand beside tpa. Expand passes over the count of such a line, so another
      // number would be lost without a word.
      if (!count.empty() && tl.count != 1)
        f.Bad(kCount, count,
              "is given with tpa; a line that gives its trees per acre counts one tree");
      tl.hasTpa = true;
      tl.tpa = *tpa;
    }
    tl.plot = t.Get(r, kPlot);
    if (const std::optional<double> plots = f.Number(kPlots)) {
      // The plot count may be repeated on every tree line but has to agree with the first one
      // read, whose line is kept for the message.
      if (s.plots && *s.plots != *plots)
        f.Bad(kPlots, t.Get(r, kPlots),
              "differs from the " + std::to_string(*s.plots) + " plots of the stand on line " +
                  std::to_string(s.plotsLine));
      else if (!s.plots) {
        s.plots = static_cast<int>(*plots);
        s.plotsLine = r.line;
      }
    }
    if (f.ok) s.lines.push_back(tl);
    else s.bad = true;
  });
}

std::optional<Design> Cruise::RowDesign(const Table& t, const CsvRecord& r, RowFields& f) {
  auto real = [&](Field c) -> std::optional<float> {
    if (std::optional<double> v = f.Number(c)) return static_cast<float>(*v);
    return std::nullopt;
  };
  // The signed factor's column decides which of two layouts the table has. Without it the design
  // comes from separate baf, plot_acres and break_dbh columns under the rules of DesignOf.
  if (!t.column[kSignedBaf]) {
    std::string why;
    Field which = kPlotAcres;
    std::optional<Design> d = DesignOf(real(kBaf), real(kPlotAcres), real(kBreakDbh), why, which);
    if (!why.empty()) f.Bad(which, t.Get(r, which), why);
    return d;
  }
  // A database's design: the sign of its factor tells prism from plot.
  const std::optional<float> baf = real(kSignedBaf), inverse = real(kSmallInverse),
                             breakDbh = real(kBreakDbh);
  if (!baf) {
    if (breakDbh || inverse)
      f.Bad(breakDbh ? kBreakDbh : kSmallInverse, t.Get(r, breakDbh ? kBreakDbh : kSmallInverse),
            "is given without " + t.Heading(kSignedBaf) + ", the design of the larger trees");
    return std::nullopt;
  }
  Design d;
  // A positive factor is a prism's, a negative one the inverse of a fixed plot's acres, and zero
  // means counts already per acre. So 20 is BAF 20, and -10 gives -1.0 / -10 = 0.1 acre.
  if (*baf > 0) d.baf = baf;
  else if (*baf < 0) d.acres = static_cast<float>(-1.0 / *baf);
  else d.perAcre = true;
  if (breakDbh && !d.perAcre) {
    if (!inverse) {
      f.Bad(kBreakDbh, t.Get(r, kBreakDbh),
            "is given without " + t.Heading(kSmallInverse) + ", the plot of the smaller trees");
      return std::nullopt;
    }
    // The small plot comes as an inverse as well: 50 means 1 / 50 = 0.02 acre. An inverse without
    // a break DBH has no effect, as nothing then divides small trees from large.
    d.smallAcres = static_cast<float>(1.0 / *inverse);
    d.breakDbh = *breakDbh;
  }
  return d;
}

void Cruise::ReadStands(Table& t) {
  EachRow(t, [&](Stand& s, const CsvRecord& r, RowFields& f) {
    const std::string& id = s.id;
    // The first row stays in place so that the message can name its line, but the stand is
    // refused, since nothing tells which of the two rows is right.
    if (s.row) {
      f.Bad(kStandId, id,
            "appears twice in " + t.file + " (first on " + (read_.rows ? "row " : "line ") +
                std::to_string(s.row->line) + ")");
      s.bad = true;
      return;
    }
    StandRow sr;
    sr.line = r.line;
    sr.property = t.Get(r, kProperty);
    if (HasControlCharacter(sr.property)) f.Bad(kProperty, sr.property, "holds a control character");
    auto whole = [&](Field c, std::optional<int>& into) {
      if (std::optional<double> v = f.Number(c)) into = static_cast<int>(*v);
    };
    auto real = [&](Field c, std::optional<float>& into) {
      if (std::optional<double> v = f.Number(c)) into = static_cast<float>(*v);
    };
    whole(kYear, sr.year);
    whole(kAge, sr.age);
    whole(kSiteGroup, sr.siteGroup);
    whole(kPlantation, sr.plantation);
    whole(kPlots, sr.plots);
    real(kSiteIndex, sr.siteIndex);
    // Relies on the si_ fields standing one after another in the enumeration, in group order:
    // group 3 is read from kSi1 + 2 into si[2].
    for (int g = 1; g <= kGroups; ++g) real(static_cast<Field>(kSi1 + g - 1), sr.si[g - 1]);
    // The site index's species, as a database gives it, names its group.
    if (const std::string v = t.Get(r, kSiteSpecies); !v.empty() && !sr.siteGroup) {
      std::string why;
      if (const int keld = Species(v, why)) sr.siteGroup = GroupOfKeld(sp_, keld);
      else f.Bad(kSiteSpecies, v, why);
    }
    sr.design = RowDesign(t, r, f);
    // Besides the row's own faults this catches surplus fields, for which EachRow cleared `ok`
    // beforehand.
    if (!f.ok) s.bad = true;
    s.row = sr;  // kept when bad too, so that a second row is still told apart
  });
}

void Cruise::Finish() {
  // Leaving before the loop below means that a fault of the whole file lists no single stand as
  // refused; the messages already gathered stay in the result.
  if (res_.wholeFileBad) {
    res_.stands.clear();
    return;
  }
  // Has to come before the loop, because Build writes the header name into the list. Bad stands
  // take names too, so a stand keeps its name whether or not another one is refused.
  NameHeaders();
  // One program serves all the stands in turn. Whatever Build does not set may still hold the
  // figure of the stand before, so a header field added later needs a value there for each stand.
  auto q = std::make_unique<ProgramBox>(sp_);
  for (auto& [id, s] : stands_) {
    if (!s.bad) s.bad = !Build(s, q->p);
    if (s.bad) res_.refused.push_back(id);
  }
  NameStandFiles(res_.stands);
}

// The header holds 8 characters of the stand name: stands whose ids cut to
// one name, in order of their ids, keep apart by "~2", "~3"... at its end.
void Cruise::NameHeaders() {
  std::map<std::string, std::string> taken;  // name -> id
  for (auto& [id, s] : stands_) {
    const std::string natural(TrimRight(CutUtf8(id, 8)));
    std::string name = natural;
    // The id is cut further to make room for the suffix, so the name stays within 8. NORTHRIDGE1
    // becomes NORTHRID; NORTHRIDGE2 finds that taken and becomes NORTHR~2. From ~10 on, one more
    // character of the id gives way.
    for (int n = 2; taken.count(name); ++n) {
      const std::string suffix = "~" + std::to_string(n);
      name = CutUtf8(id, 8 - suffix.size()) + suffix;
    }
    // The names differ only when the natural one was taken, so this lookup finds the id that holds
    // it, which the result then reports as `headerAs`.
    if (name != natural) s.headerAs = taken[natural];
    taken[name] = id;
    s.header = name;
  }
}

bool Cruise::TakeId(const Table& t, const CsvRecord& r, const std::string& id) {
  // Without an id there is no stand to mark bad, so the row is only reported. An id with a control
  // character does get an entry, marked bad, and so turns up among the refused.
  if (id.empty()) {
    read_.Say(t.file, r.line, t.Heading(kStandId), "", "is empty; every row needs a stand id", "");
    return false;
  }
  if (HasControlCharacter(id)) {
    read_.Say(t.file, r.line, t.Heading(kStandId), id, "holds a control character", id);
    StandOf(id).bad = true;
    return false;
  }
  return true;
}

// Fields past the header's columns are a line a column off.
bool Cruise::ExtraFields(const Table& t, const CsvRecord& r, const std::string& id) {
  // Blank fields past the header are let through, as a row may end in spare commas. The first one
  // with text is reported, and the rest are not looked at.
  for (std::size_t k = t.heading.size(); k < r.fields.size(); ++k)
    if (!Trim(r.fields[k]).empty()) {
      read_.Say(t.file, r.line, "", Trim(r.fields[k]),
                "stands past the " + std::to_string(t.heading.size()) + " columns of the header", id);
      return false;
    }
  return true;
}

// Makes the entry on first mention from either table. A stand that only the stand table names
// therefore exists without lines, and Build refuses it for having no trees.
Cruise::Stand& Cruise::StandOf(const std::string& id) {
  Stand& s = stands_[id];
  s.id = id;
  return s;
}

void Cruise::Refuse(const Stand& s, const std::string& column, const std::string& value,
                    const std::string& rule, int line, const std::string& file) {
  // The message goes to the place where the user can mend the fault: the file and line passed in,
  // else the stand's own row, else its first tree line. In the last case `column` and `value` give
  // way to the stand and its id. A `line` passed without a `file` has no effect.
  if (!file.empty()) read_.Say(file, line, column, value, rule, s.id);
  else if (s.row) read_.Say(standsName_, s.row->line, column, value, rule, s.id);
  else read_.Say(treesName_, s.lines.empty() ? 0 : s.lines.front().line, "stand", s.id, rule, s.id);
}

// The figure of the stand's row, else the default; a message naming it
// when neither gives it.
template <typename T>
bool Cruise::Needed(const Stand& s, const std::optional<T>& own, const std::optional<T>& dflt,
                    const char* column, const char* flag, T& v) {
  // On failure `v` keeps the caller's starting value, so Build has to look at `ok` before it
  // trusts the figure.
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

// What most often makes a stand of a misread cruise: plots miscounted, a
// wrong factor, a column that was never read.
std::string Cruise::LikelyCauses(const Stand& s, const Design& design, long long plots) const {
  std::string counted = std::to_string(plots) + ", ";
  // These branches follow the order in which Build picks the plot count, and have to change with
  // it, or the message would name the wrong source.
  if (s.row && s.row->plots) counted += "from " + standsName_ + "'s plots";
  else if (s.plots) counted += "from " + treesName_ + "'s plots";
  else if (!plotHeading_.empty()) counted += "the distinct values of column " + plotHeading_;
  else counted += "as " + treesName_ + " has no plot column";
  const bool allGiven = std::all_of(s.lines.begin(), s.lines.end(), [](const TreeLine& l) { return l.hasTpa; });
  const bool anyGiven = std::any_of(s.lines.begin(), s.lines.end(), [](const TreeLine& l) { return l.hasTpa; });
  std::string factor = allGiven ? "trees per acre as given" : design.Said();
  if (anyGiven && !allGiven) factor += ", and trees per acre as given";
  return "likely causes: the plots counted (" + counted + "), the factor used (" + factor +
         "), the columns not read (" + (notRead_.empty() ? "none" : Joined(notRead_)) + ")";
}

bool Cruise::Build(Stand& s, Program& p) {
  // Faults in the stand's figures are gathered in `ok`, so that one run tells them all. From the
  // expansion on, the first fault ends the work, because each step uses the result of the one
  // before. `res_.stands` grows only at the very end, so a refused stand leaves no half-made
  // entry.
  if (s.lines.empty()) {
    Refuse(s, "stand", s.id, "has no trees in " + treesName_);
    return false;
  }
  const StandRow none;
  const StandRow& row = s.row ? *s.row : none;
  int year = 0, age = 0, group = 0;
  float site = 0;
  // A database names the columns its own way, the site group by its species.
  const bool db = read_.rows;
  bool ok = Needed(s, row.year, d_.year, db ? "inv_year" : "year", "--year", year);
  // `&& ok` comes last on purpose: put first, it would skip the call after an earlier failure, and
  // the user would hear of one missing figure at a time.
  ok = Needed(s, row.age, d_.age, "age", "--age", age) && ok;
  ok = Needed(s, row.siteGroup, d_.siteGroup, db ? "site_species" : "site_group", "--site-group", group) && ok;
  // The site-index group's own figure: site_index, or its si_ column.
  std::optional<float> ownSite = row.siteIndex;
  // `group` is still 0 when none was found, and the test keeps the index from going to -1. A si_
  // figure of 0 counts as not given, so the default can still step in.
  if (group > 0 && !ownSite && row.si[group - 1] && *row.si[group - 1] > 0)
    ownSite = row.si[group - 1];
  // Both columns may be filled if they agree. For group 2, site_index 110 with si_2 105 is
  // refused, as nothing says which one holds.
  if (group > 0 && row.siteIndex && row.si[group - 1] && *row.si[group - 1] > 0 &&
      *row.si[group - 1] != *row.siteIndex) {
    Refuse(s, "si_" + std::to_string(group), Shown(*row.si[group - 1], 1),
           "differs from site_index " + Shown(*row.siteIndex, 1) + " of the site-index group");
    ok = false;
  }
  ok = Needed(s, ownSite, d_.siteIndex, "site_index", "--site-index", site) && ok;
  // Tested only while `ok` holds: a missing site index is still 0 here and would be reported a
  // second time as out of range.
  if (ok && (site < 10 || site > 250)) {
    Refuse(s, "site_index", Shown(site, 1), "is not a site index of 10 to 250 feet");
    ok = false;
  }
  // The cruise design: the stand's own, else the command line's.
  const Design design = row.design ? *row.design : defaultDesign_.value_or(Design{});
  // Only lines that name a plot count here, and a plot named on many lines counts once.
  std::set<std::string> plotsSeen;
  for (const TreeLine& tl : s.lines)
    if (!tl.plot.empty()) plotsSeen.insert(tl.plot);
  if (row.plots && s.plots && *row.plots != *s.plots) {
    Refuse(s, "plots", std::to_string(*row.plots),
           "differs from the " + std::to_string(*s.plots) + " plots of " + treesName_ + ", line " +
               std::to_string(s.plotsLine));
    ok = false;
  }
  const std::optional<int> given = row.plots ? row.plots : s.plots;
  // The stated count wins over the plots the trees name, since a plot without trees appears on no
  // tree line: 10 stated and 8 named gives 10. With neither, the floor of 1 keeps Expand from
  // dividing by zero.
  const long long plots = given ? *given : std::max<long long>(1, plotsSeen.size());
  if (given && plotsSeen.size() > static_cast<std::size_t>(*given)) {
    if (row.plots)
      Refuse(s, "plots", std::to_string(*given),
             "is less than the " + std::to_string(plotsSeen.size()) + " plots the stand's trees name");
    else
      Refuse(s, "plots", std::to_string(*given),
             "is less than the " + std::to_string(plotsSeen.size()) + " plots the stand's trees name",
             s.plotsLine, treesName_);
    ok = false;
  }
  // Lines that give their own trees per acre need no design, so a stand made up of them passes
  // without one. The loop stops at the first line in want, for one message per stand.
  for (const TreeLine& tl : s.lines)
    if (!tl.hasTpa && !design.Given()) {
      Refuse(s, read_.rows ? "" : "tpa", "",
             read_.rows ? "stand " + Printable(s.id) + " has no basal_area_factor in " + standsName_ +
                              " to expand its tally, and no default is given (--baf or --plot-acres)"
                        : "is empty, and stand " + Printable(s.id) +
                              " has neither baf nor plot_acres to expand its tally (" + standsName_ +
                              ", --baf or --plot-acres)",
             tl.line, treesName_);
      ok = false;
      break;
    }
  // Crowns typed as fractions of 0.5 and more (0.6 for 60 %) pass for
  // codes one by one; no stand's crowns are all below 10 %. (Such crowns
  // are taken in percent, in crown_pct.)
  const bool anyCode = std::any_of(s.lines.begin(), s.lines.end(), [](const TreeLine& l) { return l.crownCode; });
  // `cr10` is the code times ten, so a typed 0.6 is held as 6 and a 1.0 as 10. One crown of 10 or
  // more is enough to take the column as codes.
  if (anyCode && std::none_of(s.lines.begin(), s.lines.end(), [](const TreeLine& l) { return l.crownCode && l.cr10 >= 10; })) {
    Refuse(s, "stand", s.id,
           "has no crown ratio of 1.0 (10 %) or more in " + crownHeading_ +
               ": fractions, not codes? give the code in tenths (4.5 for 0.45), or the percent in a column crown_pct",
           s.lines.front().line, treesName_);
    ok = false;
  }
  if (!ok) return false;

  // Expansion, then one record per species, DBH, crown, status and class.
  const Combined combined = Expand(s.lines, design, plots);
  ImportedStand out;
  for (const auto& [key, r] : combined)
    if (Standing(r.stat)) {
      out.tallyTpa += static_cast<float>(r.tpa);
      // The tree's DBH cancels out for a prism: with BAF 10 on 5 plots each tallied tree adds 10 /
      // 5 = 2 sq ft, whatever its size. These sums are taken before merging and rounding, from
      // standing trees alone.
      out.tallyBa += static_cast<float>(r.tpa * r.dbh * r.dbh * kBAFactor);
    }
  // A stand no forest holds is a misread cruise, never a tree list.
  const bool tooDense = out.tallyBa > d_.maxBasalArea, tooMany = out.tallyTpa > d_.maxTrees;
  if (tooDense || tooMany) {
    std::string more;
    if (tooDense) more = "the " + Shortest(d_.maxBasalArea) + " sq ft (--max-basal-area)";
    if (tooMany) more += (more.empty() ? "the " : " or the ") + Shortest(d_.maxTrees) + " trees (--max-trees)";
    Refuse(s, "stand", s.id,
           "expands to " + Shown(out.tallyBa, 1) + " sq ft of basal area and " + Shown(out.tallyTpa, 1) +
               " trees per acre, more than " + more + " a stand may hold per acre; " +
               LikelyCauses(s, design, plots),
           s.lines.front().line, treesName_);
    return false;
  }
  // Counted before FitRecords may merge, so that the difference at the end tells how many records
  // merging saved.
  const int before = static_cast<int>(combined.size());
  int inches = 0;
  const std::vector<Record> recs = FitRecords(combined, inches);
  if (static_cast<int>(recs.size()) > kMaxTrees) {
    Refuse(s, "stand", s.id,
           "has " + std::to_string(before) + " records, and still " + std::to_string(recs.size()) +
               " when merged in two-inch DBH classes; a tree list holds " + std::to_string(kMaxTrees),
           s.lines.front().line, treesName_);
    return false;
  }
  // WriteRecords lifts a record to at least 0.1 trees per acre, so a smaller one has to be stopped
  // here or the stand would gain trees. The test follows merging, where small records may have
  // joined into one that is large enough.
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
  h.stand = s.header;
  h.siteGroup = group;
  h.plantation = row.plantation.value_or(0);
  h.fileName = s.id;
  h.year = year;
  h.age = age;
  p.st.year = year;
  p.st.age = age;
  for (int g = 1; g <= kGroups; ++g) p.st.SITE[g - 1] = row.si[g - 1].value_or(0);
  // Must follow the loop, which puts 0 in this place when the row has no si_ figure for the group.
  // `site` may have come from site_index or the default instead.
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
  out.id = s.id;
  out.text = text;
  // The read-back went into the same `p`, so the count and the totals below come from the rounded
  // records of the text, while `tallyTpa` and `tallyBa` keep the unrounded sums.
  out.records = p.trees.NUMTRS;
  out.merged = before - out.records;
  out.mergeInches = inches;
  out.tpa = p.st.totalTPA;
  out.ba = p.st.BATOT;
  out.qmd = QuadraticMeanDiameter(out.tpa, out.ba);
  out.header = s.header;
  out.headerAs = s.headerAs;
  out.property = Trim(h.property);
  out.year = year;
  // Spread between plots cannot be worked out from a single one, so statistics are asked for from
  // two plots up.
  if (plots >= 2) out.cruise = PlotStatistics(p, s.lines, design, plots, d_.boardFootRule, out.noCruise);
  res_.stands.push_back(std::move(out));
  return true;
}

}  // namespace importing

namespace {

// "TREES.CSV, line 7" or "forest.db, FVS_TreeInit, row 7"; lines of a group.
std::string Place(const ImportMessage& m, const std::vector<int>& lines) {
  std::string s = m.file;
  const char* unit = m.row ? "row" : "line";
  // A line of 0 means the message has no line, and the file stands alone. Several lines are listed
  // up to five: seven of them give "7 lines (3, 4, 5, 6, 7, ...)".
  if (lines.size() == 1 && lines[0] > 0) s += std::string(", ") + unit + " " + std::to_string(lines[0]);
  if (lines.size() > 1) {
    s += ", " + std::to_string(lines.size()) + " " + unit + "s (";
    for (std::size_t k = 0; k < lines.size() && k < 5; ++k)
      s += (k ? ", " : "") + std::to_string(lines[k]);
    s += lines.size() > 5 ? ", ...)" : ")";
  }
  return s;
}

// Headings, names of a database's tables and SQLite's own words (which
// quote the file's schema) reach the terminal escaped, as values do.
std::string Said(const ImportMessage& m, const std::vector<int>& lines) {
  std::string s = Place(m, lines);
  const std::string column = Escaped(m.column), rule = Escaped(m.rule);
  // With no value to quote, the column becomes the subject of the rule, as in "column age is empty
  // ...". Rules therefore have to be worded to read on from a column or a quoted value.
  if (m.value.empty()) return s + ": " + (column.empty() ? "" : "column " + column + " ") + rule;
  if (!column.empty()) s += ", column " + column;
  return s + ": \"" + Printable(m.value) + "\" " + rule;
}

}  // namespace

std::string ImportMessage::Text() const { return Said(*this, {line}); }

std::vector<std::string> GroupedMessages(const std::vector<ImportMessage>& messages) {
  struct Group {
    const ImportMessage* first;
    std::vector<int> lines;
  };
  std::vector<Group> groups;
  std::map<std::tuple<std::string, std::string, std::string, std::string, bool>, std::size_t> at;
  for (const ImportMessage& m : messages) {
    auto key = std::make_tuple(m.file, m.column, m.value, m.rule, m.row);
    auto [it, fresh] = at.emplace(key, groups.size());
    // A message without a line opens a group of its own even when its key is known, as there is no
    // line number to add to a list.
    if (fresh || m.line == 0) {
      it->second = groups.size();
      groups.push_back({&m, {}});
    }
    groups[it->second].lines.push_back(m.line);
  }
  std::vector<std::string> out;
  for (const Group& g : groups) out.push_back(Said(*g.first, g.lines));
  return out;
}

ImportResult ReadCruise(const SpeciesTable& sp, const std::string& treesCsv,
                        const std::string& standsCsv, const ImportDefaults& d,
                        const std::string& treesName, const std::string& standsName) {
  using namespace importing;
  ImportResult res;
  // The reader fills `res` through a reference, so `res` has to be made first and outlive it.
  Cruise c(sp, d, res, treesName, standsName);
  Table trees, stands;
  trees.file = treesName;
  stands.file = standsName;
  // A tree table that does not open does not keep the stand table from being read, so faults in
  // both are told in one run. Finish has to wait for both, as Build draws on lines and rows
  // together.
  if (c.Read().Open(trees, treesCsv, TreeColumns(), "tree")) c.ReadTrees(trees);
  if (!standsCsv.empty() && c.Read().Open(stands, standsCsv, StandColumns(), "stand"))
    c.ReadStands(stands);
  c.Finish();
  std::sort(res.refused.begin(), res.refused.end());
  return res;
}

}  // namespace vando
