// Tree data from spreadsheets, cruise tallies and inventory databases:
// rows to tree lists.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import/cruise_stats.h"
#include "stand/records.h"

namespace vando {

class SpeciesNames;

// Figures a stand takes when STANDS.CSV does not give them (the command
// line's --year, --age... or a plan's keys), and the import's checks.
struct ImportDefaults {
  std::optional<int> year{}, age{}, siteGroup{};
  std::optional<float> siteIndex{}, baf{}, plotAcres{}, breakDbh{};
  // A stand that expands to more is refused as implausible (a misread).
  float maxBasalArea = 250, maxTrees = 5000;
  // Alpha codes, PLANTS symbols, common names and aliases of species;
  // without them, species by code and the species table's names only.
  const SpeciesNames* names = nullptr;
  int boardFootRule = 1;  // the cruise statistics' board feet: run option H, 1 or 2
};

// One refusal: which file, line and column, the value and the rule it breaks.
struct ImportMessage {
  std::string file;
  int line = 0;         // 0 when the whole file is meant; a row of a database's table
  std::string column;   // empty when no one column is meant
  std::string value;
  std::string rule;
  std::string stand;    // the stand it spoils; empty when a whole file is wrong
  bool row = false;     // `line` is a row of a database table
  // "TREES.CSV, line 7, column dbh: "abc" is not a number"
  std::string Text() const;
};

// The messages as they are shown: one per file, column, value and rule,
// with the number of lines and the first of them ("TREES.CSV, 431 lines
// (3, 7, 9, 12, 15, ...), column species: "BO" is not ..."), in the order
// of their first line; every one, never cut.
std::vector<std::string> GroupedMessages(const std::vector<ImportMessage>& messages);

struct ImportedStand {
  std::string id;        // the stand id as the CSV gives it
  std::string fileName;  // a name for its tree-list file, safe on any file system
  std::string text;      // the whole tree-list file, as WriteTreeList writes it
  int records = 0;       // records written
  int merged = 0;        // records merged away to fit the record limit
  int mergeInches = 0;   // width of the DBH classes merged in (1 or 2), 0 if none
  std::string sameNameAs;  // the stand whose file would have had this name, if any
  std::string header;      // the stand name of the tree list's header (8 characters)
  std::string headerAs;    // the stand whose cut id took the header name this id gives, if any
  float tpa = 0, ba = 0, qmd = 0;  // per acre, as the written file gives them
  float tallyTpa = 0, tallyBa = 0;  // the same, as the tally expands, before rounding
  std::string property;  // the property of the header
  int year = 0;
  // With two or more plots whose trees name them; else why there are none.
  std::optional<CruiseStatistics> cruise;
  std::string noCruise;
};

struct ImportResult {
  std::vector<ImportedStand> stands;    // stands that can be written, sorted by id
  std::vector<std::string> refused;     // ids of stands with an error, sorted (empty
                                        // when a file is wrong as a whole)
  std::vector<ImportMessage> messages;  // every refusal, in reading order
  bool wholeFileBad = false;            // empty, header only, column missing...: no stands
  // "TREES.CSV: columns not read: Notes, Height", one per table with any.
  std::vector<std::string> notRead;
};

// The file name `vando import` gives stand `id` ("North 40" -> "NORTH_40.DAT"):
// one path component every file system takes, never "." or "..". `attempt`
// 1 is the name of a stand whose natural name is taken: the short digest
// of the id after it ("NORTH_40_9C2E61F0.DAT"); a further attempt (should
// two ids share their digest) digests the id with the attempt's number.
std::string StandFileName(const std::string& id, int attempt = 0);
// Each stand's file name, in order of their ids: a name already taken
// gets the id's digest, and `sameNameAs` names the stand that took it.
void NameStandFiles(std::vector<ImportedStand>& stands);

// A figure as the import takes it, in a CSV field or on the command line:
// a finite decimal number, a leading '+' allowed.
bool ParseImportNumber(const std::string& s, double& v);

// Reads the text of TREES.CSV and (when not empty) STANDS.CSV against the
// species table; expands tallies to trees per acre, combines like lines and
// merges to fit the record limit. Never projects and never writes a file.
// `treesName` and `standsName` are the names the messages give the files.
ImportResult ReadCruise(const SpeciesTable& sp, const std::string& treesCsv,
                        const std::string& standsCsv, const ImportDefaults& d,
                        const std::string& treesName = "TREES.CSV",
                        const std::string& standsName = "STANDS.CSV");

// The tables of an inventory database in the layout of the national
// inventory's "FVS-ready" downloads: FVS_StandInit and FVS_TreeInit, or
// their _Plot or _Cond tables. The file is opened read-only and never
// changed; it is read as the CSV files are, with the same checks.
enum class InventoryTables { Stand, Plot, Cond };
ImportResult ReadInventoryDatabase(const SpeciesTable& sp, const std::filesystem::path& file,
                                   InventoryTables tables, const ImportDefaults& d);

}  // namespace vando
