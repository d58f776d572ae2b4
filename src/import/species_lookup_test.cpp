// The species names table: it covers the shipped species table, its codes
// and symbols name one species each, a name finds its code by every kind,
// and a species table whose code means another species gets none of them.
#include "import/species_lookup.h"

#include <gtest/gtest.h>

#include <set>

#include "import/import_test_rig.h"
#include "stand/species_file.h"

namespace vando {
namespace {

TEST(SpeciesNames, CoverEveryCodeOfTheShippedTableOnceAndFitIt) {
  const SpeciesTable& sp = ShippedTable();
  const SpeciesNames& names = ShippedNames();
  const SpeciesLookup lookup(sp, &names);
  std::set<int> rows;
  std::map<std::string, int> codes;  // alpha codes and symbols -> code
  for (const SpeciesNames::Row& row : names.rows()) {
    SCOPED_TRACE(row.code);
    EXPECT_TRUE(rows.insert(row.code).second);
    const int slot = FindSpecies(sp, row.code);
    ASSERT_GT(slot, 0) << "a row of a code the species table lacks";
    EXPECT_FALSE(row.plants.empty());
    for (const auto* list : {&row.alpha, &row.plants})
      for (const std::string& v : *list) {
        auto [it, fresh] = codes.emplace(NameKey(v), row.code);
        EXPECT_TRUE(fresh) << v << " names " << it->second << " too";
        std::string why;
        EXPECT_EQ(lookup.Find(v, why), row.code) << v << ": " << why;
      }
    // The table's own name is among the row's, so the row fits the table.
    std::string why;
    EXPECT_EQ(lookup.Find(sp.name[slot - 1], why), row.code) << why;
  }
  for (int i = 1; i <= sp.NSPEC; ++i) EXPECT_TRUE(rows.count(sp.keld[i - 1])) << sp.keld[i - 1];
}

TEST(SpeciesNames, FindsEveryKindOfName) {
  const SpeciesLookup lookup(ShippedTable(), &ShippedNames());
  const struct {
    const char* value;
    int keld;
  } cases[] = {{"802", 802},          {"WO", 802},         {"wo", 802},
               {"QUAL", 802},         {"White Oak", 802},  {"northern red oak", 833},
               {"N. RED OAK", 833},   {"shortleaf pine", 110}, {"SHORTL", 110},
               {"black gum", 693},    {"Black-gum", 693},  {"tulip poplar", 621},
               {"PIEC2", 110},        {"CATO6", 409},      {"blackjack", 824}};
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(lookup.Find(c.value, why), c.keld) << c.value << ": " << why;
  }
}

// A table whose 802 is another species than the names table's 802.
TEST(SpeciesNames, NeverGiveATableTheNamesOfAnotherSpecies) {
  SpeciesTable sp = ShippedTable();
  const int slot = FindSpecies(sp, 802);
  sp.name[slot - 1] = "SWEET BAY   ";
  const SpeciesLookup lookup(sp, &ShippedNames());
  std::string why;
  EXPECT_EQ(lookup.Find("WO", why), 0);
  EXPECT_EQ(why,
            "is the alpha code of 802 in SPECIES-NAMES.CSV, but the species table's 802 is SWEET "
            "BAY, none of that row's names; name it in a --species-names file (name,code)");
  EXPECT_EQ(lookup.Find("sweet bay", why), 802);  // its own name still
  EXPECT_EQ(lookup.Find("BO", why), 837);
  // A name the table's species shares with one of the names table's that
  // the table lacks is still no name of one species.
  sp.name[FindSpecies(sp, 812) - 1] = "TURKEY OAK  ";
  const SpeciesLookup other(sp, &ShippedNames());
  EXPECT_EQ(other.Find("red oak", why), 0);
  EXPECT_EQ(why,
            "could be any of 833 N. RED OAK, 812 of SPECIES-NAMES.CSV (not this species table's); "
            "give the code, or name it in a --species-names file (name,code)");
}

TEST(SpeciesNames, RefusesAWrongTable) {
  SpeciesNames n;
  std::vector<ImportMessage> errors;
  EXPECT_FALSE(n.ReadTable("code,alpha,plants,names\n802,WO,QUAL,white oak\nabc,,,\n802,,,\n", "N.CSV", errors));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].Text(), "N.CSV, line 3, column code: \"abc\" is not a species code: a whole number 1 to 9999");
  EXPECT_EQ(errors[1].Text(), "N.CSV, line 4, column code: \"802\" appears twice in N.CSV (first on line 2)");
  errors.clear();
  EXPECT_FALSE(n.ReadTable("code,names\n802,white oak\n", "N.CSV", errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Text(), "N.CSV, line 1: the header has no column alpha");
}

}  // namespace
}  // namespace vando
