#include "import/species_lookup.h"

#include "import/import_fields.h"
#include "stand/species_file.h"

namespace vando::importing {

std::string NameKey(std::string_view s) {
  std::string k;
  for (char c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) k += c;
  }
  return k;
}

SpeciesLookup::SpeciesLookup(const SpeciesTable& sp) {
  for (int i = 1; i <= sp.NSPEC; ++i) {
    if (FindSpecies(sp, sp.keld[i - 1]) != i) continue;
    entries.push_back({sp.keld[i - 1], Trim(sp.name[i - 1]), NameKey(sp.name[i - 1])});
  }
}

int SpeciesLookup::Find(const std::string& value, std::string& why) const {
  long long code;
  if (Whole(value, -999, 9999, code)) {
    for (const Entry& e : entries)
      if (e.keld == code) return e.keld;
    why = "is not a KELD code of the species table";
    return 0;
  }
  const std::string key = NameKey(value);
  std::vector<const Entry*> exact, prefix;
  for (const Entry& e : entries) {
    if (key.empty()) break;
    if (e.key == key) exact.push_back(&e);
    else if (key.size() >= kLeastAbbreviation && e.key.compare(0, key.size(), key) == 0)
      prefix.push_back(&e);
  }
  const std::vector<const Entry*>& found = !exact.empty() ? exact : prefix;
  if (found.size() == 1) return found[0]->keld;
  if (found.empty()) {
    why = "is not a KELD code, species name or abbreviation (the first " +
          std::to_string(kLeastAbbreviation) +
          " or more letters of one name) of the species table";
    return 0;
  }
  why = "could be any of";
  for (std::size_t k = 0; k < found.size() && k < 6; ++k)
    why += (k ? ", " : " ") + std::to_string(found[k]->keld) + " " + found[k]->name;
  if (found.size() > 6) why += " and " + std::to_string(found.size() - 6) + " more";
  why += "; give more of the name or the KELD code";
  return 0;
}

}  // namespace vando::importing
