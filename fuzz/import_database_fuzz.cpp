// The import's database reader. A first byte picks the defaults and the
// tables (its bit 64: the _Plot tables); the rest, split at a line "%%",
// are the stand table and the tree table as CSV text (a header of column
// names, then rows; a field that reads as a whole or a real number goes in
// as one, an empty one as NULL), built into a database in the layout of the
// inventory's downloads. Input that starts as an SQLite file does is the
// database's bytes themselves. Beside what CheckImport says, the database
// must be left as it was, byte for byte.
#include <sqlite3.h>

#include <charconv>
#include <cstdint>
#include <string>

#include "import/csv_rows.h"
#include "import_checks.h"

using namespace vando;
using namespace vando::fuzz;

namespace {

std::string Quoted(const std::string& s, char q) {
  std::string out(1, q);
  for (char c : s) out += c == q ? std::string(2, q) : std::string(1, c);
  return out + q;
}

// One table from CSV text: its header's names, its rows' typed fields.
void Table(sqlite3* db, const std::string& name, const std::string& csv) {
  std::vector<CsvRecord> rows;
  int bad = 0;
  if (!SplitCsv(csv, rows, bad) || rows.empty()) return;
  std::string create = "CREATE TABLE " + Quoted(name, '"') + " (";
  for (std::size_t k = 0; k < rows[0].fields.size(); ++k)
    create += (k ? ", " : "") + Quoted(rows[0].fields[k], '"');
  if (sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    std::string insert = "INSERT INTO " + Quoted(name, '"') + " VALUES (";
    for (std::size_t k = 0; k < rows[0].fields.size(); ++k) {
      const std::string v = k < rows[r].fields.size() ? rows[r].fields[k] : "";
      double x;
      long long n;
      const char* end = v.data() + v.size();
      std::string lit;
      if (v.empty()) lit = "NULL";
      else if (std::from_chars(v.data(), end, n).ptr == end) lit = v;
      else if (std::from_chars(v.data(), end, x).ptr == end && std::isfinite(x)) lit = v;
      else lit = Quoted(v, '\'');
      insert += (k ? ", " : "") + lit;
    }
    sqlite3_exec(db, (insert + ")").c_str(), nullptr, nullptr, nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SpeciesTable& sp = FixtureSpecies();
  if (size == 0) return 0;
  ResetWorkFolder();
  const std::string in(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool plot = data[0] & 64;
  if (in.rfind(std::string("SQLite format 3\0", 16), 0) == 0) {
    WriteWorkFile("inv.db", in);
  } else {
    std::string stands = in, trees;
    if (std::size_t at = in.find("\n%%\n"); at != std::string::npos) {
      stands = in.substr(0, at + 1);
      trees = in.substr(at + 4);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open("inv.db", &db) != SQLITE_OK) Finding("cannot make a database");
    sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr);
    Table(db, plot ? "FVS_StandInit_Plot" : "FVS_StandInit", stands);
    Table(db, plot ? "fvs_treeinit_plot" : "FVS_TreeInit", trees);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  const std::string before = ReadWorkFile("inv.db");
  const ImportDefaults d = PickedDefaults(data[0]);
  const ImportResult r =
      ReadInventoryDatabase(sp, "inv.db", plot ? InventoryTables::Plot : InventoryTables::Stand, d);
  if (ReadWorkFile("inv.db") != before) Finding("the database was changed");
  std::error_code ec;
  for (const char* beside : {"inv.db-journal", "inv.db-wal", "inv.db-shm"})
    if (std::filesystem::exists(beside, ec)) Finding("a file was made beside the database");
  CheckImport(r, sp, d);
  return 0;
}
