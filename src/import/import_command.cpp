#include "import/import_command.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "import/import.h"
#include "import/import_fields.h"
#include "stand/atomic_file.h"
#include "stand/file_names.h"
#include "stand/quiet_program.h"
#include "stand/species_file.h"

namespace vando {
namespace fs = std::filesystem;

namespace {

constexpr int kShownMessages = 20;

constexpr std::string_view kUsage =
    "Usage: vando import TREES.CSV [--stands STANDS.CSV] [--out DIR] [--species FILE]\n"
    "                    [--force] [--year N] [--age N] [--site-group N]\n"
    "                    [--site-index X] [--baf X | --plot-acres X]\n"
    "Writes one tree-list file per stand of TREES.CSV (one row per tallied tree:\n"
    "stand, species, dbh, and optional plot, count, tpa, crown_ratio, status,\n"
    "class) into DIR, named after the stand id. STANDS.CSV gives, one row per\n"
    "stand: stand, and optional property, year, age, site_group, site_index,\n"
    "si_1..si_31, plantation, plots, baf, plot_acres.\n"
    "\n"
    "  --stands FILE     the stands' figures and cruise design\n"
    "  --out DIR         folder for the tree lists (default: the current one)\n"
    "  --species FILE    species table (default: ROVOZED.DAT here, else the\n"
    "                    installed one)\n"
    "  --force           replace tree lists that exist\n"
    "  --year N, --age N, --site-group N, --site-index X\n"
    "                    figures of stands that STANDS.CSV does not give\n"
    "  --baf X           prism basal-area factor (sq ft per acre per tree)\n"
    "  --plot-acres X    fixed plot area in acres\n"
    "\n"
    "Exit status: 0 every stand written, 1 some stands refused or not written,\n"
    "2 a bad command line or a file that is wrong as a whole.\n";

struct Options {
  std::string trees, stands, species;
  fs::path out = ".";
  bool force = false;
  ImportDefaults d;
};

// Returns -1 to go on, else the exit status.
int ParseArgs(int argc, const char* const* argv, Options& o, std::ostream& out,
              std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "vando import: " << why << ". Try 'vando import --help'.\n";
    return kImportBadCall;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], value;
    bool inlineValue = false;
    if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
      value = a.substr(a.find('=') + 1);
      a = a.substr(0, a.find('='));
      inlineValue = true;
    }
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return kImportAllWritten;
    }
    if (a == "--force") {
      if (inlineValue) return usage("--force takes no value");
      o.force = true;
      continue;
    }
    static const char* const kValued[] = {"--stands", "--out", "--species", "--year", "--age",
                                          "--site-group", "--site-index", "--baf", "--plot-acres"};
    if (std::find_if(std::begin(kValued), std::end(kValued),
                     [&](const char* f) { return a == f; }) == std::end(kValued)) {
      if (a.rfind("-", 0) == 0 && a.size() > 1) return usage("unknown option '" + a + "'");
      if (!o.trees.empty()) return usage("one TREES.CSV only, not also '" + a + "'");
      o.trees = a;
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) return usage(a + " needs a value");
      value = argv[++i];
    }
    double v = 0;
    auto whole = [&](long long lo, long long hi, std::optional<int>& into) {
      if (!ParseImportNumber(value, v) || v != static_cast<long long>(v) || v < lo || v > hi)
        return usage(a + " '" + value + "' is not a whole number " + std::to_string(lo) + " to " +
                     std::to_string(hi));
      into = static_cast<int>(v);
      return -1;
    };
    auto real = [&](double lo, double hi, const char* what, std::optional<float>& into) {
      if (!ParseImportNumber(value, v) || v < lo || v > hi)
        return usage(a + " '" + value + "' is not " + what);
      into = static_cast<float>(v);
      return -1;
    };
    int rc = -1;
    if (a == "--stands") o.stands = value;
    else if (a == "--out") o.out = value;
    else if (a == "--species") o.species = value;
    else if (a == "--year") rc = whole(0, 99999, o.d.year);
    else if (a == "--age") rc = whole(0, 9999, o.d.age);
    else if (a == "--site-group") rc = whole(1, 31, o.d.siteGroup);
    else if (a == "--site-index") rc = real(10, 250, "a site index of 10 to 250 feet", o.d.siteIndex);
    else if (a == "--baf") rc = real(0.01, 1000, "a basal-area factor above 0 and at most 1000", o.d.baf);
    else if (a == "--plot-acres")
      rc = real(0.0001, 1000, "a plot area above 0 and at most 1000 acres", o.d.plotAcres);
    if (rc >= 0) return rc;
    if (value.empty()) return usage(a + " needs a value");
  }
  if (o.trees.empty()) return usage("no TREES.CSV given");
  if (o.d.baf && o.d.plotAcres) return usage("--baf and --plot-acres: a cruise is one or the other");
  return -1;
}

// The whole file, or an error text.
bool ReadWhole(const std::string& name, std::string& text, std::string& why) {
  std::error_code ec;
  if (!fs::exists(name, ec)) {
    why = "does not exist";
    return false;
  }
  if (const std::string kind = NotAPlainFileLower(name); !kind.empty()) {
    why = "is " + kind + ", not a CSV file";
    return false;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) {
    why = "cannot be read";
    return false;
  }
  text = s.str();
  return true;
}

// A species table read by the program's own reader; its fatal messages are
// passed on.
bool LoadSpecies(const fs::path& file, SpeciesTable& sp, std::string& why) {
  auto q = std::make_unique<QuietProgram>();
  try {
    LoadSpeciesTableFile(q->p, file, nullptr);
  } catch (const ProgramExit&) {
    why = q->Said();
    return false;
  }
  sp = q->p.sp;
  return true;
}

// A figure right-aligned in w columns, with at least one blank before it
// however wide it grows; w 0 gives the figure alone.
std::string Fixed(float v, int w, int d) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(d) << std::setw(std::max(w - 1, 0)) << v;
  return (w > 0 ? " " : "") + s.str();
}

// A stand id as the summary shows it: escaped, in `width` columns.
std::string IdShown(const std::string& id, std::size_t width) {
  bool cut = false;
  std::string shown = importing::Escaped(id, width, &cut);
  if (cut) shown = importing::Escaped(id, width - 1) + "~";
  return shown + std::string(width - importing::ShownWidth(shown), ' ');
}

}  // namespace

int RunImport(int argc, const char* const* argv, const fs::path& data, std::ostream& out,
              std::ostream& err) {
  Options o;
  if (int rc = ParseArgs(argc, argv, o, out, err); rc >= 0) return rc;

  std::error_code ec;
  fs::path speciesFile = o.species;
  if (speciesFile.empty()) {
    speciesFile = "ROVOZED.DAT";
    if (!fs::exists(speciesFile, ec) && !data.empty()) speciesFile = data / "ROVOZED.DAT";
  }
  auto sp = std::make_unique<SpeciesTable>();
  std::string why;
  if (!LoadSpecies(speciesFile, *sp, why)) {
    err << "vando import: the species table " << speciesFile.string() << " cannot be read: " << why
        << "\n";
    return kImportBadCall;
  }
  std::string trees, stands;
  if (!ReadWhole(o.trees, trees, why)) {
    err << "vando import: " << o.trees << " " << why << ".\n";
    return kImportBadCall;
  }
  if (!o.stands.empty() && !ReadWhole(o.stands, stands, why)) {
    err << "vando import: " << o.stands << " " << why << ".\n";
    return kImportBadCall;
  }
  if (!o.stands.empty() && stands.empty()) {
    err << "vando import: " << o.stands << ": the file is empty; it needs a header line and a row per stand.\n";
    return kImportBadCall;
  }
  const fs::path treesName = fs::path(o.trees).filename();
  const fs::path standsName = fs::path(o.stands).filename();
  ImportResult res = ReadCruise(*sp, trees, stands, o.d, treesName.string(),
                                o.stands.empty() ? "STANDS.CSV" : standsName.string());

  // Refusals first, so the summary closes the output.
  std::vector<std::string> problems;
  for (const ImportMessage& m : res.messages) problems.push_back(m.Text());
  if (!res.wholeFileBad && !res.stands.empty() && !fs::is_directory(o.out, ec)) {
    fs::create_directories(o.out, ec);
    if (ec) {
      err << "vando import: the folder " << o.out.string() << " cannot be made: " << ec.message()
          << ".\n";
      return kImportBadCall;
    }
  }
  struct Written {
    const ImportedStand* s;
    std::string file;  // empty when not written
  };
  std::vector<Written> done;
  for (const ImportedStand& s : res.stands) {
    const fs::path target = o.out / s.fileName;
    const std::string shown = target.lexically_normal().string();
    const std::string kind = NotAPlainFileLower(target);
    const bool exists = fs::exists(fs::symlink_status(target, ec));
    if (!kind.empty()) {
      problems.push_back(shown + " is " + kind + "; stand " + importing::Escaped(s.id) +
                         " is not written");
    } else if (exists && !o.force) {
      problems.push_back(shown + " exists and is not replaced (--force replaces it); stand " +
                         importing::Escaped(s.id) + " is not written");
    } else if (int e = WriteFileAtomically(target, s.text); e != 0) {
      problems.push_back(shown + " cannot be written: " + std::strerror(e) + "; stand " +
                         importing::Escaped(s.id) + " is not written");
    } else {
      done.push_back({&s, shown});
      continue;
    }
    done.push_back({&s, ""});
  }
  for (std::size_t k = 0; k < problems.size() && k < kShownMessages; ++k)
    err << problems[k] << "\n";
  if (problems.size() > kShownMessages)
    err << "... and " << problems.size() - kShownMessages << " more messages.\n";
  if (res.wholeFileBad) {
    err << "vando import: nothing written.\n";
    return kImportBadCall;
  }

  std::size_t width = 5;
  auto widen = [&](const std::string& id) {
    width = std::max(width, importing::ShownWidth(importing::Escaped(id)));
  };
  for (const ImportedStand& s : res.stands) widen(s.id);
  for (const std::string& id : res.refused) widen(id);
  width = std::min<std::size_t>(width, 24);
  auto idColumn = [&](const std::string& id) { return IdShown(id, width); };
  int written = 0;
  if (!done.empty() || !res.refused.empty()) {
    out << idColumn("Stand") << "  Records      TPA       BA    QMD  File\n";
    // Stands in order of their ids, the refused among them.
    std::vector<std::pair<std::string, const Written*>> rows;
    for (const Written& w : done) rows.push_back({w.s->id, &w});
    for (const std::string& id : res.refused) rows.push_back({id, nullptr});
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, w] : rows) {
      out << idColumn(id);
      if (!w) {
        out << "  refused\n";
        continue;
      }
      const ImportedStand& s = *w->s;
      out << std::setw(9) << s.records << Fixed(s.tpa, 9, 1) << Fixed(s.ba, 9, 1)
          << Fixed(s.qmd, 7, 1) << "  " << (w->file.empty() ? "not written" : w->file) << "\n";
      if (!w->file.empty()) ++written;
    }
    out << "(TPA trees per acre, BA basal area in sq ft per acre, QMD quadratic mean DBH in\n"
           "inches, of the standing trees)\n";
  }
  for (const Written& w : done) {
    const ImportedStand& s = *w.s;
    if (!s.sameNameAs.empty())
      out << "Stand " << importing::Escaped(s.id) << ": file " << s.fileName << ", since stand "
          << importing::Escaped(s.sameNameAs) << " has the name its id gives.\n";
    if (s.merged > 0) {
      const bool kept = std::fabs(s.tpa - s.tallyTpa) <= 0.1f && std::fabs(s.ba - s.tallyBa) <= 0.1f;
      out << "Stand " << importing::Escaped(s.id) << ": " << s.records + s.merged << " records merged into "
          << s.records << " in " << (s.mergeInches == 1 ? "one" : "two")
          << "-inch DBH classes to fit " << kMaxTrees << "; ";
      if (kept)
        out << "basal area and trees per acre unchanged.\n";
      else
        out << "trees per acre " << Fixed(s.tpa, 0, 1) << " (tally " << Fixed(s.tallyTpa, 0, 1)
            << "), basal area " << Fixed(s.ba, 0, 1) << " (tally " << Fixed(s.tallyBa, 0, 1)
            << ").\n";
    }
  }
  const std::size_t total = res.stands.size() + res.refused.size();
  out << written << " of " << total << " stand" << (total == 1 ? "" : "s") << " written.\n";
  return problems.empty() && written == static_cast<int>(total) ? kImportAllWritten
                                                                  : kImportSomeRefused;
}

}  // namespace vando
