/*
 * Turns single values of a plan's TOML tables into typed C++ values, or into an error that names
 * the dotted key and its line. Whole, Real, Text and Codes return an empty Fail both for a missing
 * key and for a good value, so a caller learns which it was from whether the output was filled.
 * The first fault ends a check, and an optional output is written only once its value has passed.
 * Codes passes each list element to SpeciesCode, which takes a bare node and so needs the key
 * spelled out by its caller.
 */
#include "plan/plan_fields.h"

#include <algorithm>
#include <cmath>

#include "stand/species_file.h"

namespace vando::planread {

// Every key of `t` must be one of `known`.
Fail OnlyKnown(const Reader& r, const toml::table& t, const std::string& where,
               std::initializer_list<std::string_view> known) {
  for (auto&& [k, v] : t) {
    if (std::find(known.begin(), known.end(), k.str()) != known.end()) continue;
    // The list of accepted keys is joined only on failure: known keys csv and detail read "csv,
    // detail".
    std::string names;
    for (std::string_view n : known) names += (names.empty() ? "" : ", ") + std::string(n);
    return r.Error(&v, where.empty() ? std::string(k.str()) : where + "." + std::string(k.str()),
                   "unknown key; known here: " + names);
  }
  return {};
}

std::string Key(const std::string& where, std::string_view k) {
  return where.empty() ? std::string(k) : where + "." + std::string(k);
}

Fail Whole(const Reader& r, const toml::table& t, const std::string& where, std::string_view k,
           long long low, long long high, std::optional<int>& out) {
  const toml::node* n = t.get(k);
  if (!n) return {};
  if (!n->is_integer()) return r.Error(n, Key(where, k), "must be a whole number");
  const long long v = n->as_integer()->get();
  // Compared as long long, before the narrowing below: 4294967297 would otherwise turn into 1 in a
  // 32-bit int. The caller's bounds must themselves fit an int.
  if (v < low || v > high)
    return r.Error(n, Key(where, k),
                   "is " + std::to_string(v) + "; it must be " + std::to_string(low) + " to " +
                       std::to_string(high));
  out = static_cast<int>(v);
  return {};
}

Fail Real(const Reader& r, const toml::table& t, const std::string& where, std::string_view k,
          std::optional<float>& out) {
  const toml::node* n = t.get(k);
  if (!n) return {};
  double v = 0;
  // TOML types 5 and 5.0 differently; both are taken here.
  if (n->is_integer()) v = static_cast<double>(n->as_integer()->get());
  else if (n->is_floating_point()) v = n->as_floating_point()->get();
  else return r.Error(n, Key(where, k), "must be a number");
  // TOML can spell inf and nan, so a floating-point node may still be no usable figure.
  if (!FigureInRange(v)) return r.Error(n, Key(where, k), "is out of range");
  out = static_cast<float>(v);
  return {};
}

bool FigureInRange(double v) { return std::isfinite(v) && std::fabs(v) <= 1e6; }

Fail Text(const Reader& r, const toml::table& t, const std::string& where, std::string_view k,
          std::optional<std::string>& out) {
  const toml::node* n = t.get(k);
  if (!n) return {};
  if (!n->is_string()) return r.Error(n, Key(where, k), "must be a string");
  out = n->as_string()->get();
  return {};
}

Fail SpeciesCode(const Reader& r, const toml::node& n, const std::string& key, const SpeciesTable& sp,
                 int& code) {
  if (n.is_integer()) {
    const long long c = n.as_integer()->get();
    // The bounds come first so that the cast cannot change the number looked up.
    if (c < -99999 || c > 99999 || FindSpecies(sp, static_cast<int>(c)) == 0)
      return r.Error(&n, key, "species " + std::to_string(c) + " is not in the species table");
    code = static_cast<int>(c);
    return {};
  }
  if (!n.is_string()) return r.Error(&n, key, "must be a KELD species code or a species name");
  const std::string& name = n.as_string()->get();
  std::string why;
  // A result of 0 means no species was found, with the reason in why; code is then left at 0.
  code = SpeciesLookup(sp, r.names).Find(name, why);
  if (code == 0) return r.Error(&n, key, "species \"" + name + "\" " + why);
  return {};
}

Fail Codes(const Reader& r, const toml::table& t, const std::string& where, std::string_view k,
           const SpeciesTable& sp, std::vector<int>& out) {
  const toml::node* n = t.get(k);
  if (!n) return {};
  const toml::array* a = n->as_array();
  if (!a) return r.Error(n, Key(where, k), "must be a list of species, KELD codes or names");
  for (const toml::node& e : *a) {
    int code = 0;
    if (Fail f = SpeciesCode(r, e, Key(where, k), sp, code)) return f;
    out.push_back(code);
  }
  // Counted after every element is resolved, so an unknown species is reported before a list that
  // is too long. Repeats count too.
  if (out.size() > 6) return r.Error(n, Key(where, k), "holds at most 6 species codes");
  return {};
}

}  // namespace vando::planread
