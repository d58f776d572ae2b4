/*
 * Holds the run at a pause while the user sets the paper, with a mark in the program's state for
 * the once-only form.
 */
#include "stand/printer_note.h"

#include <string>

namespace vando {

void TopOfPageNoteOnce(Program& p) {
  if (p.marks.topNoteShown) return;
  p.marks.topNoteShown = true;
  TopOfPageNote(p);
}

// Leaves topNoteShown alone, so a later TopOfPageNoteOnce may still show it.
void TopOfPageNote(Program& p) {
  Console& con = p.con;
  con.ClearScreen();
  con.Say("");
  con.Say("");
  con.Say(" " + std::string(35, '*') + "  NOTE  " + std::string(35, '*'));
  con.Say("");
  con.Say(" If you wish to set top of page on printer, please do so now.");
  con.Say("");
  Pause(con, " Press <ENTER> when you are ready to continue:  ");
}

}  // namespace vando
