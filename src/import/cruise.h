// A cruise read into stands, whatever holds it (CSV files or an inventory
// database's tables): each table's rows judged by their columns, then each
// stand expanded, checked, merged to fit and written as a tree list.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "import/columns.h"
#include "import/expand.h"
#include "import/import.h"
#include "import/species_lookup.h"

namespace vando::importing {

class Cruise {
 public:
  // `treesName` and `standsName` name the tables in messages; `rows`: they
  // are a database's tables.
  Cruise(const SpeciesTable& sp, const ImportDefaults& d, ImportResult& res,
         const std::string& treesName, const std::string& standsName, bool rows = false);
  Reader& Read() { return read_; }
  void ReadTrees(Table& t);
  void ReadStands(Table& t);
  // Every stand built, refused or passed; the result's stands named.
  void Finish();

 private:
  struct StandRow {
    int line = 0;
    std::string property;
    std::optional<int> year, age, siteGroup, plantation, plots;
    std::optional<float> siteIndex;
    std::array<std::optional<float>, kGroups> si{};
    std::optional<Design> design;
  };
  struct Stand {
    std::string id;
    std::vector<TreeLine> lines;
    std::optional<StandRow> row;
    bool bad = false;
    std::string header, headerAs;  // the header's stand name; the stand it is kept apart from
    std::optional<int> plots;      // as the tree lines give them
    int plotsLine = 0;
  };

  template <typename F>
  void EachRow(Table& t, F&& take);
  bool TakeId(const Table& t, const CsvRecord& r, const std::string& id);
  bool ExtraFields(const Table& t, const CsvRecord& r, const std::string& id);
  Stand& StandOf(const std::string& id);
  int Species(const std::string& value, std::string& why);
  std::optional<Design> RowDesign(const Table& t, const CsvRecord& r, RowFields& f);
  void Refuse(const Stand& s, const std::string& column, const std::string& value,
              const std::string& rule, int line = 0, const std::string& file = "");
  template <typename T>
  bool Needed(const Stand& s, const std::optional<T>& own, const std::optional<T>& dflt,
              const char* column, const char* flag, T& v);
  std::string LikelyCauses(const Stand& s, const Design& design, long long plots) const;
  void NameHeaders();
  bool Build(Stand& s, Program& p);

  const SpeciesTable& sp_;
  const ImportDefaults& d_;
  ImportResult& res_;
  Reader read_;
  SpeciesLookup species_;
  std::unordered_map<std::string, std::pair<int, std::string>> seen_;  // species value -> code, why
  std::string treesName_, standsName_;
  std::optional<Design> defaultDesign_;
  std::string plotHeading_;  // the trees' plot column as headed; empty when none
  std::string crownHeading_;  // the trees' crown code column as headed
  std::vector<std::string> notRead_;
  std::map<std::string, Stand> stands_;
};

// The statistics of a stand's plots (two or more, every line naming its
// plot, none given per acre): each plot's trees per acre of its own,
// tallied by the program's stand tally in `p` (which holds the stand's
// site indices) with the board-foot rule of run option `rule`. Nothing,
// with the reason in `why`, when the plots cannot be told apart.
std::optional<CruiseStatistics> PlotStatistics(Program& p, const std::vector<TreeLine>& lines,
                                               const Design& design, long long plots, int rule,
                                               std::string& why);

}  // namespace vando::importing
