// The reading of a plan's TOML, shared by the files that check its parts:
// the reader with its one message shape, and the typed fields of a table.
#pragma once

#include <toml++/toml.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/species_lookup.h"
#include "plan/plan.h"

namespace vando::planread {

using Fail = std::optional<PlanError>;

// The reading of one plan: the file's name for every message.
struct Reader {
  std::string file;
  Plan& plan;
  // The names table of species (SPECIES-NAMES.CSV), once read; none: species
  // by code and the species table's names only.
  const SpeciesNames* names = nullptr;

  PlanError Error(const toml::node* at, const std::string& key, const std::string& msg) const {
    return {file, at ? static_cast<int>(at->source().begin.line) : 0, key, msg};
  }
};

// Every key of `t` must be one of `known`.
Fail OnlyKnown(const Reader& r, const toml::table& t, const std::string& where,
               std::initializer_list<std::string_view> known);
// "where.k", or "k" at the top.
std::string Key(const std::string& where, std::string_view k);
// The value of key `k`, when `t` has it, into `out`; a value of the wrong
// type or range is the plan's error.
Fail Whole(const Reader& r, const toml::table& t, const std::string& where, std::string_view k,
           long long low, long long high, std::optional<int>& out);
Fail Real(const Reader& r, const toml::table& t, const std::string& where, std::string_view k,
          std::optional<float>& out);
Fail Text(const Reader& r, const toml::table& t, const std::string& where, std::string_view k,
          std::optional<std::string>& out);
// A figure a plan gives: finite and at most 1,000,000 either way.
bool FigureInRange(double v);
// A species of the species table, by KELD code or by a name as the import
// takes it (a name of the species table or of the names table, an alpha
// code, a PLANTS symbol or an abbreviation), into `code`.
Fail SpeciesCode(const Reader& r, const toml::node& n, const std::string& key, const SpeciesTable& sp,
                 int& code);
// A list of species of the species table (codes or names), at most 6.
Fail Codes(const Reader& r, const toml::table& t, const std::string& where, std::string_view k,
           const SpeciesTable& sp, std::vector<int>& out);

// The parts of a plan, each checked where it is read.
Fail Stands(const Reader& r, const toml::table& t);
Fail Imported(const Reader& r, const toml::table& t, const SpeciesTable& sp);
Fail Output(const Reader& r, const toml::table& t);
void NameOutputs(Plan& plan);
Fail OutputFolders(const Reader& r, const toml::table& t);
Fail Management(const Reader& r, const toml::table& t, const SpeciesTable& sp, const RunOptions& o,
                int nclass);
Fail Economics(const Reader& r, const toml::table& t, const SpeciesTable& sp);
// The acres, groups and guide columns of STANDS.CSV (`text`, named `file`
// in messages) for the stands the import read.
Fail StandsCsvColumns(const Reader& r, const toml::table& t, const std::string& text,
                      const std::string& file);
// [acres], [groups] and [guides], once every stand is known; then every
// stand's guide (its own, its group's, the plan's or 0).
Fail TractTables(const Reader& r, const toml::table& t);
// A stand key against a pattern of `*`, `?` and `[...]`.
bool StandMatches(const std::string& pattern, const std::string& key);
// The deepest a plan nests tables, dotted keys and lists: every plan of
// ours stays within 6 ([[economics.activity]] with its occurrences).
constexpr int kMaxNesting = 16;
// A plan nested deeper, named by line and column, before the TOML library
// (which recurses once a level) reads it.
Fail Nesting(const std::string& file, std::string_view text);
// The whole file, or nullopt with `why` ("is a folder, not a plain file").
std::optional<std::string> WholeFile(const std::filesystem::path& f, std::string& why);

}  // namespace vando::planread
