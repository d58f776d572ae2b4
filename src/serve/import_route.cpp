// The import from the page: a cruise's CSV files read by the import's own
// reader, its messages by file and line for the rows they concern, and,
// when asked, the tree lists written as `vando import` writes them.
#include <fstream>
#include <sstream>

#include "import/import.h"
#include "import/import_command.h"
#include "import/species_lookup.h"
#include "serve/json.h"
#include "serve/paths.h"
#include "serve/site.h"

namespace vando {
namespace fs = std::filesystem;
namespace {

// A multipart part wins over Param even when it is empty; Param is asked only when the form has no
// part of that name.
std::string Field(const HttpRequest& rq, const std::string& name) {
  auto it = rq.fields.find(name);
  if (it != rq.fields.end()) return it->second;
  return Param(rq, name);
}

// A name the messages give an uploaded file: its own, without a folder.
std::string ShownName(const HttpRequest& rq, const std::string& field, const char* fallback) {
  // Only the last part of the sent name is kept, so "cruise/plots/T1.CSV" shows as "T1.CSV"; a
  // missing name, or one ending in a slash, gives the fallback.
  const std::string n = fs::path(Field(rq, field)).filename().string();
  return n.empty() ? fallback : n;
}

// Adds its keys to the object the caller has open and leaves that object open. With `written`
// empty, the stands carry neither "written" nor "problem".
void ResultJson(Json& j, const ImportResult& res, const std::vector<WrittenStand>& written) {
  j.Key("whole_file_bad").Bool(res.wholeFileBad).Key("messages").Open('[');
  for (const ImportMessage& m : res.messages) {
    j.Open('{').Key("file").Str(m.file).Key("line").Int(m.line).Key("column").Str(m.column);
    j.Key("value").Str(m.value).Key("rule").Str(m.rule).Key("stand").Str(m.stand).Key("text").Str(m.Text());
    j.Close('}');
  }
  j.Close(']').Key("stands").Open('[');
  for (const ImportedStand& s : res.stands) {
    j.Open('{').Key("id").Str(s.id).Key("file_name").Str(s.fileName).Key("records").Int(s.records);
    j.Key("merged").Int(s.merged).Key("tpa").Fig(s.tpa).Key("ba_sqft").Fig(s.ba).Key("qmd_in").Fig(s.qmd);
    if (!s.sameNameAs.empty()) j.Key("same_name_as").Str(s.sameNameAs);
    // The match is by address, not by id: each WrittenStand is compared as a pointer into
    // res.stands. So `res` must be the very object given to WriteImportedStands, neither copied
    // nor changed since.
    for (const WrittenStand& w : written)
      if (w.stand == &s) {
        if (!w.file.empty()) j.Key("written").Str(w.file);
        if (!w.problem.empty()) j.Key("problem").Str(w.problem);
      }
    j.Close('}');
  }
  j.Close(']').Key("refused").Open('[');
  for (const std::string& id : res.refused) j.Str(id);
  j.Close(']');
}

}  // namespace

HttpResponse ImportRoute(Site& site, const HttpRequest& rq) {
  const std::string trees = Field(rq, "trees");
  if (trees.empty()) return Refusal(400, "no TREES.CSV was sent (the part \"trees\")");
  ImportDefaults d;
  // The fields bear the command's option names without the dashes: "baf" is handed on as "--baf".
  // An empty field is skipped and leaves its default alone; the first value refused ends the
  // request.
  for (const char* name : {"year", "age", "site-group", "site-index", "baf", "plot-acres", "break-dbh",
                           "max-basal-area", "max-trees"}) {
    const std::string v = Field(rq, name);
    if (v.empty()) continue;
    if (const std::string why = SetImportDefault(std::string("--") + name, v, d); !why.empty())
      return Refusal(400, why);
  }
  // Judged after the loop because it needs three fields together, and each is seen on its own
  // there.
  if (d.baf && d.plotAcres && !d.breakDbh)
    return Refusal(400, "baf and plot-acres: a cruise is one or the other, or nested with break-dbh");
  std::string why;
  const auto sp = SiteSpecies(site, why);
  // Status 500, not 400: the species come from the site, not from what the request sent.
  if (!sp) return Refusal(500, why);
  // The species names as the command reads them: the folder's table, else the installed one.
  SpeciesNames names;
  std::error_code ec;
  // The served folder's table hides the installed one entirely; the two are not merged. With
  // neither present, d.names is left as it was.
  fs::path table = site.root / kSpeciesNamesFile;
  if (!fs::is_regular_file(table, ec)) table = site.data / kSpeciesNamesFile;
  if (fs::is_regular_file(table, ec)) {
    std::ifstream in(table, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<ImportMessage> errors;
    if (!names.ReadTable(text.str(), table.filename().string(), errors))
      return Refusal(500, table.filename().string() + " cannot be read" +
                              (errors.empty() ? std::string() : ": " + errors.front().Text()));
    // `d` holds only a pointer, so `names` is declared outside this block to live until ReadCruise
    // is done.
    d.names = &names;
  }
  const ImportResult res = ReadCruise(*sp, trees, Field(rq, "stands"), d, ShownName(rq, "trees_name", "TREES.CSV"),
                                      ShownName(rq, "stands_name", "STANDS.CSV"));
  std::vector<WrittenStand> written;
  const std::string given = Field(rq, "out");
  const std::string outName = given.empty() ? std::string(".") : given;
  // A file bad as a whole writes nothing, yet the answer below still goes out with its messages.
  if (Field(rq, "write") == "1" && !res.wholeFileBad) {
    // Confined is called with its default, so the folder must exist already; an empty "out" became
    // ".", the served folder itself.
    const auto out = Confined(site.root, outName, why);
    if (!out || !fs::is_directory(*out)) return Refusal(400, out ? "\"" + outName + "\" is not a folder" : why);
    written = WriteImportedStands(res, *out, Field(rq, "force") == "1");
    // The page gets names below the served folder: with root /srv/c, /srv/c/out/a.csv becomes
    // out/a.csv.
    for (WrittenStand& w : written)
      if (!w.file.empty()) w.file = RelativeName(site.root, fs::path(w.file));
  }
  Json j;
  j.Open('{');
  ResultJson(j, res, written);
  j.Close('}');
  return JsonAnswer(j.str());
}

}  // namespace vando
