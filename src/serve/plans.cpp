// Plans: the folder's plan files, one plan's text, its check by the plan
// reader (its message, the text as read, the stands it names) and its save.
#include <toml++/toml.h>

#include <fstream>
#include <sstream>

#include "plan/plan.h"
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

std::optional<std::string> ReadText(const fs::path& file) {
  if (!NotAPlainFileLower(file).empty()) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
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

struct Checked {
  std::optional<PlanError> error;
  Plan plan;
};

Checked Check(Site& site, const fs::path& file, const std::string& text) {
  Checked c;
  auto sp = std::make_unique<SpeciesTable>();
  Devices dev;
  c.error = ParsePlan(text, file, c.plan, *sp, dev, site.data);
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
  const auto text = ReadText(*file);
  if (!text) return Refusal(422, Param(rq, "name") + " is not a plain file that reads");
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
  // The text as TOML reads it, for the form.
  try {
    const toml::table t = toml::parse(rq.body, file->string());
    std::ostringstream s;
    s << toml::json_formatter{t};
    j.Key("toml").Raw(s.str());
  } catch (const toml::parse_error&) {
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
