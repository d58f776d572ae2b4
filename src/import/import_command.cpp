/*
 * Turns a cruise's CSV tables or an inventory database into tree-list files, with a summary on one
 * stream and refusals on another. RunImport reads the command line into Options, loads the species
 * table and then the species names, since aliases are read against that table, and hands both to
 * the reader. The ImportResult it gets back must outlive what follows, because the written stands,
 * the cruise rows and the summary rows point into it. Input that is wrong as a whole ends the run
 * before a file is written, while a single stand's failure is collected and lowers the exit status
 * at the end.
 */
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

#include "import/columns.h"
#include "import/import.h"
#include "import/import_fields.h"
#include "import/species_lookup.h"
#include "reports/csv.h"
#include "stand/atomic_file.h"
#include "stand/file_names.h"
#include "stand/quiet_program.h"
#include "stand/species_file.h"
#include "text/format.h"

namespace vando {
namespace fs = std::filesystem;

namespace {


// --help prints this text and then ColumnNames(), which opens with a blank line of its own. An
// option added to ParseArgs needs its line here too.
constexpr std::string_view kUsage =
    "Usage: vando import TREES.CSV [--stands STANDS.CSV] [options]\n"
    "       vando import --database FILE.db [--tables plot|cond] [options]\n"
    "Writes one tree-list file per stand into DIR, named after the stand id, and\n"
    "CRUISE.CSV, the cruise statistics of stands of two or more plots. TREES.CSV\n"
    "has one row per tallied tree: stand, species, dbh, and optional plot, plots,\n"
    "count, tpa, crown_ratio or crown_pct, status, class. STANDS.CSV gives, one\n"
    "row per stand: stand, and optional property, year, age, site_group,\n"
    "site_index, si_1..si_31, plantation, plots, and baf, plot_acres or, nested,\n"
    "both with break_dbh. FILE.db holds the tables FVS_StandInit and FVS_TreeInit\n"
    "(or their _Plot or _Cond tables) of the national inventory's FVS-ready\n"
    "downloads; it is opened read-only.\n"
    "\n"
    "  --stands FILE        the stands' figures and cruise design\n"
    "  --database FILE      an inventory database instead of the CSV files\n"
    "  --tables plot|cond   FVS_StandInit_Plot/_Cond and FVS_TreeInit_Plot/_Cond\n"
    "  --out DIR            folder for the tree lists (default: the current one)\n"
    "  --species FILE       species table (default: ROVOZED.DAT here, else the\n"
    "                       installed one)\n"
    "  --species-names FILE your own species names (columns name, code), beside\n"
    "                       SPECIES-NAMES.CSV (here, else the installed one)\n"
    "  --force              replace tree lists and CRUISE.CSV that exist\n"
    "  --year N, --age N, --site-group N, --site-index X\n"
    "                       figures of stands that STANDS.CSV does not give\n"
    "  --baf X              prism basal-area factor (sq ft per acre per tree)\n"
    "  --plot-acres X       fixed plot area in acres\n"
    "  --break-dbh X        nested: trees below X inches on the fixed plot, the\n"
    "                       others by the prism (with --baf and --plot-acres)\n"
    "  --max-basal-area X   refuse a stand of more sq ft per acre (default 250)\n"
    "  --max-trees X        refuse a stand of more trees per acre (default 5000)\n"
    "\n"
    "Exit status: 0 every stand written, 1 some stands refused or not written,\n"
    "2 a bad command line or a file that is wrong as a whole.\n";

// The other names of each column, as --help lists them.
std::string ColumnNames() {
  std::string out = "\nOther names of the columns (case, blanks, '_' and '-' do not count):\n";
  // The names come from the import's column tables, not from text typed here, so an alias added
  // there shows up in the help by itself.
  auto list = [&](const char* file, const std::vector<importing::Column>& columns) {
    out += std::string(file) + "\n";
    for (const importing::Column& c : columns) {
      if (c.aliases.empty()) continue;
      // Names are padded to 13 characters so that the aliases line up: "plots" gets 8 blanks. A
      // name of 13 or more gets one blank, and the test keeps the unsigned subtraction from
      // wrapping.
      std::string line = "  " + c.name + std::string(c.name.size() < 13 ? 13 - c.name.size() : 1, ' ');
      for (std::size_t k = 0; k < c.aliases.size(); ++k) line += (k ? ", " : "") + c.aliases[k];
      out += line + "\n";
    }
  };
  list("TREES.CSV", importing::TreeColumns());
  list("STANDS.CSV", importing::StandColumns());
  return out +
         "Species: a KELD code, an alpha code, a PLANTS symbol or a common name of\n"
         "SPECIES-NAMES.CSV, a name of the species table or its first 3 or more letters.\n"
         "Status: 1 or L live, 2 or C cut, 3 or D dead, 6 to 9 marked. Class: 20 or A\n"
         "acceptable, 30 or U undesirable, 40 or C cull. Crown: crown_ratio the code in\n"
         "tenths (4.5), crown_pct the percent (45).\n";
}

// What the command line asked for. An empty string means the option was not given, which is why
// ParseArgs refuses empty values. RunImport completes `d` later with the board-foot rule and the
// species names.
struct Options {
  std::string trees, stands, species, names, database;
  InventoryTables tables = InventoryTables::Stand;
  fs::path out = ".";
  bool force = false;
  ImportDefaults d;
};

// Returns -1 to go on, else the exit status.
int ParseArgs(int argc, const char* const* argv, Options& o, std::ostream& out,
              std::ostream& err) {
  // Says the reason and yields the exit status, so a check can report and leave in one return
  // statement. The reasons carry no full stop, as it is added here.
  auto usage = [&](const std::string& why) {
    err << "vando import: " << why << ". Try 'vando import --help'.\n";
    return kImportBadCall;
  };
  bool tablesGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], value;
    bool inlineValue = false;
    // Splits "--baf=20" at the first '=' into "--baf" and "20"; a later '=' stays in the value. An
    // argument without the leading "--" is left whole, so a file name may hold a '='.
    if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
      value = a.substr(a.find('=') + 1);
      a = a.substr(0, a.find('='));
      inlineValue = true;
    }
    // Acts as soon as it is reached: what stands after --help is not looked at, but a mistake
    // before it has already ended the call.
    if (a == "--help" || a == "-h") {
      out << kUsage << ColumnNames();
      return kImportAllWritten;
    }
    if (a == "--force") {
      if (inlineValue) return usage("--force takes no value");
      o.force = true;
      continue;
    }
    // The options that take a value. Keep this list in step with the chain below: an option
    // missing here is refused as unknown before the chain sees it, and one listed here without a
    // branch ends in SetImportDefault's refusal.
    static const char* const kValued[] = {
        "--stands",     "--out",        "--species", "--species-names", "--database",
        "--tables",     "--year",       "--age",     "--site-group",    "--site-index",
        "--baf",        "--plot-acres", "--break-dbh", "--max-basal-area", "--max-trees"};
    if (std::find_if(std::begin(kValued), std::end(kValued),
                     [&](const char* f) { return a == f; }) == std::end(kValued)) {
      // A lone "-" passes this test and is taken as the name of the trees file.
      if (a.rfind("-", 0) == 0 && a.size() > 1) return usage("unknown option '" + a + "'");
      if (!o.trees.empty()) return usage("one TREES.CSV only, not also '" + a + "'");
      o.trees = a;
      continue;
    }
    // The next argument is the value whatever it looks like, so "--age -5" is refused for its
    // range and not as an unknown option.
    if (!inlineValue) {
      if (i + 1 >= argc) return usage(a + " needs a value");
      value = argv[++i];
    }
    // An option given twice keeps its last value. Names without a branch of their own are figures,
    // which SetImportDefault parses and checks.
    if (a == "--stands") o.stands = value;
    else if (a == "--out") o.out = value;
    else if (a == "--species") o.species = value;
    else if (a == "--species-names") o.names = value;
    else if (a == "--database") o.database = value;
    else if (a == "--tables") {
      // Remembered apart from o.tables, whose default is the same as an explicit "--tables stand";
      // the check after the loop could not tell them apart.
      tablesGiven = true;
      if (value == "plot") o.tables = InventoryTables::Plot;
      else if (value == "cond") o.tables = InventoryTables::Cond;
      else if (value == "stand") o.tables = InventoryTables::Stand;
      else return usage("--tables '" + value + "' is not plot, cond or stand");
    } else if (const std::string why = SetImportDefault(a, value, o.d); !why.empty()) {
      return usage(why);
    }
    // Stops "--out=" and an empty argument alike. Without this, "--database=" would pass for an
    // option that was never given.
    if (value.empty()) return usage(a + " needs a value");
  }
  // Rules between options wait until the loop is done, since the options may come in any order.
  if (o.database.empty() && o.trees.empty()) return usage("no TREES.CSV given");
  if (!o.database.empty() && !o.trees.empty())
    return usage("--database and TREES.CSV: the trees come from one or the other");
  if (!o.database.empty() && !o.stands.empty())
    return usage("--stands with --database: the database holds the stands");
  if (tablesGiven && o.database.empty()) return usage("--tables is for --database");
  // The three design options allow four cases: none of them, --baf alone, --plot-acres alone, or
  // all three for a nested cruise. This check and the next refuse the rest.
  if (o.d.breakDbh && (!o.d.baf || !o.d.plotAcres))
    return usage("--break-dbh needs --baf (the larger trees) and --plot-acres (the smaller)");
  if (o.d.baf && o.d.plotAcres && !o.d.breakDbh)
    return usage("--baf and --plot-acres: a cruise is one or the other, or nested with --break-dbh");
  return -1;
}

}  // namespace

// Sets the one figure that option `a` names, and returns an empty string or the reason for
// refusing it. On a refusal `d` keeps what it had. The reason starts with the option and its value
// and has no full stop, to suit the caller's sentence.
std::string SetImportDefault(const std::string& a, const std::string& value, ImportDefaults& d) {
  double v = 0;
  // Whole numbers are parsed as doubles and compared with their truncated value, so "40.0" is
  // taken as 40 and "40.5" is refused. Both limits belong to the range, and all ranges used below
  // fit an int.
  auto whole = [&](long long lo, long long hi, std::optional<int>& into) -> std::string {
    if (!ParseImportNumber(value, v) || v != static_cast<long long>(v) || v < lo || v > hi)
      return a + " '" + value + "' is not a whole number " + std::to_string(lo) + " to " + std::to_string(hi);
    into = static_cast<int>(v);
    return "";
  };
  // Both limits belong to the range and are tested in double, before the value is narrowed to
  // float. `what` ends the sentence "... is not", so it has to state the same limits as the
  // numbers passed with it.
  auto real = [&](double lo, double hi, const char* what, std::optional<float>& into) -> std::string {
    if (!ParseImportNumber(value, v) || v < lo || v > hi) return a + " '" + value + "' is not " + what;
    into = static_cast<float>(v);
    return "";
  };
  if (a == "--year") return whole(0, 99999, d.year);
  if (a == "--age") return whole(0, 9999, d.age);
  if (a == "--site-group") return whole(1, 31, d.siteGroup);
  if (a == "--site-index") return real(10, 250, "a site index of 10 to 250 feet", d.siteIndex);
  if (a == "--baf") return real(0.01, 1000, "a basal-area factor above 0 and at most 1000", d.baf);
  if (a == "--plot-acres") return real(0.0001, 1000, "a plot area above 0 and at most 1000 acres", d.plotAcres);
  if (a == "--break-dbh") return real(0.1, kMaxDBH, "a break DBH of 0.1 to 999.9 inches", d.breakDbh);
  // The two ceilings are plain floats with defaults, not optionals, so the value goes through this
  // local one. It stays empty on a refusal, and the default ceiling then stands.
  std::optional<float> limit;
  if (a == "--max-basal-area" || a == "--max-trees") {
    const bool ba = a == "--max-basal-area";
    const std::string why =
        real(1, 1e9, ba ? "a basal area of 1 to 1e9 sq ft per acre" : "a number of trees of 1 to 1e9 per acre", limit);
    if (limit) (ba ? d.maxBasalArea : d.maxTrees) = *limit;
    return why;
  }
  // Reached by a name that is none of the figures above, so a caller's misspelt option is reported
  // and not silently dropped.
  return a + " is not a figure of the import";
}

// Writes one file of the import and returns either its name as shown or the problem, with the
// other left empty. `unwritten` closes each problem text and tells the user what is lost, such as
// "the cruise statistics are not written".
WrittenFile WriteImportFile(const fs::path& folder, const std::string& name, const std::string& text, bool force,
                            const std::string& unwritten) {
  std::error_code ec;
  const fs::path target = folder / name;
  // Normalised for the messages: with the default folder "." the user sees "NORTH_40.DAT" and not
  // "./NORTH_40.DAT".
  const std::string shown = target.lexically_normal().string();
  // Looks at the name itself without following a link. A link whose target is gone therefore still
  // counts as existing and needs --force.
  const fs::file_status here = fs::symlink_status(target, ec);
  // A link is replaced, never written through, whatever it points at.
  const std::string kind = fs::is_symlink(here) ? "" : NotAPlainFileLower(target);
  const bool exists = fs::exists(here);
  // Tested before `force` is looked at, so --force replaces plain files and links but not, say, a
  // folder of that name.
  if (!kind.empty()) return {"", shown + " is " + kind + "; " + unwritten};
  if (exists && !force) return {"", shown + " exists and is not replaced (--force replaces it); " + unwritten};
  // The text goes through an atomic write, so a failure is reported as an error number and not
  // left as half a tree list under the final name.
  if (int e = WriteFileAtomically(target, text); e != 0)
    return {"", shown + " cannot be written: " + std::strerror(e) + "; " + unwritten};
  return {shown, ""};
}

// Writes the stands in the order of res.stands and returns one entry for each, written or not; a
// failure does not stop the stands after it. The entries point into `res`, which must stay alive
// and unchanged while they are used.
std::vector<WrittenStand> WriteImportedStands(const ImportResult& res, const fs::path& folder, bool force) {
  std::vector<WrittenStand> done;
  // What a killed import left is no tree list.
  if (!res.wholeFileBad && !res.stands.empty()) RemoveStaleTemporaries(folder);
  for (const ImportedStand& s : res.stands) {
    const WrittenFile w = WriteImportFile(folder, s.fileName, s.text, force, "stand " + Escaped(s.id) + " is not written");
    done.push_back({&s, w.file, w.problem});
  }
  return done;
}

namespace {

// The whole file, or an error text.
bool ReadWhole(const std::string& name, std::string& text, std::string& why) {
  // On failure `why` is worded to follow the file's name, as in "TREES.CSV does not exist". The
  // error-code form keeps a failing lookup from throwing; such a file is reported as not existing.
  std::error_code ec;
  if (!fs::exists(name, ec)) {
    why = "does not exist";
    return false;
  }
  // Asked before opening, because opening a folder or a device as a stream can succeed or block,
  // depending on the platform.
  if (const std::string kind = NotAPlainFileLower(name); !kind.empty()) {
    why = "is " + kind + ", not a CSV file";
    return false;
  }
  // Binary, so the bytes reach the parser as they are, without line ends being translated.
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  // Straight into the text, its size known: a file of gigabytes is held
  // once, and one too big for the memory is named, not a crash.
  try {
    text.clear();
    // The size is just a hint for the allocation. If it cannot be had, or the file grows
    // meanwhile, the loop still reads to the end.
    if (const std::uintmax_t size = fs::file_size(name, ec); !ec) text.reserve(static_cast<std::size_t>(size));
    // The last read is usually short and fails, yet its bytes count: a file of 100000 bytes comes
    // as 65536 and then 34464, which gcount() saves from being dropped. The next read yields 0 and
    // ends the loop.
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
  } catch (const std::exception&) {  // bad_alloc, or length_error beyond max_size
    // Swapping with an empty string gives the memory back, which clear() need not do.
    std::string().swap(text);
    why = "is too big to be read into the memory";
    return false;
  }
  // The end of the file sets the eof and fail bits too, so bad() alone marks a real read error.
  if (in.bad()) {
    why = "cannot be read";
    return false;
  }
  return true;
}

// A species table read by the program's own reader; its fatal messages are
// passed on. `rule` is its default board-foot rule (run option H).
bool LoadSpecies(const fs::path& file, SpeciesTable& sp, int& rule, std::string& why) {
  // The program's reader ends by throwing ProgramExit when the table is wrong. It is caught here
  // and its words become `why`; `sp` and `rule` are set only when the reading succeeds.
  auto q = std::make_unique<QuietProgram>();
  try {
    LoadSpeciesTableFile(q->p, file, nullptr);
  } catch (const ProgramExit&) {
    why = q->Said();
    return false;
  }
  sp = q->p.sp;
  // A value of H other than 2 counts as rule 1, so the statistics get one of the two rules they
  // know.
  rule = q->p.opt.H == 2 ? 2 : 1;
  return true;
}

// The names table and the user's aliases; false, with the messages said,
// when one of them is wrong.
bool LoadNames(const Options& o, const fs::path& data, const SpeciesTable& sp,
               std::optional<SpeciesNames>& names, std::ostream& out, std::ostream& err) {
  std::vector<ImportMessage> errors;
  std::string text, why;
  const fs::path table = SpeciesNamesFile(data);
  // Made before anything is read, so that `names` holds an object even when no names table is
  // found; RunImport dereferences it without a check.
  names.emplace();
  bool ok = true;
  // A missing names table is a note on `out` and not an error. The user's aliases are still read
  // after it.
  if (table.empty()) {
    out << kSpeciesNamesFile << " not found: species by KELD code and by the names of the species"
        << " table only.\n";
  } else if (!ReadWhole(table.string(), text, why)) {
    err << "vando import: " << table.string() << " " << why << ".\n";
    return false;
  } else {
    ok = names->ReadTable(text, table.filename().string(), errors);
  }
  if (!o.names.empty()) {
    if (!ReadWhole(o.names, text, why)) {
      err << "vando import: " << o.names << " " << why << ".\n";
      return false;
    }
    // The call stands before "&& ok" on purpose: turned round, a wrong names table would skip the
    // aliases, and the user would see the errors of one file per run.
    ok = names->ReadAliases(text, fs::path(o.names).filename().string(), sp, errors) && ok;
  }
  for (const std::string& m : GroupedMessages(errors)) err << m << "\n";
  return ok;
}

// A figure right-aligned in w columns, with at least one blank before it
// however wide it grows; w 0 gives the figure alone.
std::string Fixed(double v, int w, int d) {
  // The blank takes one of the w columns: 1234.5 in 9 columns is set in 8 with a blank before it.
  // A figure too wide pushes the line out but never touches its neighbour.
  std::ostringstream s;
  s << std::fixed << std::setprecision(d) << std::setw(std::max(w - 1, 0)) << v;
  return (w > 0 ? " " : "") + s.str();
}

// A stand id as the summary shows it: escaped, in `width` columns.
std::string IdShown(const std::string& id, std::size_t width) {
  // An id that does not fit is escaped again one column shorter to make room for the "~". The
  // padding counts shown columns and not bytes, and it relies on the text never being wider than
  // `width`, since the subtraction is unsigned.
  bool cut = false;
  std::string shown = Escaped(id, width, &cut);
  if (cut) shown = Escaped(id, width - 1) + "~";
  return shown + std::string(width - ShownWidth(shown), ' ');
}

// Indexed like CruiseStatistics::figure, so the order must follow that array's. ShowCruise pads
// the names to 17 characters, the length of "basal area, sq ft"; a longer name would wrap its
// unsigned subtraction.
const char* const kFigureNames[] = {"trees", "basal area, sq ft", "merch. cu ft", "sawlog bd ft"};
// The same figures in the same order, as the `figure` column of CRUISE.CSV names them.
const char* const kFigureKeys[] = {"tpa", "ba_sqft", "merch_cuft", "saw_bdft"};

// Prints one stand's table. The stand must have statistics, as `cruise` is dereferenced unchecked;
// RunImport passes just the stands that have them.
void ShowCruise(const ImportedStand& s, std::ostream& out) {
  const CruiseStatistics& c = *s.cruise;
  out << "Stand " << Escaped(s.id) << ", " << c.plots << " plots, t " << Fixed(c.t, 0, 3)
      << ", board feet " << c.boardFootRule << ":\n"
      << "  Figure                 Mean        SD   SE %  95 % confidence interval   Plots\n";
  for (int k = 0; k < kCruiseFigures; ++k) {
    // A standard error in percent means nothing for a mean of 0, so a dash takes its place, as it
    // does when no number of plots is given. The dashes are as wide as the figures' columns, 7 and
    // 8, to keep the lines aligned.
    const FigureStatistics& f = c.figure[k];
    const std::string name = kFigureNames[k];
    out << "  " << name << std::string(17 - name.size(), ' ') << Fixed(f.mean, 10, 1)
        << Fixed(f.sd, 10, 1) << (f.mean > 0 ? Fixed(f.sePct, 7, 1) : "      -")
        << Fixed(f.low, 11, 1) << " to" << Fixed(f.high, 10, 1)
        << (f.plotsNeeded > 0 ? Fixed(f.plotsNeeded, 8, 0) : "       -") << "\n";
  }
}

// The 15 columns must match the fields of CruiseCsv in number and order. `stand` is the
// 8-character name in the tree list's header, and `stand_id` the id as the input gave it.
CsvRow CruiseHeader() {
  return {"property", "stand", "year", "stand_id", "tree_list", "plots", "figure", "mean", "sd",
          "se_pct", "t", "ci95_low", "ci95_high", "plots_for_10pct", "bdft_rule"};
}

// CRUISE.CSV: a row per stand and figure, in order of the stands' ids.
std::string CruiseCsv(const std::vector<const ImportedStand*>& stands) {
  std::string text = CsvLine(CruiseHeader());
  for (const ImportedStand* s : stands) {
    const CruiseStatistics& c = *s->cruise;
    for (int k = 0; k < kCruiseFigures; ++k) {
      const FigureStatistics& f = c.figure[k];
      auto fig = [](double v) { return Shortest(static_cast<float>(v)); };
      // What ShowCruise prints as a dash is an empty field here, so a column of figures holds no
      // text. The board-foot rule is given in the sawlog row alone.
      text += CsvLine({s->property, s->header, std::to_string(s->year), s->id, s->fileName,
                       std::to_string(c.plots), kFigureKeys[k], fig(f.mean), fig(f.sd),
                       f.mean > 0 ? fig(f.sePct) : "", fig(c.t), fig(f.low), fig(f.high),
                       f.plotsNeeded > 0 ? std::to_string(f.plotsNeeded) : "",
                       k == kFigSaw ? c.boardFootRule : ""});
    }
  }
  return text;
}

}  // namespace

int RunImport(int argc, const char* const* argv, const fs::path& data, std::ostream& out,
              std::ostream& err) {
  Options o;
  // ParseArgs returns -1 to go on; 0 and above is an exit status, which covers --help as well as a
  // bad command line.
  if (int rc = ParseArgs(argc, argv, o, out, err); rc >= 0) return rc;

  std::error_code ec;
  // A table named by --species is used as it is. Otherwise one in the current folder wins over the
  // installed one; with no data folder the local name stays, and LoadSpecies reports it if it
  // cannot be read.
  fs::path speciesFile = o.species;
  if (speciesFile.empty()) {
    speciesFile = "ROVOZED.DAT";
    if (!fs::exists(speciesFile, ec) && !data.empty()) speciesFile = data / "ROVOZED.DAT";
  }
  auto sp = std::make_unique<SpeciesTable>();
  std::string why;
  // Also replaces the default board-foot rule in o.d with the species table's own, so it has to
  // come before the stands are read.
  if (!LoadSpecies(speciesFile, *sp, o.d.boardFootRule, why)) {
    err << "vando import: the species table " << speciesFile.string() << " cannot be read: " << why
        << "\n";
    return kImportBadCall;
  }
  std::optional<SpeciesNames> names;
  if (!LoadNames(o, data, *sp, names, out, err)) {
    err << "vando import: nothing written.\n";
    return kImportBadCall;
  }
  // A bare pointer into the local `names`, which lives until RunImport returns and so outlasts the
  // reading below.
  o.d.names = &*names;
  ImportResult res;
  if (!o.database.empty()) {
    res = ReadInventoryDatabase(*sp, o.database, o.tables, o.d);
  } else {
    std::string trees, stands;
    if (!ReadWhole(o.trees, trees, why)) {
      err << "vando import: " << o.trees << " " << why << ".\n";
      return kImportBadCall;
    }
    if (!o.stands.empty() && !ReadWhole(o.stands, stands, why)) {
      err << "vando import: " << o.stands << " " << why << ".\n";
      return kImportBadCall;
    }
    // ReadCruise takes an empty text to mean that there is no STANDS.CSV. A file that was named
    // but is empty has to be stopped here, or its stands would quietly be read with the defaults.
    if (!o.stands.empty() && stands.empty()) {
      err << "vando import: " << o.stands
          << ": the file is empty; it needs a header line and a row per stand.\n";
      return kImportBadCall;
    }
    // The messages name the files without their folders. The default name serves when no stands
    // file was given.
    res = ReadCruise(*sp, trees, stands, o.d, fs::path(o.trees).filename().string(),
                     o.stands.empty() ? "STANDS.CSV" : fs::path(o.stands).filename().string());
  }

  // Refusals first, so the summary closes the output.
  std::vector<std::string> problems = GroupedMessages(res.messages);
  // The folder is made when there is a stand to put in it, so a run that refuses everything leaves
  // no empty folder behind.
  if (!res.wholeFileBad && !res.stands.empty() && !fs::is_directory(o.out, ec)) {
    fs::create_directories(o.out, ec);
    if (ec) {
      err << "vando import: the folder " << o.out.string() << " cannot be made: " << ec.message()
          << ".\n";
      return kImportBadCall;
    }
  }
  using Written = WrittenStand;
  const std::vector<Written> done = WriteImportedStands(res, o.out, o.force);
  std::vector<const ImportedStand*> cruised;
  // A stand whose tree list could not be written is left out of the cruise statistics, so that
  // each row of CRUISE.CSV names a tree list this run wrote.
  for (const Written& w : done) {
    if (!w.problem.empty()) problems.push_back(w.problem);
    else if (w.stand->cruise) cruised.push_back(w.stand);
  }
  // Stays empty when CRUISE.CSV could not be written. The statistics are then still shown below,
  // without the note that names the file.
  std::string cruiseFile;
  if (!cruised.empty()) {
    const WrittenFile c =
        WriteImportFile(o.out, "CRUISE.CSV", CruiseCsv(cruised), o.force, "the cruise statistics are not written");
    if (c.problem.empty()) cruiseFile = c.file;
    else problems.push_back(c.problem);
  }
  for (const std::string& p : problems) err << p << "\n";
  // Comes after the problems are printed, so the user sees why. Such a result holds no stands, so
  // the writing above had nothing to do.
  if (res.wholeFileBad) {
    err << "vando import: nothing written.\n";
    return kImportBadCall;
  }
  for (const std::string& n : res.notRead) out << n << "\n";

  // Starts at 5 for the heading "Stand", grows to the widest escaped id, refused ones included,
  // and stops at 24, beyond which IdShown cuts the id.
  std::size_t width = 5;
  auto widen = [&](const std::string& id) {
    width = std::max(width, ShownWidth(Escaped(id)));
  };
  for (const ImportedStand& s : res.stands) widen(s.id);
  for (const std::string& id : res.refused) widen(id);
  width = std::min<std::size_t>(width, 24);
  int written = 0;
  if (!done.empty() || !res.refused.empty()) {
    out << IdShown("Stand", width) << "  Records      TPA       BA    QMD  File\n";
    // Stands in order of their ids, the refused among them.
    std::vector<std::pair<std::string, const Written*>> rows;
    // The rows point into `done`, which must not change from here on. A null pointer marks a
    // refused stand, which has no figures to show.
    for (const Written& w : done) rows.push_back({w.stand->id, &w});
    for (const std::string& id : res.refused) rows.push_back({id, nullptr});
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, w] : rows) {
      out << IdShown(id, width);
      if (!w) {
        out << "  refused\n";
        continue;
      }
      const ImportedStand& s = *w->stand;
      // The widths 9, 9, 9 and 7 match the heading's columns; change them together.
      out << std::setw(9) << s.records << Fixed(s.tpa, 9, 1) << Fixed(s.ba, 9, 1)
          << Fixed(s.qmd, 7, 1) << "  " << (w->file.empty() ? "not written" : w->file) << "\n";
      // Counts tree lists that are really on disk, for the closing line and the exit status.
      if (!w->file.empty()) ++written;
    }
    out << "(TPA trees per acre, BA basal area in sq ft per acre, QMD quadratic mean DBH in\n"
           "inches, of the standing trees)\n";
  }
  for (const Written& w : done) {
    const ImportedStand& s = *w.stand;
    if (!s.sameNameAs.empty())
      out << "Stand " << Escaped(s.id) << ": file " << s.fileName << ", since stand "
          << Escaped(s.sameNameAs) << " has the name its id gives.\n";
    if (!s.headerAs.empty())
      out << "Stand " << Escaped(s.id) << ": stand name \"" << Escaped(s.header)
          << "\" in the tree list, since stand " << Escaped(s.headerAs)
          << " has the 8 characters its id gives.\n";
    // records + merged is the number before merging: 40 records kept and 25 merged away read as
    // "65 records merged into 40".
    if (s.merged > 0) {
      // Differences of up to 0.1 count as unchanged, about what the one printed decimal can show:
      // 200.0 against a tally of 200.05 is not worth a warning.
      const bool kept = std::fabs(s.tpa - s.tallyTpa) <= 0.1f && std::fabs(s.ba - s.tallyBa) <= 0.1f;
      out << "Stand " << Escaped(s.id) << ": " << s.records + s.merged << " records merged into "
          << s.records << " in " << (s.mergeInches == 1 ? "one" : "two")
          << "-inch DBH classes to fit " << kMaxTrees << "; ";
      if (kept)
        out << "basal area and trees per acre unchanged.\n";
      else
        out << "trees per acre " << Fixed(s.tpa, 0, 1) << " (tally " << Fixed(s.tallyTpa, 0, 1)
            << "), basal area " << Fixed(s.ba, 0, 1) << " (tally " << Fixed(s.tallyBa, 0, 1)
            << ").\n";
    }
    if (!s.noCruise.empty())
      out << "Stand " << Escaped(s.id) << ": no cruise statistics, since " << s.noCruise << ".\n";
  }
  if (!cruised.empty()) {
    out << "Cruise statistics per acre: mean, standard deviation, standard error in % of the\n"
           "mean, 95 % confidence interval (Student's t at plots - 1 degrees of freedom) and\n"
           "the plots a sampling error of 10 % of the mean needs";
    out << (cruiseFile.empty() ? ":\n" : " (also in " + cruiseFile + "):\n");
    for (const ImportedStand* s : cruised) ShowCruise(*s, out);
  }
  // Refused stands count in the total, so 3 written and 1 refused close with "3 of 4 stands
  // written."
  const std::size_t total = res.stands.size() + res.refused.size();
  out << written << " of " << total << " stand" << (total == 1 ? "" : "s") << " written.\n";
  // The count alone is not enough: when all the tree lists are written but CRUISE.CSV is not, the
  // problem list still makes the status kImportSomeRefused.
  return problems.empty() && written == static_cast<int>(total) ? kImportAllWritten
                                                                  : kImportSomeRefused;
}

}  // namespace vando
