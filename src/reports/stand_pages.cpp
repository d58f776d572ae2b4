// The stand conditions page, the stand volume page and the volume notes,
// written from a finished tally to one device.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "reports/reports.h"
#include "text/format.h"

namespace vando {
namespace {

constexpr int kScreenFull = 15;      // line counter at which the screen pauses
constexpr int kConditionsTop = 7;    // lines of the conditions heading
constexpr int kVolumeTop = 9;        // lines of the volume heading

// The heading tables further down are built from this at start-up. Constants of one source file
// are initialized from top to bottom, so it has to stay above them.
const std::string kRule79 = Rule('-', 79);

// Class label in columns 1-13: " 0.0- 4.9   " or "17.0+       ".
Fields ClassLabel(const StandState& st, int k) {
  // k counts from 1 and the limits from 0, so a class starts at the limit of the class before it,
  // the first at 0. With limits 5 and 11, class 2 runs from 5.0 to 11 - 0.1 = 10.9.
  const float lower = k == 1 ? 0.0f : st.classLimit.at(k - 2);
  Fields label(" ");
  label.X(1).F(lower, 4, 1);
  // The last class has no upper end. Both endings are 8 columns wide, so the figures after the
  // label line up.
  if (k == st.NCLASS) return label.Text("+").X(7);
  return label.Text("-").F(st.classLimit.at(k - 1) - 0.1f, 4, 1).X(3);
}

// The first two lines of the conditions heading.
Fields StandLine(const Program& p, std::string_view title) {
  return Fields(" REPORT FOR STAND \"").A(p.hdr.stand, 8).Text("\".").X(3).Text("YEAR=")
      .I(p.st.year, 5).Text(".").X(2).A(title, 25).Text(".");
}

Fields AgeLine(const Program& p) {
  // siteGroup counts from 1 and must name a real group, as it picks both the name and the site
  // index here.
  const int sg = p.hdr.siteGroup;
  return Fields(" AGE=").I(p.st.age, 3).Text(",").X(2).Text("CYCLE=").I(p.st.cycle, 2).Text(",")
      .X(2).Text("SITE INDEX FOR ").A(p.sp.groupName.at(sg - 1), 12).Text(" = ")
      .F(p.st.SITE.at(sg - 1), 5, 1);
}

// The rows of figures are the same on every device, in the same order:
// formed for the screen and, when the printer follows, kept to replay.
class FormedRows {
 public:
  explicit FormedRows(bool keep) : keep_(keep) {
    // Room for the fullest conditions page: a name row, the classes and a totals row for each
    // group, then the classes of all species and the stand totals. Volume rows may make the vector
    // grow, so a view returned by Row holds only until the next call.
    if (keep_) rows_.reserve(kGroups * (kMaxClasses + 2) + kMaxClasses + 2);
  }
  bool keep() const { return keep_; }
  template <class Form>
  std::string_view Row(Form form) {
    // On the first pass the row is formed and stored; after Rewind it is found by position and
    // form is not called. Both passes must therefore ask for the same rows in the same order, and
    // no call to Row may depend on the device.
    if (next_ == rows_.size()) rows_.push_back(form());
    return rows_[next_++].str();
  }
  void Rewind() { next_ = 0; }

 private:
  bool keep_;
  std::vector<Fields> rows_;
  std::size_t next_ = 0;
};

// One report page on one device: the screen pauses and clears, the
// printer runs on. The heading and the class labels are formed once: the
// screen repeats the heading after every screenful, and every group has
// the same class labels.
struct Page {
  // Members are initialized in the order they are declared, so p and title must stay declared
  // above the two heading lines formed from them. title is a view, and the caller's text has to
  // outlive the page.
  Page(Program& program, std::string_view pageTitle, bool toPrinter)
      : p(program), title(pageTitle), standLine(StandLine(p, title)), ageLine(AgeLine(p)),
        rows(toPrinter) {
    for (int k = 1; k <= p.st.NCLASS; ++k) classLabel.at(k - 1) = ClassLabel(p.st, k);
  }
  Program& p;
  Dev d = Dev::Screen;
  std::string_view title;
  Fields standLine, ageLine;
  std::array<Fields, kMaxClasses> classLabel;
  FormedRows rows;
  bool screen() const { return d == Dev::Screen; }
  void Line(std::string_view ccText) { p.con.Line(d, ccText); }
  template <class Form>
  void Row(Form form) {
    // With no printer to follow, nothing is stored: the row lives just until it has been written.
    if (!rows.keep()) return Line(form().str());
    Line(rows.Row(form));
  }
  void Empty(int n = 1) {
    for (int i = 0; i < n; ++i) p.con.Line(d, "");
  }
  void PauseAndClear(std::string_view ccMessage) {
    Pause(p.con, ccMessage);
    p.con.ClearScreen();
  }
};

// The fixed lines of the conditions heading.
const std::string kConditionsColumns[] = {
    " " + X(48) + "CUT" + X(8) + "MORTALITY",
    " " + X(15) + "LIVE" + X(7) + "BA/" + X(4) + "AVG" + X(3) + "AVG" + X(2) +
        "------------- -------------" + X(3) + "GROUP",
    " SPECIES GR." + X(4) + "TREE/AC" + X(4) + "ACRE" + X(3) + "DBH" + X(3) + "CAI" + X(2) +
        "TREE/AC BA/AC TREE/AC BA/AC" + X(4) + "SI",
    " " + kRule79,
};

void ConditionsHeading(Page& pg) {
  pg.Line(pg.standLine.str());
  pg.Line(pg.ageLine.str());
  for (const std::string& line : kConditionsColumns) pg.Line(line);
}

void PrinterTitleBox(Page& pg, std::string_view title) {
  // The first character of a line is Fortran carriage control: "1" starts a new page and a blank a
  // new line. That is why every other line of text opens with a space.
  pg.Line("1");
  pg.Empty();
  pg.Line(" " + Rule(':'));
  pg.Line(" " + Framed(""));
  pg.Line(" " + Framed(X(13) + "S T A N D" + X(4) + "C O N D I T I O N S" + X(4) + "F O R" +
                       I(pg.p.st.year, 8)));
  pg.Line(" " + Framed(""));
  pg.Line(" " + Framed(X(27) + A(title, 25)));
  pg.Line(" " + Rule(':'));
  pg.Empty();
}

// Columns 14-71 of a conditions row (the live trees per acre field is
// left to the caller, whose width differs by row).
Fields& FiguresAfterLiveTPA(Fields& row, const TallyFigures& f) {
  return row.F(f.liveBA, 8, 1).F(f.liveDBH, 6, 1).F(f.liveCAI, 6, 2).Ir(f.cutTPA, 9)
      .F(f.cutBA, 6, 1).Ir(f.mortTPA, 8).F(f.mortBA, 6, 1);
}

// Returns a reference to the temporary row passed in. The forming lambdas return by value, so the
// row is copied out before the temporary ends; keeping the reference any longer would leave it
// dangling.
Fields& Figures(Fields&& row, const TallyFigures& f) {
  return FiguresAfterLiveTPA(row.Ir(f.liveTPA, 9), f);
}

void GroupRows(Page& pg, int g) {
  const Program& p = pg.p;
  const StandTally& T = p.tally;
  const float site = p.st.SITE.at(g - 1);
  auto name = [&] { return Fields(" ").A(p.sp.groupName.at(g - 1), 12); };
  // With one class the group fits on a single line. The name takes 13 columns and the live trees
  // 10, which ends where a 14 column class label and 9 do, so the other figures need no change.
  if (p.st.NCLASS == 1) {
    const TallyFigures& cell = T.cell.at(g - 1).at(0);
    pg.Row([&] { return FiguresAfterLiveTPA(name().Ir(cell.liveTPA, 10), cell).F(site, 8, 1); });
    return;
  }
  // 1 + 12 + 59 = 72 columns come before the site index, the same as on the one-line form.
  pg.Row([&] { return name().X(59).F(site, 8, 1); });
  for (int k = 1; k <= p.st.NCLASS; ++k)
    pg.Row([&] { return Figures(Fields(pg.classLabel.at(k - 1)), T.cell.at(g - 1).at(k - 1)); });
  pg.Empty();
  pg.Row([&] { return Figures(Fields(" GROUP TOTALS "), T.group.at(g - 1)); });
  pg.Empty(2);
}

// Cut and dead trees count too, so a group that lost all its live trees is still shown.
bool Listed(const TallyFigures& f) { return f.liveTPA + f.cutTPA + f.mortTPA > 0; }

void ConditionsPage(Page& pg, std::string_view title) {
  Program& p = pg.p;
  const StandTally& T = p.tally;
  const int NCLASS = p.st.NCLASS;
  int lines = kConditionsTop;
  ConditionsHeading(pg);
  for (int g = 1; g <= kGroups; ++g) {
    if (!Listed(T.group.at(g - 1))) continue;
    // Tested before a group is written, so the screen pauses only when another group follows. With
    // 3 classes a group takes 8 lines: 7 + 8 = 15, and each further group starts a new screen.
    if (lines >= kScreenFull) {
      pg.PauseAndClear(" Press <ENTER> for more:");
      lines = kConditionsTop;
      pg.Line("1");
      ConditionsHeading(pg);
    }
    GroupRows(pg, g);
    // The count moves on the screen only. For the printer it stays at the heading's lines, below
    // the limit, so the pause above is not reached.
    if (pg.screen()) lines += NCLASS == 1 ? 1 : NCLASS + 5;
  }
  // With a single class these rows would repeat the stand totals.
  if (NCLASS > 1) {
    if (pg.screen()) {
      pg.PauseAndClear(" Press <ENTER> for more:");
      pg.Line("1");
      ConditionsHeading(pg);
    }
    pg.Line(" " + kRule79);
    pg.Line(" ALL SPECIES");
    for (int k = 1; k <= NCLASS; ++k)
      pg.Row([&] { return Figures(Fields(pg.classLabel.at(k - 1)), T.cls.at(k - 1)); });
  }
  pg.Line(" " + kRule79);
  pg.Row([&] { return Figures(Fields(" STAND TOTALS "), T.stand); });
  pg.Empty(2);
  pg.Line(" CAI = CURRENT ANNUAL DIAMETER INCREMENT.");
  if (p.st.cycle > 0) {
    // The span goes back p.opt.B years but not past the header's year: with 2003, 5 and 2000 it
    // starts in 2000, not 1998.
    const int first = std::max(p.st.year - p.opt.B, p.hdr.year);
    pg.Line(" NOTE: MORTALITY VALUES ARE FOR " + I(first, 5) + " TO" + I(p.st.year, 5));
    // Titles may come padded to the column width, so the blanks are trimmed before comparing.
    if (p.st.lastCutYear != 0 && TrimRight(title) == "AFTER MANAGEMENT")
      pg.Line(" " + X(6) + "CUT VALUES ARE FOR YEAR" + I(p.st.lastCutYear, 6) + " ONLY.");
  }
}

// The volume heading, formed once.
const std::string kVolumeHeading[] = {
    " " + X(28) + "S T A N D" + X(4) + "V O L U M E",
    " " + X(28) + std::string(24, '-'),
    "",
    " " + X(53) + "TOTAL",
    " " + X(18) + "SAWLOG" + X(13) + "PULPWOOD" + X(5) + "MERCHANTABLE" + X(7) + "RESIDUE",
    " " + X(15) + "-------------" + X(7) + "-------------" + X(2) + "-------------" + X(3) +
        "-------------",
    " SPECIES GR." + X(4) + "CUFT" + X(5) + "BDFT" + X(7) + "CUFT" + X(4) + "CORDS" + X(7) +
        "CUFT" + X(7) + "CUFT" + X(5) + "TONS",
    " " + kRule79,
};

void VolumeHeading(Page& pg) {
  for (const std::string& line : kVolumeHeading) pg.Line(line);
}

// Cords are pulpwood cubic feet over kCuftPerCord, so 200 at 79 to the cord prints as 2.5.
// Merchantable volume is added up here from sawlog and pulpwood, not taken from the tally.
Fields VolumeRow(std::string_view name, const TallyVolumes& v) {
  return Fields(" ").A(name, 12).Ir(v.sawCuft, 7).Ir(v.sawBdft, 9).Ir(v.pulpCuft, 11)
      .F(v.pulpCuft / kCuftPerCord, 9, 1).Ir(v.sawCuft + v.pulpCuft, 11).Ir(v.resCuft, 11)
      .F(v.resTons, 9, 1);
}

// The diameters and the cord are fixed text, not read from the species table, so a change of
// limits there has to be made here as well.
void VolumeNotes(Page& pg) {
  static const char* const kNotes[] = {
      "NOTE:",
      " - Definition of Tree Classes:",
      "   20=acceptable 30=undesirable 40=cull trees.",
      "",
      " - Sawlog volume comes from acceptable trees with a",
      "   DBH >=  9\" (softwood) or with a DBH >= 11\" (hardwood).",
      "   Minimum top sawlog diameters are 7\" (softwood) or",
      "   9\" (hardwood).",
      "",
      " - Pulpwood volume comes from acceptable and undesirable",
      "   trees with a DBH >= 5\" (excluding the sawlog portion of",
      "   acceptable sawtimber size trees which is tallied under",
      "   sawlog volume).  Minimum top d.o.b. is 4\".  One cord",
      "   equals 79 cuft.",
      "",
      " - Total merchantable volume is the sum of the sawlog and",
      "   pulpwood volume.",
      "",
      " - Residue includes volume in tops ( < 4\" d.o.b. to a ",
      "   1\" d.o.b.), limbs, trees less than 5\" DBH, and cull",
      "   trees.",
  };
  for (const char* line : kNotes) pg.Line(std::string(" ") + line);
}

void VolumePage(Page& pg) {
  Program& p = pg.p;
  const StandTally& T = p.tally;
  if (pg.screen()) {
    pg.Empty();
    pg.PauseAndClear(" Press <ENTER> for volume report:");
  } else {
    pg.Empty(4);
  }
  int lines = kVolumeTop;
  VolumeHeading(pg);
  for (int g = 1; g <= kGroups; ++g) {
    if (!Listed(T.group.at(g - 1))) continue;
    // The heading counts 9 lines and each group 1, so six groups fill a screen.
    if (lines >= kScreenFull) {
      pg.PauseAndClear(" Press <ENTER> for more:");
      lines = kVolumeTop;
      VolumeHeading(pg);
    }
    pg.Row([&] { return VolumeRow(p.sp.groupName.at(g - 1), T.groupVol.at(g - 1)); });
    if (pg.screen()) ++lines;
  }
  pg.Line(" " + kRule79);
  pg.Row([&] { return VolumeRow("STAND TOTALS", T.standVol); });
  pg.Empty(2);
  // The page is written only when H is not 0: 1 names the International rule, and other values
  // take the species table's label.
  pg.Line(" BDFT VOLUMES ARE IN " + (p.opt.H == 1 ? std::string("INT. 1/4") : A(p.sp.volLabel, 8)) +
          ".");
  pg.Empty();
  if (p.st.age <= 0)
    pg.Line(" NOTE:" + X(2) + "Mean annual increment is not computed because stand age is zero.");
  else
    pg.Line(" MEAN ANNUAL INCREMENT =" + F(T.MAI, 8, 1) + " CUFT/YEAR.");
  // The mark is read and not cleared here, so the screen and printer passes both see the same
  // answer.
  if (!p.marks.volumeNotesPending) return;
  if (pg.screen()) {
    pg.Empty();
    pg.PauseAndClear(" Press <ENTER> for volume limits:");
  } else {
    pg.Empty(4);
  }
  VolumeNotes(pg);
}

}  // namespace

// The tally must be finished before the call. The screen pass comes first because it forms the
// rows that the printer pass then replays.
void WriteStandReport(Program& p, std::string_view title, bool toPrinter) {
  Page pg(p, title, toPrinter);
  p.con.ClearScreen();
  ConditionsPage(pg, title);
  if (p.opt.H != 0) VolumePage(pg);
  if (!toPrinter) return;
  pg.d = Dev::Printer;
  // Without this the printer pass would find itself at the end of the stored rows and form each
  // one a second time.
  pg.rows.Rewind();
  PrinterTitleBox(pg, title);
  ConditionsPage(pg, title);
  if (p.opt.H != 0) VolumePage(pg);
}

}  // namespace vando
