/*
 * Reads the flags of an interactive start and does the work of --init. ParseCommandLine records
 * flags in cl, or itself answers --help, --version and an unknown flag; it does not know the
 * sub-commands of the usage text, so the caller must take those out first. For --init, FindDataDir
 * finds the folder of default data and SeedFolder copies from it what the working folder lacks.
 * Progress goes to out and failures to err, and the results are the kExit statuses of the header.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "stand/atomic_file.h"
#include "stand/file_names.h"

namespace vando {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kVersion = "VANDO 1.0";

// The exit statuses at the end are the kExit constants written out, so the two must be changed
// together.
constexpr std::string_view kUsage =
    "Usage: vando [--csv] [--charts] | --init | --help | --version\n"
    "       vando run PLAN.toml [--jobs N] [--shard K/N] [--database FILE] [--restart]\n"
    "       vando import TREES.CSV [--stands STANDS.CSV] [--out DIR] ...\n"
    "       vando merge OUT.sqlite IN.sqlite... [--plan PLAN.toml]\n"
    "       vando serve [FOLDER] [--port N] [--host ADDR]\n"
    "Projects a forest stand interactively in the current folder, which holds\n"
    "the species table ROVOZED.DAT, RUNOPT.DEF, ECON.DEF and the tree lists.\n"
    "'vando import' writes tree lists from the CSV files of a cruise or a\n"
    "spreadsheet, or from an inventory database ('vando import --help' tells how).\n"
    "\n"
    "  --csv      also append every stand report and the projection summary\n"
    "             to CONDITIONS.CSV, VOLUMES.CSV and SUMMARY.CSV, and every\n"
    "             economic evaluation to CASHFLOW.CSV, NPVPROFILE.CSV,\n"
    "             PERFORMANCE.CSV, SENSITIVITY.CSV and RISK.CSV\n"
    "  --charts   at the end of each stand's projection draw its stocking, density\n"
    "             and yield charts, each as SVG and PNG (STAND-YEAR-stocking.svg\n"
    "             ...; an earlier chart is never replaced)\n"
    "  --init     copy the default data into the current folder (no file\n"
    "             that exists is replaced) and stop\n"
    "  --help     show this text and stop\n"
    "  --version  show the version and stop\n"
    "\n"
    "vando run projects every stand a plan names, without the keyboard, into\n"
    "a SQLite database (results.sqlite beside the plan unless --database):\n"
    "  --jobs N       stands projected at once, 1 to 1024 (default: the CPUs\n"
    "                 the process may run on)\n"
    "  --shard K/N    only the stands at places K, K+N, K+2N ... of the sorted\n"
    "                 stand list (for a cluster)\n"
    "  --restart      begin a run whose inputs changed anew, under a new run id\n"
    "Running the same plan into the same database again resumes it, while its\n"
    "inputs are those it began with.\n"
    "vando merge makes the shard databases of one run into the database one\n"
    "run of the whole plan writes (vando merge --help says more).\n"
    "vando serve shows the folder's stands, cruises, plans, runs and results in\n"
    "a browser on this machine (vando serve --help says more).\n"
    "\n"
    "Exit status: 0 normal end, 1 a file could not be read or the keyboard\n"
    "input ended (vando run: a stand failed), 2 a flag that is not known\n"
    "(vando run: the plan is wrong), 3 a normal end whose printer copy (LPT1)\n"
    "could not be written.\n";

}  // namespace

std::string_view ProgramVersion() { return kVersion; }

// Takes the flags from left to right, and the first that ends the program decides: "--csv --help
// --bad" shows the help and returns 0 without reaching --bad, while "--bad --help" returns 2.
// Flags already set in cl stay set.
int ParseCommandLine(int argc, const char* const* argv, CommandLine& cl, std::ostream& out,
                     std::ostream& err) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--csv") {
      cl.csv = true;
    } else if (a == "--charts") {
      cl.charts = true;
    } else if (a == "--init") {
      cl.init = true;
    } else if (a == "--help" || a == "-h") {
      out << kUsage;
      return kExitNormal;
    } else if (a == "--version") {
      out << kVersion << '\n';
      return kExitNormal;
    } else {
      err << "vando: unknown option '" << a << "'. Try 'vando --help'.\n";
      return kExitUsage;
    }
  }
  // No exit status is negative, so the caller can tell "go on" from "stop" by the sign.
  return -1;
}

fs::path FindDataDir(const fs::path& exe, const fs::path& fallback) {
  std::error_code ec;
  // Two steps up from the program and down again: /usr/bin/vando gives /usr/share/vando.
  fs::path installed = exe.parent_path().parent_path() / "share" / "vando";
  // The installed data comes before the fallback, and the species table marks a folder as the
  // right one. With ec given, a folder that cannot be looked at counts as lacking the file instead
  // of throwing.
  for (const fs::path& dir : {installed, fallback})
    if (!dir.empty() && fs::is_regular_file(dir / "ROVOZED.DAT", ec)) return dir;
  return {};
}

// Lists all the files before it copies the first, so a data folder that cannot be read leaves the
// working folder untouched. Running it again is harmless to the user's files: what exists is kept.
int SeedFolder(const fs::path& data, const fs::path& to, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  std::vector<fs::path> files;
  // The forms that take ec are used so that a read error ends the loop and is reported below,
  // where a plain ++ would throw. Folders inside data are passed over.
  for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  // An empty folder is a failure as well, since nothing could be seeded from it.
  if (ec || files.empty()) {
    err << "vando: cannot read the default data in " << data.string() << ": "
        << (ec ? ec.message() : "no files") << ".\n";
    return kExitFatal;
  }
  // A folder is listed in no fixed order; sorted, the messages come out the same each time.
  std::sort(files.begin(), files.end());
  int copied = 0;
  bool refused = false;
  for (const fs::path& f : files) {
    const fs::path target = to / f.filename();
    if (fs::exists(target, ec)) {
      // A folder or a device of that name would stop the next run.
      if (const std::string kind = NotAPlainFileLower(target); !kind.empty()) {
        err << "vando: " << target.string() << " is " << kind
            << ", not a file; the default one is not copied.\n";
        // The other files are still copied, but the whole ends with kExitFatal, so that a script
        // notices.
        refused = true;
        continue;
      }
      out << "Kept   " << f.filename().string() << " (already here)\n";
      continue;
    }
    // Whole or not at all: a killed --init leaves no half file that the
    // next one would keep.
    std::ifstream in(f, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that could not be opened gives errno as the reason, or EIO where errno is 0, because
    // 0 here means that the copy succeeded.
    const int e = !in ? (errno != 0 ? errno : EIO) : WriteNewFile(target, text.str());
    if (e != 0) {
      err << "vando: cannot copy " << f.string() << " to " << target.string() << ": "
          << std::strerror(e) << ".\n";
      // The first failed copy stops the loop. Files copied before it stay, and the next --init
      // reports them as kept and goes on with the rest.
      return kExitFatal;
    }
    out << "Copied " << f.filename().string() << '\n';
    ++copied;
  }
  out << copied << " file(s) copied from " << data.string() << ".\n";
  return refused ? kExitFatal : kExitNormal;
}

}  // namespace vando
