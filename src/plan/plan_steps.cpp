// A plan's management steps: each one a menu action and the answers it takes.
#include <algorithm>

#include "plan/plan_fields.h"
#include "stand/species_file.h"

namespace vando {
namespace planread {
namespace {

// The letter and wood together name one row of kActions, so the table reads both ways: Step goes
// from a plan's name to the letters, StepActionName from the letters back to the name. wood is 0
// where the letter alone settles the action; only the two rows of letter 'E' need it to be told
// apart.
struct ActionName {
  std::string_view name;
  char letter;
  char wood;
};

constexpr ActionName kActions[] = {
    {"clearcut", 'A', 0},          {"thin", 'B', 0},
    {"thin_by_class", 'C', 0},     {"remove_tree_class", 'D', 0},
    {"remove_softwoods", 'E', 'A'}, {"remove_hardwoods", 'E', 'B'},
    {"remove_species", 'F', 0},    {"remove_size_class", 'G', 0},
    {"row_thin", 'I', 0},          {"remove_marked", 'M', 0},
};

// The answers each letter takes.
std::vector<std::string_view> Answers(char letter) {
  // Letters 'A' and 'E' take no answers and fall to the default, so Step then refuses any answer
  // key given with them, such as order in a clearcut step.
  switch (letter) {
    case 'B': return {"order", "basal_area", "stocking", "trees", "dbh_min", "dbh_max", "reserved", "favored"};
    case 'C': return {"order", "class", "basal_area", "stocking", "trees", "reserved", "favored"};
    case 'D': return {"tree_class"};
    case 'F': return {"species"};
    case 'G': return {"dbh_min", "dbh_max"};
    case 'I': return {"percent"};
    case 'M': return {"status"};
    default: return {};
  }
}

// `stocking = 60` (percent of the A-line) or `stocking = "B-line"`, in
// place of basal_area: the residual basal area is found when the step runs.
Fail Stocking(const Reader& r, const toml::table& t, const std::string& where, PlanStep& s) {
  // Call this after basal_area has been read into the step: the clash of the two keys is looked
  // for in s.basalArea, not in the table.
  const toml::node* n = t.get("stocking");
  if (!n) return {};
  const std::string key = Key(where, "stocking");
  if (s.basalArea) return r.Error(n, key, "give stocking or basal_area, not both");
  if (const auto* text = n->as_string()) {
    if (text->get() != "B-line") return r.Error(n, key, "must be a percent of the A-line or \"B-line\"");
    s.toBLine = true;
    return {};
  }
  const std::optional<double> v = n->value<double>();
  // The range is written as a negated test so that nan, for which both comparisons are false, is
  // refused too. Whole numbers pass as well as fractions: 60 and 60.5 are both taken.
  if (!n->is_number() || !v || !(*v > 0 && *v <= 200))
    return r.Error(n, key, "must be a percent of the A-line above 0 and at most 200, or \"B-line\"");
  s.stocking = static_cast<float>(*v);
  return {};
}

// `cycle = K`, `cycle = [K, L, ...]` or `cycle = "every"`.
Fail Cycles(const Reader& r, const toml::table& t, const std::string& where, const RunOptions& o,
            PlanStep& s) {
  // An absent key is no fault here, because Step has already made sure that exactly one of year
  // and cycle is given.
  const toml::node* n = t.get("cycle");
  if (!n) return {};
  const std::string key = Key(where, "cycle");
  if (const auto* text = n->as_string()) {
    if (text->get() != "every") return r.Error(n, key, "must be a cycle number, a list of them or \"every\"");
    s.everyCycle = true;
    return {};
  }
  // A single number goes through the same loop as a list of one. The nodes are kept, not their
  // values, so that a fault can be reported at the very element that caused it.
  std::vector<const toml::node*> given;
  if (const toml::array* a = n->as_array()) {
    if (a->empty()) return r.Error(n, key, "names no cycle");
    for (const toml::node& e : *a) given.push_back(&e);
  } else {
    given.push_back(n);
  }
  for (const toml::node* e : given) {
    if (!e->is_integer()) return r.Error(e, key, "must be a cycle number, a list of them or \"every\"");
    const long long c = e->as_integer()->get();
    // Both bounds are checked while the number is still a long long; only then is the narrowing to
    // int further down sure to keep its value.
    if (c < 0 || c > kMaxCycles)
      return r.Error(e, key, "is " + std::to_string(c) + "; it must be 0 to " + std::to_string(kMaxCycles));
    if (c > o.C)
      return r.Error(e, key, "cycle " + std::to_string(c) + " is past the last cycle (option C is " +
                                 std::to_string(o.C) + ")");
    // A repeated cycle is dropped and the plan's order is kept: [3, 1, 3] gives 3, 1.
    if (std::find(s.cycles.begin(), s.cycles.end(), c) == s.cycles.end()) s.cycles.push_back(static_cast<int>(c));
  }
  return {};
}

// `when = "stocking > 100 and age >= 30"`: a fault is named by its column
// on the plan's line.
Fail When(const Reader& r, const toml::table& t, const std::string& where, PlanStep& s) {
  const toml::node* n = t.get("when");
  if (!n) return {};
  const std::string key = Key(where, "when");
  if (!n->is_string()) return r.Error(n, key, "must be a condition in a string");
  const std::string& text = n->as_string()->get();
  ConditionError e;
  s.when = Condition::Parse(text, e);
  if (s.when) return {};
  const toml::source_region& at = n->source();
  // The text starts after the string's one quote when it is written on one line.
  const bool oneLine = at.begin.line == at.end.line &&
                       static_cast<std::size_t>(at.end.column - at.begin.column) == text.size() + 2;
  // Adding the two columns works because the first is the opening quote's and the second counts
  // from 1. In `when = "stocking > 100 and"` the quote is at 8 and the fault at 19, just past the
  // 18 characters, which gives column 27. An escape or a triple quote makes the source longer than
  // the text plus two, and then the place is counted within the condition.
  const std::string place = oneLine ? "column " + std::to_string(at.begin.column + e.column)
                                    : "character " + std::to_string(e.column) + " of the condition";
  return r.Error(n, key, place + ": " + e.message);
}

// `stands = [patterns]` and `groups = [names]`: the stands the step is for.
Fail Targets(const Reader& r, const toml::table& t, const std::string& where, PlanStep& s) {
  // The stands and groups of the plan must be read before its steps, since each entry here is
  // checked against them. An empty list is refused, because PlanStep::For takes a step without
  // targets to be for every stand.
  for (const char* k : {"stands", "groups"}) {
    const toml::node* n = t.get(k);
    if (!n) continue;
    const std::string key = Key(where, k);
    const bool stands = k[0] == 's';
    const char* what = stands ? "must be a list of stand keys or patterns" : "must be a list of group names";
    const toml::array* a = n->as_array();
    if (!a || a->empty()) return r.Error(n, key, what);
    for (const toml::node& e : *a) {
      if (!e.is_string()) return r.Error(&e, key, what);
      const std::string v = e.as_string()->get();
      if (stands) {
        bool any = false;
        for (const PlanStand& st : r.plan.stands) any = any || StandMatches(v, st.key);
        if (!any) return r.Error(&e, key, "\"" + v + "\" matches no stand");
        // The pattern is stored as written, not as the stands it matches; PlanStep::For matches it
        // again for the stand it is asked about.
        s.standPatterns.push_back(v);
      } else {
        // The binary search needs the plan's groups in sorted order.
        if (!std::binary_search(r.plan.groups.begin(), r.plan.groups.end(), v))
          return r.Error(&e, key, "\"" + v + "\" is no group of the plan");
        s.groups.push_back(v);
      }
    }
  }
  return {};
}

// Stops at the first fault, which may leave s half filled; Management then drops it. The action
// has to be known before its answers are read, as its letter decides which keys are allowed and
// which are required.
Fail Step(const Reader& r, const toml::table& t, const std::string& where, const SpeciesTable& sp,
          const RunOptions& o, int nclass, PlanStep& s) {
  s.name = where;
  // This first screen takes the keys of all actions together. Keys that belong to another action
  // are refused further down, once the letter is known.
  if (Fail f = OnlyKnown(r, t, where,
                         {"year", "cycle", "when", "stands", "groups", "action", "order", "basal_area",
                          "stocking", "trees", "dbh_min", "dbh_max", "class", "reserved", "favored",
                          "tree_class", "species", "percent", "status"}))
    return f;
  std::optional<int> year;
  if (Fail f = Whole(r, t, where, "year", 0, 99999, year)) return f;
  // The two sides are equal when both keys are given and when neither is, so one test refuses both
  // cases.
  if (year.has_value() == (t.get("cycle") != nullptr))
    return r.Error(&t, where, "give either year or cycle");
  if (year) s.year = *year;
  if (Fail f = Cycles(r, t, where, o, s)) return f;
  if (Fail f = When(r, t, where, s)) return f;
  if (Fail f = Targets(r, t, where, s)) return f;
  std::optional<std::string> action;
  if (Fail f = Text(r, t, where, "action", action)) return f;
  if (!action) return r.Error(&t, Key(where, "action"), "the step names no action");
  const ActionName* known = nullptr;
  // A letter alone is taken only where it names one action. "E" therefore finds no row and gets
  // the hint below to use one of the two full names.
  for (const ActionName& a : kActions)
    if (a.name == *action || (action->size() == 1 && (*action)[0] == a.letter && a.wood == 0)) known = &a;
  if (!known) {
    const std::string why = *action == "E" ? "; name remove_softwoods or remove_hardwoods"
                            : *action == "H" ? "; cutting trees one by one needs a person"
                                             : "";
    return r.Error(t.get("action"), Key(where, "action"), "\"" + *action + "\" is no action" + why);
  }
  s.letter = known->letter;
  // Actions without a wood of their own get 'A'. StepActionName does not look at wood for those
  // rows, so this value cannot change the name found.
  s.wood = known->wood ? known->wood : 'A';
  const std::vector<std::string_view> takes = Answers(s.letter);
  for (auto&& [k, v] : t) {
    if (k == "year" || k == "cycle" || k == "action" || k == "when" || k == "stands" || k == "groups")
      continue;
    if (std::find(takes.begin(), takes.end(), k.str()) == takes.end())
      return r.Error(&v, Key(where, k.str()), std::string(k.str()) + " is no answer of " + *action);
  }
  // An absent answer has no node of its own, so the fault is placed at the step's table while the
  // key still names the answer.
  auto missing = [&](std::string_view k) {
    return r.Error(&t, Key(where, k), *action + " needs its answer " + std::string(k));
  };
  if (s.letter == 'B' || s.letter == 'C') {
    std::optional<std::string> order;
    if (Fail f = Text(r, t, where, "order", order)) return f;
    if (!order) return missing("order");
    if (*order == "above") s.order = 'A';
    else if (*order == "below") s.order = 'B';
    else if (*order == "list") s.order = 'C';
    else return r.Error(t.get("order"), Key(where, "order"), "must be \"above\", \"below\" or \"list\"");
    if (Fail f = Codes(r, t, where, "reserved", sp, s.reserved)) return f;
    if (Fail f = Codes(r, t, where, "favored", sp, s.favored)) return f;
    if (!s.reserved.empty() && !s.favored.empty())
      return r.Error(t.get("favored"), Key(where, "favored"), "reserved or favored species, not both");
    if (Fail f = Real(r, t, where, "basal_area", s.basalArea)) return f;
    if (Fail f = Real(r, t, where, "trees", s.trees)) return f;
    for (const std::optional<float>* v : {&s.basalArea, &s.trees})
      if (*v && **v < 0) return r.Error(&t, where, "basal_area and trees must not be negative");
    // Must follow the reading of basal_area above, which Stocking relies on.
    if (Fail f = Stocking(r, t, where, s)) return f;
  }
  if (s.letter == 'B' || s.letter == 'G') {
    if (Fail f = Real(r, t, where, "dbh_min", s.dbhMin)) return f;
    if (Fail f = Real(r, t, where, "dbh_max", s.dbhMax)) return f;
    if (s.dbhMin && s.dbhMax && *s.dbhMax < *s.dbhMin)
      return r.Error(t.get("dbh_max"), Key(where, "dbh_max"), "is below dbh_min");
  }
  const bool stocking = s.stocking || s.toBLine;
  // Any one of the five is enough for thin. Below, thin_by_class has no use for the dbh limits,
  // since its class takes their place.
  if (s.letter == 'B' && !s.basalArea && !stocking && !s.trees && !s.dbhMin && !s.dbhMax)
    return r.Error(&t, where, "thin needs its answer basal_area, stocking, trees, dbh_min or dbh_max");
  if (s.letter == 'C') {
    // Checked before the class is read, so that a plan run without diameter classes hears of the
    // option and not of a wrong class number.
    if (o.I == 0)
      return r.Error(t.get("action"), Key(where, "action"),
                     "YOU CHOSE THE \"NO DIAMETER CLASS\" RUN OPTION. THEREFORE YOU CANNOT THIN BY DIAMETER CLASS.");
    std::optional<int> cls;
    if (Fail f = Whole(r, t, where, "class", 1, nclass, cls)) return f;
    if (!cls) return missing("class");
    s.cls = *cls;
    if (!s.basalArea && !stocking && !s.trees)
      return r.Error(&t, where, "thin_by_class needs its answer basal_area, stocking or trees");
  }
  if (s.letter == 'D') {
    std::optional<int> c;
    if (Fail f = Whole(r, t, where, "tree_class", 20, 40, c)) return f;
    if (!c) return missing("tree_class");
    s.treeClass = *c;
  }
  if (s.letter == 'F') {
    const toml::node* n = t.get("species");
    if (!n) return missing("species");
    if (Fail f = SpeciesCode(r, *n, Key(where, "species"), sp, s.species)) return f;
  }
  // Unlike thin, this action needs both limits; when neither is given, dbh_min is the one named.
  if (s.letter == 'G' && (!s.dbhMin || !s.dbhMax)) return missing(!s.dbhMin ? "dbh_min" : "dbh_max");
  if (s.letter == 'I') {
    std::optional<float> pc;
    if (Fail f = Real(r, t, where, "percent", pc)) return f;
    if (!pc) return missing("percent");
    if (!(*pc > 0 && *pc <= 100)) return r.Error(t.get("percent"), Key(where, "percent"), "must be above 0 and at most 100");
    s.percent = *pc;
  }
  if (s.letter == 'M') {
    std::optional<int> st;
    // The one answer that may be left out after its action is chosen without a fault: s.status
    // then keeps the value PlanStep starts with.
    if (Fail f = Whole(r, t, where, "status", kMarkedMin, 9, st)) return f;
    if (st) s.status = *st;
  }
  return {};
}

}  // namespace

// Adds the steps to the plan in the order written. Steps read before a faulty one stay in the
// plan, so a caller must not use it after an error.
Fail Management(const Reader& r, const toml::table& t, const SpeciesTable& sp, const RunOptions& o,
                int nclass) {
  const toml::node* n = t.get("management");
  if (!n) return {};
  const toml::array* a = n->as_array();
  if (!a) return r.Error(n, "management", "must be steps written [[management]]");
  int k = 0;
  for (const toml::node& e : *a) {
    // Steps count from 1. The text heads every message about the step and also becomes its name.
    const std::string where = "management[" + std::to_string(++k) + "]";
    const toml::table* st = e.as_table();
    if (!st) return r.Error(&e, where, "must be a table");
    PlanStep s;
    if (Fail f = Step(r, *st, where, sp, o, nclass, s)) return f;
    r.plan.steps.push_back(s);
  }
  return {};
}

}  // namespace planread

bool PlanStep::AtCycle(int c) const {
  return everyCycle || std::find(cycles.begin(), cycles.end(), c) != cycles.end();
}

// Patterns and groups widen each other: one match in either is enough. The stand's own groups must
// be sorted for the binary search.
bool PlanStep::For(const PlanStand& s) const {
  if (standPatterns.empty() && groups.empty()) return true;
  for (const std::string& p : standPatterns)
    if (planread::StandMatches(p, s.key)) return true;
  for (const std::string& g : groups)
    if (std::binary_search(s.groups.begin(), s.groups.end(), g)) return true;
  return false;
}

// 'E' with 'B' gives remove_hardwoods, while 'B' gives thin whatever the wood. A pair found in no
// row comes out as remove_marked. The view points at a string literal, so it stays valid.
std::string_view StepActionName(char letter, char wood) {
  for (const planread::ActionName& a : planread::kActions)
    if (a.letter == letter && (a.wood == 0 || a.wood == wood)) return a.name;
  return "remove_marked";
}

}  // namespace vando
