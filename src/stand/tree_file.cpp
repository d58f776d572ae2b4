#include "stand/tree_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "econ/econ.h"
#include "stand/species_file.h"
#include "text/format.h"

namespace vando {
namespace fs = std::filesystem;

namespace {

// Codes shown as IOSTAT for read failures: end of file, a field that does
// not convert.
constexpr int kEndOfFile = -1;
constexpr int kBadField = 1;

// Five names to a line; names that fit the old 8.3 pattern keep its
// 12-column slot, longer ones are shown whole so they can be typed back.
void DirectoryListing(Program& p) {
  Console& con = p.con;
  con.ClearScreen();
  con.Say("");
  con.Ask("0Enter drive specifier (A,B,C,...):  ");
  std::string answer(TrimRight(con.ReadLine()));
  answer.erase(0, std::min(answer.find_first_not_of(' '), answer.size()));
  if (!answer.empty() && answer.back() == ':' && answer.size() == 2) answer.pop_back();
  bool drive = answer.size() <= 1;
  con.Say("0Directory listing for drive " + answer + ":");
  con.Say("");
  std::vector<std::string> names;
  std::error_code ec;
  fs::path dir = drive ? fs::path(".") : fs::path(answer);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code fec;
    if (it->is_regular_file(fec)) names.push_back(name);
  }
  if (ec) {
    con.Say(" Error in directory listing.");
    return;
  }
  std::sort(names.begin(), names.end());
  std::string line;
  for (std::size_t i = 0; i < names.size(); ++i) {
    line += "  " + (names[i].size() <= 12 ? A(names[i], 12) : names[i]);
    if (i % 5 == 4 || i + 1 == names.size()) {
      con.Say(" " + line);
      line.clear();
    }
  }
}

// Returns the name typed; the file exists.
std::string AskFileName(Program& p) {
  Console& con = p.con;
  con.ClearScreen();
  for (;;) {
    con.Say("");
    con.Ask("0Type tree list file name or \"D\" for directory and press <ENTER>:  ");
    std::string name = con.ReadLine(Answer::FileName).substr(0, 32);
    std::string_view trimmed = TrimRight(name);
    if (trimmed.empty()) continue;
    if (trimmed == "D" || trimmed == "d") {
      DirectoryListing(p);
      continue;
    }
    std::error_code ec;
    if (fs::exists(fs::path(std::string(trimmed)), ec)) return std::string(trimmed);
    con.Say(" \"" + A(name, 32) + "\" not found.");
    Pause(con, " Press <ENTER> and try again:");
  }
}

struct TreeFileReader {
  Program& p;
  std::istream& in;
  std::string name;
  int lineNo = 0;

  bool Next(std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++lineNo;
    return true;
  }

  [[noreturn]] void Fatal(const std::string& msg) {
    p.con.Say(" " + msg);
    FatalStop(p.con);
  }

  [[noreturn]] void Fail(const std::string& why) {
    p.con.Say(" ERROR READING \"" + name + "\" AT LINE " + std::to_string(lineNo) + ":");
    Fatal(why + ".  PROGRAM ENDS.");
  }

  // The 31 site indices in free form.
  void SiteIndices(std::array<float, kGroups>& site) {
    int got = 0;
    std::string line;
    while (got < kGroups) {
      if (!Next(line)) Fail("the file ends before the 31 site indices");
      for (char& c : line)
        if (c == ',' || c == '\t') c = ' ';
      std::istringstream words(line);
      std::string w;
      while (got < kGroups && words >> w) {
        if (!ParseRealField(w, 0, site[got]))
          Fail("site index " + std::to_string(got + 1) + " is \"" + w + "\", not a number");
        ++got;
      }
    }
  }
};

// One fixed-column field of a tree list line.
struct Field {
  const char* name;
  int col, width;
  int* asInt;      // integer field, or
  float* asReal;   // real field with one implied decimal
};

// The first field that does not convert, if any.
std::optional<Field> BadField(const std::string& line, std::initializer_list<Field> fields) {
  for (const Field& f : fields) {
    std::string text = Columns(line, f.col, f.width);
    bool ok = f.asInt ? ParseIntField(text, *f.asInt) : ParseRealField(text, 1, *f.asReal);
    if (!ok) return f;
  }
  return std::nullopt;
}

// Names the line and field before the run ends, so the file can be mended.
void TellBadField(Program& p, const std::string& file, int lineNo, const std::string& line,
                  const Field& f) {
  p.con.Say(" \"" + file + "\" LINE " + std::to_string(lineNo) + ": " + f.name +
            " IN COLUMNS " + std::to_string(f.col) + "-" + std::to_string(f.col + f.width - 1) +
            " IS \"" + Columns(line, f.col, f.width) + "\", NOT A NUMBER.");
}

std::optional<Field> ParseHeader(const std::string& line, StandHeader& h, int& numtrs) {
  h.property = Columns(line, 1, 16);
  h.stand = Columns(line, 17, 8);
  return BadField(line, {{"YEAR", 25, 8, &h.year, nullptr},
                         {"AGE", 33, 8, &h.age, nullptr},
                         {"SITE-INDEX GROUP", 41, 8, &h.siteGroup, nullptr},
                         {"PLANTATION FLAG", 49, 8, &h.plantation, nullptr},
                         {"NUMTRS", 57, 8, &numtrs, nullptr}});
}

std::optional<Field> ParseRecord(const std::string& line, TreeRecord& r) {
  return BadField(line, {{"SEQ", 1, 4, &r.SEQ, nullptr},
                         {"KELD", 9, 4, &r.KELD, nullptr},
                         {"DBH", 13, 6, nullptr, &r.DBH},
                         {"CROWN RATIO", 19, 6, nullptr, &r.CR},
                         {"TREES/AC", 25, 8, nullptr, &r.TPA},
                         {"STATUS", 33, 4, &r.STAT, nullptr},
                         {"CLASS", 37, 4, &r.CLAS, nullptr}});
}

void ResetStandState(Program& p) {
  StandState& st = p.st;
  st.year = p.hdr.year;
  st.age = p.hdr.age;
  st.BATOT = st.DBAR = st.totalTPA = 0;
  st.recentBA.fill(0);
  st.RUNABA = 0;
  st.lastCutYear = 0;
  st.treesCut = false;
  st.log = ManagementLog{};
  st.summary.count = 0;
  st.summary.mark.fill(0);
  StartStandEconomics(p);
}

std::string RecordLine(const Program& p, const TreeRecord& r) {
  return " " + I(r.SEQ, 4) + I(r.GRP, 7) + I(r.KELD, 8) + X(5) +
         A(p.sp.groupName[r.GRP - 1], 12) + F(r.DBH, 9, 1) + F(r.CR, 8, 1) +
         F(r.TPA, 11, 1) + I(r.STAT, 6) + I(r.CLAS, 7);
}

}  // namespace

float CrownModel(const SpeciesTable& sp, int g, float basalArea, float dbh) {
  float c1 = SpeciesTable::Coef(sp.crown, 4, g, 1);
  float c2 = SpeciesTable::Coef(sp.crown, 4, g, 2);
  float c3 = SpeciesTable::Coef(sp.crown, 4, g, 3);
  float c4 = SpeciesTable::Coef(sp.crown, 4, g, 4);
  return c1 / (1.0f + c2 * basalArea) + c3 * (1.0f - std::exp(c4 * dbh));
}

void CompleteCrown(const SpeciesTable& sp, TreeRecord& r, float basalArea) {
  float x = std::clamp(CrownModel(sp, r.GRP, basalArea, r.DBH), 0.5f, 9.5f);
  if (r.CR > 0) {
    r.CRC = r.CR - x;
  } else {
    r.CR = x;
    r.CRC = 0;
  }
}

void ReadTreeListStream(Program& p, std::istream& in, bool display) {
  TreeFileReader r{p, in, p.hdr.fileName};
  StandHeader& h = p.hdr;
  std::string line;
  int numtrs = 0;
  std::optional<Field> bad;
  int status = kEndOfFile;
  std::string header;
  if (r.Next(header)) {
    bad = ParseHeader(header, h, numtrs);
    status = bad ? kBadField : 0;
  }
  std::array<float, kGroups> site{};
  if (status != kEndOfFile) r.SiteIndices(site);
  if (bad) TellBadField(p, r.name, 1, header, *bad);
  if (status != 0)
    r.Fatal("ERROR READING TREE LIST HEADER.  IOSTAT=" + I(status, 5) + ".  PROGRAM ENDS.");
  if (numtrs <= 0 || numtrs > kMaxTrees)
    r.Fatal("ILLEGAL TREE LIST COUNT. NUMTRS = " + I(numtrs, 4) + ".  PROGRAM ENDS.");
  if (h.siteGroup < 1 || h.siteGroup > kGroups) {
    r.lineNo = 1;
    r.Fail("the site-index group in columns 41-48 must be 1 to 31, not " +
           std::to_string(h.siteGroup));
  }
  p.st.SITE = site;
  const std::string& siteName = p.sp.groupName[h.siteGroup - 1];
  if (display) {
    if (h.plantation == 1) {
      p.Report(" This stand is a plantation.");
      p.Report("");
    }
    p.Report(" " + I(numtrs, 4) + " Trees will be read for property \"" + A(h.property, 16) +
             "\", STAND \"" + A(h.stand, 8) + "\"");
    p.Report(" YEAR=" + I(h.year, 5) + ", AGE=" + I(h.age, 3) + ", SITE INDEX FOR " +
             A(siteName, 12) + "=" + F(site[h.siteGroup - 1], 5, 1));
    p.Report("");
    p.Report(" SEQ   PRAVO   KELD     PRAVO                    CROWN            TREE   TREE");
    p.Report(" NUM   CODE    CODE     GRP NAME          DBH    RATIO  TREES/AC  STATUS CLASS");
  }
  ResetStandState(p);
  TreeList& t = p.trees;
  t.NUMTRS = numtrs;
  float dbhSum = 0;
  for (int i = 1; i <= numtrs; ++i) {
    TreeRecord rec;
    if (!r.Next(line))
      r.Fatal("ERROR READING DATA FOR TREE #" + I(i, 4) + ".  IOSTAT=" + I(kEndOfFile, 5) +
              ".  PROGRAM ENDS.");
    if (std::optional<Field> f = ParseRecord(line, rec)) {
      TellBadField(p, r.name, r.lineNo, line, *f);
      r.Fatal("ERROR READING DATA FOR TREE #" + I(i, 4) + ".  IOSTAT=" + I(kBadField, 5) +
              ".  PROGRAM ENDS.");
    }
    rec.GRP = GroupOfKeld(p.sp, rec.KELD);
    if (display) {
      p.Report(RecordLine(p, rec));
      if (i % 15 == 0) Pause(p.con, " Press <ENTER> for more:");
    }
    if (rec.DBH <= 0) rec.DBH = 0.000001f;
    rec.BA = rec.DBH * rec.DBH * rec.TPA * kBAFactor;
    rec.YRCUT = 0;
    rec.CAI = 0;
    if (Standing(rec)) {
      p.st.BATOT += rec.BA;
      dbhSum += rec.DBH * rec.TPA;
      p.st.totalTPA += rec.TPA;
    }
    t.cur = rec;
    t.Store(i);
  }
  if (p.st.totalTPA > 0) p.st.DBAR = dbhSum / p.st.totalTPA;
  p.st.recentBA[0] = p.st.BATOT;
  for (int i = 1; i <= numtrs; ++i) {
    t.Load(i);
    CompleteCrown(p.sp, t.cur, p.st.BATOT);
    t.Store(i);
  }
  for (float& s : p.st.SITE)
    if (s < 0.0001f) s = site[h.siteGroup - 1];
  if (p.opt.F != 0) {
    p.Report(" Species-specific site indices are:");
    for (int g = 1; g <= kGroups; ++g)
      p.Report(" GROUP=" + I(g, 3) + ",  SITE(GROUP)=" + F(p.st.SITE[g - 1], 5, 1));
  }
  if (display) {
    p.Report(" " + X(51) + "___");
    p.Report(" TREE LIST HAS " + I(numtrs, 3) + " TREES, TPA=" + F(p.st.totalTPA, 6, 1) +
             ", BATOT=" + F(p.st.BATOT, 6, 1) + ", DBH=" + F(p.st.DBAR, 5, 1));
    p.Report("");
    p.Report("");
    if (numtrs % 15 != 0 && p.opt.E == 1) Pause(p.con, " Press <ENTER> to continue:");
  }
  p.st.history.count = 0;
  p.st.history.Append(0, p.st.BATOT, p.st.totalTPA);
}

void ReadTreeList(Program& p) {
  Console& con = p.con;
  std::string name = AskFileName(p);
  p.hdr.fileName = name;
  std::error_code ec;
  std::ifstream in;
  int err = EISDIR;
  if (fs::is_regular_file(name, ec)) {
    in.open(name);
    err = errno;
  }
  if (!in.is_open()) {
    con.Say(" ERROR OPENING \"" + A(name, 32) + "\".  IOSTAT = " + I(err, 5) +
            ".  PROGRAM ENDS.");
    FatalStop(con);
  }
  con.Line(Dev::Screen, "1 " + Rule('-'));
  con.Say("");
  con.Say(" Tree list file is \"" + A(name, 32) + "\"");
  if (p.opt.G == 1) {
    for (int k = 0; k < 4; ++k) con.Line(Dev::Printer, "");
    con.Line(Dev::Printer, " " + Rule(':'));
    con.Line(Dev::Printer, " " + Framed(""));
    con.Line(Dev::Printer, " " + Framed("  TREE LIST FILE IS " + A(name, 32)));
    con.Line(Dev::Printer, " " + Framed(""));
    con.Line(Dev::Printer, " " + Rule(':'));
    con.Line(Dev::Printer, "");
    con.Line(Dev::Printer, "");
  }
  con.Say("0Do you want to see the tree list? (Y/N) ");
  bool display = AskLetter(con, "YN") == 'Y';
  ReadTreeListStream(p, in, display);
}

void WriteTreeList(const Program& p, std::ostream& out) {
  const StandHeader& h = p.hdr;
  out << A(h.property, 16) << A(h.stand, 8) << I(p.st.year, 8) << I(p.st.age, 8)
      << I(h.siteGroup, 8) << I(h.plantation, 8) << I(p.trees.NUMTRS, 8) << "\n";
  for (int g = 1; g <= kGroups; ++g) {
    out << Ir(p.st.SITE[g - 1], 4);
    if (g == 16 || g == kGroups) out << "\n";
  }
  for (int i = 1; i <= p.trees.NUMTRS; ++i) {
    const TreeRecord& r = p.trees.at(i);
    out << I(r.SEQ, 4) << I(r.GRP, 4) << I(r.KELD, 4) << F(r.DBH, 6, 1) << F(r.CR, 6, 1)
        << F(r.TPA, 8, 1) << I(r.STAT, 4) << I(r.CLAS, 4) << "\n";
  }
}

}  // namespace vando
