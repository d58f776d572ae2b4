// An inventory database in the layout of the national inventory's
// "FVS-ready" downloads, read into stands as the CSV files are: its stand
// and tree tables' rows become the rows of two tables with the database's
// own columns, judged by the same reader.
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <set>
#include <string_view>

#include "import/cruise.h"
#include "stand/file_names.h"
#include "text/line_reader.h"

namespace vando {
namespace {

using namespace importing;
namespace fs = std::filesystem;

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct Finalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// A path as an SQLite URI names it: every byte but the plain ones escaped.
std::string UriPath(const fs::path& file) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : fs::absolute(file).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') out += static_cast<char>(c);
    else out += std::string("%") + hex[c >> 4] + hex[c & 15];
  }
  return out;
}

std::string Quoted(const std::string& name) {
  std::string q = "\"";
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// A field as text: whole numbers as written, reals in the fewest digits
// that read back to the same value, NULL as empty.
std::string FieldText(sqlite3_stmt* s, int k) {
  switch (sqlite3_column_type(s, k)) {
    case SQLITE_NULL:
      return "";
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_column_int64(s, k));
    case SQLITE_FLOAT: {
      char buf[64];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(s, k));
      return ec == std::errc() ? std::string(buf, end) : "";
    }
    default: {
      const auto* text = static_cast<const char*>(sqlite3_column_blob(s, k));
      return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, k))) : "";
    }
  }
}

// A non-empty file beside the database holding writes it does not. A
// rollback journal whose first byte is 0 holds none, as SQLite judges it:
// the journal of a commit that ended (journal_mode PERSIST leaves it so).
bool Beside(const fs::path& file, const char* suffix) {
  std::error_code ec;
  const fs::path other = file.string() + suffix;
  if (!fs::is_regular_file(other, ec) || fs::file_size(other, ec) == 0) return false;
  if (std::string_view(suffix) != "-journal") return true;
  std::ifstream in(other, std::ios::binary);
  char first = 1;
  return !in.get(first) || first != 0;
}

class Database {
 public:
  Database(const fs::path& file, Reader& read) : file_(file), name_(file.filename().string()), read_(read) {}

  bool Open() {
    if (const std::string kind = NotAPlainFileLower(file_); !kind.empty()) return Whole("is " + kind + ", not a database");
    std::error_code ec;
    if (!fs::exists(file_, ec)) return Whole("does not exist");
    // SQLite follows a link to the file its journals lie beside; so do we.
    const fs::path real = fs::canonical(file_, ec);
    if (ec) return Whole("cannot be opened: " + ec.message());
    const std::string shown = fs::is_symlink(file_, ec) ? real.string() : name_;
    // Read as it lies: changes left in a journal would not be seen. A
    // plain checkpoint leaves the log whole while another program has the
    // file open; TRUNCATE empties it.
    if (Beside(real, "-wal"))
      return Whole("has a write-ahead log (" + shown + "-wal) beside it whose changes are not in the file; "
                   "fold them in first (sqlite3 " + shown + " \"PRAGMA wal_checkpoint(TRUNCATE);\")");
    if (Beside(real, "-journal"))
      return Whole("has a rollback journal (" + shown + "-journal) beside it: a write was cut short");
    sqlite3* raw = nullptr;
    const std::string uri = "file:" + UriPath(real) + "?mode=ro&immutable=1";
    const int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) return Whole(std::string("cannot be opened: ") + (raw ? sqlite3_errmsg(raw) : "out of memory"));
    // A downloaded file's schema runs nothing of its own.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    Statement s;
    // A view and a virtual table have no pages of rows of their own.
    if (!Prepare("SELECT name, CASE WHEN type = 'view' THEN 'a view' WHEN rootpage > 0 THEN '' "
                 "ELSE 'a virtual table' END FROM sqlite_master WHERE type IN ('table', 'view')", s))
      return false;
    int rc2;
    while ((rc2 = sqlite3_step(s.get())) == SQLITE_ROW)
      tables_.push_back({FieldText(s.get(), 0), FieldText(s.get(), 1)});
    if (rc2 != SQLITE_DONE) return Failed();
    // The schema is read; from here no field may fill the memory.
    sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, static_cast<int>(kMaxLineLength));
    return true;
  }

  // The table or view of this name, whatever its case; empty when there is
  // none, or when it is not a table of stored rows (`why` says what it is).
  std::string TableNamed(const std::string& want, std::string& why) const {
    auto lower = [](std::string v) {
      for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return v;
    };
    for (const auto& [t, kind] : tables_)
      if (lower(t) == lower(want)) {
        if (!kind.empty())
          why = t + " is " + kind + ", whose rows the file's own SQL would make; the import runs none of it "
                    "and reads stored tables only";
        return t;
      }
    return "";
  }

  // The table's rows into `t`, the columns of `columns` only, each
  // other column named once as not read.
  bool Read(const std::string& table, Table& t, const std::vector<Column>& columns, const char* rowIs) {
    Statement s;
    // Columns the file computes (generated, not stored) would run its SQL.
    std::set<std::string> computed;
    if (!Prepare("SELECT name FROM pragma_table_xinfo(?1) WHERE hidden = 2", s)) return false;
    sqlite3_bind_text(s.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) computed.insert(FieldText(s.get(), 0));
    if (rc != SQLITE_DONE) return Failed();
    if (!Prepare("SELECT * FROM " + Quoted(table) + " LIMIT 0", s)) return false;
    CsvRecord head;
    std::vector<std::string> notRead;
    std::string select;
    for (int k = 0; k < sqlite3_column_count(s.get()); ++k) {
      const char* n = sqlite3_column_name(s.get(), k);
      const std::string name = n ? n : "";
      const std::string key = ColumnKey(name);
      const bool known = std::any_of(columns.begin(), columns.end(), [&](const Column& c) {
        if (ColumnKey(c.name) == key) return true;
        return std::any_of(c.aliases.begin(), c.aliases.end(), [&](const std::string& a) { return ColumnKey(a) == key; });
      });
      if (!known) {
        notRead.push_back(name);
        continue;
      }
      if (computed.count(name))
        return Whole(table + ": column " + name + " is computed by the file's own SQL (a generated column); "
                     "the import runs none of it and reads stored values only");
      head.fields.push_back(name);
      select += (select.empty() ? "" : ", ") + Quoted(name);
    }
    std::vector<CsvRecord> rows;
    if (!select.empty()) {
      if (!Prepare("SELECT " + select + " FROM " + Quoted(table), s)) return false;
      while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        CsvRecord r;
        r.line = static_cast<int>(rows.size()) + 1;
        for (int k = 0; k < static_cast<int>(head.fields.size()); ++k) r.fields.push_back(FieldText(s.get(), k));
        rows.push_back(std::move(r));
      }
      if (rc == SQLITE_TOOBIG)
        return Whole(table + ", row " + std::to_string(rows.size() + 1) + ": a field is longer than " +
                     std::to_string(kMaxLineLength) + " bytes, as no field of an inventory is");
      if (rc != SQLITE_DONE) return Failed();
    }
    if (!read_.Take(t, head, std::move(rows), columns, rowIs)) return false;
    t.notRead = notRead;
    return true;
  }

  const std::string& name() const { return name_; }
  bool Whole(const std::string& rule) {
    read_.WholeFile(name_, 0, rule);
    return false;
  }

 private:
  bool Prepare(const std::string& sql, Statement& s) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &raw, nullptr);
    s.reset(raw);
    return rc == SQLITE_OK || Failed();
  }
  bool Failed() { return Whole(std::string("cannot be read as a database: ") + sqlite3_errmsg(db_.get())); }

  fs::path file_;
  std::string name_;
  Reader& read_;
  Db db_;
  std::vector<std::pair<std::string, std::string>> tables_;  // name; empty, "a view" or "a virtual table"
};

}  // namespace

ImportResult ReadInventoryDatabase(const SpeciesTable& sp, const fs::path& file,
                                   InventoryTables tables, const ImportDefaults& d) {
  const char* suffix = tables == InventoryTables::Plot ? "_Plot" : tables == InventoryTables::Cond ? "_Cond" : "";
  const std::string standWant = std::string("FVS_StandInit") + suffix, treeWant = std::string("FVS_TreeInit") + suffix;
  ImportResult res;
  Reader probe{res, true};
  Database db(file, probe);
  if (!db.Open()) return res;
  std::string why;
  const std::string treeTable = db.TableNamed(treeWant, why), standTable = db.TableNamed(standWant, why);
  if (!why.empty()) {
    db.Whole(why);
    return res;
  }
  if (treeTable.empty()) {
    db.Whole("has no table " + treeWant);
    return res;
  }
  Cruise c(sp, d, res, db.name() + ", " + treeTable,
           db.name() + ", " + (standTable.empty() ? standWant : standTable), true);
  Table trees, stands;
  trees.file = db.name() + ", " + treeTable;
  stands.file = db.name() + ", " + standTable;
  if (db.Read(treeTable, trees, DatabaseTreeColumns(), "tree")) c.ReadTrees(trees);
  if (!standTable.empty() && db.Read(standTable, stands, DatabaseStandColumns(), "stand")) c.ReadStands(stands);
  c.Finish();
  std::sort(res.refused.begin(), res.refused.end());
  return res;
}

}  // namespace vando
