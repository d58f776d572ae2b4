// Run control screens: run options, opening screens, end of run, driver.
#pragma once

#include <fstream>
#include <string>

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
[[noreturn]] void ClosingScreen(Program& p);

// Where a projection's decisions come from: the dialogue's questions, or a
// plan's answers.
struct StandChoices {
  virtual ~StandChoices() = default;
  // Reads the tree list into the program.
  virtual void ReadStand(Program& p) = 0;
  // The economics menu of the stand's first visit (option E on).
  virtual void OpenEconomics(Program& p) = 0;
  virtual bool ManageNow(Program& p) = 0;
  virtual bool EconomicsNow(Program& p) = 0;
  virtual bool RedoSequence(Program& p) = 0;
  virtual bool Ingrowth(Program& p) = 0;
  virtual bool ChangeOptions(Program& p) = 0;
};

// One stand from its tree list to "Projection Is Complete" and the pause
// after it: the initial report, every cycle with its reports, management,
// economics and ingrowth as the choices say.
void ProjectStand(Program& p, StandChoices& c);
// The run options menu's rules: the menu's message for the value v of
// option k (0..9, A..J), empty when the value is accepted.
std::string RunOptionMessage(const RunOptions& o, int k, int v);
// The menu's refusal of a typed class limit `v` (held to one decimal by
// ClassLimitAsHeld) above the class that starts at `lower`; empty when accepted.
std::string ClassLimitMessage(float lower, float v);
float ClassLimitAsHeld(float v);
// The classes in use from options I and the user's limits.
void SetClassesInUse(Program& p);
// RUNOPT.DEF read and checked as at the start of the menu; a bad file ends
// the run with its message.
void ReadRunOptionsFile(Program& p, const std::string& file = "RUNOPT.DEF");

// A whole run in the current folder; ends by throwing ProgramExit.
[[noreturn]] void RunVando(Program& p, std::ofstream& printer);

}  // namespace vando
