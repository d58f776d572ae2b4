#include "guides/guides.h"

#include <memory>
#include <string>

#include "guides/picture.h"
#include "stand/printer_note.h"
#include "text/format.h"

namespace vando {
namespace {

// Chart geometry: trees per acre run from x 45 to 610, basal area from
// height 30 to 190; the screen row of a height h is 199 - h.
int XOf(const StockingGuide& g, float tpa) {
  return static_cast<int>(RoundHalfAway(tpa / (g.MAXTPA / 565.0f) + 45.0f));
}
int HeightOf(const StockingGuide& g, float ba) {
  return static_cast<int>(RoundHalfAway(ba / (g.MAXBA / 160.0f) + 30.0f));
}

// A whole number drawn from its top-left corner, one character image
// every 8 pixels.
void Label(Screen& s, int value, int x, int y) {
  std::string text = I(value, 10);
  const int n = TrimText(text, 10);
  CharImage image;
  for (int i = 0; i < n; ++i) {
    MakeCharImage(s, text[i], 1, 1, image);
    PutImage(s, x + 8 * i, y, image, 3);
  }
}

void TextAt(Screen& s, int row, int col, std::string_view text) {
  SetCursor(s, row, col, 0);
  WriteText(s, 0, text, static_cast<int>(text.size()), 1, 0, 0);
}

void Segment(Screen& s, int x1, int h1, int x2, int h2) {
  DrawLine(s, x1, 199 - h1, x2, 199 - h2, 1, 0, 1);
}

// 1 or 2 for a guide, 3 to return.
int MenuChoice(Console& con, float oak, float pine) {
  con.ClearScreen();
  con.Say(" STOCKING GUIDES" + X(6) + "SPECIES BA (IN %)");
  con.Say(" ---------------" + X(6) + "-----------------");
  con.Say("");
  con.Say(" 1." + X(2) + "Oak" + X(14) + Ir(oak, 10));
  con.Say(" 2." + X(2) + "Shortleaf Pine" + X(3) + Ir(pine, 10));
  con.Say(" 3." + X(2) + "** Return to Management Menu");
  con.Say("");
  con.Ask(" Enter a number from 1 TO 3:  ");
  int choice = -1;
  for (ReadInt(con, choice); choice < 1 || choice > 3; ReadInt(con, choice))
    con.Ask(" This is not a valid entry - Please try again:  ");
  return choice;
}

// 1 screen, 2 screen and printer.
int DeviceChoice(Console& con) {
  con.Ask("0Enter (1) for screen or (2) for screen and printer:  ");
  int device = 0;
  for (ReadInt(con, device); device != 1 && device != 2; ReadInt(con, device))
    con.Ask(" This is not a valid entry - Please try again:  ");
  return device;
}

void Note(Console& con, Dev d) {
  con.Line(d, "0NOTE:  Cycle numbers are used to locate current and previous");
  con.Line(d, " stand conditions on the stocking guide.  Cycle 0 represents initial");
  con.Line(d, " conditions.  Duplicated numbers indicate before and after cutting.");
  con.Line(d, "0LLMZ stands for lower level management zone (B-line).");
  con.Line(d, " ULMZ stands for upper level management zone (A-line).");
  con.Line(d, "");
}

// {Fw.0}: a whole number followed by its decimal point, as that edit
// descriptor writes it ("1700."); asterisks across the field when too wide.
std::string WholeWithPoint(float v, int w) {
  const std::string digits = F(v, w - 1, 0);
  return digits[0] == '*' ? Rule('*', w) : digits + ".";
}

// Notes the history points the chart cannot show; true if there were any.
bool OutOfRangeNotes(Program& p, const StockingGuide& g, bool printer) {
  const StandHistory& h = p.st.history;
  bool any = false;
  for (int i = 0; i < h.count; ++i) {
    if (h.ba[i] <= g.MAXBA && h.tpa[i] <= g.MAXTPA) continue;
    any = true;
    const std::string lines[] = {
        "0NOTE:  POINT " + I(h.cycle[i], 2) + " WITH (TPA,BA) = (" + WholeWithPoint(h.tpa[i], 5) +
            "," + WholeWithPoint(h.ba[i], 4) + ") IS OUT OF RANGE.",
        " IT WILL NOT APPEAR ON THIS STOCKING GUIDE."};
    for (const std::string& line : lines) {
      p.con.Say(line);
      if (printer) p.con.Line(Dev::Printer, line);
    }
  }
  return any;
}

// The chart on the user's screen: drawn in text cells on a terminal; a file
// gets the picture's name instead, so a transcript stays readable.
void ShowChart(Console& con, const Screen& s, const std::string& picture, const std::string& error) {
  con.ClearScreen();
  if (!con.ScreenIsTerminal()) {
    con.Say(PictureLine(picture, error));
    return;
  }
  auto rows = CellDrawing(s);
  for (int r = 0; r < kTextRows - 1; ++r) con.Say(" " + rows[r]);
}

// Row 25: the prompt at column 55 and the cursor at column 46; a terminal
// also shows the picture's name at the start of the row.
void AwaitEnter(Console& con, Screen& s, const std::string& picture) {
  const std::string prompt = "PRESS ENTER TO CONTINUE:";
  TextAt(s, 25, 55, prompt);
  if (con.ScreenIsTerminal()) {
    con.SetCursor(25, 1, 0);
    const std::string name = picture.empty() ? " No picture written." : " Picture: " + picture;
    con.Ask("+" + A(name, 54) + prompt);
    con.SetCursor(25, 46, 0);
  } else {
    con.Ask(" " + prompt);
  }
  con.ReadLine();
}

}  // namespace

void DrawStockingGuide(Screen& s, const StockingGuide& g, const StandHistory& hist) {
  SetScreen(s, kHighGraphics, 1, 80, 0);
  TextAt(s, 1, 33, g.title);
  DrawLine(s, 45, 9, 610, 169, 1, 1, 1);
  const std::string_view axis = "BA SQFT PER ACRE";
  for (int i = 0; i < static_cast<int>(axis.size()); ++i) {
    SetCursor(s, 4 + i, 1, 0);
    WriteChar(s, 0, axis[i], 1, 0, 0);
  }
  TextAt(s, 24, 33, "TREES PER ACRE");
  const int baTicks = (static_cast<int>(g.MAXBA) + g.baStep) / g.baStep;
  for (int i = 0, v = 0; i < baTicks; ++i, v += g.baStep) {
    const int h = HeightOf(g, static_cast<float>(v));
    DrawLine(s, 42, 199 - h, 45, 199 - h, 1, 0, 1);
    Label(s, v, 16, 195 - h);
  }
  const int tpaTicks = (static_cast<int>(g.MAXTPA) + g.tpaStep) / g.tpaStep;
  for (int i = 0, v = 0; i < tpaTicks; ++i, v += g.tpaStep) {
    const int x = XOf(g, static_cast<float>(v));
    DrawLine(s, x, 169, x, 172, 1, 0, 1);
    Label(s, v, x - 16, 176);
  }
  for (int k = 0; k < kGuidePoints; ++k) {
    const int xA = XOf(g, g.aTPA[k]), hA = HeightOf(g, g.aBA[k]);
    const int xB = XOf(g, g.bTPA[k]), hB = HeightOf(g, g.bBA[k]);
    Label(s, static_cast<int>(g.D[k]), xA + 2, 199 - (hA + 8));
    Segment(s, xA, hA, xB, hB);
    if (k == 0) {
      // The inch mark makes the first diameter read as 3 inches.
      CharImage inch;
      MakeCharImage(s, '"', 1, 1, inch);
      PutImage(s, xA + 11, 199 - (hA + 11), inch, 3);
      TextAt(s, 26 - hA / 8, xA / 8 + 2, "ULMZ");
      TextAt(s, 26 - hB / 8, xB / 8 + 2, "LLMZ");
    }
    if (k + 1 < kGuidePoints) {
      Segment(s, xA, hA, XOf(g, g.aTPA[k + 1]), HeightOf(g, g.aBA[k + 1]));
      Segment(s, xB, hB, XOf(g, g.bTPA[k + 1]), HeightOf(g, g.bBA[k + 1]));
    }
  }
  for (int i = 0; i < hist.count; ++i) {
    const int x = XOf(g, hist.tpa[i]), h = HeightOf(g, hist.ba[i]);
    if (x >= 45 && x <= 610 && h >= 30 && h <= 190) Label(s, hist.cycle[i], x, 199 - h);
  }
}

void ShowStockingGuides(Program& p) { ShowStockingGuides(p, std::filesystem::current_path()); }

void ShowStockingGuides(Program& p, const std::filesystem::path& pictureFolder) {
  Console& con = p.con;
  float oak, pine;
  SpeciesShares(p.trees, p.st.BATOT, oak, pine);
  auto screen = std::make_unique<Screen>();
  Screen& s = *screen;
  SetScreen(s, kTextScreen, 1, 80, 0);
  for (;;) {
    const int type = MenuChoice(con, oak, pine);
    if (type == 3) return;
    const bool printer = DeviceChoice(con) == 2;
    Note(con, Dev::Screen);
    if (printer) {
      TopOfPageNoteOnce(p);
      Note(con, Dev::Printer);
    }
    Pause(con, " Press <ENTER> to see stocking guide:");
    const StockingGuide& g = Guide(type);
    if (OutOfRangeNotes(p, g, printer)) Pause(con, " Press <ENTER> to see stocking guide:");
    DrawStockingGuide(s, g, p.st.history);
    std::string error;
    const std::string picture =
        SavePicture(s, pictureFolder, std::string(g.stem) + "-" + std::to_string(p.st.year), error);
    ShowChart(con, s, picture, error);
    if (printer) {
      con.Line(Dev::Printer, "1");
      PrintScreen(s, con, picture, error);
      con.Line(Dev::Printer, "1");
    }
    AwaitEnter(con, s, picture);
    SetScreen(s, kTextScreen, 1, 80, 0);
  }
}

}  // namespace vando
