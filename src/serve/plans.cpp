// Plans: the folder's plan files, one plan's text, its check by the plan
// reader (its message, the text as read, the stands it names) and its save.
#include <toml++/toml.h>

#include <cstring>
#include <sstream>
#include <tuple>

#include "econ/econ.h"
#include "import/species_lookup.h"
#include "plan/plan.h"
#include "plan/plan_fields.h"
#include "serve/json.h"
#include "serve/paths.h"
#include "serve/plans.h"
#include "serve/site.h"
#include "stand/atomic_file.h"
#include "stand/file_names.h"

namespace vando {
namespace fs = std::filesystem;

std::vector<std::string> PlanFiles(const fs::path& root) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_directory(ec) && (name[0] == '.' || it.depth() >= 3 || it->is_symlink(ec))) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec) && !it->is_symlink(ec) && name[0] != '.' && it->path().extension() == ".toml")
      names.push_back(RelativeName(root, it->path()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void PlanJson(Json& j, const Plan& plan, const fs::path& root) {
  auto rel = [&](const fs::path& p) { return p.empty() ? std::string() : RelativeName(root, p); };
  j.Key("stands").Open('[');
  for (const PlanStand& s : plan.stands) {
    j.Open('{').Key("key").Str(s.key).Key("source").Str(s.source).Key("name").Str(s.name);
    if (!s.refusal.empty()) j.Key("refusal").Str(s.refusal);
    j.Close('}');
  }
  j.Close(']').Key("options").Open('{');
  for (int k = 0; k < 9; ++k) j.Key(std::string(1, static_cast<char>('A' + k))).Int(plan.options.at(k));
  j.Close('}');
  j.Key("database").Str(rel(plan.database)).Key("csv").Str(rel(plan.csv));
  j.Key("printer").Str(rel(plan.printer)).Key("charts").Str(rel(plan.charts));
  j.Key("steps").Int(static_cast<long long>(plan.steps.size()));
}

namespace {

// The text as TOML reads it, when the plan reader would let the library
// read it at all: plain ASCII, nested no deeper than a plan may be. Else
// none: the library may crash on such a text, and the plan reader says
// what is wrong with it.
std::optional<toml::table> ReadableToml(const fs::path& file, const std::string& text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || (c < 0x20 && c != '\t' && c != '\r' && c != '\n')) return std::nullopt;
  }
  if (planread::Nesting(file.string(), text)) return std::nullopt;
  try {
    return toml::parse(text, file.string());
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

// Where `p` leads, links followed; a link to nothing is followed too, since
// a file written there is made where it points.
fs::path Leads(const fs::path& p, int links = 0) {
  std::error_code ec;
  if (links < 40 && fs::is_symlink(p, ec)) {
    const fs::path to = fs::read_symlink(p, ec);
    if (!ec) return Leads(to.is_absolute() ? to : p.parent_path() / to, links + 1);
  }
  const fs::path real = fs::weakly_canonical(p, ec);
  return ec ? fs::path() : real;
}

bool Outside(const fs::path& root, const fs::path& p) { return !WithinRoot(root, Leads(p)); }

PlanError OutsideError(const fs::path& file, const toml::node* at, const std::string& key, const std::string& name) {
  return {file.string(), at ? static_cast<int>(at->source().begin.line) : 0, key,
          "\"" + name + "\" is outside the served folder; a plan of the page reads and writes only inside it"};
}

// The first file the plan names outside the served folder, before the
// plan reader lists or reads any.
std::optional<PlanError> NamedOutside(const fs::path& root, const fs::path& file, const toml::table& t) {
  const fs::path folder = file.parent_path();
  auto full = [&](const std::string& v) { return fs::path(v).is_absolute() ? fs::path(v) : folder / v; };
  if (const toml::array* stands = t["stands"].as_array())
    for (const toml::node& e : *stands)
      if (const auto v = e.value<std::string>()) {
        // A pattern lists its folder.
        const fs::path f = full(*v);
        const bool pattern = f.filename().string().find_first_of("*?[") != std::string::npos;
        if (Outside(root, pattern ? f.parent_path() : f)) return OutsideError(file, &e, "stands", *v);
      }
  for (const char* key : {"trees_csv", "stands_csv", "species_table"})
    if (const auto v = t[key].value<std::string>(); v && Outside(root, full(*v)))
      return OutsideError(file, t.get(key), key, *v);
  if (const toml::table* out = t["output"].as_table())
    for (const char* key : {"database", "csv", "printer", "charts"})
      if (const auto v = (*out)[key].value<std::string>(); v && Outside(root, full(*v)))
        return OutsideError(file, out->get(key), std::string("output.") + key, *v);
  // The files of the plan's folder read or written when the plan names
  // none in their place, under the keys the plan reader's messages give them.
  const bool species = t.contains("species_table"), database = t.at_path("output.database").is_string();
  const std::tuple<const char*, const char*, bool> beside[] = {
      {"ROVOZED.DAT", "species_table", !species},    {"RUNOPT.DEF", "options", true},
      {kEconFile, "economics", true},                {kSpeciesNamesFile, "species names", true},
      {"results.sqlite", "output.database", !database}};
  for (const auto& [name, key, used] : beside) {
    std::error_code ec;
    if (used && fs::exists(fs::symlink_status(folder / name, ec)) && Outside(root, folder / name))
      return OutsideError(file, nullptr, key, name);
  }
  return std::nullopt;
}

struct Checked {
  std::optional<PlanError> error;
  Plan plan;
};

Checked Check(Site& site, const fs::path& file, const std::string& text) {
  Checked c;
  c.error = ServedPlan(site, file, text, c.plan);
  return c;
}

std::optional<fs::path> PlanFile(Site& site, const HttpRequest& rq, std::string& why, bool existing) {
  const std::string name = Param(rq, "name");
  if (fs::path(name).extension() != ".toml") {
    why = "a plan's name ends in .toml";
    return std::nullopt;
  }
  return Confined(site.root, name, why, existing);
}

}  // namespace

std::optional<PlanError> ServedPlan(const Site& site, const fs::path& file, const std::string& text, Plan& plan) {
  const std::optional<toml::table> t = ReadableToml(file, text);
  if (t)
    if (auto outside = NamedOutside(site.root, file, *t)) return outside;
  auto sp = std::make_unique<SpeciesTable>();
  Devices dev;
  if (auto error = ParsePlan(text, file, plan, *sp, dev, site.data)) return error;
  // A pattern's folder is inside; a file it matched may be a link out.
  for (const PlanStand& s : plan.stands) {
    std::error_code ec;
    const fs::path real = fs::canonical(s.file, ec);
    if (!s.imported && !ec && !WithinRoot(site.root, real))
      return OutsideError(file, t ? t->get("stands") : nullptr, "stands", s.source);
  }
  return std::nullopt;
}

HttpResponse PlansRoute(Site& site, const HttpRequest&) {
  Json j;
  j.Open('{').Key("plans").Open('[');
  for (const std::string& p : PlanFiles(site.root)) j.Str(p);
  j.Close(']').Close('}');
  return JsonAnswer(j.str());
}

HttpResponse PlanRoute(Site& site, const HttpRequest& rq) {
  std::string why;
  const auto file = PlanFile(site, rq, why, true);
  if (!file) return Refusal(404, why);
  const auto text = ReadConfined(site.root, *file, Param(rq, "name"), why);
  if (!text) return Refusal(422, why);
  Json j;
  j.Open('{').Key("name").Str(Param(rq, "name")).Key("text").Str(*text).Close('}');
  return JsonAnswer(j.str());
}

HttpResponse PlanCheckRoute(Site& site, const HttpRequest& rq) {
  std::string why;
  const auto file = PlanFile(site, rq, why, false);
  if (!file) return Refusal(400, why);
  const Checked c = Check(site, *file, rq.body);
  Json j;
  j.Open('{').Key("ok").Bool(!c.error);
  if (c.error) {
    j.Key("error").Open('{').Key("line").Int(c.error->line).Key("key").Str(c.error->key);
    j.Key("message").Str(c.error->message).Key("text").Str(c.error->What()).Close('}');
  } else {
    j.Key("plan").Open('{');
    PlanJson(j, c.plan, site.root);
    j.Close('}');
  }
  // The text as TOML reads it, for the form; < > & stand only inside the
  // formatter's strings, escaped there as this writer escapes them.
  if (const auto t = ReadableToml(*file, rq.body)) {
    std::ostringstream s;
    s << toml::json_formatter{*t};
    std::string json;
    for (const char ch : s.str())
      json += ch == '<' ? "\\u003c" : ch == '>' ? "\\u003e" : ch == '&' ? "\\u0026" : std::string(1, ch);
    j.Key("toml").Raw(json);
  } else {
    j.Key("toml").Null();
  }
  j.Close('}');
  return JsonAnswer(j.str());
}

HttpResponse PlanSaveRoute(Site& site, const HttpRequest& rq) {
  std::string why;
  const auto file = PlanFile(site, rq, why, false);
  if (!file) return Refusal(400, why);
  const Checked c = Check(site, *file, rq.body);
  if (c.error) return Refusal(422, c.error->What());
  if (const int e = WriteFileAtomically(*file, rq.body); e != 0)
    return Refusal(500, "cannot write " + Param(rq, "name") + ": " + std::strerror(e));
  Json j;
  j.Open('{').Key("saved").Str(RelativeName(site.root, *file)).Close('}');
  return JsonAnswer(j.str());
}

}  // namespace vando
