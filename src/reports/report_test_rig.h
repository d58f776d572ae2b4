// A program over string streams with a small species table of its own,
// for the report tests. Groups 1 (PINE) and 3 (RED MAPLE) carry "flat"
// volume coefficients (c2 = 0 and a large c3, so a tree's volume is c1
// whatever its size) to keep hand calculations short; group 2 (WHITE OAK)
// carries curved ones.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "reports/reports.h"

namespace vando::testing {

struct Rig {
  explicit Rig(const std::string& keys = std::string(40, '\n'))
      : in(keys), con(in, out, false), p(con) {
    con.AttachPrinter(&prn);
    SpeciesTable& sp = p.sp;
    sp.volLabel = "DOYLE   ";
    sp.groupName[0] = "PINE";
    sp.groupName[1] = "WHITE OAK";
    sp.groupName[2] = "RED MAPLE";
    const float saw[] = {9, 11, 11}, pulp[] = {5, 5, 5}, site[] = {60, 65, 70};
    for (int g = 0; g < 3; ++g) {
      sp.SAWDBH[g] = saw[g];
      sp.PULPDBH[g] = pulp[g];
      p.st.SITE[g] = site[g];
    }
    Set(sp.CFMA, 1, {20, 0, 50, 1});
    Set(sp.CFMU, 1, {10, 0, 50, 1});
    Set(sp.BFSAW, 1, {100, 0, 50, 1});
    Set(sp.CFSAW, 1, {15, 0, 50, 1});
    Set(sp.WTCOEF, 1, {0.5f, 0, 0.1f, 0});
    Set(sp.WTCOEF, 1 + kGroups, {0.4f, 0, 0.2f, 0});
    sp.WDENS[0] = 50;
    Set(sp.CFMA, 2, {3.0f, 0.6f, 0.004f, 2.1f});
    Set(sp.CFMU, 2, {2.0f, 0.6f, 0.005f, 2.0f});
    Set(sp.BFSAW, 2, {20.0f, 0.7f, 0.0015f, 2.3f});
    Set(sp.CFSAW, 2, {2.5f, 0.6f, 0.002f, 2.2f});
    Set(sp.WTCOEF, 2, {0.0009f, 2.3f, 0.0004f, 2.1f});
    Set(sp.WTCOEF, 2 + kGroups, {0.0008f, 2.3f, 0.0005f, 2.1f});
    sp.WDENS[1] = 62;
    // Sawlog cubic feet above the merchantable stem: the tally must cap it.
    Set(sp.CFMA, 3, {30, 0, 50, 1});
    Set(sp.CFMU, 3, {12, 0, 50, 1});
    Set(sp.BFSAW, 3, {150, 0, 50, 1});
    Set(sp.CFSAW, 3, {40, 0, 50, 1});
    Set(sp.WTCOEF, 3, {0.8f, 0, 0.2f, 0});
    Set(sp.WTCOEF, 3 + kGroups, {0.6f, 0, 0.3f, 0});
    sp.WDENS[2] = 40;
    // Hardwood column 0.30, 0.32, ... 0.54; softwood column 0.60 ... 0.84.
    for (int i = 0; i < 13; ++i) {
      sp.BFRATIO[i] = 0.30f + 0.02f * i;
      sp.BFRATIO[13 + i] = 0.60f + 0.02f * i;
    }
    p.hdr.stand = "OZARK 1";
    p.hdr.property = "TEST FOREST";
    p.hdr.year = 2000;
    p.hdr.age = 40;
    p.hdr.siteGroup = 2;
    p.st.year = 2000;
    p.st.age = 40;
  }

  // Coefficients of group g (1-based; groups past 31 address WTCOEF set 2).
  template <std::size_t N>
  static void Set(std::array<float, N>& t, int g, std::initializer_list<float> c) {
    int k = 0;
    for (float v : c) t.at((g - 1) * 4 + k++) = v;
  }

  // Appends a record; GRP by the test's KELD codes, BA from DBH and TPA.
  void Add(int seq, int keld, float dbh, float tpa, int stat, int clas, float cai = 0,
           int yrcut = 0) {
    TreeRecord r;
    r.SEQ = seq;
    r.KELD = keld;
    r.GRP = keld == 110 ? 1 : keld == 316 ? 3 : 2;
    r.DBH = dbh;
    r.TPA = tpa;
    r.BA = dbh * dbh * tpa * kBAFactor;
    r.STAT = stat;
    r.CLAS = clas;
    r.CAI = cai;
    r.YRCUT = yrcut;
    p.trees.row.at(p.trees.NUMTRS++) = r;
  }

  void Classes(std::initializer_list<float> limits) {
    p.st.NCLASS = 0;
    for (float l : limits) p.st.classLimit.at(p.st.NCLASS++) = l;
  }

  // The output split at line ends; a trailing partial line is kept.
  static std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> v;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i] == '\n') {
        v.push_back(s.substr(start, i - start));
        start = i + 1;
      }
    if (start < s.size()) v.push_back(s.substr(start));
    return v;
  }

  std::istringstream in;
  std::ostringstream out, prn;
  Console con;
  Program p;
};

inline const std::string kClear = "\x1b[H\x1b[2J";

}  // namespace vando::testing
