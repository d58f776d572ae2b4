// The stands a plan names (tree-list files and patterns, or an inventory
// through the import's reader) and the names and folders of their outputs.
#include <fnmatch.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_set>

#include "import/import.h"
#include "plan/plan_fields.h"
#include "stand/file_names.h"
#include "text/digest.h"

namespace vando::planread {
namespace {

// The path of f as seen from the plan's folder, worked out from the text of the paths without
// touching the disk. With the plan in /p, /p/trees/a.txt gives trees/a.txt, while /q/a.txt would
// start with ".." and is therefore given whole, as /q/a.txt.
std::string Relative(const Plan& plan, const std::filesystem::path& f) {
  const std::filesystem::path rel = f.lexically_relative(plan.folder);
  if (rel.empty() || *rel.begin() == "..") return f.lexically_normal().string();
  return rel.string();
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

}  // namespace

// Adds one stand per distinct file name, the name without its folder being the stand's key.
// standEntries keeps the entries as written, patterns unexpanded, while plan.stands receives the
// files found.
Fail Stands(const Reader& r, const toml::table& t) {
  const toml::node* n = t.get("stands");
  if (!n) return {};
  const toml::array* a = n->as_array();
  if (!a) return r.Error(n, "stands", "must be a list of tree-list file names or patterns");
  // Ordered by key, which both folds repeated files together and puts the stands in key order at
  // the end.
  std::map<std::string, std::filesystem::path> byKey;
  for (const toml::node& e : *a) {
    if (!e.is_string()) return r.Error(&e, "stands", "must be a list of tree-list file names or patterns");
    const std::filesystem::path written = e.as_string()->get();
    const std::filesystem::path full = written.is_absolute() ? written : r.plan.folder / written;
    r.plan.standEntries.push_back(full);
    std::vector<std::filesystem::path> found;
    const std::string leaf = full.filename().string();
    // Only the last component is matched as a pattern; a wildcard in a folder's name is taken
    // literally.
    if (HasWildcard(leaf)) {
      std::error_code ec;
      for (const auto& d : std::filesystem::directory_iterator(full.parent_path(), ec))
        // A hidden file (a writer's temporary) is no stand unless named.
        if (fnmatch(leaf.c_str(), d.path().filename().c_str(), FNM_PERIOD) == 0 && d.is_regular_file(ec))
          found.push_back(d.path());
      // A folder that cannot be opened gives no entries either, since its error goes into ec, and
      // so ends here as well.
      if (found.empty())
        return r.Error(&e, "stands", "\"" + written.string() + "\" matches no file");
      // A directory is listed in no set order; sorting makes the first clash reported below the
      // same on each run.
      std::sort(found.begin(), found.end());
    } else {
      std::error_code ec;
      if (!std::filesystem::exists(full, ec))
        return r.Error(&e, "stands", "the tree-list file \"" + written.string() + "\" does not exist");
      // A device or a pipe would be read without end.
      if (!std::filesystem::is_regular_file(full, ec))
        return r.Error(&e, "stands", "\"" + written.string() + "\" is not a plain file");
      found.push_back(full);
    }
    for (const auto& f : found) {
      const std::string key = f.filename().string();
      auto [it, fresh] = byKey.emplace(key, f);
      // The same file reached twice, say by "a.txt" and by "*.txt", stays one stand. Only
      // different files of one name clash, such as n/a.txt and s/a.txt; links are resolved before
      // comparing.
      if (!fresh && std::filesystem::weakly_canonical(it->second) != std::filesystem::weakly_canonical(f))
        return r.Error(&e, "stands",
                       "two stands are named " + key + " (" + it->second.string() + " and " + f.string() + ")");
    }
  }
  for (const auto& [key, f] : byKey) r.plan.stands.push_back({key, f, false, "", "", Relative(r.plan, f), "", {}, {}, 0});
  return {};
}

std::optional<std::string> WholeFile(const std::filesystem::path& f, std::string& why) {
  // Tested before the file is opened, because opening a pipe for reading can wait for a writer.
  if (const std::string kind = NotAPlainFileLower(f); !kind.empty()) {
    why = "is " + kind + ", not a plain file";
    return std::nullopt;
  }
  // Binary, so that line ends reach the parser as they are in the file.
  std::ifstream in(f, std::ios::binary);
  if (!in) {
    why = std::string("cannot be read: ") + std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Stands of trees_csv (and stands_csv) through the import's own reader; a
// stand it refuses fails alone with its messages.
Fail Imported(const Reader& r, const toml::table& t, const SpeciesTable& sp) {
  // Both keys are read before either file is opened, so a wrong type or a lone stands_csv is
  // reported first.
  std::optional<std::string> trees, stands;
  if (Fail f = Text(r, t, "", "trees_csv", trees)) return f;
  if (Fail f = Text(r, t, "", "stands_csv", stands)) return f;
  if (stands && !trees) return r.Error(t.get("stands_csv"), "stands_csv", "needs trees_csv beside it");
  if (!trees) return {};
  auto path = [&](const std::string& v) {
    return std::filesystem::path(v).is_absolute() ? std::filesystem::path(v) : r.plan.folder / v;
  };
  const std::filesystem::path treesFile = path(*trees);
  const std::filesystem::path standsFile = stands ? path(*stands) : std::filesystem::path();
  // Left an empty path when the plan gives no stands_csv.
  r.plan.standsCsv = standsFile;
  std::string why;
  const auto treesText = WholeFile(treesFile, why);
  if (!treesText) return r.Error(t.get("trees_csv"), "trees_csv", "\"" + *trees + "\" " + why);
  std::string standsText;
  if (stands) {
    const auto got = WholeFile(standsFile, why);
    if (!got) return r.Error(t.get("stands_csv"), "stands_csv", "\"" + *stands + "\" " + why);
    standsText = *got;
  }
  ImportDefaults defaults;
  defaults.names = r.names;
  const ImportResult res = ReadCruise(sp, *treesText, standsText, defaults,
                                      treesFile.filename().string(),
                                      stands ? standsFile.filename().string() : "STANDS.CSV");
  // Nothing of the import is used in this case; its messages are joined with "; " into one error,
  // put at trees_csv even when stands_csv was given.
  if (res.wholeFileBad) {
    std::string why;
    for (const ImportMessage& m : res.messages) why += (why.empty() ? "" : "; ") + m.Text();
    return r.Error(t.get("trees_csv"), "trees_csv", why);
  }
  // Starts with the stands already in the plan, so an imported id equal to a tree-list file's name
  // is a clash too. Stands must have run before for that to be noticed.
  std::set<std::string> keys;
  for (const PlanStand& s : r.plan.stands) keys.insert(s.key);
  auto add = [&](PlanStand s) -> Fail {
    if (!keys.insert(s.key).second)
      return r.Error(t.get("trees_csv"), "trees_csv", "two stands are named " + s.key);
    r.plan.stands.push_back(std::move(s));
    return {};
  };
  for (const ImportedStand& s : res.stands)
    if (Fail f = add({s.id, treesFile, true, s.text, "", Relative(r.plan, treesFile), "", {}, {}, 0})) return f;
  // A refused stand still enters the plan, with no tree text and its own messages as the reason,
  // so the other stands go on. Its key takes part in the clash check like any other.
  for (const std::string& id : res.refused) {
    std::string why;
    for (const ImportMessage& m : res.messages)
      if (m.stand == id) why += (why.empty() ? "" : "; ") + m.Text();
    if (Fail f = add({id, treesFile, true, "", why.empty() ? "refused by the import" : why,
                      Relative(r.plan, treesFile), "", {}, {}, 0}))
      return f;
  }
  // The imported stands were appended after the tree-list ones; this restores key order over both,
  // which NameOutputs depends on.
  std::sort(r.plan.stands.begin(), r.plan.stands.end(),
            [](const PlanStand& a, const PlanStand& b) { return a.key < b.key; });
  // Comes last because the columns are written into stands found by key in plan.stands.
  if (stands) return StandsCsvColumns(r, t, standsText, standsFile.filename().string());
  return {};
}

// Every stand's name for its output files, in key order, so that the
// same plan names them alike for any number of jobs and any shard.
void NameOutputs(Plan& plan) {
  // Upper case: a folder may not tell case apart.
  std::unordered_set<std::string> taken;
  taken.reserve(plan.stands.size() * 2);
  // The cast to unsigned char is needed: toupper is undefined for negative char values, which
  // bytes above 127 may be.
  auto upper = [](std::string v) {
    std::transform(v.begin(), v.end(), v.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return v;
  };
  // The order decides who keeps the plain name: the earlier key does, and a later one that clashes
  // is changed.
  for (PlanStand& s : plan.stands) {
    // A tree-list file's name is one component of its folder already.
    const bool asIs = !s.imported && s.key != "." && s.key != ".." && !s.key.empty() &&
                      s.key.find('/') == std::string::npos;
    // An imported id is free text and may hold a '/', so it goes through StandFileName first.
    std::string name = asIs ? s.key : StandFileName(s.key);
    // A clash takes the key's own digest: no other stand is renamed by it.
    for (int n = 1; taken.count(upper(name)); ++n) {
      if (asIs) {
        // If A.TXT is taken, a.txt becomes a_, the digest of "a.txt", then .txt. Should that be
        // taken as well, the next round digests "a.txt#2" instead. The extension survives either
        // way.
        const std::filesystem::path k(s.key);
        name = k.stem().string() + "_" + ShortDigest(n == 1 ? s.key : s.key + "#" + std::to_string(n)) +
               k.extension().string();
      } else {
        name = StandFileName(s.key, n);
      }
    }
    // Only the comparison form is upper case; the stand's name keeps its own case.
    taken.insert(upper(name));
    s.name = name;
  }
}

// An output folder must not be the plan's folder, a folder of its stand
// files or another output folder: its files would be mixed with theirs.
Fail OutputFolders(const Reader& r, const toml::table& t) {
  // Reads the paths that Output resolved and the files of the plan's stands, so both must be in
  // place before this runs.
  const Plan& plan = r.plan;
  const toml::node* n = t.get("output");
  const toml::table* ot = n ? n->as_table() : nullptr;
  if (!ot) return {};
  // Tests for the same folder only, so an output folder below the plan's folder is accepted.
  // weakly_canonical also takes paths that do not exist yet, as an output folder may not.
  auto same = [](const std::filesystem::path& a, const std::filesystem::path& b) {
    auto canonical = [](const std::filesystem::path& p, std::error_code& ec) {
      std::filesystem::path c = std::filesystem::weakly_canonical(p, ec).lexically_normal();
      // A trailing slash leaves an empty file name, hence the step to the parent; "/" has no
      // relative part and is kept.
      return c.has_filename() || !c.has_relative_path() ? c : c.parent_path();  // "out/" is "out"
    };
    std::error_code ec;
    const auto ca = canonical(a, ec);
    // Paths that cannot be resolved count as different, so no error is raised for them here.
    if (ec) return false;
    const auto cb = canonical(b, ec);
    return !ec && ca == cb;
  };
  std::vector<std::pair<std::filesystem::path, std::string>> inputs{{plan.folder, "the plan's folder"}};
  for (const PlanStand& s : plan.stands)
    inputs.push_back({s.file.parent_path().empty() ? std::filesystem::path(".") : s.file.parent_path(),
                      "the folder of the stand file \"" + s.source + "\""});
  // The database is not among them: it is a file, and by default it lies in the plan's folder.
  const std::pair<const std::filesystem::path*, const char*> outs[] = {
      {&plan.csv, "csv"}, {&plan.printer, "printer"}, {&plan.charts, "charts"}};
  for (std::size_t k = 0; k < 3; ++k) {
    const auto& [folder, key] = outs[k];
    if (folder->empty()) continue;
    const std::string name = Key("output", key);
    for (const auto& [in, what] : inputs)
      if (same(*folder, in)) return r.Error(ot->get(key), name, "is " + what + "; name a folder of its own");
    // Looking only at earlier outputs compares each pair once and puts the error on the later key:
    // equal csv and charts are reported at output.charts.
    for (std::size_t j = 0; j < k; ++j)
      if (!outs[j].first->empty() && same(*folder, *outs[j].first))
        return r.Error(ot->get(key), name,
                       std::string("is the folder of output.") + outs[j].second + "; name a folder of its own");
  }
  return {};
}

Fail Output(const Reader& r, const toml::table& t) {
  Plan& plan = r.plan;
  // Set before the table is looked for, so a plan without [output] still has a database.
  plan.database = plan.folder / "results.sqlite";
  const toml::node* n = t.get("output");
  if (!n) return {};
  const toml::table* ot = n->as_table();
  if (!ot) return r.Error(n, "output", "must be a table");
  if (Fail f = OnlyKnown(r, *ot, "output", {"database", "csv", "printer", "charts", "detail"})) return f;
  std::optional<std::string> detail;
  if (Fail f = Text(r, *ot, "output", "detail", detail)) return f;
  if (detail && *detail != "stand" && *detail != "classes")
    return r.Error(ot->get("detail"), "output.detail", "must be \"stand\" or \"classes\"");
  // Without a detail key this is false, the same as "stand".
  plan.classRows = detail && *detail == "classes";
  // Runs parallel to keys below: the same index must mean the same output in both.
  std::filesystem::path* into[] = {&plan.database, &plan.csv, &plan.printer, &plan.charts};
  const char* keys[] = {"database", "csv", "printer", "charts"};
  for (int k = 0; k < 4; ++k) {
    std::optional<std::string> v;
    if (Fail f = Text(r, *ot, "output", keys[k], v)) return f;
    if (!v) continue;
    // An empty name joined to the plan's folder would give that folder itself, so it is refused.
    if (v->empty()) return r.Error(ot->get(keys[k]), Key("output", keys[k]), "names no file or folder");
    *into[k] = std::filesystem::path(*v).is_absolute() ? std::filesystem::path(*v) : plan.folder / *v;
  }
  return {};
}

}  // namespace vando::planread
