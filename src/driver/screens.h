// Run control screens: run options, opening screens, end of run, driver.
#pragma once

#include <fstream>

#include "stand/records.h"

namespace vando {

// Reads RUNOPT.DEF, runs the menu until Z, sets the classes in use and
// rewrites RUNOPT.DEF.
void RunOptionsMenu(Program& p);

// Title box (and, on the screen, the introduction and cautions; on the
// printer, the run comments).
void TitleScreen(Program& p, Dev d);
void SpeciesListing(Program& p);

// Save, run again (returns) or end (does not return).
void EndOfRunMenu(Program& p);
// Shown once per run before the first printed output.
void TopOfPageNoteOnce(Program& p);
// The same note, shown whatever was shown before.
void TopOfPageNote(Program& p);
[[noreturn]] void ClosingScreen(Program& p);

// A whole run in the current folder; ends by throwing ProgramExit.
[[noreturn]] void RunVando(Program& p, std::ofstream& printer);

}  // namespace vando
