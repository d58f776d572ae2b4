// Measures single trees of the main species with the default species table
// and prints our volumes beside the target ranges of the volume calibration.
// Exits 1 when a figure leaves its range, 2 when the table cannot be read.
//
//   calibrate_volumes [SOURCE_DIR [SPECIES_FILE]]
//
// SOURCE_DIR holds data/ROVOZED.DAT; SPECIES_FILE replaces it (for trying
// coefficients).
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "reports/reports.h"
#include "stand/species_file.h"
#include "text/format.h"

namespace fs = std::filesystem;
using namespace vando;

namespace {

constexpr float kSite = 65;  // site index of every target tree

// The main species: the groups of the reference stands (upland oaks with
// hickories, red maple and blackgum; the shortleaf pine plantation) and the
// oaks the growth order names, by one KELD code each.
struct Species {
  int keld;
  const char* name;
};
const Species kMain[] = {
    {802, "white oak"}, {837, "black oak"},    {806, "scarlet oak"},  {833, "northern red oak"},
    {832, "chestnut oak"}, {835, "post oak"},  {407, "hickories"},    {316, "red maple"},
    {693, "blackgum"},  {110, "shortleaf pine"},
};

struct Check {
  std::string id, figure;
  float low, high, ours;
  bool ok() const { return ours >= low && ours <= high; }
};

// One class 20 tree per acre of the species at the diameter, in the buffer.
float Measure(Program& p, int keld, float dbh, int key, int H = 1) {
  TreeRecord& t = p.trees.cur;
  t = TreeRecord{};
  t.KELD = keld;
  t.GRP = GroupOfKeld(p.sp, keld);
  t.DBH = dbh;
  t.TPA = 1;
  t.STAT = kLive;
  t.CLAS = 20;
  t.BA = dbh * dbh * kBAFactor;
  p.opt.H = H;
  return VOL(p, key);
}

// Second-rule ratio of the hardwood column for a diameter, by the same row
// rule the volume function uses.
float HardwoodRatio(const Program& p, float dbh) {
  const int row = std::max(static_cast<int>(std::min(dbh, 33.0f) - 9.0f) / 2 + 1, 1);
  return p.sp.BFRATIO.at(row - 1);
}

void VolumeChecks(Program& p, std::vector<Check>& checks) {
  struct Range { const char* id; float dbh, low, high; };
  const Range board[] = {{"V1", 12, 60, 125}, {"V2", 16, 160, 250},
                         {"V3", 20, 330, 500}, {"V4", 24, 550, 760}};
  const Range merch[] = {{"V6", 10, 8, 16}, {"V6", 16, 35, 70}, {"V6", 20, 70, 120}};
  for (const Species& s : kMain) {
    const bool hardwood = s.keld >= 300;
    const std::string who = std::string(s.name) + " ";
    if (hardwood)
      for (const Range& r : board)
        checks.push_back({r.id, who + I(static_cast<int>(r.dbh), 2) + " in, Int. 1/4 bdft", r.low,
                          r.high, Measure(p, s.keld, r.dbh, 2)});
    for (const Range& r : merch)
      checks.push_back({r.id, who + I(static_cast<int>(r.dbh), 2) + " in, merch cuft", r.low,
                        r.high, Measure(p, s.keld, r.dbh, 1)});
    for (float dbh : {16.0f, 18.0f, 20.0f})
      checks.push_back({"V7", who + I(static_cast<int>(dbh), 2) + " in, sawlog cuft / bdft", 0.15f,
                        0.25f, Measure(p, s.keld, dbh, 3) / Measure(p, s.keld, dbh, 2)});
    checks.push_back({"V9", who + "16 in, residue cuft / merch cuft", 0.15f, 0.40f,
                      Measure(p, s.keld, 16, 5) / Measure(p, s.keld, 16, 1)});
  }
}

void RatioChecks(const Program& p, std::vector<Check>& checks) {
  struct Range { float low, high; std::vector<float> dbh; };
  const Range ranges[] = {{0.35f, 0.45f, {9, 10, 11, 12}},
                          {0.55f, 0.68f, {15, 16, 17}},
                          {0.68f, 0.78f, {19, 20, 21}},
                          {0.78f, 0.88f, {23, 24, 25}},
                          {0.85f, 0.95f, {33, 40}}};
  for (const Range& r : ranges)
    for (float d : r.dbh)
      checks.push_back({"V5", "hardwood " + I(static_cast<int>(d), 2) + " in, " +
                                  std::string(TrimRight(p.sp.volLabel)) + " / Int. 1/4",
                        r.low, r.high, HardwoodRatio(p, d)});
}

// Green density by the kinds the targets name; groups of no named kind
// (other softwoods, redcedar) are not checked.
void DensityChecks(const Program& p, std::vector<Check>& checks) {
  for (int g = 1; g <= kGroups; ++g) {
    const std::string name(TrimRight(p.sp.groupName.at(g - 1)));
    float low = 0, high = 0;
    if (name.find("OAK") != std::string::npos || name.find("HICK") != std::string::npos) {
      low = 60, high = 78;
    } else if (name.find("MAPLE") != std::string::npos) {
      low = 55, high = 65;
    } else if (name.find(" PN") != std::string::npos || name.find("PINE") != std::string::npos) {
      low = 50, high = 60;
    } else if (g >= 7) {  // groups 7..31 are the hardwoods
      low = 45, high = 65;
    } else {
      continue;
    }
    checks.push_back({"V8", name + ", lb per cuft", low, high, p.sp.WDENS.at(g - 1)});
  }
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path source = argc > 1 ? argv[1] : ".";
  const fs::path species = argc > 2 ? fs::path(argv[2]) : source / "data" / "ROVOZED.DAT";
  if (!fs::exists(species)) {
    std::cerr << "cannot find " << species << "\n";
    return 2;
  }
  // The species set-up opens its printer file beside the table: keep both
  // in a scratch folder rather than in the source tree.
  const fs::path scratch =
      fs::temp_directory_path() / ("vando_volcalib_" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  fs::copy_file(species, scratch / "ROVOZED.DAT", fs::copy_options::overwrite_existing);
  std::istringstream keys;
  std::ostringstream screen;
  Console con(keys, screen, false);
  Program p(con);
  std::ofstream printer;
  int status = 0;
  try {
    LoadSpeciesTable(p, scratch, printer);
  } catch (const ProgramExit&) {
    std::cerr << screen.str();
    status = 2;
  }
  printer.close();
  std::error_code ec;
  fs::remove_all(scratch, ec);
  if (status) return status;

  p.opt.F = 0;
  p.opt.G = 0;
  p.st.SITE.fill(kSite);
  std::vector<Check> checks;
  VolumeChecks(p, checks);
  RatioChecks(p, checks);
  DensityChecks(p, checks);

  std::cout << "Single trees, class 20, site index " << I(static_cast<int>(kSite), 2) << "\n\n"
            << A("#", 4) << A("figure", 50) << A("target", 16) << A("ours", 9) << "\n";
  int out = 0;
  for (const Check& c : checks) {
    const int decimals = c.high < 2 ? 2 : 0;
    std::cout << A(c.id, 4) << A(c.figure, 50) << F(c.low, 7, decimals) << " -" << F(c.high, 7, decimals) << F(c.ours, 9, decimals)
              << (c.ok() ? "" : "   OUT OF RANGE") << "\n";
    if (!c.ok()) ++out;
  }
  if (!screen.str().empty()) {
    std::cout << "\nunexpected messages:\n" << screen.str();
    ++out;
  }
  std::cout << "\n" << checks.size() << " figures, " << out << " out of range\n";
  return out ? 1 : 0;
}
