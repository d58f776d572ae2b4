/*
 * Shows the opening screens: the title box, the introduction and cautions read from the species
 * file, and the species code listing. The two texts are consecutive sections of one stream, each
 * closed by an END line, so the introduction has to be read first. TitleScreen reads them for the
 * screen and then closes the stream; for the printer it asks for run comments instead.
 */
#include <string>

#include "driver/screens.h"
#include "stand/printer_note.h"
#include "stand/species_file.h"
#include "text/format.h"

namespace vando {
namespace {

// The frame is drawn with the double-line box characters.
const std::string kTopLeft = "\u2554", kTopRight = "\u2557", kBottomLeft = "\u255a",
                  kBottomRight = "\u255d", kBar = "\u2550", kSide = "\u2551";

// kBar is a multi-byte string, not a char, so the std::string(n, ch) constructor cannot repeat it.
std::string Bars(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += kBar;
  return s;
}

// The 76 columns match Bars(76) in the top and bottom edges; change them together or the right
// side no longer lines up.
std::string BoxLine(std::string_view text) { return " " + kSide + A(text, 76) + kSide; }

const char* const kLetters[5] = {
    "V   V   AAA   N   N  DDDD    OOO ",
    "V   V  A   A  NN  N  D   D  O   O",
    "V   V  AAAAA  N N N  D   D  O   O",
    " V V   A   A  N  NN  D   D  O   O",
    "  V    A   A  N   N  DDDD    OOO ",
};

const char* const kDescription[5] = {
    "Individual-tree growth and yield",
    "projection of forest stands,",
    "with thinning and harvest,",
    "harvest values, investment",
    "analysis and stocking guides.",
};

// Reads the lines of one opening text up to its END line.
bool NextTextLine(Program& p, std::string& line, const char* section) {
  if (!NextSpeciesLine(p, line)) {
    p.con.Say(" ERROR READING \"ROVOZED.DAT\" AT LINE " + std::to_string(p.speciesLine) + ":");
    p.con.Say(std::string(" the file ends before the END line of the ") + section +
              ".  PROGRAM ENDS.");
    FatalStop(p.con);
  }
  // Blanks after END do not matter, but a blank before it makes the line ordinary text.
  return TrimRight(line) != "END";
}

void Introduction(Program& p) {
  std::string line;
  while (NextTextLine(p, line, "introduction")) p.con.Say(line);
}

// Continues in the stream where Introduction stopped, so it shows the right text only after that
// call.
void Cautions(Program& p) {
  Console& con = p.con;
  con.ClearScreen();
  std::string line;
  int onPage = 0;
  while (NextTextLine(p, line, "cautions")) {
    con.Say(line);
    if (++onPage == 24) {
      Pause(con, " Press <ENTER> for more:");
      con.ClearScreen();
      onPage = 0;
    }
  }
  // A text of 24 or 48 lines has already paused after its last line, so this prompt is left out.
  if (onPage > 0) Pause(con, " Press <ENTER> to continue:");
}

void RunComments(Program& p) {
  Console& con = p.con;
  con.Say("");
  if (!AskYesNo(con, "0Do you want to add comments to identify this run? (Y/N) ")) return;
  con.Say("0Enter a line of comment (up to 78 chars) and press <ENTER>.");
  con.Say(" Press <ENTER> again when you are done:");
  con.Say("");
  for (;;) {
    std::string line = con.ReadLine().substr(0, 78);
    // The cut to 78 characters comes first, so a line whose first 78 are blank also ends the
    // entry.
    if (TrimRight(line).empty()) return;
    con.Line(Dev::Printer, " " + line);
  }
}

}  // namespace

void TitleScreen(Program& p, Dev d) {
  Console& con = p.con;
  if (d == Dev::Screen) con.ClearScreen();
  con.Line(d, "");
  con.Line(d, "");
  con.Line(d, " " + kTopLeft + Bars(76) + kTopRight);
  con.Line(d, BoxLine(""));
  // Two blanks, 40 columns of letters and 34 of description fill the 76 columns of BoxLine
  // exactly.
  for (int r = 0; r < 5; ++r)
    con.Line(d, BoxLine("  " + A(kLetters[r], 40) + A(kDescription[r], 34)));
  con.Line(d, BoxLine(""));
  con.Line(d, BoxLine(" " + A(p.sp.title, 75)));
  con.Line(d, BoxLine(""));
  con.Line(d, BoxLine(" Written in C++20; built with CMake, tested with GoogleTest."));
  con.Line(d, BoxLine(""));
  con.Line(d, BoxLine(" Developed by the VANDO project:"));
  con.Line(d, BoxLine("   growth and yield model by its forest biometrics group,"));
  con.Line(d, BoxLine("   economic analysis by its forest economics group."));
  con.Line(d, BoxLine(""));
  con.Line(d, " " + kBottomLeft + Bars(76) + kBottomRight);
  con.Line(d, "");
  if (d == Dev::Screen) {
    Pause(con, " Press <ENTER> to continue:");
    con.ClearScreen();
    Introduction(p);
    if (AskYesNo(con, " Do you want to see a list of cautions for applying VANDO? (Y/N) ")) Cautions(p);
    // Closed even when the cautions were declined and are still unread.
    p.speciesFile.close();
  } else {
    RunComments(p);
  }
}

void SpeciesListing(Program& p) {
  Console& con = p.con;
  const SpeciesTable& sp = p.sp;
  con.ClearScreen();
  con.Say("");
  if (!AskYesNo(con, "0Do you want to see the list of species names & codes? (Y/N) ")) return;
  bool print = AskYesNo(con, "0Do you also want the listing on the printer? (Y/N) ");
  if (print) TopOfPageNoteOnce(p);
  auto both = [&](std::string_view line, bool open) {
    open ? con.Open(Dev::Screen, line) : con.Line(Dev::Screen, line);
    if (print) open ? con.Open(Dev::Printer, line) : con.Line(Dev::Printer, line);
  };
  con.ClearScreen();
  both("0 SPECIES CODES ARE:", false);
  both("  PRAVO KELD NAME          PRAVO KELD NAME          PRAVO KELD NAME", false);
  both("", false);
  // Rounds up, and the codes run down the columns: 20 species give (20 + 2) / 3 = 7 rows, row 1
  // holds entries 1, 8 and 15, and row 7 holds just 7 and 14.
  int rows = (sp.NSPEC + 2) / 3;
  for (int r = 1; r <= rows; ++r) {
    // Each entry continues the open line; its leading blank becomes the gap.
    for (int s = r; s <= sp.NSPEC; s += rows)
      both(" " + I(sp.grp[s - 1], 4) + I(sp.keld[s - 1], 7) + " " + A(sp.name[s - 1], 12), true);
    both("", false);
    if (r % 17 == 0) {
      con.Say("");
      Pause(con, " Press <ENTER> for more:");
    }
  }
  if (rows % 17 != 0) {
    con.Say("");
    Pause(con, " Press <ENTER> to continue:");
  }
}

}  // namespace vando
