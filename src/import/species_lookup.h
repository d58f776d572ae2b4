// Species as a cruise writes them: a KELD code, a name of the species
// table, or an abbreviation of one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "stand/records.h"

namespace vando::importing {

// A species name as matched: upper case letters and digits only, so that
// "N. Red Oak", "N RED OAK" and "nredoak" are one name.
std::string NameKey(std::string_view s);

constexpr std::size_t kLeastAbbreviation = 3;

struct SpeciesLookup {
  struct Entry {
    int keld;
    std::string name, key;
  };
  std::vector<Entry> entries;  // one per KELD code, first slot of it

  explicit SpeciesLookup(const SpeciesTable& sp);
  // The KELD code, or 0 with the reason in `why`.
  int Find(const std::string& value, std::string& why) const;
};

}  // namespace vando::importing
