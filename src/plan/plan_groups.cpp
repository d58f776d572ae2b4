// The tract's side of a plan: the acres of its stands, the groups they are
// in and the guide each is read on, from STANDS.CSV and the plan's tables
// [acres], [groups] and [guides].
#include <fnmatch.h>

#include <algorithm>
#include <map>
#include <set>

#include "import/csv_rows.h"
#include "import/import.h"
#include "plan/plan_fields.h"
#include "stocking/stocking.h"
#include "text/format.h"

namespace vando::planread {
namespace {

constexpr double kMostAcres = 1e7;

// Acres above 0 and at most kMostAcres, as the run holds them (a float:
// 1e-50 would be none).
bool GoodAcres(double a) { return a > 0 && a <= kMostAcres && static_cast<float>(a) > 0; }

// "oak" or "shortleaf pine", as a plan or STANDS.CSV names a guide: 0 when neither.
int GuideNamed(const std::string& name) {
  const std::string k = ColumnKey(name);
  return k == "oak" ? kOakGuide : k == "shortleafpine" ? kPineGuide : 0;
}

// A group's name holds no blanks (STANDS.CSV separates groups by them) or
// control characters and is not ALL, the tract's tables' name of every stand.
bool ValidGroupName(const std::string& g) {
  return !g.empty() && g != "ALL" && std::none_of(g.begin(), g.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}
constexpr const char* kGroupNameRule = "a group's name holds no blanks or control characters and is not ALL";

PlanStand* StandOf(Plan& plan, const std::string& key) {
  for (PlanStand& s : plan.stands)
    if (s.key == key) return &s;
  return nullptr;
}

void AddGroup(PlanStand& s, const std::string& g) {
  if (std::find(s.groups.begin(), s.groups.end(), g) == s.groups.end()) s.groups.push_back(g);
}

// [acres]: stand keys or patterns and the acres of the stands they match.
Fail Acres(const Reader& r, const toml::table& t) {
  const toml::node* n = t.get("acres");
  if (!n) return {};
  const toml::table* at = n->as_table();
  if (!at) return r.Error(n, "acres", "must be a table of stand keys or patterns and their acres");
  std::map<std::string, std::string> by;  // stand key -> the entry that gave its acres
  for (auto&& [k, v] : *at) {
    const std::string key = "acres." + std::string(k.str());
    const std::optional<double> a = v.value<double>();
    if (!v.is_number() || !a || !GoodAcres(*a))
      return r.Error(&v, key, "must be a number of acres above 0 and at most 10000000");
    int matched = 0;
    for (PlanStand& s : r.plan.stands) {
      if (!StandMatches(std::string(k.str()), s.key)) continue;
      ++matched;
      auto [it, fresh] = by.emplace(s.key, std::string(k.str()));
      if (!fresh)
        return r.Error(&v, key, "the stand " + s.key + " is matched by \"" + it->second + "\" too");
      if (s.acres && *s.acres != static_cast<float>(*a))
        return r.Error(&v, key, "the stand " + s.key + " has " + Shortest(*s.acres) +
                                    " acres in stands_csv; give its acres once");
      s.acres = static_cast<float>(*a);
    }
    if (matched == 0) return r.Error(&v, key, "\"" + std::string(k.str()) + "\" matches no stand");
  }
  return {};
}

// [groups]: a group's name and the stand keys or patterns of its stands.
Fail GroupsTable(const Reader& r, const toml::table& t) {
  const toml::node* n = t.get("groups");
  if (!n) return {};
  const toml::table* gt = n->as_table();
  if (!gt) return r.Error(n, "groups", "must be a table of group names and lists of stand patterns");
  for (auto&& [k, v] : *gt) {
    const std::string name(k.str()), key = "groups." + name;
    if (!ValidGroupName(name)) return r.Error(&v, key, kGroupNameRule);
    const toml::array* a = v.as_array();
    if (!a || a->empty()) return r.Error(&v, key, "must be a list of stand keys or patterns");
    for (const toml::node& e : *a) {
      if (!e.is_string()) return r.Error(&e, key, "must be a list of stand keys or patterns");
      const std::string pattern = e.as_string()->get();
      int matched = 0;
      for (PlanStand& s : r.plan.stands)
        if (StandMatches(pattern, s.key)) {
          AddGroup(s, name);
          ++matched;
        }
      if (matched == 0) return r.Error(&e, key, "\"" + pattern + "\" matches no stand");
    }
  }
  return {};
}

// [guides]: a group's guide, for its stands that STANDS.CSV gives none.
Fail Guides(const Reader& r, const toml::table& t, const std::set<std::string>& fromCsv) {
  const toml::node* n = t.get("guides");
  if (!n) return {};
  const toml::table* gt = n->as_table();
  if (!gt) return r.Error(n, "guides", "must be a table of group names and guides");
  std::map<std::string, std::string> by;  // stand key -> the group that gave its guide
  for (auto&& [k, v] : *gt) {
    const std::string group(k.str()), key = "guides." + group;
    const int guide = v.is_string() ? GuideNamed(v.as_string()->get()) : 0;
    if (guide == 0) return r.Error(&v, key, "must be \"oak\" or \"shortleaf pine\"");
    if (!std::binary_search(r.plan.groups.begin(), r.plan.groups.end(), group))
      return r.Error(&v, key, "\"" + group + "\" is no group of the plan");
    for (PlanStand& s : r.plan.stands) {
      if (fromCsv.count(s.key) ||
          std::find(s.groups.begin(), s.groups.end(), group) == s.groups.end())
        continue;
      auto [it, fresh] = by.emplace(s.key, group);
      if (!fresh && s.guide != guide)
        return r.Error(&v, key, "the stand " + s.key + " is in the groups " + it->second + " and " +
                                    group + ", whose guides differ");
      s.guide = guide;
    }
  }
  return {};
}

}  // namespace

bool StandMatches(const std::string& pattern, const std::string& key) {
  return fnmatch(pattern.c_str(), key.c_str(), 0) == 0;
}

Fail StandsCsvColumns(const Reader& r, const toml::table& t, const std::string& text,
                      const std::string& file) {
  std::vector<CsvRecord> rows;
  int badLine = 0;
  if (!SplitCsv(text, rows, badLine) || rows.empty()) return {};  // the import has said why
  std::map<std::string, std::size_t> at;
  for (std::size_t i = 0; i < rows[0].fields.size(); ++i) at.emplace(ColumnKey(rows[0].fields[i]), i);
  if (!at.count("stand")) return {};
  auto field = [&](const CsvRecord& row, const char* column) {
    auto it = at.find(column);
    return it == at.end() || it->second >= row.fields.size() ? std::string() : Trim(row.fields[it->second]);
  };
  const toml::node* n = t.get("stands_csv");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const CsvRecord& row = rows[i];
    PlanStand* s = StandOf(r.plan, field(row, "stand"));
    if (!s) continue;  // the import refused it, or it holds no trees
    auto bad = [&](const char* column, const std::string& value, const std::string& rule) {
      return r.Error(n, "stands_csv", file + ", line " + std::to_string(row.line) + ", column " +
                                          column + ": \"" + value + "\" " + rule);
    };
    if (const std::string a = field(row, "acres"); !a.empty()) {
      double v = 0;
      if (!ParseImportNumber(a, v) || !GoodAcres(v))
        return bad("acres", a, "is not a number of acres above 0 and at most 10000000");
      s->acres = static_cast<float>(v);
    }
    std::string names = field(row, "groups");
    for (char& c : names)
      if (c == '\t') c = ' ';
    for (std::size_t b = names.find_first_not_of(' '); b != std::string::npos;
         b = names.find_first_not_of(' ', b)) {
      const std::size_t e = std::min(names.find(' ', b), names.size());
      if (!ValidGroupName(names.substr(b, e - b))) return bad("groups", names, "names the group ALL (the whole tract's) or one with control characters");
      AddGroup(*s, names.substr(b, e - b));
      b = e;
    }
    if (const std::string g = field(row, "guide"); !g.empty()) {
      s->guide = GuideNamed(g);
      if (s->guide == 0) return bad("guide", g, "is not \"oak\" or \"shortleaf pine\"");
    }
  }
  return {};
}

Fail TractTables(const Reader& r, const toml::table& t) {
  Plan& plan = r.plan;
  // Guides STANDS.CSV gave stand above those of the groups and the plan.
  std::set<std::string> fromCsv;
  for (const PlanStand& s : plan.stands)
    if (s.guide != 0) fromCsv.insert(s.key);
  if (Fail f = Acres(r, t)) return f;
  if (Fail f = GroupsTable(r, t)) return f;
  std::set<std::string> all;
  for (PlanStand& s : plan.stands) {
    std::sort(s.groups.begin(), s.groups.end());
    all.insert(s.groups.begin(), s.groups.end());
  }
  plan.groups.assign(all.begin(), all.end());
  if (Fail f = Guides(r, t, fromCsv)) return f;
  for (PlanStand& s : plan.stands)
    if (s.guide == 0) s.guide = plan.guide;
  return {};
}

}  // namespace vando::planread
