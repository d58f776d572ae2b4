// A program over string streams in a folder of its own holding an ECON.DEF,
// for the economics tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "econ/econ.h"

namespace vando::testing {

// Each rig builds a ready Program in a fresh temporary folder and makes that folder the process's
// current directory until destruction. Call Real before Diary, because Real only sets the rates
// and recomputes no amounts. Overlapping rigs must be destroyed in reverse order, since the
// current directory is shared by the whole process.
struct EconRig {
  explicit EconRig(const std::string& keys = std::string(200, '\n'),
                   const std::string& econDef = "200.00  8.00  2.00  0.00     0  5.00  0.00     0\n")
      : in(keys), con(in, out, false), p(con) {
    con.AttachPrinter(&prn);
    dir = std::filesystem::temp_directory_path() /
          ("vando_econ_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    home = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before StartStandEconomics runs.
    std::ofstream(kEconFile) << econDef;
    p.hdr.stand = "ECON 1";
    p.hdr.year = 2000;
    p.st.year = 2000;
    p.st.age = 40;
    p.opt.B = 10;
    p.opt.C = 2;
    p.sp.NSPEC = 2;
    p.sp.keld = {110, 802};
    p.sp.name = {"PINE", "WHITE OAK"};
    StartStandEconomics(p);
  }
  ~EconRig() {
    // Leave the folder before deleting it, as it is still the current directory.
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
  }

  // A diary of single-year amounts: {cost?, year, amount} each.
  struct Entry {
    bool cost;
    int year;
    float amount;
    float addRate = 0;
  };
  void Diary(std::initializer_list<Entry> entries) {
    for (const Entry& x : entries) {
      int k = InsertActivity(p.econ, x.cost);
      Activity& a = p.econ.diary[k - 1];
      a.name = std::string(x.cost ? "COST " : "REVENUE ") + std::to_string(k);
      a.name.resize(15, ' ');
      a.addRate = x.addRate;
      a.occurrences = 1;
      a.occYear[0] = x.year;
      // The index is 1-based: with base year 2000, an entry for 2005 gets index 6 and fills
      // baseAmount[5]. A year before the base year would fall outside the array.
      a.occIndex[0] = x.year - p.econ.baseYear + 1;
      a.baseAmount[a.occIndex[0] - 1] = x.amount;
    }
    RecomputeInflated(p.econ);
  }
  // Real rate r with no inflation, over the years base..base+L-1.
  void Real(float r, int L) {
    p.econ.nominal = false;
    p.econ.discountRate = p.econ.realRate = r;
    p.econ.generalInflation = 0;
    p.econ.length = L;
  }

  static inline int counter = 0;
  std::filesystem::path dir, home;
  // The streams are declared ahead of con, which is built from them, and con ahead of p.
  std::istringstream in;
  std::ostringstream out, prn;
  Console con;
  Program p;
};

inline int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace vando::testing
