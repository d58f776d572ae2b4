// A plan's economics: the settings of the economics menu and the diary's
// activities.
#include <algorithm>
#include <sstream>

#include "plan/plan_fields.h"
#include "stand/species_file.h"

namespace vando::planread {
namespace {

// Reads one activity, whose timing takes exactly one of three forms: a year, a first and last
// year, or a list of occurrences. The form chosen sets `type`, and only the fields of that form
// are filled.
Fail Activity(const Reader& r, const toml::table& t, const std::string& where, PlanActivity& a) {
  if (Fail f = OnlyKnown(r, t, where,
                         {"name", "kind", "additional_rate", "year", "amount", "first", "last", "occurrences"}))
    return f;
  std::optional<std::string> name, kind;
  if (Fail f = Text(r, t, where, "name", name)) return f;
  if (!name) return r.Error(&t, Key(where, "name"), "the activity needs a name");
  if (name->size() > 12) return r.Error(t.get("name"), Key(where, "name"), "holds at most 12 characters");
  // It is typed into the economics menu as a person types it: one line.
  if (std::any_of(name->begin(), name->end(), [](char c) { return c < 0x20 || c > 0x7e; }))
    return r.Error(t.get("name"), Key(where, "name"), "holds a character that is not printable ASCII, as a name typed is");
  a.name = *name;
  if (Fail f = Text(r, t, where, "kind", kind)) return f;
  // A missing kind has no node to point at, so the error then names the activity's own table.
  if (!kind || (*kind != "cost" && *kind != "revenue"))
    return r.Error(kind ? t.get("kind") : &t, Key(where, "kind"), "must be \"cost\" or \"revenue\"");
  a.cost = *kind == "cost";
  std::optional<float> add, amount;
  if (Fail f = Real(r, t, where, "additional_rate", add)) return f;
  if (add) a.addRate = *add;
  if (Fail f = Real(r, t, where, "amount", amount)) return f;
  std::optional<int> year, first, last;
  if (Fail f = Whole(r, t, where, "year", 0, 99999, year)) return f;
  if (Fail f = Whole(r, t, where, "first", 0, 99999, first)) return f;
  if (Fail f = Whole(r, t, where, "last", 0, 99999, last)) return f;
  const toml::node* occ = t.get("occurrences");
  // `first` and `last` count as one form even when just one is given; that half pair passes here
  // and is refused further down. A year together with occurrences makes 2, and no timing at all
  // makes 0: both are refused.
  const int forms = (year ? 1 : 0) + (first || last ? 1 : 0) + (occ ? 1 : 0);
  if (forms != 1)
    return r.Error(&t, where, "give year and amount, first, last and amount, or occurrences");
  if (occ) {
    const toml::array* list = occ->as_array();
    if (!list || list->empty()) return r.Error(occ, Key(where, "occurrences"), "must be a list of [YEAR, AMOUNT]");
    for (const toml::node& e : *list) {
      const toml::array* pair = e.as_array();
      if (!pair || pair->size() != 2 || !(*pair)[0].is_integer() || !(*pair)[1].is_number())
        return r.Error(&e, Key(where, "occurrences"), "must be a list of [YEAR, AMOUNT]");
      // As an amount is held (Real): a figure of nan or 1e30 fails the plan, not each stand.
      const double amount = (*pair)[1].value<double>().value_or(0);
      // Judged as a double, before the cast to float below could change it.
      if (!FigureInRange(amount)) {
        std::ostringstream v;
        v << amount;
        return r.Error(&e, Key(where, "occurrences"), "the amount " + v.str() + " is out of range");
      }
      // Clamped while still 64 bits wide, so the cast to int cannot wrap: 5000000000 becomes
      // 99999, and anything below -1 becomes -1.
      a.occurrences.push_back({static_cast<int>(std::clamp<long long>((*pair)[0].as_integer()->get(), -1, 99999)),
                               static_cast<float>(amount)});
    }
    // A list of one pair is a single activity. Its year and amount are copied out, so [[2030, 50]]
    // fills the same fields as year = 2030 with amount = 50; two pairs or more make it periodic.
    a.type = a.occurrences.size() == 1 ? 1 : 3;
    if (a.type == 1) {
      a.year = a.occurrences[0].first;
      a.amount = a.occurrences[0].second;
    }
    // `amount` is not counted among the forms above, so it is refused here, after the pairs
    // themselves have been checked.
    if (amount) return r.Error(t.get("amount"), Key(where, "amount"), "occurrences carry their own amounts");
    return {};
  }
  if (!amount) return r.Error(&t, Key(where, "amount"), "the activity needs its amount");
  a.amount = *amount;
  // With exactly one form given, a year here means that first and last are both absent.
  if (year) {
    a.type = 1;
    a.year = *year;
    return {};
  }
  if (!first || !last) return r.Error(&t, where, "an annual activity needs first and last");
  a.type = 2;
  a.first = *first;
  a.last = *last;
  return {};
}

}  // namespace

// Fills plan.econ straight from the economics section. Settings the plan leaves out stay empty
// optionals, so later code can tell "not given" from zero. Species are checked against `sp`, which
// must therefore be loaded before this is called.
Fail Economics(const Reader& r, const toml::table& t, const SpeciesTable& sp) {
  const toml::node* n = t.get("economics");
  if (!n) return {};
  const toml::table* et = n->as_table();
  if (!et) return r.Error(n, "economics", "must be a table");
  PlanEconomics& e = r.plan.econ;
  const std::string w = "economics";
  if (Fail f = OnlyKnown(r, *et, w,
                         {"sawtimber_rate", "poletimber_rate", "residue_rate", "species_rates",
                          "stumpage_inflation", "cash_flow_table", "base_year", "discount_rate",
                          "general_inflation", "rate_type", "ignore_after_projection", "activity"}))
    return f;
  // The order is that of the stumpage array: 0 sawtimber, 1 poletimber, 2 residue. The species
  // rates below use the same order, so the two lists must change together.
  const char* rates[3] = {"sawtimber_rate", "poletimber_rate", "residue_rate"};
  for (int k = 0; k < 3; ++k)
    if (Fail f = Real(r, *et, w, rates[k], e.stumpage[k])) return f;
  if (Fail f = Real(r, *et, w, "stumpage_inflation", e.stumpageInflation)) return f;
  if (Fail f = Whole(r, *et, w, "cash_flow_table", 0, 1, e.cashFlowTable)) return f;
  if (Fail f = Whole(r, *et, w, "base_year", 1800, 99999, e.baseYear)) return f;
  if (Fail f = Real(r, *et, w, "discount_rate", e.discountRate)) return f;
  if (Fail f = Real(r, *et, w, "general_inflation", e.generalInflation)) return f;
  if (Fail f = Whole(r, *et, w, "ignore_after_projection", 0, 1, e.ignoreAfterProjection)) return f;
  std::optional<std::string> type;
  if (Fail f = Text(r, *et, w, "rate_type", type)) return f;
  if (type) {
    if (*type != "real" && *type != "nominal")
      return r.Error(et->get("rate_type"), "economics.rate_type", "must be \"real\" or \"nominal\"");
    // Set only when rate_type is given, which leaves three states: real, nominal and not stated.
    e.nominal = *type == "nominal";
  }
  if (const toml::node* sr = et->get("species_rates")) {
    const toml::array* a = sr->as_array();
    if (!a) return r.Error(sr, "economics.species_rates", "must be a list of {species, sawtimber, poletimber, residue}");
    int k = 0;
    for (const toml::node& x : *a) {
      // Entries are numbered from 1 in messages, so a fault in the second is reported under
      // economics.species_rates[2].
      const std::string where = "economics.species_rates[" + std::to_string(++k) + "]";
      const toml::table* rt = x.as_table();
      if (!rt) return r.Error(&x, where, "must be {species = KELD, sawtimber = .., poletimber = .., residue = ..}");
      if (Fail f = OnlyKnown(r, *rt, where, {"species", "sawtimber", "poletimber", "residue"})) return f;
      SpeciesRate s;
      std::optional<int> code;
      // The range only bounds the number; whether the code exists is settled by FindSpecies, which
      // gives 0 for one that is not in the table.
      if (Fail f = Whole(r, *rt, where, "species", -99999, 99999, code)) return f;
      if (!code) return r.Error(&x, Key(where, "species"), "names no species");
      if (FindSpecies(sp, *code) == 0)
        return r.Error(rt->get("species"), Key(where, "species"), "species " + std::to_string(*code) + " is not in the species table");
      s.keld = *code;
      const char* woods[3] = {"sawtimber", "poletimber", "residue"};
      // Each rate may be left out, and one that is stays empty rather than becoming 0.
      for (int i = 0; i < 3; ++i)
        if (Fail f = Real(r, *rt, where, woods[i], s.rate[i])) return f;
      e.speciesRates.push_back(s);
    }
    // Counted after the loop, so a fault inside an entry is reported before an overlong list. A
    // species listed twice takes two places.
    if (e.speciesRates.size() > static_cast<std::size_t>(kSpeciesPrices))
      return r.Error(sr, "economics.species_rates", "holds at most " + std::to_string(kSpeciesPrices) + " species");
  }
  if (const toml::node* an = et->get("activity")) {
    const toml::array* a = an->as_array();
    // A single [economics.activity] header makes a table, not an array, and is refused here: even
    // one activity needs the double brackets.
    if (!a) return r.Error(an, "economics.activity", "must be entries written [[economics.activity]]");
    int k = 0;
    for (const toml::node& x : *a) {
      const std::string where = "economics.activity[" + std::to_string(++k) + "]";
      const toml::table* at = x.as_table();
      if (!at) return r.Error(&x, where, "must be a table");
      // Fresh for each entry, so nothing carries over from the activity before, and added to the
      // plan only once Activity has accepted it.
      PlanActivity act;
      if (Fail f = Activity(r, *at, where, act)) return f;
      e.activities.push_back(act);
    }
    if (e.activities.size() > static_cast<std::size_t>(kActivities))
      return r.Error(an, "economics.activity", "holds at most " + std::to_string(kActivities) + " activities");
  }
  return {};
}

}  // namespace vando::planread
