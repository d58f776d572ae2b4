// The import of a cruise of 100,000 tally lines (500 stands of 20 prism
// points, species as codes, alpha codes and common names, crowns in
// percent, status letters) from CSV text and from an inventory database of
// the same trees, with the cruise statistics of every stand (tally lines
// per second in the counters).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "import/import.h"
#include "import/species_lookup.h"
#include "stand/test_data.h"

namespace fs = std::filesystem;
using namespace vando;

namespace {

constexpr int kStands = 500, kPoints = 20, kLinesPerPoint = 10;
// 500 * 20 * 10 = 100,000 lines, the figure the rate counters are based on.
constexpr int kLines = kStands * kPoints * kLinesPerPoint;

// The draws below index this array with % 8 and kStatus with % 5, so a change in either length
// needs the matching divisor changed.
const char* const kSpecies[] = {"WO", "802", "black oak", "QUVE", "SP", "shortleaf pine", "PO", "blackgum"};
// Repeated entries set the odds: four draws in five give a live status, one gives D.
const char* const kStatus[] = {"L", "L", "L", "live", "D"};

struct Cruise {
  std::string trees, stands;
  SpeciesNames names;
  fs::path database;
};

const Cruise& TheCruise() {
  // The static is filled by the first call, so both benchmarks share one cruise and its cost is
  // paid once.
  static const Cruise c = [] {
    Cruise c;
    std::ostringstream t, s;
    t << "Stand,Point,Spp,DBH,Tally,Crown %,Status\n";
    s << "Stand,Tract,Year,Age,Site_Group,SI,BAF,Points\n";
    unsigned seed = 12345;
    // A linear congruential generator with a fixed seed, so each run builds the same cruise.
    // Unsigned overflow simply wraps, and the result is bits 16 to 30, a number from 0 to 32767.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    // Diameters run from 4.0 to 23.9 in tenths: a draw with remainder 137 gives 4 + 13.7 = 17.7.
    // Crowns run from 20 to 79 percent.
    for (int st = 0; st < kStands; ++st) {
      s << "OZ-" << st << ",Ozark,2024,60,20,60,10," << kPoints << "\n";
      for (int pt = 1; pt <= kPoints; ++pt)
        for (int k = 0; k < kLinesPerPoint; ++k)
          t << "OZ-" << st << "," << pt << "," << kSpecies[next() % 8] << "," << 4 + next() % 200 / 10.0
            << ",1," << 20 + next() % 60 << "," << kStatus[next() % 5] << "\n";
    }
    c.trees = t.str();
    c.stands = s.str();
    std::ifstream in(kShippedData / kSpeciesNamesFile, std::ios::binary);
    std::stringstream names;
    names << in.rdbuf();
    std::vector<ImportMessage> errors;
    c.names.ReadTable(names.str(), kSpeciesNamesFile, errors);

    // The same trees in an inventory database.
    c.database = fs::temp_directory_path() / ("vando-import-bench-" + std::to_string(getpid()) + ".db");
    // A file left under the same process id would already hold these tables, and CREATE TABLE
    // would fail on it.
    fs::remove(c.database);
    sqlite3* db = nullptr;
    sqlite3_open(c.database.c_str(), &db);
    // One transaction around all the stand rows spares SQLite a commit for each insert; the tree
    // rows below get the same treatment.
    std::string sql =
        "BEGIN; CREATE TABLE FVS_StandInit (STAND_ID, INV_YEAR, AGE, SITE_SPECIES, SITE_INDEX, "
        "BASAL_AREA_FACTOR, NUM_PLOTS); CREATE TABLE FVS_TreeInit (STAND_ID, PLOT_ID, TREE_ID, "
        "TREE_COUNT, HISTORY, SPECIES, DIAMETER, CRRATIO, TREEVALUE);";
    for (int st = 0; st < kStands; ++st)
      sql += "INSERT INTO FVS_StandInit VALUES ('OZ-" + std::to_string(st) + "', 2024, 60, 'WO', 60, 10, " +
             std::to_string(kPoints) + ");";
    sql += "COMMIT;";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO FVS_TreeInit VALUES (?, ?, ?, 1, ?, ?, ?, ?, 2)", -1, &ins, nullptr);
    int id = 0;
    for (int st = 0; st < kStands; ++st)
      for (int pt = 1; pt <= kPoints; ++pt)
        for (int k = 0; k < kLinesPerPoint; ++k) {
          // The generator runs on from where the CSV text stopped, and here the status is drawn
          // before the species.
          const std::string stand = "OZ-" + std::to_string(st);
          // SQLITE_TRANSIENT makes SQLite copy the text, because the string ends with this pass
          // while the binding outlives it. The species names are static and need no copy.
          sqlite3_bind_text(ins, 1, stand.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int(ins, 2, pt);
          sqlite3_bind_int(ins, 3, ++id);
          // Remainder 4, the place of D in kStatus, becomes 6 and the rest become 1, which keeps
          // the one in five odds.
          sqlite3_bind_int(ins, 4, next() % 5 == 4 ? 6 : 1);
          sqlite3_bind_text(ins, 5, kSpecies[next() % 8], -1, SQLITE_STATIC);
          sqlite3_bind_double(ins, 6, 4 + next() % 200 / 10.0);
          sqlite3_bind_int(ins, 7, 20 + next() % 60);
          sqlite3_step(ins);
          // A stepped statement must be reset before new values can be bound to it.
          sqlite3_reset(ins);
        }
    // The statement has to be finalized first, since sqlite3_close refuses a connection that still
    // has one open.
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::atexit([] { fs::remove(TheCruise().database); });
    return c;
  }();
  return c;
}

// The whole cruise imported by `read` at every iteration.
template <typename Read>
void ImportCruise(benchmark::State& state, Read read, const char* counter) {
  // Fetched before the loop, so building the cruise is not timed. The defaults only point at its
  // species names.
  const Cruise& c = TheCruise();
  ImportDefaults d;
  d.names = &c.names;
  for (auto _ : state) {
    const ImportResult r = read(c, d);
    // A refused stand would mean less work and a flattering rate, so a short count marks the
    // benchmark as failed with the first message.
    if (r.stands.size() != kStands)
      state.SkipWithError(("stands refused: " + (r.messages.empty() ? "" : r.messages[0].Text())).c_str());
    benchmark::DoNotOptimize(r.stands.data());
  }
  // This counter kind multiplies by the iterations and divides by the time: a pass of half a
  // second reports 200,000 per second.
  state.counters[counter] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ImportCsvCruise(benchmark::State& state) {
  ImportCruise(state, [](const Cruise& c, const ImportDefaults& d) {
    return ReadCruise(SpeciesOf(), c.trees, c.stands, d);
  }, "lines_per_s");
}

void BM_ImportDatabaseCruise(benchmark::State& state) {
  ImportCruise(state, [](const Cruise& c, const ImportDefaults& d) {
    return ReadInventoryDatabase(SpeciesOf(), c.database, InventoryTables::Stand, d);
  }, "rows_per_s");
}

}  // namespace

BENCHMARK(BM_ImportCsvCruise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportDatabaseCruise)->Unit(benchmark::kMillisecond);
