// What the import's tests share: the species tables and names table, the
// stands of a result, and a stand's tree list read back as the program
// reads one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "import/import.h"
#include "import/species_lookup.h"
#include "stand/test_data.h"
#include "stand/tree_text.h"

namespace vando {

inline const SpeciesTable& FixtureTable() { return SpeciesOf(kFixtureSpecies); }
inline const SpeciesTable& ShippedTable() { return SpeciesOf(); }

// The shipped names table, read once.
inline const SpeciesNames& ShippedNames() {
  static const SpeciesNames names = [] {
    std::ifstream in(kShippedData / kSpeciesNamesFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    SpeciesNames n;
    std::vector<ImportMessage> errors;
    EXPECT_TRUE(n.ReadTable(text.str(), kSpeciesNamesFile, errors));
    EXPECT_TRUE(errors.empty());
    return n;
  }();
  return names;
}

inline const ImportedStand* FindStand(const ImportResult& r, const std::string& id) {
  for (const ImportedStand& s : r.stands)
    if (s.id == id) return &s;
  return nullptr;
}

inline bool Refused(const ImportResult& r, const std::string& id) {
  return std::find(r.refused.begin(), r.refused.end(), id) != r.refused.end();
}

inline std::string AllMessages(const ImportResult& r) {
  std::string all;
  for (const ImportMessage& m : r.messages) all += m.Text() + "\n";
  return all;
}

// The stand's text read back as the program reads a tree list.
struct ReadBack {
  explicit ReadBack(const ImportedStand& s, const SpeciesTable& sp = FixtureTable())
      : con(keys, screen, false), program(std::make_unique<Program>(con)) {
    program->sp = sp;
    ok = ReadTreeListText(*program, s.text);
  }
  std::istringstream keys;
  std::ostringstream screen;
  Console con;
  std::unique_ptr<Program> program;
  bool ok = false;
  Program& p() { return *program; }
};

}  // namespace vando
