// Species as foresters write them: a KELD code, a name of the species
// table or an abbreviation of one, and, from the names table
// (SPECIES-NAMES.CSV) and a user's own aliases, the alpha codes, PLANTS
// symbols and common names they use. The import and the plan reader both
// turn a name into a KELD code through SpeciesLookup.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/import.h"
#include "stand/records.h"

namespace vando {

// A species name as matched: upper case letters and digits only, so that
// "N. Red Oak", "N RED OAK" and "nredoak" are one name.
std::string NameKey(std::string_view s);

// The names table: per KELD code its alpha codes, PLANTS symbols and common
// names (one of which is the species table's own name, so that a table
// whose code means another species is never given these names), then the
// user's aliases (name, code), which win over every other name.
class SpeciesNames {
 public:
  enum class Kind { Alpha, Plants, Name };
  struct Row {
    int code = 0;
    int line = 0;
    std::vector<std::string> alpha, plants, names;  // as written
  };

  // SPECIES-NAMES.CSV: columns code, alpha, plants and names, several
  // values of a field separated by ';'. False, with every refusal in
  // `errors`, when the file is wrong.
  bool ReadTable(const std::string& text, const std::string& file,
                 std::vector<ImportMessage>& errors);
  // A user's aliases: columns name and code, the code one of `sp`.
  bool ReadAliases(const std::string& text, const std::string& file, const SpeciesTable& sp,
                   std::vector<ImportMessage>& errors);

  const std::vector<Row>& rows() const { return rows_; }
  const std::map<std::string, int>& aliases() const { return aliases_; }  // key -> code
  const std::string& tableFile() const { return tableFile_; }
  // How the user gives a name of their own, for the messages: the import's
  // --species-names, or another file where a plan reads its names.
  struct OwnNames {
    std::string nameItIn = "a --species-names file (name,code)";
    std::string addsNames = "--species-names adds names";
  } own;

 private:
  std::vector<Row> rows_;
  std::map<std::string, int> aliases_;
  std::string tableFile_;
};

// The names table to read: SPECIES-NAMES.CSV of the working folder, else
// of `data` (the installed data); empty when neither holds one.
std::filesystem::path SpeciesNamesFile(const std::filesystem::path& data);
inline constexpr const char* kSpeciesNamesFile = "SPECIES-NAMES.CSV";

constexpr std::size_t kLeastAbbreviation = 3;

class SpeciesLookup {
 public:
  explicit SpeciesLookup(const SpeciesTable& sp, const SpeciesNames* names = nullptr);
  // The KELD code of the species table, or 0 with the rule it breaks in
  // `why` ("is not a code, ..."; "could be any of ...").
  int Find(const std::string& value, std::string& why) const;

 private:
  // A name and its code; `fits` false for a row of the names table whose
  // code the species table does not hold, or holds under a name that is
  // none of the row's: such a name finds no species, but still makes a
  // name it shares with another species ambiguous.
  struct Name {
    std::string key;
    int code;
    bool fits = true;
    SpeciesNames::Kind kind = SpeciesNames::Kind::Name;
  };
  std::string Listed(const std::set<int>& codes, const std::set<int>& foreign) const;

  const SpeciesTable& sp_;
  std::map<std::string, int> aliases_;
  std::multimap<std::string, Name> exact_;  // table names, alpha codes, symbols, names
  std::vector<Name> prefixable_;            // table names and common names
  std::string namesFile_;
  SpeciesNames::OwnNames own_;
};

}  // namespace vando
