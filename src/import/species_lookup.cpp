/*
 * Turns the text of a species names table and of an alias file into one index, and resolves what a
 * forester typed against it to a KELD code. Both readers append to the same SpeciesNames, and a
 * SpeciesLookup copies what it needs from that object when built, so the files are to be read
 * first. Matching goes through NameKey on both sides, at indexing and at asking. Refusals pile up
 * as messages with file and line while reading, and come back as one sentence in `why` while
 * finding.
 */
#include "import/species_lookup.h"

#include <algorithm>

#include "import/csv_rows.h"
#include "import/import_fields.h"
#include "stand/species_file.h"

namespace vando {
namespace {

using importing::Trim;

// The values of a field that holds several, separated by ';'.
std::vector<std::string> Values(const std::string& field) {
  // Empty pieces are dropped, so "WO; ;QUAL;" gives two values and an empty field gives none.
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t semi = field.find(';', at);
    std::string v = Trim(std::string_view(field).substr(at, semi == std::string::npos ? semi : semi - at));
    if (!v.empty()) out.push_back(std::move(v));
    if (semi == std::string::npos) return out;
    at = semi + 1;
  }
}

// The rows of a small CSV file with its columns found by name; false, with
// a message, when the file is wrong as a whole.
struct SmallCsv {
  // After Open these are data rows only.
  std::vector<CsvRecord> rows;
  // Keyed by the first spelling of each list given to Open, whatever the header wrote: a column
  // headed "spcd" is still asked for as "code".
  std::map<std::string, std::size_t> column;  // ColumnKey of a documented name -> position

  bool Open(const std::string& text, const std::string& file,
            const std::vector<std::vector<std::string>>& names, std::vector<ImportMessage>& errors) {
    int bad = 0;
    CsvFault fault{};
    if (!SplitCsv(text, rows, bad, &fault)) {
      errors.push_back({file, bad, "", "", CsvFaultText(fault), ""});
      return false;
    }
    if (rows.empty()) {
      errors.push_back({file, 0, "", "", "the file is empty; it needs a header line", ""});
      return false;
    }
    const CsvRecord& head = rows.front();
    // Header positions are the outer loop, so of two columns that match one list the leftmost
    // wins. Every list needs a column, and the first one lacking ends the check.
    for (const std::vector<std::string>& spellings : names) {
      for (std::size_t k = 0; k < head.fields.size(); ++k)
        for (const std::string& n : spellings)
          if (ColumnKey(head.fields[k]) == ColumnKey(n) && !column.count(spellings[0]))
            column[spellings[0]] = k;
      if (!column.count(spellings[0])) {
        errors.push_back({file, head.line, "", "", "the header has no column " + spellings[0], ""});
        return false;
      }
    }
    // `head` refers to the row erased here, so nothing may use it from this point on.
    rows.erase(rows.begin());
    return true;
  }
  std::string Get(const CsvRecord& r, const std::string& name) const {
    // `at` throws for a name that was not the first spelling of a list given to Open. A row
    // shorter than the header reads as empty in its lacking columns.
    const std::size_t k = column.at(name);
    return k < r.fields.size() ? Trim(r.fields[k]) : "";
  }
};

const char* KindName(SpeciesNames::Kind k) {
  return k == SpeciesNames::Kind::Alpha ? "alpha code" : k == SpeciesNames::Kind::Plants ? "PLANTS symbol" : "name";
}

}  // namespace

// Works on ASCII ranges alone, independent of locale; other bytes are dropped, so the key can be
// empty and callers test for that.
std::string NameKey(std::string_view s) {
  std::string k;
  for (char c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) k += c;
  }
  return k;
}

bool SpeciesNames::ReadTable(const std::string& text, const std::string& file,
                             std::vector<ImportMessage>& errors) {
  SmallCsv csv;
  if (!csv.Open(text, file, {{"code"}, {"alpha"}, {"plants"}, {"names"}}, errors)) return false;
  // `errors` may already hold messages of other files, so success means that none was added here.
  const std::size_t before = errors.size();
  // Lives for one call, so a code is checked for repeats within one file only.
  std::map<int, int> seen;  // code -> line
  for (const CsvRecord& r : csv.rows) {
    Row row;
    row.line = r.line;
    long long code = 0;
    const std::string c = csv.Get(r, "code");
    if (!importing::Whole(c, 1, 9999, code)) {
      errors.push_back({file, r.line, "code", c, "is not a species code: a whole number 1 to 9999", ""});
      // Reading goes on after a bad row so that one run reports them all; the good rows are stored
      // even when the result is false.
      continue;
    }
    row.code = static_cast<int>(code);
    if (auto [it, fresh] = seen.emplace(row.code, r.line); !fresh) {
      errors.push_back({file, r.line, "code", c,
                        "appears twice in " + file + " (first on line " + std::to_string(it->second) + ")",
                        ""});
      continue;
    }
    row.alpha = Values(csv.Get(r, "alpha"));
    row.plants = Values(csv.Get(r, "plants"));
    row.names = Values(csv.Get(r, "names"));
    rows_.push_back(std::move(row));
  }
  tableFile_ = file;
  return errors.size() == before;
}

bool SpeciesNames::ReadAliases(const std::string& text, const std::string& file,
                               const SpeciesTable& sp, std::vector<ImportMessage>& errors) {
  SmallCsv csv;
  if (!csv.Open(text, file, {{"name", "alias", "species"}, {"code", "keld", "spcd"}}, errors))
    return false;
  const std::size_t before = errors.size();
  // A name may be repeated with the same code; only a second, different code is refused, and the
  // first one stays.
  std::map<std::string, std::pair<int, int>> seen;  // key -> code, line
  for (const CsvRecord& r : csv.rows) {
    const std::string name = csv.Get(r, "name"), c = csv.Get(r, "code");
    const std::string key = NameKey(name);
    long long code = 0;
    if (key.empty()) {
      errors.push_back({file, r.line, "name", name, "holds no letter or digit", ""});
    } else if (!importing::Whole(c, -999, 9999, code) || FindSpecies(sp, static_cast<int>(code)) == 0) {
      errors.push_back({file, r.line, "code", c, "is not a KELD code of the species table", ""});
    } else if (auto [it, fresh] = seen.emplace(key, std::make_pair(static_cast<int>(code), r.line));
               !fresh && it->second.first != code) {
      errors.push_back({file, r.line, "name", name,
                        "is given code " + std::to_string(it->second.first) + " on line " +
                            std::to_string(it->second.second) + " already",
                        ""});
    } else {
      // Assignment, not insertion: an alias read by a later call replaces that of an earlier one.
      aliases_[key] = static_cast<int>(code);
    }
  }
  return errors.size() == before;
}

std::filesystem::path SpeciesNamesFile(const std::filesystem::path& data) {
  // With an error code, a path that cannot be examined counts as absent instead of throwing.
  std::error_code ec;
  if (std::filesystem::exists(kSpeciesNamesFile, ec)) return kSpeciesNamesFile;
  if (!data.empty() && std::filesystem::exists(data / kSpeciesNamesFile, ec))
    return data / kSpeciesNamesFile;
  return {};
}

// The species table is held by reference and must outlive the lookup; `names` is copied from and
// may go.
SpeciesLookup::SpeciesLookup(const SpeciesTable& sp, const SpeciesNames* names) : sp_(sp) {
  for (int i = 1; i <= sp.NSPEC; ++i) {
    // FindSpecies gives a slot counted from 1, or 0 for none, while the arrays count from 0.
    if (FindSpecies(sp, sp.keld[i - 1]) != i) continue;  // a code listed twice: its first slot
    const Name n{NameKey(sp.name[i - 1]), sp.keld[i - 1]};
    if (n.key.empty()) continue;
    exact_.emplace(n.key, n);
    prefixable_.push_back(n);
  }
  if (!names) return;
  namesFile_ = names->tableFile();
  own_ = names->own;
  aliases_ = names->aliases();
  for (const SpeciesNames::Row& row : names->rows()) {
    const int slot = FindSpecies(sp, row.code);
    const std::string own = slot ? NameKey(sp.name[slot - 1]) : "";
    // One shared name vouches for the whole row. If the table calls 802 SWEET BAY and the row says
    // white oak, the row's alpha codes and symbols are marked as not fitting too.
    const bool fits = slot && std::any_of(row.names.begin(), row.names.end(),
                                          [&](const std::string& n) { return NameKey(n) == own; });
    auto add = [&](const std::vector<std::string>& values, SpeciesNames::Kind kind) {
      for (const std::string& v : values) {
        const Name n{NameKey(v), row.code, fits, kind};
        if (n.key.empty()) continue;
        // A row's name often repeats the table's own, giving two entries for one code; Find
        // gathers codes in sets, so this makes nothing ambiguous.
        exact_.emplace(n.key, n);
        // Alpha codes and symbols must be typed in full; only names may be shortened.
        if (kind == SpeciesNames::Kind::Name) prefixable_.push_back(n);
      }
    };
    add(row.alpha, SpeciesNames::Kind::Alpha);
    add(row.plants, SpeciesNames::Kind::Plants);
    add(row.names, SpeciesNames::Kind::Name);
  }
}

// Every code in `codes` must be in the species table, since its slot less one is used as an index;
// `foreign` codes need not be.
std::string SpeciesLookup::Listed(const std::set<int>& codes, const std::set<int>& foreign) const {
  std::string s;
  for (int code : codes)
    s += (s.empty() ? "" : ", ") + std::to_string(code) + " " + Trim(sp_.name[FindSpecies(sp_, code) - 1]);
  for (int code : foreign)
    s += (s.empty() ? "" : ", ") + std::to_string(code) + " of " + namesFile_ + " (not this species table's)";
  return s;
}

int SpeciesLookup::Find(const std::string& value, std::string& why) const {
  const std::string key = NameKey(value);
  // Comes before the number test, so an alias made of digits wins over the code it looks like.
  if (auto it = aliases_.find(key); it != aliases_.end() && !key.empty()) return it->second;
  long long code;
  // A whole number in this range is settled here and never tried as a name.
  if (importing::Whole(value, -999, 9999, code)) {
    if (FindSpecies(sp_, static_cast<int>(code))) return static_cast<int>(code);
    why = "is not a KELD code of the species table";
    return 0;
  }
  // The species the name may be: those of the table, and those of rows
  // that do not fit it.
  std::set<int> found, foreign;
  // Points into exact_ or prefixable_, which do not change during the search.
  const Name* misfit = nullptr;
  auto take = [&](const Name& n) {
    if (n.fits) {
      found.insert(n.code);
    } else {
      foreign.insert(n.code);
      misfit = &n;
    }
  };
  for (auto [it, end] = exact_.equal_range(key); it != end; ++it) take(it->second);
  // Abbreviations are tried only when nothing matched in full, so a complete name is not made
  // ambiguous by longer ones that begin with it. "SHORTL" matches nothing in full and is then
  // found as the start of SHORTLEAFPINE.
  if (found.empty() && foreign.empty() && key.size() >= kLeastAbbreviation)
    for (const Name& n : prefixable_)
      if (n.key.compare(0, key.size(), key) == 0) take(n);
  // A code can be reached both by its table name and by its own misfit row; that is one species,
  // and the table's meaning holds.
  for (int c : found) foreign.erase(c);
  if (found.size() == 1 && foreign.empty()) return *found.begin();
  // One found and one foreign code are already too many: "red oak" as 833 of the table and 812 of
  // a misfit row is refused.
  if (found.size() + foreign.size() > 1) {
    why = "could be any of " + Listed(found, foreign) +
          "; give the code, or name it in " + own_.nameItIn;
    return 0;
  }
  // Here nothing was found and at most one foreign code is left, so `misfit` is an entry of that
  // code.
  if (misfit) {
    const int slot = FindSpecies(sp_, misfit->code);
    why = std::string("is the ") + KindName(misfit->kind) + " of " + std::to_string(misfit->code) +
          " in " + namesFile_ + ", but " +
          (slot ? "the species table's " + std::to_string(misfit->code) + " is " +
                      Trim(sp_.name[slot - 1]) + ", none of that row's names"
                : "the species table has no " + std::to_string(misfit->code)) +
          "; name it in " + own_.nameItIn;
    return 0;
  }
  // Nothing matched; the wording depends on whether a names table was read, so that it offers only
  // the kinds of name that could have worked.
  why = namesFile_.empty()
            ? "is not a KELD code, species name or abbreviation (the first " +
                  std::to_string(kLeastAbbreviation) +
                  " or more letters of one name) of the species table"
            : "is not a code, alpha code, PLANTS symbol or name of the species table (" +
                  namesFile_ + "; " + own_.addsNames + ")";
  return 0;
}

}  // namespace vando
