// The folder's files for the page: the results databases and CSV files it
// may offer, and any file of the folder as a download.
#include <algorithm>

#include "serve/json.h"
#include "serve/paths.h"
#include "serve/site.h"

namespace vando {
namespace fs = std::filesystem;
namespace {

// The match is on exact spellings: "a.csv" and "a.CSV" are CSV text, while "a.Csv" falls through
// to the generic binary type.
const char* TypeOf(const fs::path& f) {
  const std::string e = f.extension().string();
  if (e == ".csv" || e == ".CSV") return "text/csv; charset=utf-8";
  if (e == ".svg") return "image/svg+xml";
  if (e == ".png") return "image/png";
  if (e == ".toml" || e == ".DAT" || e == ".dat" || e == ".txt" || e == ".LPT1") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

HttpResponse FilesRoute(Site& site, const HttpRequest&) {
  std::vector<std::string> databases, tables;
  std::error_code ec;
  fs::recursive_directory_iterator it(site.root, fs::directory_options::skip_permission_denied, ec), end;
  // If the walk cannot start or advance, the names found so far are still answered. An error from
  // the tests on a single entry does not end it, because increment(ec) overwrites ec first.
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Entries of the root have depth 0, so a/b/c/x.csv is listed but a/b/c/d is not entered.
    if (it->is_directory(ec) && (name[0] == '.' || it.depth() >= 3 || it->is_symlink(ec))) {
      it.disable_recursion_pending();
      continue;
    }
    // is_regular_file follows links, so a link to a file needs its own test to be left out.
    if (!it->is_regular_file(ec) || it->is_symlink(ec) || name[0] == '.') continue;
    const std::string ext = it->path().extension().string();
    if (ext == ".sqlite" || ext == ".db") databases.push_back(RelativeName(site.root, it->path()));
    if (ext == ".csv" || ext == ".CSV") tables.push_back(RelativeName(site.root, it->path()));
  }
  // Directory order is unspecified; sorting keeps the answer stable between calls.
  std::sort(databases.begin(), databases.end());
  std::sort(tables.begin(), tables.end());
  Json j;
  j.Open('{').Key("databases").Open('[');
  for (const std::string& d : databases) j.Str(d);
  j.Close(']').Key("csv").Open('[');
  for (const std::string& t : tables) j.Str(t);
  j.Close(']').Close('}');
  return JsonAnswer(j.str());
}

HttpResponse DownloadRoute(Site& site, const HttpRequest& rq) {
  std::string why;
  const auto file = Confined(site.root, Param(rq, "file"), why);
  if (!file) return Refusal(404, why);
  if (const std::string no = NotAFile(*file, Param(rq, "file")); !no.empty()) return Refusal(422, no);
  auto text = ReadConfined(site.root, *file, Param(rq, "file"), why);
  if (!text) return Refusal(404, why);
  HttpResponse r;
  r.type = TypeOf(*file);
  r.body = std::move(*text);
  std::string name;
  // Other bytes become underscores, so a quote or line break cannot end the quoted header value:
  // "my plot (1).csv" is offered as "my_plot__1_.csv".
  for (char c : file->filename().string())
    name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ? c : '_';
  r.headers["Content-Disposition"] = "attachment; filename=\"" + name + "\"";
  return r;
}

}  // namespace vando
