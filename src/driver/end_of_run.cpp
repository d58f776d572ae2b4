/*
 * Runs the closing menu, which comes back after each save until the user chooses another run or
 * the end. Both of those show the projection summary first; another run returns to the caller,
 * while the end goes through the closing screen and leaves by throwing ProgramExit. Saving checks
 * that the list can be read back, then puts each typed name through a chain of refusals before
 * anything is written.
 */
#include <cstring>
#include <filesystem>
#include <sstream>

#include "driver/screens.h"
#include "reports/reports.h"
#include "stand/atomic_file.h"
#include "stand/file_names.h"
#include "stand/tree_file.h"
#include "text/format.h"

namespace vando {
namespace {

// A failed write no longer ends the program: the projection in memory is
// kept and the user is asked for another name.
void SaveTreeList(Program& p) {
  Console& con = p.con;
  // Refused before a name is asked: a file the reader refuses is no save.
  if (std::string why = UnwritableTreeList(p); !why.empty()) {
    con.Say("");
    con.Say(" THE TREE LIST CANNOT BE WRITTEN SO THAT IT READS BACK:");
    con.Say(" " + why + ".");
    Pause(con, " Press <ENTER> to continue:");
    return;
  }
  // Each refusal asks for another name; only a successful write returns from here, and the end of
  // keyboard input leaves by exception.
  for (;;) {
    con.Say("");
    con.Ask(" Type a file name for the tree list & press <ENTER>:  ");
    // Characters after the 32nd are dropped, which matches the width at which the messages show
    // the name.
    std::string name = con.ReadLine(Answer::FileName).substr(0, 32);
    if (HasControlCharacter(name)) {
      con.Say(" " + std::string(kControlMessage));
      continue;
    }
    // Trailing blanks go before the comparisons, so "D  " is caught as D. The messages keep using
    // the untrimmed name.
    std::string path(TrimRight(name));
    if (path.empty()) continue;
    // At the tree list question D asks for the directory listing, so a list
    // saved as D could never be read by that name.
    if (path == "D" || path == "d") {
      con.Say(" \"" + A(name, 32) + "\" IS THE ANSWER FOR A DIRECTORY LISTING.");
      con.Say(" A TREE LIST SAVED AS \"" + path + "\" COULD NOT BE READ BACK BY THAT NAME.");
      continue;
    }
    // Other spellings count too: "./runopt.def" is refused like RUNOPT.DEF.
    if (IsProgramFile(path)) {
      con.Say(" \"" + A(name, 32) + "\" IS ONE OF VANDO'S OWN FILES.");
      con.Say(" A TREE LIST IS NOT WRITTEN OVER THE PRINTER, OPTION OR SPECIES FILES.");
      continue;
    }
    // Comes before the test for an existing file, so that a folder or device is refused and not
    // offered for removal.
    if (std::string_view kind = NotAPlainFile(path); !kind.empty()) {
      con.Say(" \"" + A(name, 32) + "\" IS " + std::string(kind) + ", NOT A FILE.");
      continue;
    }
    // With an error code exists() does not throw; if the check itself fails it gives false, and
    // the write below is left to report the trouble.
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      con.Say(" WARNING!! \"" + A(name, 32) + "\" ALREADY EXISTS.");
      if (!AskYesNo(con, " Do you want to remove it anyway? (Y/N) ")) continue;
    }
    // The whole list is formatted in memory first, so the file writer gets finished text.
    std::ostringstream out;
    WriteTreeList(p, out);
    // The result is 0 or an errno value. A full disk gives 28, shown as "IOSTAT=   28." with its
    // cause in words below.
    int err = WriteFileAtomically(path, out.str());
    if (err != 0) {
      con.Say(" ERROR OPENING \"" + A(name, 32) + "\".  IOSTAT=" + I(err, 5) + ".");
      con.Say(std::string(" ") + std::strerror(err) + ".  The tree list was not written.");
      continue;
    }
    con.Say(" Tree list has been written to \"" + A(name, 32) + "\".");
    // Holds the message on the screen, which the menu clears as soon as this returns.
    Pause(con, " Press <ENTER> to continue:");
    return;
  }
}

// Keep all five entries filled: a missing one would be a null pointer, which the closing screen
// would add to a string.
const char* const kGrowthContact[5] = {
    "The VANDO project",
    "growth and yield model group",
    "through the project's issue tracker,",
    "where every question and comment",
    "is answered in the open.",
};

const char* const kEconContact[5] = {
    "The VANDO project",
    "forest economics group",
    "through the project's issue tracker,",
    "where every question and comment",
    "is answered in the open.",
};

}  // namespace

void EndOfRunMenu(Program& p) {
  Console& con = p.con;
  for (;;) {
    con.ClearScreen();
    con.Say("");
    con.Say("");
    con.Say("");
    con.Say(" Choose Option To Continue:");
    con.Say("");
    con.Say("   1)  Write the tree list created by VANDO to another file.");
    con.Say("   2)  Run VANDO again.");
    con.Say("   3)  End VANDO.");
    con.Say("");
    con.Say("");
    con.Say("");
    con.Ask("   Enter option number:  ");
    // Only 1, 2 or 3 can come back, so what is left after the tests for 1 and 2 is the end of the
    // program.
    char choice = AskLetter(con, "123");
    if (choice == '1') {
      SaveTreeList(p);
      continue;
    }
    con.ClearScreen();
    ShowProjectionSummary(p);
    if (choice == '2') return;
    // Does not return; otherwise the loop would show the menu again.
    ClosingScreen(p);
  }
}

void ClosingScreen(Program& p) {
  Console& con = p.con;
  // Keeps the projection summary readable until ENTER, before the screen is cleared.
  Pause(con, " Press <ENTER> to continue:");
  con.ClearScreen();
  con.Say(" " + X(27) + "Thank you for using VANDO");
  con.Say("");
  con.Say(" If you have any questions or comments concerning the growth and yield");
  con.Say(" portions of the program please contact:");
  for (const char* line : kGrowthContact) con.Say(" " + X(19) + line);
  con.Say(" For questions or comments concerning the economic portions of VANDO,");
  con.Say(" please contact:");
  for (const char* line : kEconContact) con.Say(" " + X(19) + line);
  con.Say("");
  con.Say("");
  con.Say(" VANDO HAS ENDED NORMALLY.");
  // Puts out what is still held before the exception leaves the run.
  con.Flush();
  // Throwing lets the destructors of the callers run on the way to main(), which a direct exit()
  // would skip.
  throw ProgramExit{0};
}

}  // namespace vando
