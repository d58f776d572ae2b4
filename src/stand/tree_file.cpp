/*
 * Reads a tree list, a text file of fixed columns, into the program's stand state and writes that
 * state back in the same layout. ReadTreeList asks for a name and opens the file,
 * ReadOpenedTreeList announces it and asks about the display, and ReadTreeListStream parses it and
 * derives totals and crowns. Input it refuses ends the run. The writer checks nothing itself, so
 * UnwritableTreeList has to come first. That check repeats the reader's widths, bounds and
 * parsers, so a change of layout concerns all three.
 */
#include "stand/tree_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "stand/file_names.h"
#include "stand/species_file.h"
#include "text/format.h"
#include "text/line_reader.h"
#include "text/printable.h"

namespace vando {
namespace fs = std::filesystem;

namespace {

// Codes shown as IOSTAT for read failures: end of file, a field that does
// not convert.
constexpr int kEndOfFile = -1;
constexpr int kBadField = 1;
constexpr int kOutOfBounds = 2;

// What a value must keep to be written in its field and read again:
// generous, but no stand a forester measures lies outside.
struct Bounds {
  float lo, hi;  // as the reals are held, so that 999.9 is within 999.9
  const char* text;  // for the message
};
constexpr Bounds kYearBounds{0, 99999, "OUTSIDE 0 TO 99999"};
constexpr Bounds kAgeBounds{0, 9999, "OUTSIDE 0 TO 9999"};
// A DBH or crown ratio of 0 or less is replaced on reading, so only the top is held.
constexpr Bounds kDbhBounds{-1e30, kMaxDBH, "ABOVE 999.9"};
constexpr Bounds kCrownBounds{-1e30, 10.0, "ABOVE 10.0"};
constexpr Bounds kTpaBounds{0, 99999.9, "OUTSIDE 0.0 TO 99999.9"};
// The default for fields with no limits here; ReadTreeListStream checks the record count and
// site-index group later, with messages of their own.
constexpr Bounds kNone{-1e30, 1e30, ""};
// Site indices in feet; below 0.0001 a group has none of its own.
constexpr float kNoSite = 0.0001f, kSiteLow = 10.0f, kSiteHigh = 250.0f, kSiteLeast = -999.0f;
const char* const kSiteRule = "not 10 to 250 or 0 for none";

bool Within(float v, const Bounds& b) { return v >= b.lo && v <= b.hi; }
// Two ranges pass: -999 to just under 0.0001, which means none, and 10 to 250. A 5 lies between
// them and is refused, as is a NaN.
bool SiteWithin(float v) {
  return v < kNoSite ? v >= kSiteLeast : v >= kSiteLow && v <= kSiteHigh;
}

// Five names to a line; names that fit the old 8.3 pattern keep its
// 12-column slot, longer ones are shown whole so they can be typed back.
void DirectoryListing(Program& p) {
  Console& con = p.con;
  con.ClearScreen();
  con.Say("");
  con.Ask("0Enter drive specifier (A,B,C,...):  ");
  std::string answer(TrimRight(con.ReadLine()));
  if (HasControlCharacter(answer)) {
    con.Say(" " + std::string(kControlMessage));
    return;
  }
  answer.erase(0, std::min(answer.find_first_not_of(' '), answer.size()));
  if (!answer.empty() && answer.back() == ':' && answer.size() == 2) answer.pop_back();
  // Nothing, or one character such as the A left of "A:", counts as a drive and lists the current
  // folder; a longer answer is taken as a path.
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
    if (HasControlCharacter(name)) {
      con.Say(" " + std::string(kControlMessage));
      Pause(con, " Press <ENTER> and try again:");
      continue;
    }
    std::string_view trimmed = TrimRight(name);
    if (trimmed.empty()) continue;
    if (trimmed == "D" || trimmed == "d") {
      DirectoryListing(p);
      continue;
    }
    std::error_code ec;
    fs::path path{std::string(trimmed)};
    // Asked before exists, which is true of a folder too and would let it through.
    if (std::string_view kind = NotAPlainFile(path); !kind.empty()) {
      con.Say(" \"" + A(name, 32) + "\" IS " + std::string(kind) + ", NOT A TREE LIST FILE.");
      Pause(con, " Press <ENTER> and try again:");
      continue;
    }
    if (fs::exists(path, ec)) return std::string(trimmed);
    con.Say(" \"" + A(name, 32) + "\" not found.");
    Pause(con, " Press <ENTER> and try again:");
  }
}

// Hands out the file's lines and keeps their count for the error messages. Next raises lineNo
// before it judges the length, so Fail names the overlong line itself; at the end of the file
// lineNo stays at the last line read.
struct TreeFileReader {
  Program& p;
  std::istream& in;
  std::string name;
  int lineNo = 0;

  bool Next(std::string& line) {
    const LineRead got = ReadBoundedLine(in, line);
    if (got == LineRead::End) return false;
    ++lineNo;
    if (got == LineRead::TooLong)
      Fail(LineTooLongReason());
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

  // The 31 site indices in free form. Group `own` (the stand's site-index
  // group, when 1 to 31) lends its index to every group without one, so it
  // must have one.
  void SiteIndices(std::array<float, kGroups>& site, int own) {
    // Runs on across lines, so the indices may be split over lines in any way and blank lines are
    // skipped. Words after the 31st on its line are dropped; the tree records start on the next
    // line.
    int got = 0;
    std::string line;
    while (got < kGroups) {
      if (!Next(line)) Fail("the file ends before the 31 site indices");
      // Makes "60,70" and "60 70" both split into two words. Two commas in a row give no empty
      // value, so they do not count as an index.
      for (char& c : line)
        if (c == ',' || c == '\t') c = ' ';
      std::istringstream words(line);
      std::string w;
      while (got < kGroups && words >> w) {
        if (!ParseRealField(w, 0, site[got]))
          Fail("site index " + std::to_string(got + 1) + " is \"" + Printable(w, kQuotedNumber) + "\", not a number");
        // A missing line would otherwise turn record fields into site indices.
        if (!SiteWithin(site[got]))
          Fail("site index " + std::to_string(got + 1) + " is \"" + Printable(w, kQuotedNumber) + "\", " + kSiteRule);
        // own counts from 1, got from 0. An own outside 1 to 31 matches nothing here and is
        // refused afterwards by ReadTreeListStream.
        if (got + 1 == own && site[got] < kNoSite)
          Fail("site index " + std::to_string(own) + " (the site-index group's) is \"" + Printable(w, kQuotedNumber) +
               "\", not 10 to 250");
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
  Bounds bounds = kNone;
  int status = 0;  // why it was refused: kBadField or kOutOfBounds
};

// The first field that does not convert or leaves its bounds, if any.
std::optional<Field> BadField(const std::string& line, std::initializer_list<Field> fields) {
  // Taken by copy, since the list's elements are const and status is set here. Values go straight
  // into their targets: after a refusal the fields before it are stored and those after it are
  // untouched.
  for (Field f : fields) {
    // The columns read in place: past the end of the line they are blank,
    // and blanks read as nothing.
    const std::string_view text =
        std::string_view(line).substr(std::min<std::size_t>(f.col - 1, line.size()), f.width);
    bool ok = f.asInt ? ParseIntField(text, *f.asInt) : ParseRealField(text, 1, *f.asReal);
    f.status = !ok                                                     ? kBadField
               : !Within(f.asInt ? static_cast<float>(*f.asInt) : *f.asReal, f.bounds)
                   ? kOutOfBounds
                                                                   : 0;
    if (f.status != 0) return f;
  }
  return std::nullopt;
}

// Names the line and field before the run ends, so the file can be mended.
void TellBadField(Program& p, const std::string& file, int lineNo, const std::string& line,
                  const Field& f) {
  p.con.Say(" \"" + file + "\" LINE " + std::to_string(lineNo) + ": " + f.name +
            " IN COLUMNS " + std::to_string(f.col) + "-" + std::to_string(f.col + f.width - 1) +
            " IS \"" + Printable(Columns(line, f.col, f.width)) + "\", " +
            (f.status == kBadField ? "NOT A NUMBER" : f.bounds.text) + ".");
}

std::optional<Field> ParseHeader(const std::string& line, StandHeader& h, int& numtrs) {
  h.property = Columns(line, 1, 16);
  h.stand = Columns(line, 17, 8);
  return BadField(line, {{"YEAR", 25, 8, &h.year, nullptr, kYearBounds},
                         {"AGE", 33, 8, &h.age, nullptr, kAgeBounds},
                         {"SITE-INDEX GROUP", 41, 8, &h.siteGroup, nullptr},
                         {"PLANTATION FLAG", 49, 8, &h.plantation, nullptr},
                         {"NUMTRS", 57, 8, &numtrs, nullptr}});
}

// Columns 5 to 8 are passed over: WriteTreeList puts the group there, but on reading it is derived
// again from KELD and the species table in use.
std::optional<Field> ParseRecord(const std::string& line, TreeRecord& r) {
  return BadField(line, {{"SEQ", 1, 4, &r.SEQ, nullptr},
                         {"KELD", 9, 4, &r.KELD, nullptr},
                         {"DBH", 13, 6, nullptr, &r.DBH, kDbhBounds},
                         {"CROWN RATIO", 19, 6, nullptr, &r.CR, kCrownBounds},
                         {"TREES/AC", 25, 8, nullptr, &r.TPA, kTpaBounds},
                         {"STATUS", 33, 4, &r.STAT, nullptr},
                         {"CLASS", 37, 4, &r.CLAS, nullptr}});
}

// Has to run after the header is accepted and before the records are read, because the record loop
// adds to BATOT and totalTPA. WriteTreeList later takes year and age from this state, not from the
// header.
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
  // The prediction is held to its range before the difference is taken: a model value of 10.4
  // becomes 9.5, so a measured 9.0 gets a CRC of -0.5, not -1.4.
  float x = std::clamp(CrownModel(sp, r.GRP, basalArea, r.DBH), 0.5f, 9.5f);
  if (r.CR > 0) {
    r.CRC = r.CR - x;
  } else {
    r.CR = x;
    r.CRC = 0;
  }
}

// Header and site indices are checked before p.st and p.trees change, though p.hdr is filled while
// parsing. The records then take two passes. Exactly the number of records the header gives is
// read; lines after them are not looked at.
void ReadTreeListStream(Program& p, std::istream& in, bool display) {
  TreeFileReader r{p, in, p.hdr.fileName};
  StandHeader& h = p.hdr;
  std::string line;
  int numtrs = 0;
  std::optional<Field> bad;
  // Holds until a header line is read, so an empty file skips the site indices and ends with
  // IOSTAT -1.
  int status = kEndOfFile;
  std::string header;
  if (r.Next(header)) {
    bad = ParseHeader(header, h, numtrs);
    status = bad ? bad->status : 0;
  }
  std::array<float, kGroups> site{};
  // Read even when a header field was refused; if the site indices are bad as well, their message
  // is the one that ends the run.
  if (status != kEndOfFile) r.SiteIndices(site, h.siteGroup);
  if (bad) TellBadField(p, r.name, 1, header, *bad);
  if (status != 0)
    r.Fatal("ERROR READING TREE LIST HEADER.  IOSTAT=" + I(status, 5) + ".  PROGRAM ENDS.");
  if (numtrs <= 0 || numtrs > kMaxTrees)
    r.Fatal("ILLEGAL TREE LIST COUNT. NUMTRS = " + I(numtrs, 4) + ".  PROGRAM ENDS.");
  if (h.siteGroup < 1 || h.siteGroup > kGroups) {
    // The count has moved on to the last site line by now, so it is set back to name the header.
    // The check must precede the use of siteGroup - 1 as an index below.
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
      r.Fatal("ERROR READING DATA FOR TREE #" + I(i, 4) + ".  IOSTAT=" + I(f->status, 5) +
              ".  PROGRAM ENDS.");
    }
    rec.GRP = GroupOfKeld(p.sp, rec.KELD);
    if (display) {
      p.Report(RecordLine(p, rec));
      if (i % 15 == 0) Pause(p.con, " Press <ENTER> for more:");
    }
    // Keeps DBH above 0 for later formulas. It is saved as 0.0 and replaced again on reading, so
    // the round trip holds.
    if (rec.DBH <= 0) rec.DBH = 0.000001f;
    // A crown ratio saved to one decimal as 0.0 would read back as not
    // measured; read it so now, so that a saved list reads back the same.
    if (rec.CR < kLeastCrown) rec.CR = 0;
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
  // The mean is weighted by trees per acre: 10 trees of DBH 8 and 30 of DBH 12 give (80 + 360) /
  // 40 = 11. With nothing standing DBAR stays 0.
  if (p.st.totalTPA > 0) p.st.DBAR = dbhSum / p.st.totalTPA;
  p.st.recentBA[0] = p.st.BATOT;
  // A second pass, because the crown model needs the basal area of the whole stand, known only
  // after the last record.
  for (int i = 1; i <= numtrs; ++i) {
    t.Load(i);
    CompleteCrown(p.sp, t.cur, p.st.BATOT);
    t.Store(i);
  }
  // The lending group's index is known to be 10 to 250, since SiteIndices refused anything else
  // for it. The filled values stay in the state, so a saved list holds them in place of the zeros
  // that were read.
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
    // When the count is a multiple of 15, the loop above has already paused after the last record.
    if (numtrs % 15 != 0 && p.opt.E == 1) Pause(p.con, " Press <ENTER> to continue:");
  }
  p.st.history.count = 0;
  p.st.history.Append(0, p.st.BATOT, p.st.totalTPA);
}

void ReadTreeList(Program& p) {
  Console& con = p.con;
  std::string name = AskFileName(p);
  p.hdr.fileName = name;
  std::ifstream in(name);
  // Saved at once, since later calls may change errno before the message is built.
  int err = errno;
  if (!in.is_open()) {
    con.Say(" ERROR OPENING \"" + A(name, 32) + "\".  IOSTAT = " + I(err, 5) +
            ".  PROGRAM ENDS.");
    FatalStop(con);
  }
  ReadOpenedTreeList(p, name, in);
}

void ReadOpenedTreeList(Program& p, const std::string& name, std::istream& in) {
  Console& con = p.con;
  // Set here as well for callers that bring their own stream; the reader quotes this name in its
  // error messages.
  p.hdr.fileName = name;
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

namespace {

std::string Shown(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// As the writer formats it and the reader takes it back.
bool IntFits(long long v, int width, const Bounds& b) {
  int back;
  return ParseIntField(I(v, width), back) && Within(static_cast<float>(back), b);
}
// The value is judged as it reads back, not as it is held: 999.94 is written as 999.9 and passes
// as a DBH, while 999.96 becomes 1000.0 and is refused.
bool RealFits(float v, int width, const Bounds& b) {
  float back;
  return ParseRealField(F(v, width, 1), 1, back) && Within(back, b);
}

}  // namespace

// Returns the first reason found, in the order count, year and age, site indices, records. The
// count comes first because the record loop would find nothing wrong with an empty list.
std::string UnwritableTreeList(const Program& p) {
  const TreeList& t = p.trees;
  if (t.NUMTRS < 1) return "IT HAS NO RECORDS";
  if (!IntFits(p.st.year, 8, kYearBounds))
    return "YEAR " + Shown(p.st.year) + " IS " + kYearBounds.text;
  if (!IntFits(p.st.age, 8, kAgeBounds))
    return "AGE " + Shown(p.st.age) + " IS " + kAgeBounds.text;
  for (int g = 1; g <= kGroups; ++g) {
    // Written as a whole number in 4 columns and read in free form: only 0
    // and 10 to 250 keep a blank before them.
    int back;
    // The number read back is tested, not the index itself, because the file keeps only the whole
    // number. A 0 passes because the reader takes it as none.
    if (!ParseIntField(Ir(p.st.SITE[g - 1], 4), back) ||
        !(back == 0 || (back >= kSiteLow && back <= kSiteHigh)))
      return "SITE INDEX OF GROUP " + std::to_string(g) + " IS " + Shown(p.st.SITE[g - 1]) +
             ", NOT 10 TO 250 OR 0 FOR NONE";
  }
  const Bounds kFour{-999, 9999, "TOO WIDE FOR ITS 4 COLUMNS"};
  for (int i = 1; i <= t.NUMTRS; ++i) {
    const TreeRecord& r = t.at(i);
    const std::string rec = "RECORD " + std::to_string(i) + ": ";
    // Widths and bounds must match those in ParseRecord and the widths in WriteTreeList, or a list
    // passed here might not read back.
    const struct { const char* name; float v; int width; Bounds b; } reals[] = {
        {"DBH", r.DBH, 6, kDbhBounds}, {"CROWN RATIO", r.CR, 6, kCrownBounds},
        {"TREES/AC", r.TPA, 8, kTpaBounds}};
    for (const auto& f : reals)
      if (!RealFits(f.v, f.width, f.b)) return rec + f.name + " " + Shown(f.v) + " IS " + f.b.text;
    const struct { const char* name; int v; } ints[] = {
        {"SEQ", r.SEQ}, {"GROUP", r.GRP}, {"KELD", r.KELD}, {"STATUS", r.STAT}, {"CLASS", r.CLAS}};
    for (const auto& f : ints)
      if (!IntFits(f.v, 4, kFour)) return rec + f.name + " " + Shown(f.v) + " IS " + kFour.text;
  }
  return "";
}

void WriteTreeList(const Program& p, std::ostream& out) {
  const StandHeader& h = p.hdr;
  // The widths put each value where ParseHeader looks: 16 + 8 characters of names, then year from
  // column 25, age from 33, group from 41, plantation flag from 49 and count from 57.
  out << A(h.property, 16) << A(h.stand, 8) << I(p.st.year, 8) << I(p.st.age, 8)
      << I(h.siteGroup, 8) << I(h.plantation, 8) << I(p.trees.NUMTRS, 8) << "\n";
  for (int g = 1; g <= kGroups; ++g) {
    out << Ir(p.st.SITE[g - 1], 4);
    // Two lines, of 16 and 15 indices; the reader would accept any other split.
    if (g == 16 || g == kGroups) out << "\n";
  }
  for (int i = 1; i <= p.trees.NUMTRS; ++i) {
    const TreeRecord& r = p.trees.at(i);
    // Basal area and CRC are left out, as reading derives them again. A crown ratio filled in by
    // the model is written like a measured one, so it reads back as measured and gets a CRC of its
    // own.
    out << I(r.SEQ, 4) << I(r.GRP, 4) << I(r.KELD, 4) << F(r.DBH, 6, 1) << F(r.CR, 6, 1)
        << F(r.TPA, 8, 1) << I(r.STAT, 4) << I(r.CLAS, 4) << "\n";
  }
}

}  // namespace vando
