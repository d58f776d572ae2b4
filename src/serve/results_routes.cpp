// The results of the folder's runs: runs, stands, any table of a run by
// stand and year, a year's summary across stands, and the charts.
#include <charconv>

#include "serve/json.h"
#include "serve/paths.h"
#include "serve/results.h"
#include "serve/site.h"

namespace vando {
namespace {

// The largest number of rows the table route asks TableRows for. The limit travels with the query,
// so the cap applies before an answer is built in memory.
constexpr std::size_t kMostRows = 200000;

// Reads a whole number only when the entire string is one: "12" gives 12, while "", "+5", "12a"
// and a figure too large for long long give false. On "12a" the 12 has already been written to v,
// so v means something only after true.
bool Whole(const std::string& s, long long& v) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The database a request names, opened read-only; a refusal when it
// cannot be.
struct Opened {
  std::string name;  // as the request gives it
  // Stays null until the path has been confined and found to be a file. A route therefore returns
  // the refusal, when there is one, before it touches db or run.
  std::unique_ptr<ResultsReader> db;
  std::optional<HttpResponse> refusal;
  std::int64_t run = 0;
};

// A refusal when the database did not open or a query of it did not read
// to its end (a damaged page): rows that read are not the whole answer.
std::optional<HttpResponse> Unread(const Opened& o) {
  // Error() can be set by a later query as well as by the opening, so one early check is not
  // enough: routes call this again after their last query and before they answer. It needs a
  // non-null db.
  if (o.db->Error().empty()) return std::nullopt;
  return Refusal(422, o.name + ": " + o.db->Error());
}

// The parameter names are arguments so that a comparison can open its second side from "db2" and
// "run2". The steps run from the path, to the kind of file, to the database, to the run number,
// and the first that fails decides the status: 404, 422, 422 or 400.
Opened Open(Site& site, const HttpRequest& rq, const char* dbParam = "db", const char* runParam = "run",
            bool needRun = true) {
  Opened o;
  o.name = Param(rq, dbParam);
  std::string why;
  const auto file = Confined(site.root, o.name, why);
  if (!file) {
    o.refusal = Refusal(404, why);
    return o;
  }
  if (const std::string no = NotAFile(*file, o.name); !no.empty()) {
    o.refusal = Refusal(422, no);
    return o;
  }
  o.db = std::make_unique<ResultsReader>(*file);
  if (const auto damaged = Unread(o)) {
    o.refusal = damaged;
    return o;
  }
  long long run = 0;
  // With needRun false the run parameter is not looked at and run stays 0. A value such as "7x"
  // sets the 400 refusal, and the caller must test it even though db is open by then.
  if (needRun && !Whole(Param(rq, runParam), run)) o.refusal = Refusal(400, std::string(runParam) + " must be a run_id");
  o.run = run;
  return o;
}

Cell Int(long long v) {
  Cell c;
  c.kind = Cell::Integer, c.i = v;
  return c;
}

// The caller's query has finished by the time this body runs, being an argument, so the check here
// sees any error it met. A format other than "csv" gets JSON. The name goes into a quoted header
// value as it is, so callers pass a fixed name or one made of plain characters.
HttpResponse RowsAnswer(const Opened& o, const ResultRows& r, const std::string& format, const std::string& name) {
  if (const auto damaged = Unread(o)) return *damaged;
  if (format == "csv") {
    HttpResponse a;
    a.type = "text/csv; charset=utf-8";
    a.body = RowsCsv(r);
    a.headers["Content-Disposition"] = "attachment; filename=\"" + name + ".csv\"";
    return a;
  }
  Json j;
  j.Open('{');
  RowsJson(j, r);
  j.Close('}');
  return JsonAnswer(j.str());
}

std::string SafeName(const std::string& s) {
  std::string out;
  // The cast matters for bytes above 127: isalnum on a negative char is undefined. "A 12/b"
  // becomes "A_12_b", which can stand inside the quoted file name of a download.
  for (char c : s) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  return out;
}

}  // namespace

HttpResponse ResultsRoute(Site& site, const HttpRequest& rq) {
  Opened o = Open(site, rq, "db", "run", false);
  if (o.refusal) return *o.refusal;
  Json j;
  j.Open('{');
  const ResultRows runs = o.db->Query(
      "SELECT run_id, plan_digest, program_version, options, shard, started, finished, stands_total, stands_ok, "
      "stands_failed FROM runs ORDER BY run_id", {});
  // RowsJson adds its two keys to the object already open here, so "tables" becomes a third key
  // beside them.
  RowsJson(j, runs);
  j.Key("tables").Open('[');
  for (const std::string& t : o.db->Tables()) j.Str(t);
  j.Close(']').Close('}');
  // Checked after the last read; a failure in either the runs or the table list drops the JSON
  // built so far.
  if (const auto damaged = Unread(o)) return *damaged;
  return JsonAnswer(j.str());
}

HttpResponse ResultStandsRoute(Site& site, const HttpRequest& rq) {
  Opened o = Open(site, rq);
  if (o.refusal) return *o.refusal;
  return RowsAnswer(o,
                    o.db->Query("SELECT stand_key, source_file, property, stand, outcome, message, seconds "
                                "FROM stands WHERE run_id = ? ORDER BY rowid", {Int(o.run)}),
                    Param(rq, "format"), "stands");
}

HttpResponse ResultTableRoute(Site& site, const HttpRequest& rq) {
  Opened o = Open(site, rq);
  if (o.refusal) return *o.refusal;
  const std::string table = Param(rq, "table");
  // A name that fails here, or "runs" itself, still passes when Tables() lists it. The check comes
  // before TableRows because a table name cannot be bound as a parameter.
  if (!o.db->HasTable(table) || table == "runs") {
    const std::vector<std::string> t = o.db->Tables();
    if (std::find(t.begin(), t.end(), table) == t.end()) return Refusal(404, "the database has no table \"" + table + "\"");
  }
  std::optional<int> year;
  long long y = 0;
  if (!Param(rq, "year").empty()) {
    // No year leaves the filter unset, but a year that does not parse is refused rather than taken
    // as none.
    if (!Whole(Param(rq, "year"), y)) return Refusal(400, "year must be a whole number");
    year = static_cast<int>(y);
  }
  const ResultRows r = o.db->TableRows(table, o.run, Param(rq, "stand"), year, kMostRows);
  // Before the test of the columns, so that a failed read is told as 422 and not as a missing
  // table.
  if (const auto damaged = Unread(o)) return *damaged;
  if (r.columns.empty()) return Refusal(404, "the database has no table \"" + table + "\"");
  // Table "summary" and stand "A 1" give the file name "summary-A_1.csv"; without a stand it is
  // "summary.csv".
  return RowsAnswer(o, r, Param(rq, "format"),
                    SafeName(table + (Param(rq, "stand").empty() ? "" : "-" + Param(rq, "stand"))));
}

// Without a readable year it answers the years the run holds, in the same columns-and-rows form.
// With one it gives a single row a stand, the highest rowid not marked CUT: of a stand's rows 10,
// 11 (CUT) and 12 in that year, row 12 is returned.
HttpResponse ResultYearRoute(Site& site, const HttpRequest& rq) {
  Opened o = Open(site, rq);
  if (o.refusal) return *o.refusal;
  long long year = 0;
  if (!Whole(Param(rq, "year"), year)) {
    Json j;
    j.Open('{');
    RowsJson(j, o.db->Query("SELECT DISTINCT year FROM summary WHERE run_id = ? ORDER BY year", {Int(o.run)}));
    j.Close('}');
    if (const auto damaged = Unread(o)) return *damaged;
    return JsonAnswer(j.str());
  }
  // Each stand standing at the year's end: after its cut, when it had one.
  const ResultRows rows =
      o.db->Query("SELECT s.* FROM summary s WHERE s.run_id = ?1 AND s.year = ?2 AND s.status <> 'CUT' AND s.rowid = "
                  "(SELECT max(rowid) FROM summary t WHERE t.run_id = ?1 AND t.year = ?2 AND t.stand_key = s.stand_key "
                  "AND t.status <> 'CUT') ORDER BY s.stand_key",
                  {Int(o.run), Int(year)});
  return RowsAnswer(o, rows, Param(rq, "format"), "summary-" + std::to_string(year));
}

HttpResponse ResultChartRoute(Site& site, const HttpRequest& rq) {
  Opened o = Open(site, rq);
  if (o.refusal) return *o.refusal;
  StandCourse course;
  const std::string stand = Param(rq, "stand");
  const bool held = o.db->Course(o.run, stand, course);
  // Asked before held, since a query that broke off can also leave the stand unfound.
  if (const auto damaged = Unread(o)) return *damaged;
  if (!held) return Refusal(404, "run " + std::to_string(o.run) + " holds no rows of stand \"" + stand + "\"");
  const std::string kind = Param(rq, "kind");
  // The kind reaches the file name unaltered because it has just matched a name in the table; the
  // stand is free text and goes through SafeName. The lambda refers to the local course, so it has
  // to be called before this route returns.
  for (const ChartKind& k : StandChartKinds())
    if (kind == k.name)
      return ChartAnswer([&](Canvas& c) { k.draw(c, course); }, Param(rq, "format"), SafeName(stand) + "-" + kind);
  return Refusal(400, "kind must be stocking, density or yield");
}

HttpResponse CompareChartRoute(Site& site, const HttpRequest& rq) {
  Opened a = Open(site, rq);
  if (a.refusal) return *a.refusal;
  // Without "db2" the second side opens the first database again through a reader of its own, so
  // two runs of one file can be compared.
  Opened b = Open(site, rq, Param(rq, "db2").empty() ? "db" : "db2", "run2");
  if (b.refusal) return *b.refusal;
  const std::string stand = Param(rq, "stand");
  std::vector<StandCourse> courses(2);
  // When the first run lacks the stand, the second is not queried. Both readers are then checked
  // for errors before the 404.
  const bool held = a.db->Course(a.run, stand, courses[0]) && b.db->Course(b.run, stand, courses[1]);
  if (const auto damaged = Unread(a)) return *damaged;
  if (const auto damaged = Unread(b)) return *damaged;
  if (!held)
    return Refusal(404, "both runs must hold stand \"" + stand + "\"");
  // In the order of courses. Two databases a.db and b.db with runs 3 and 5 give "a.db run 3" and
  // "b.db run 5"; within one database the names are just "run 3" and "run 5".
  const std::vector<std::string> names = {
      (Param(rq, "db2").empty() ? "" : Param(rq, "db") + " ") + "run " + std::to_string(a.run),
      (Param(rq, "db2").empty() ? "" : Param(rq, "db2") + " ") + "run " + std::to_string(b.run)};
  return ChartAnswer([&](Canvas& c) { DrawComparisonChart(c, courses, names); }, Param(rq, "format"),
                     SafeName(stand) + "-compared");
}

}  // namespace vando
