// A results database of `vando run`, opened read-only: no request writes
// it, and every query is the program's own, with the request's values
// bound as parameters (a table is named only from those the database holds).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "charts/charts.h"

struct sqlite3;

namespace vando {

class Json;

struct Cell {
  enum Kind { Null, Integer, Real, Text } kind = Null;
  long long i = 0;
  double d = 0;
  std::string s;
};

struct ResultRows {
  std::vector<std::string> columns;
  std::vector<std::vector<Cell>> rows;
};

class ResultsReader {
 public:
  explicit ResultsReader(const std::filesystem::path& file);
  ~ResultsReader();
  ResultsReader(const ResultsReader&) = delete;
  ResultsReader& operator=(const ResultsReader&) = delete;
  // Empty when the file opened as a results database and every query read
  // to its end; else why not.
  const std::string& Error() const { return error_; }

  // A query of the program's own with its parameters (text or integers).
  ResultRows Query(const std::string& sql, const std::vector<Cell>& binds);
  // The tables of the runs' rows: those with run_id and stand_key columns.
  std::vector<std::string> Tables();
  bool HasTable(const std::string& name);
  // The rows of one table of a run, optionally of one stand and one year.
  ResultRows TableRows(const std::string& table, std::int64_t run, const std::string& stand,
                       std::optional<int> year, std::size_t limit);
  // A stand's course in a run, from its summary rows; false when the run
  // holds no such stand.
  bool Course(std::int64_t run, const std::string& stand, StandCourse& out);

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
};

// Rows as JSON: {"columns": [...], "rows": [[...], ...]}.
void RowsJson(Json& j, const ResultRows& r);
// Rows as a CSV file: a header, then the rows, CR LF; figures in the
// spreadsheet rows' form.
std::string RowsCsv(const ResultRows& r);

}  // namespace vando
